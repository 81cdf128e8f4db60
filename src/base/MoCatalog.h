#pragma once
// A reader of compiled gettext catalogs (.mo files, as msgfmt writes them), for the catalog
// that is built into the program. Bounds are checked throughout: a damaged or cut catalog
// reads as one with fewer (or no) entries, never as a fault.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

class CMoCatalog {
public:
    CMoCatalog() = default;
    // bytes must outlive the catalog. Returns a catalog without entries when bytes are not a
    // .mo file.
    CMoCatalog(const void* bytes, size_t size);

    bool IsValid() const { return m_count > 0; }
    uint32_t GetCount() const { return m_count; }
    // The translation of msgid (its first form, for a plural entry); nullopt when the
    // catalog has none. The header entry (empty msgid) is never returned.
    std::optional<std::string_view> Find(std::string_view msgid) const;
    // The i-th original and translated strings, in the catalog's order (sorted by msgid).
    std::optional<std::string_view> Original(uint32_t i) const;
    std::optional<std::string_view> Translation(uint32_t i) const;

private:
    uint32_t Word(size_t offset) const;
    std::optional<std::string_view> StringAt(uint32_t table, uint32_t i) const;

    const unsigned char* m_bytes = nullptr;
    size_t m_size = 0;
    bool m_bigEndian = false;
    uint32_t m_count = 0;
    uint32_t m_originals = 0;
    uint32_t m_translations = 0;
};
