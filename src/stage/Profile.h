#pragma once
// Profile files: the INI-style text files that hold the save records ("[section]" lines and
// "key=value" lines). Changing a value rewrites only that value's line; every other byte of
// the file, other sections, other keys, comments and line ends, stays as it was.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/AtomicFile.h"

class CProfileText {
public:
    CProfileText() = default;
    explicit CProfileText(std::string text) : m_text(std::move(text)) {}

    // The value of key in section: the first section of that name, the first key of that
    // name in it, both matched without regard to ASCII case. The value is trimmed of blanks
    // and of one pair of enclosing quotes.
    std::optional<std::string> GetString(std::string_view section, std::string_view key) const;
    // Sets key in section to value: rewrites the key's line where there is one, else adds a
    // line after the section's last entry, else adds the section at the end. The file's own
    // line ends are used for new lines.
    void SetString(std::string_view section, std::string_view key, std::string_view value);

    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// Reads key of section from the profile file at path; nullopt when the file, the section or
// the key is missing or the file cannot be read.
std::optional<std::string> ReadProfileString(const std::string& path, std::string_view section,
                                             std::string_view key);
// Sets key of section in the profile file at path (creating the file when missing) and
// replaces the file atomically. False, with the file left as it was, when the existing file
// cannot be read or is not writable, or when the new file cannot be written in full.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);
