#include "stage/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Exceptions.h"
#include "base/Paths.h"
#include "base/Stream.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// One line of the file: [begin, end) is its text, [end, next) its line end ("\n", "\r\n" or
// nothing on a last line without one).
struct Line {
    size_t begin, end, next;
};

std::vector<Line> SplitIntoLines(const std::string& text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        size_t next = lf == std::string::npos ? text.size() : lf + 1;
        size_t end = lf == std::string::npos ? text.size() : lf;
        if (end > pos && text[end - 1] == '\r') --end;
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
}

// The section name of a "[name]" line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
    line = Trim(line);
    return !line.empty() && (line.front() == ';' || line.front() == '#');
}

// The key of a "key=value" line, or nullopt.
std::optional<std::string_view> KeyName(std::string_view line) {
    if (IsComment(line)) return std::nullopt;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(0, eq));
}

std::string UnquotedValue(std::string_view line) {
    std::string_view v = Trim(line.substr(line.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

}  // namespace

std::optional<std::string> CProfileText::GetString(std::string_view section,
                                                   std::string_view key) const {
    bool inSection = false, seenSection = false;
    for (const Line& l : SplitIntoLines(m_text)) {
        std::string_view line(m_text.data() + l.begin, l.end - l.begin);
        if (auto name = SectionName(line)) {
            if (inSection) return std::nullopt;  // only the first section of that name counts
            inSection = !seenSection && SameName(*name, section);
            seenSection = seenSection || inSection;
            continue;
        }
        if (!inSection) continue;
        if (auto k = KeyName(line); k && SameName(*k, key)) return UnquotedValue(line);
    }
    return std::nullopt;
}

void CProfileText::SetString(std::string_view section, std::string_view key,
                             std::string_view value) {
    std::vector<Line> lines = SplitIntoLines(m_text);
    std::string eol = "\n";
    if (!lines.empty() && lines[0].next - lines[0].end == 2) eol = "\r\n";

    // Where the section is, and where its last entry line ends.
    bool found = false;
    size_t insertAt = 0;  // just past the last entry (or the header) of the section
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line(m_text.data() + lines[i].begin, lines[i].end - lines[i].begin);
        auto name = SectionName(line);
        if (found && name) break;
        if (!found) {
            if (name && SameName(*name, section)) {
                found = true;
                insertAt = i;
            }
            continue;
        }
        if (auto k = KeyName(line)) {
            if (SameName(*k, key)) {
                // Keep the key as the file spells it, and the line's own end.
                std::string replacement = std::string(line.substr(0, line.find('=')));
                while (!replacement.empty() && IsBlank(replacement.back())) replacement.pop_back();
                replacement += '=';
                replacement += value;
                m_text.replace(lines[i].begin, lines[i].end - lines[i].begin, replacement);
                return;
            }
        }
        if (!Trim(line).empty()) insertAt = i;
    }

    std::string entry = std::string(key) + "=" + std::string(value) + eol;
    if (!found) {
        if (!m_text.empty() && m_text.back() != '\n') m_text += eol;
        m_text += "[" + std::string(section) + "]" + eol + entry;
        return;
    }
    const Line& after = lines[insertAt];
    if (m_text[after.next - 1] != '\n') {
        // The last line of the file had no line end of its own (at most a lone CR).
        m_text.insert(after.next, eol + entry);
    } else {
        m_text.insert(after.next, entry);
    }
}

std::optional<std::string> ReadProfileString(const std::string& path, std::string_view section,
                                             std::string_view key) {
    try {
        std::vector<uint8_t> bytes = CFile::ReadAll(path);
        return CProfileText(std::string(bytes.begin(), bytes.end())).GetString(section, key);
    } catch (const CException&) {
        return std::nullopt;
    }
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    std::string text;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        // A file we may not write keeps its records as they are, as a read-only file should;
        // one we cannot read is never replaced by a file that lacks its other records.
        if (access(path.c_str(), W_OK) != 0) return false;
        try {
            std::vector<uint8_t> bytes = CFile::ReadAll(path);
            text.assign(bytes.begin(), bytes.end());
        } catch (const CException&) {
            return false;
        }
    } else if (errno != ENOENT) {
        return false;
    }
    CProfileText profile(std::move(text));
    profile.SetString(section, key, value);
    return ReplaceFileAtomically(path, profile.Text().data(), profile.Text().size());
}
