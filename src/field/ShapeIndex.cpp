#include "field/ShapeIndex.h"

#include <algorithm>

#include "field/StageObjects.h"

namespace {

// Boxes wider than this are not filed: they would widen every query's span of columns.
constexpr int64_t kWidestFiled = 4 * CColumnIndex::kColumnWidth;

}  // namespace

Reach ReachOf(const CShape& shape, Vec2i position, Vec2i motion) {
    const BoundingBox& b = shape.GetBoundingBox();
    Reach r;
    if (b.IsEmpty() || b.IsUnbounded()) {
        r.everywhere = true;
        return r;
    }
    r.box = BoxAt(b, position);
    if (motion.x < 0)
        r.box.left += motion.x;
    else
        r.box.right += motion.x;
    if (motion.y < 0)
        r.box.top += motion.y;
    else
        r.box.bottom += motion.y;
    return r;
}

// ---- Candidates ----

void CCandidates::Sort() {
    for (size_t i = 1; i < m_size; ++i) {
        const uint32_t v = m_data[i];
        size_t j = i;
        for (; j > 0 && m_data[j - 1] > v; --j) m_data[j] = m_data[j - 1];
        m_data[j] = v;
    }
}

void CCandidates::Grow() {
    std::vector<uint32_t> bigger(m_capacity * 2);
    std::copy(m_data, m_data + m_size, bigger.begin());
    m_heap = std::move(bigger);
    m_data = m_heap.data();
    m_capacity = m_heap.size();
}

// ---- Column index ----

void CColumnIndex::Begin(size_t count) {
    m_count = static_cast<uint32_t>(count);
    m_entries.clear();
    m_columnStart.clear();
    m_always.clear();
    m_loose.clear();
    m_origin = 0;
    m_widest = 0;
}

void CColumnIndex::Put(uint32_t position, const WorldBox& box) {
    // A box turned inside out (a shape without points) or a very wide one is looked at on
    // every query.
    if (box.left > box.right || box.right - box.left > kWidestFiled)
        m_loose.push_back({box, position});
    else
        m_entries.push_back({box, position});
}

void CColumnIndex::PutAlways(uint32_t position) {
    m_always.push_back(position);
}

void CColumnIndex::Seal() {
    if (m_entries.empty()) return;
    m_origin = m_entries.front().box.left;
    int64_t last = m_origin;
    for (const Entry& e : m_entries) {
        m_origin = std::min(m_origin, e.box.left);
        last = std::max(last, e.box.left);
        m_widest = std::max(m_widest, e.box.right - e.box.left);
    }
    const size_t columns = static_cast<size_t>((last - m_origin) / kColumnWidth) + 1;
    // Counting sort by column; positions were put in ascending order and stay so per column.
    m_columnStart.assign(columns + 1, 0);
    for (const Entry& e : m_entries) ++m_columnStart[(e.box.left - m_origin) / kColumnWidth + 1];
    for (size_t c = 0; c < columns; ++c) m_columnStart[c + 1] += m_columnStart[c];
    std::vector<Entry> sorted(m_entries.size());
    std::vector<uint32_t> next(m_columnStart.begin(), m_columnStart.end() - 1);
    for (const Entry& e : m_entries) sorted[next[(e.box.left - m_origin) / kColumnWidth]++] = e;
    m_entries = std::move(sorted);
}

void CColumnIndex::CollectFiled(const WorldBox& box, CCandidates& out) const {
    CollectColumns(box, out);
    if (m_loose.empty()) return;
    for (const Entry& e : m_loose)
        if (e.box.Overlaps(box)) out.Push(e.position);
    out.Sort();
}

void CColumnIndex::CollectColumns(const WorldBox& box, CCandidates& out) const {
    if (m_entries.empty()) return;
    // A filed box overlapping the reach starts no further left than the reach's left edge less
    // the widest filed box, and no further right than its right edge.
    const int64_t from = box.left - m_widest - m_origin;
    const int64_t to = box.right - m_origin;
    if (to < 0) return;
    const size_t columns = m_columnStart.size() - 1;
    const size_t first = from <= 0 ? 0 : static_cast<size_t>(from / kColumnWidth);
    if (first >= columns) return;
    const size_t last = std::min(columns - 1, static_cast<size_t>(to / kColumnWidth));
    size_t columnsHit = 0;
    for (size_t c = first; c <= last; ++c) {
        const size_t before = out.size();
        for (uint32_t k = m_columnStart[c]; k < m_columnStart[c + 1]; ++k)
            if (m_entries[k].box.Overlaps(box)) out.Push(m_entries[k].position);
        columnsHit += out.size() != before;
    }
    if (columnsHit > 1) out.Sort();
}

// ---- What stays put ----

std::optional<WorldBox> FixedBox(const CBlock& block, const CShape*) {
    return BoxAt(block.shape->GetBoundingBox(), {block.x, block.y});
}

std::optional<WorldBox> FixedBox(const CPathActor& actor, const CShape* shared) {
    if (actor.path || !shared) return std::nullopt;
    return BoxAt(shared->GetBoundingBox(), actor.body.Position());
}
