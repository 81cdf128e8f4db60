#include "base/MoCatalog.h"

namespace {
constexpr uint32_t kMagic = 0x950412DE;
constexpr uint32_t kMagicSwapped = 0xDE120495;
}  // namespace

CMoCatalog::CMoCatalog(const void* bytes, size_t size)
    : m_bytes(static_cast<const unsigned char*>(bytes)), m_size(size) {
    if (!m_bytes || m_size < 28) return;
    const uint32_t magic = Word(0);
    if (magic == kMagicSwapped) {
        m_bigEndian = true;
    } else if (magic != kMagic) {
        return;
    }
    // Major revision 0 (and 1, which only adds system-dependent strings we do not read).
    if ((Word(4) >> 16) > 1) return;
    const uint32_t count = Word(8);
    const uint32_t originals = Word(12);
    const uint32_t translations = Word(16);
    // Both tables of (length, offset) pairs must lie inside the file.
    const uint64_t tableBytes = uint64_t(count) * 8;
    if (originals > m_size || tableBytes > m_size - originals) return;
    if (translations > m_size || tableBytes > m_size - translations) return;
    m_originals = originals;
    m_translations = translations;
    m_count = count;
}

uint32_t CMoCatalog::Word(size_t offset) const {
    if (offset > m_size || m_size - offset < 4) return 0;
    const unsigned char* p = m_bytes + offset;
    if (m_bigEndian)
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

std::optional<std::string_view> CMoCatalog::StringAt(uint32_t table, uint32_t i) const {
    if (i >= m_count) return std::nullopt;
    const size_t entry = size_t(table) + size_t(i) * 8;
    const uint32_t length = Word(entry);
    const uint32_t offset = Word(entry + 4);
    // The string and the NUL that msgfmt writes after it.
    if (offset > m_size || length >= m_size - offset) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(m_bytes) + offset, length);
}

std::optional<std::string_view> CMoCatalog::Original(uint32_t i) const {
    return StringAt(m_originals, i);
}

std::optional<std::string_view> CMoCatalog::Translation(uint32_t i) const {
    return StringAt(m_translations, i);
}

std::optional<std::string_view> CMoCatalog::Find(std::string_view msgid) const {
    if (msgid.empty()) return std::nullopt;
    // msgfmt sorts the originals by their bytes; a damaged catalog may not be, which only
    // makes the search miss.
    uint32_t lo = 0, hi = m_count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const std::optional<std::string_view> original = Original(mid);
        if (!original) return std::nullopt;
        // A plural entry's original holds the singular, a NUL and the plural.
        const std::string_view key = original->substr(0, original->find('\0'));
        const int order = key.compare(msgid);
        if (order == 0) {
            const std::optional<std::string_view> text = Translation(mid);
            if (!text) return std::nullopt;
            return text->substr(0, text->find('\0'));
        }
        if (order < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return std::nullopt;
}
