#pragma once
// The collision queries' broad phase: which actors of a list a moving shape can touch in one
// step, without testing every one.
//
// A move step tests the mover against each actor of a list in the list's order, and the first
// of two equally good contacts wins, so whatever picks the candidates must hand them out in
// that same order. It must also never leave out an actor that the swept test would have
// touched. The swept test itself begins by comparing the mover's box, stretched by its motion,
// with the other shape's box, and an actor whose box lies apart is not touched. So the actors
// handed out are exactly those whose box overlaps the mover's reach, in list order; the ones
// left out are ones the test would have turned away at its first comparison, and every contact,
// tie and response stays what it was.
//
// Blocks never move, nor do golds, items, hazards and launchers without a path: their boxes are
// filed by column once, when the list's live actors change. Everything else in an indexed list
// (an actor on a path) is handed out on every query, to be tested where it is at that moment.
// A filed actor is assumed to stay where it was filed for as long as the list is unchanged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "field/ActorList.h"
#include "geometry/Shape.h"
#include "geometry/Vector.h"

class CBlock;
class CPathActor;

// A box in world units, edges included, in wide integers: a shape's box placed at any position
// fits.
struct WorldBox {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;

    // Boxes that only touch overlap, as in the swept test's own comparison.
    bool Overlaps(const WorldBox& o) const {
        return !(right < o.left || o.right < left || bottom < o.top || o.bottom < top);
    }
};

// A shape's bounding box placed at position.
inline WorldBox BoxAt(const BoundingBox& box, Vec2i position) {
    return {int64_t{box.left} + position.x, int64_t{box.top} + position.y,
            int64_t{box.right} + position.x, int64_t{box.bottom} + position.y};
}

// Where a moving shape can reach in one step: its box at its position, stretched by the
// motion. A shape whose box is empty or unbounded is compared unplaced by the swept test, so
// its reach is not a place: everything is a candidate then.
struct Reach {
    WorldBox box;
    bool everywhere = false;

    // Whether an obstacle whose box (relative to its own origin) is at position can be touched.
    bool Touches(const BoundingBox& obstacle, Vec2i position) const {
        return everywhere || box.Overlaps(BoxAt(obstacle, position));
    }
};
Reach ReachOf(const CShape& shape, Vec2i position, Vec2i motion);

// A short list of list positions, kept in place unless it grows long.
class CCandidates {
public:
    CCandidates() = default;
    CCandidates(const CCandidates&) = delete;
    CCandidates& operator=(const CCandidates&) = delete;

    void Push(uint32_t position) {
        if (m_size == m_capacity) Grow();
        m_data[m_size++] = position;
    }
    // Into ascending order; the lists are short, and filed in nearly that order already.
    void Sort();
    const uint32_t* begin() const { return m_data; }
    const uint32_t* end() const { return m_data + m_size; }
    size_t size() const { return m_size; }

private:
    void Grow();

    static constexpr size_t kInPlace = 64;
    uint32_t m_inPlace[kInPlace];
    std::vector<uint32_t> m_heap;
    uint32_t* m_data = m_inPlace;
    size_t m_size = 0;
    size_t m_capacity = kInPlace;
};

// List positions filed by the column of their box's left edge, plus the positions that are
// candidates for every query (actors that move). Boxes too wide to file by column usefully
// are compared with every query instead.
class CColumnIndex {
public:
    static constexpr int64_t kColumnWidth = 768;  // one tile

    // Files a list of count actors anew: Put or PutAlways for each position, in order, then
    // Seal.
    void Begin(size_t count);
    void Put(uint32_t position, const WorldBox& box);
    void PutAlways(uint32_t position);
    void Seal();

    // f(position) for every candidate of reach, ascending: the filed positions whose box
    // overlaps it (the swept test's own comparison) and every always-candidate.
    template <class F>
    void ForEachCandidate(const Reach& reach, F&& f) const {
        if (reach.everywhere) {
            for (uint32_t i = 0; i < m_count; ++i) f(i);
            return;
        }
        CCandidates hits;
        CollectFiled(reach.box, hits);
        const uint32_t* a = hits.begin();
        const uint32_t* const aEnd = hits.end();
        auto b = m_always.begin();
        const auto bEnd = m_always.end();
        while (a != aEnd || b != bEnd) {
            if (b == bEnd || (a != aEnd && *a < *b))
                f(*a++);
            else
                f(*b++);
        }
    }

private:
    // The filed positions whose box overlaps box, ascending.
    void CollectFiled(const WorldBox& box, CCandidates& out) const;
    // Those of them filed by column, ascending.
    void CollectColumns(const WorldBox& box, CCandidates& out) const;

    struct Entry {
        WorldBox box;
        uint32_t position;
    };
    uint32_t m_count = 0;
    std::vector<Entry> m_entries;         // by column, and within a column by position
    std::vector<uint32_t> m_columnStart;  // column c's entries: [start[c], start[c + 1])
    std::vector<uint32_t> m_always;       // ascending
    std::vector<Entry> m_loose;           // filed boxes too wide for a column, or inside out
    int64_t m_origin = 0;                 // left edge of column 0
    int64_t m_widest = 0;                 // the widest filed box, right minus left
};

// Where a list's actor sits for filing, or nothing when it moves and must be tested where it
// is. A block has its own shape; the others share the shape their query names.
std::optional<WorldBox> FixedBox(const CBlock& block, const CShape* shared);
std::optional<WorldBox> FixedBox(const CPathActor& actor, const CShape* shared);

// A list of one kind whose queries go through a column index. The index is filed again, on the
// next query, whenever a merge has changed the live actors (or the query names another shared
// shape).
template <class T>
class CIndexedList : public CActorListOf<T> {
public:
    // f(actor) for every alive actor of live that a mover with this reach may touch, in list
    // order. shared is the shape every actor of the list is tested with (null for blocks,
    // which bring their own).
    template <class F>
    void ForEachAliveNear(const Reach& reach, const CShape* shared, F&& f) const {
        if (!m_filed || m_filedAt != this->Revision() || m_filedShape != shared) File(shared);
        m_index.ForEachCandidate(reach, [&](uint32_t i) {
            T* a = this->LiveAt(i);
            if (a->alive) f(*a);
        });
    }

private:
    void File(const CShape* shared) const {
        const size_t n = this->LiveCount();
        m_index.Begin(n);
        for (size_t i = 0; i < n; ++i) {
            const std::optional<WorldBox> box = FixedBox(*this->LiveAt(i), shared);
            if (box)
                m_index.Put(static_cast<uint32_t>(i), *box);
            else
                m_index.PutAlways(static_cast<uint32_t>(i));
        }
        m_index.Seal();
        m_filed = true;
        m_filedAt = this->Revision();
        m_filedShape = shared;
    }

    mutable CColumnIndex m_index;
    mutable bool m_filed = false;
    mutable uint64_t m_filedAt = 0;
    mutable const CShape* m_filedShape = nullptr;
};
