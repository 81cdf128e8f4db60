/*
 * Reads and writes the text sources of stages and of stage sets. Both parsers walk the "key:
 * value" lines up to "grid:" or "stages:" and read what follows by its own rules; a mistake throws
 * a TextError with its place. The Format functions write a text from the data alone. The Update
 * functions parse the original first, keep the lines whose value has not changed, along with
 * comments and line ends, and write the others anew; they fall back on Format when the original
 * does not parse. Quoting and blocks follow the same rules on both sides, so a change to one needs
 * the other.
 */
#include "editor/StageText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/Paths.h"
#include "base/Text.h"
#include "editor/TileTable.h"

// what() becomes, for example, "a.txt:3:7: message". The numbers are printed as they come, so they
// must already count from 1, as Fail makes them.
TextError::TextError(const std::string& file, int line, int column, const std::string& message)
    : std::runtime_error(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                         message) {}

namespace {

// The lines of a text, each without its line end, and a cursor over their characters.
struct Source {
    std::string file;
    std::vector<std::string> lines;

    // A single line taken as it is (the text of one line of another source).
    static Source OneLine(const std::string& line) {
        Source src;
        src.lines.push_back(line);
        return src;
    }
    Source() = default;
    Source(const std::string& text, std::string fileName) : file(std::move(fileName)) {
        std::string_view t(text);
        if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);  // a byte-order mark
        size_t pos = 0;
        // A final line end adds no empty line: "a\nb\n" gives two lines, "a\n\n" gives "a" and an
        // empty one, and an empty text gives none. RawText splits the same way, so line numbers
        // fit both.
        while (pos < t.size()) {
            size_t lf = t.find('\n', pos);
            std::string_view line =
                t.substr(pos, lf == std::string_view::npos ? t.size() - pos : lf - pos);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines.emplace_back(line);
            if (lf == std::string_view::npos) break;
            pos = lf + 1;
        }
    }
    // line and column count from 0 here and from 1 in the message. line may be lines.size(), for
    // what is missed at the end of the text.
    [[noreturn]] void Fail(size_t line, size_t column, const std::string& message) const {
        throw TextError(file, static_cast<int>(line + 1), static_cast<int>(column + 1), message);
    }
};

// Character positions: the column of byte offset i in a UTF-8 line.
size_t ColumnOf(const std::string& line, size_t byte) {
    size_t column = 0;
    // Stops at the end of the line, so an offset past it gives the full character count. In "é=1"
    // the '=' is at byte 2 but column 1.
    for (size_t i = 0; i < byte && i < line.size();) {
        NextCodePoint(line, i);
        ++column;
    }
    return column;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

size_t SkipSpaces(const std::string& s, size_t i) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    return i;
}

bool IsCommentOrBlank(const std::string& line) {
    size_t i = SkipSpaces(line, 0);
    // Only a ';' as the first character after blanks makes a comment; further along it belongs to
    // the value.
    return i == line.size() || line[i] == ';';
}

// Splits "key: value" (key made of letters, digits and '-'); nullopt when the line is not one.
struct KeyValue {
    std::string key;
    size_t valueStart;  // byte offset of the value (after the blanks)
};
std::optional<KeyValue> SplitKey(const std::string& line) {
    size_t i = SkipSpaces(line, 0);
    size_t start = i;
    while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '-'))
        ++i;
    // No blank may stand before the colon, so "lives : 3" is not a key line.
    if (i == start || i >= line.size() || line[i] != ':') return std::nullopt;
    // With nothing but blanks after the colon, valueStart equals line.size(); the parsers test for
    // that at "grid:", "stages:" and text blocks.
    return KeyValue{line.substr(start, i - start), SkipSpaces(line, i + 1)};
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses a quoted string starting at byte i (which holds the opening quote); sets i past it.
std::string ParseQuoted(const Source& src, size_t lineNo, size_t& i) {
    const std::string& line = src.lines[lineNo];
    std::string out;
    ++i;
    for (;;) {
        if (i >= line.size()) src.Fail(lineNo, ColumnOf(line, i), "unterminated string");
        char c = line[i];
        if (c == '"') {
            ++i;
            return out;
        }
        // Bytes of a multi-byte UTF-8 character are all 0x80 or above, so none can pass for a
        // quote or a backslash and they are copied one by one.
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        // Errors in an escape point at its backslash, though i has moved on by then.
        size_t at = i;
        if (i + 1 >= line.size()) src.Fail(lineNo, ColumnOf(line, at), "unterminated string");
        char e = line[i + 1];
        i += 2;
        switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                char32_t cp = 0;
                for (int k = 0; k < 4; ++k) {
                    int v = i < line.size() ? HexValue(line[i]) : -1;
                    if (v < 0) src.Fail(lineNo, ColumnOf(line, at), "\\u needs four hex digits");
                    cp = cp * 16 + static_cast<char32_t>(v);
                    ++i;
                }
                // Four digits reach only U+FFFF, and surrogate pairs are not joined here; a
                // character above that must stand in the text itself.
                if (cp >= 0xD800 && cp <= 0xDFFF)
                    src.Fail(lineNo, ColumnOf(line, at), "\\u names a surrogate, not a character");
                AppendUtf8(out, cp);
                break;
            }
            default:
                // A byte outside printable ASCII is shown as '?', so the message does not end in
                // half a UTF-8 character.
                src.Fail(lineNo, ColumnOf(line, at),
                         std::string("unknown escape \\") + (e >= 0x20 && e < 0x7F ? e : '?'));
        }
    }
}

// The value must be a quoted string and nothing else.
std::string QuotedValue(const Source& src, size_t lineNo, size_t start) {
    const std::string& line = src.lines[lineNo];
    if (start >= line.size() || line[start] != '"')
        src.Fail(lineNo, ColumnOf(line, start), "expected a quoted text (\"...\")");
    size_t i = start;
    std::string text = ParseQuoted(src, lineNo, i);
    i = SkipSpaces(line, i);
    if (i != line.size()) src.Fail(lineNo, ColumnOf(line, i), "unexpected text after the string");
    return text;
}

// Every character of text must have a Shift_JIS (CP932) form, as the files store it.
void CheckEncodable(const Source& src, size_t lineNo, size_t column, const std::string& text,
                    const char* what) {
    std::string reason = UnstorableReason(text);
    if (!reason.empty()) src.Fail(lineNo, column, std::string(what) + ": " + reason);
}

// A whole number from lo to hi; on failure the message, and the offset in v it concerns.
struct Number {
    int64_t value = 0;
    std::string error;
    size_t at = 0;
};
Number ToNumber(std::string_view v, int64_t lo, int64_t hi) {
    Number n;
    size_t i = 0;
    bool negative = false;
    // One sign is allowed; a sign alone falls into the check below, as an empty text does.
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
    if (i == v.size()) {
        n.error = "expected a whole number";
        return n;
    }
    int64_t x = 0;
    for (; i < v.size(); ++i) {
        if (v[i] < '0' || v[i] > '9') {
            n.error = "expected a whole number";
            n.at = i;
            return n;
        }
        // Capped at 2^40, so x * 10 + 9 cannot overflow however many digits come. The cap lies
        // outside every range these parsers ask for, so a long number ends up as out of range and
        // not as a wrong value.
        x = std::min<int64_t>(x * 10 + (v[i] - '0'), int64_t(1) << 40);
    }
    if (negative) x = -x;
    if (x < lo || x > hi) {
        // The size check in ParseStageText tells a number out of range from a malformed one by the
        // first letter of error, 'n' here and 'e' for "expected", so the wording must keep them
        // apart.
        n.error = "number out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")";
        return n;
    }
    n.value = x;
    return n;
}

int64_t ParseInteger(const Source& src, size_t lineNo, size_t start, int64_t lo, int64_t hi) {
    const std::string& line = src.lines[lineNo];
    start = std::min(start, line.size());
    Number n = ToNumber(TrimRight(std::string_view(line).substr(start)), lo, hi);
    if (!n.error.empty()) src.Fail(lineNo, ColumnOf(line, start + n.at), n.error);
    return n.value;
}

bool ParseYesNo(const Source& src, size_t lineNo, size_t start) {
    const std::string& line = src.lines[lineNo];
    // Compared as written, case included; an empty value is an error and not a no.
    std::string v(TrimRight(std::string_view(line).substr(std::min(start, line.size()))));
    if (v == "yes" || v == "true" || v == "1") return true;
    if (v == "no" || v == "false" || v == "0") return false;
    src.Fail(lineNo, ColumnOf(line, start), "expected yes or no");
}

// Keys may each appear once.
void CheckOnce(const Source& src, size_t lineNo, std::vector<std::string>& seen,
               const std::string& key) {
    for (const auto& k : seen)
        if (k == key)
            src.Fail(lineNo, ColumnOf(src.lines[lineNo], SkipSpaces(src.lines[lineNo], 0)),
                     "'" + key + "' is given twice");
    seen.push_back(key);
}

}  // namespace

int32_t UnstorableCharacter(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        char32_t cp = NextCodePoint(text, i);
        // Utf8ToCp932 gives "?" for a character it has no form for, so a real '?' is let through
        // before the comparison. U+FFFD is refused outright: it is what bad UTF-8 decodes to.
        if (cp == 0xFFFD || (cp != '?' && Utf8ToCp932(text.substr(start, i - start)) == "?"))
            return static_cast<int32_t>(cp);
    }
    // A raw byte (\uF780..\uF7FF) that can begin a two-byte character would join with the
    // byte after it when the file is read back, and the text would not come back as written.
    std::string bytes = Utf8ToCp932(text);
    // The result is -1 instead of a character, since each one converts by itself and only their
    // sequence does not.
    if (Utf8ToCp932(Cp932ToUtf8(bytes)) != bytes) return -1;
    return 0;
}

std::string UnstorableReason(const std::string& text) {
    int32_t cp = UnstorableCharacter(text);
    if (cp == 0) return {};
    if (cp < 0) return "a raw byte here would join with the character after it when read back";
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return std::string("character ") + buf + " has no Shift_JIS (CP932) form and cannot be stored";
}

std::string QuoteText(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        char32_t cp = NextCodePoint(text, i);
        char buf[8];
        switch (cp) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        // Controls, and the private characters that stand for bytes with no character of
        // their own, are spelled out so that nothing invisible hides in a source.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0xF780 && cp <= 0xF7FF)) {
            // Only characters up to U+F7FF get here, so four digits suffice and ParseQuoted can
            // read them back; with the closing zero that is 7 of the 8 bytes.
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
            out += buf;
        } else {
            out.append(text, start, i - start);
        }
    }
    return out + "\"";
}

CRefPtr<CQuilEditDoc> ParseStageText(const std::string& text, const std::string& fileName) {
    Source src(text, fileName);
    CRefPtr<CQuilEditDoc> doc(new CQuilEditDoc);
    std::vector<std::string> seen;
    // Set when the text gives a size; without it the first row fixes the width and the end of the
    // text the height.
    std::optional<std::pair<int64_t, int64_t>> size;
    size_t lineNo = 0;
    bool grid = false;
    for (; lineNo < src.lines.size(); ++lineNo) {
        const std::string& line = src.lines[lineNo];
        // Comments are skipped only in this header; a ';' in a row below "grid:" is looked up as a
        // tile.
        if (IsCommentOrBlank(line)) continue;
        auto kv = SplitKey(line);
        if (!kv) src.Fail(lineNo, ColumnOf(line, SkipSpaces(line, 0)), "expected 'key: value'");
        CheckOnce(src, lineNo, seen, kv->key);
        size_t v = kv->valueStart;
        if (kv->key == "grid") {
            if (v != line.size())
                src.Fail(lineNo, ColumnOf(line, v), "the grid starts on the next line");
            grid = true;
            // break skips the loop's own step, so it is taken here: lineNo is then the first row.
            ++lineNo;
            break;
        } else if (kv->key == "caption") {
            doc->m_strCaption = QuotedValue(src, lineNo, v);
            CheckEncodable(src, lineNo, ColumnOf(line, v), doc->m_strCaption, "caption");
        } else if (kv->key == "time-limit") {
            doc->m_nTimeLimit =
                static_cast<int32_t>(ParseInteger(src, lineNo, v, INT32_MIN, INT32_MAX));
        } else if (kv->key == "spare-flag") {
            doc->m_bSpareFlag = ParseYesNo(src, lineNo, v);
        } else if (kv->key == "reset-targets") {
            doc->m_bResetTargets = ParseYesNo(src, lineNo, v);
        } else if (kv->key == "stage-number") {
            doc->m_nStageNumber =
                static_cast<int32_t>(ParseInteger(src, lineNo, v, INT32_MIN, INT32_MAX));
        } else if (kv->key == "size") {
            std::string_view value = TrimRight(std::string_view(line).substr(v));
            size_t x = value.find('x');
            // "40x10" splits at x = 2 into 40 and 10. Without an 'x' the whole value goes to w,
            // but the check below refuses it.
            Number w = ToNumber(value.substr(0, x), 0, CQuilEditDoc::kMaxWidth);
            Number h = x == std::string_view::npos ? Number{0, "expected WIDTHxHEIGHT", 0}
                                                   : ToNumber(value.substr(x + 1), 0, 65535);
            // Signs are refused here because ToNumber accepts them. The test for 'e' picks out
            // malformed numbers; what is left in error is a number too large and gets its own
            // message.
            if (x == std::string_view::npos || x == 0 || value[0] == '+' || value[0] == '-' ||
                (x + 1 < value.size() && (value[x + 1] == '+' || value[x + 1] == '-')) ||
                (!w.error.empty() && w.error[0] == 'e') || (!h.error.empty() && h.error[0] == 'e'))
                src.Fail(lineNo, ColumnOf(line, v), "expected WIDTHxHEIGHT, for example 40x10");
            if (!w.error.empty())
                src.Fail(lineNo, ColumnOf(line, v), "a stage is at most 512 columns wide");
            if (!h.error.empty())
                src.Fail(lineNo, ColumnOf(line, v), "a stage is at most 65535 rows high");
            size = {w.value, h.value};
        } else {
            src.Fail(lineNo, ColumnOf(line, SkipSpaces(line, 0)), "unknown key '" + kv->key + "'");
        }
    }
    if (!grid) src.Fail(src.lines.size(), 0, "missing 'grid:' line before the rows of tiles");

    // The rows: to the end of the file (trailing empty lines aside), or exactly as many as
    // the size says.
    size_t end = src.lines.size();
    if (size) {
        if (end - lineNo < static_cast<size_t>(size->second))
            src.Fail(end, 0,
                     "the grid has " + std::to_string(end - lineNo) + " rows, 'size' says " +
                         std::to_string(size->second));
        // What follows the rows must be wholly empty; even a comment or a blank is an error.
        for (size_t k = lineNo + static_cast<size_t>(size->second); k < end; ++k)
            if (!src.lines[k].empty()) src.Fail(k, 0, "more rows than 'size' says");
        end = lineNo + static_cast<size_t>(size->second);
    } else {
        while (end > lineNo && src.lines[end - 1].empty()) --end;
    }
    size_t height = end - lineNo;
    if (height > 65535) src.Fail(lineNo + 65535, 0, "a stage is at most 65535 rows high");

    std::vector<std::vector<uint8_t>> rows;
    size_t width = size ? static_cast<size_t>(size->first) : 0;
    for (size_t k = lineNo; k < end; ++k) {
        const std::string& line = src.lines[k];
        std::vector<uint8_t> row;
        for (size_t i = 0; i < line.size();) {
            size_t at = i;
            char32_t cp = NextCodePoint(line, i);
            int code = CodeOfGlyph(cp);
            if (code < 0) {
                std::string shown =
                    cp == 0xFFFD ? "invalid UTF-8" : "'" + line.substr(at, i - at) + "'";
                if (cp == ' ' || cp == '\t') shown = "a blank";
                // Each tile is one character, so the number of tiles read so far is also the
                // column.
                src.Fail(k, row.size(),
                         "unknown tile " + shown + " (see the legend: qvltool --help)");
            }
            row.push_back(static_cast<uint8_t>(code));
        }
        if (k == lineNo && !size) {
            width = row.size();
            if (width > static_cast<size_t>(CQuilEditDoc::kMaxWidth))
                src.Fail(k, CQuilEditDoc::kMaxWidth, "a stage is at most 512 columns wide");
        }
        // The error points at the first tile too many, or just past the end of a short row: with
        // width 10, a row of 12 is reported at column 11 and one of 8 at column 9.
        if (row.size() != width)
            src.Fail(k, std::min(row.size(), width),
                     "row has " + std::to_string(row.size()) + " tiles, expected " +
                         std::to_string(width) + (size ? " (from 'size')" : " (as the first row)"));
        rows.push_back(std::move(row));
    }

    // The map is filled only after each row has passed. Every cell is then set, which also
    // overwrites what Resize puts into new cells, such as the floor line.
    doc->m_tileMap.Resize(static_cast<int>(width), static_cast<int>(height));
    for (size_t r = 0; r < height; ++r)
        for (size_t c = 0; c < width; ++c)
            doc->m_tileMap.SetCell(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
    // Last, so that a stage just read counts as unmodified whatever the calls above did to the
    // flag.
    doc->SetModifiedFlag(false);
    return doc;
}

std::string FormatStageText(const CQuilEditDoc& doc) {
    std::string out;
    // These five keys are written even at their default values; UpdateStageText adds a missing key
    // only when it is needed.
    out += "caption: " + QuoteText(doc.m_strCaption) + "\n";
    out += "time-limit: " + std::to_string(doc.m_nTimeLimit) + "\n";
    out += std::string("spare-flag: ") + (doc.m_bSpareFlag ? "yes" : "no") + "\n";
    out += std::string("reset-targets: ") + (doc.m_bResetTargets ? "yes" : "no") + "\n";
    out += "stage-number: " + std::to_string(doc.m_nStageNumber) + "\n";
    int width = doc.m_tileMap.GetWidth(), height = doc.m_tileMap.GetHeight();
    // Without rows, or with empty ones, only the size says what the grid is.
    if (width == 0 || height == 0)
        out += "size: " + std::to_string(width) + "x" + std::to_string(height) + "\n";
    out += "grid:\n";
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) out += GlyphOfCode(doc.m_tileMap.GetCell(c, r));
        out += '\n';
    }
    return out;
}

std::string DefaultEntryName(const std::string& file) {
    // ParseStageLine assumes this name when a line gives none, and FormatStageLine leaves out a
    // name equal to it, so both must use the same rule.
    return ReplaceExtension(file, ".qmp");
}

namespace {
// One line of the stage list, the stage at index (counted from 0) of the set.
StageSource ParseStageLine(const Source& src, size_t lineNo, size_t index) {
    const std::string& line = src.lines[lineNo];
    StageSource stage;
    // Counted from 1; UpdateProjectText uses it to find the line again.
    stage.line = static_cast<int>(lineNo + 1);
    // The default depends on the stage's place in the set, so the same line can mean another mode
    // after a move.
    stage.mode = DefaultStageMode(index);
    size_t i = SkipSpaces(line, 0);
    if (line[i] == '"') {
        stage.file = ParseQuoted(src, lineNo, i);
    } else {
        size_t start = i;
        while (i < line.size() && !IsSpace(line[i])) ++i;
        stage.file = line.substr(start, i - start);
    }
    if (stage.file.empty())
        src.Fail(lineNo, ColumnOf(line, SkipSpaces(line, 0)), "empty file name");
    stage.name = DefaultEntryName(stage.file);
    std::vector<std::string> attrs;
    for (i = SkipSpaces(line, i); i < line.size(); i = SkipSpaces(line, i)) {
        size_t at = i;
        size_t eq = line.find('=', i);
        // The key is everything up to the '=', so "flag =3" gives "flag " and is refused, and so
        // is a rest of the line without '='.
        std::string key = eq == std::string::npos ? "" : line.substr(i, eq - i);
        if (key != "name" && key != "flag" && key != "scramble")
            src.Fail(lineNo, ColumnOf(line, at), "expected name=\"...\", flag=N or scramble=N");
        for (const auto& a : attrs)
            if (a == key) src.Fail(lineNo, ColumnOf(line, at), "'" + key + "' is given twice");
        attrs.push_back(key);
        i = eq + 1;
        if (key == "name") {
            if (i >= line.size() || line[i] != '"')
                src.Fail(lineNo, ColumnOf(line, i), "expected a quoted name");
            stage.name = ParseQuoted(src, lineNo, i);
            CheckEncodable(src, lineNo, ColumnOf(line, at), stage.name, "name");
        } else {
            size_t start = i;
            while (i < line.size() && !IsSpace(line[i])) ++i;
            bool flag = key == "flag";
            // flag takes the range of a signed byte, scramble 0 to 2. An empty value, as in
            // "flag=", is an error too.
            Number n = ToNumber(std::string_view(line).substr(start, i - start), flag ? -128 : 0,
                                flag ? 127 : 2);
            if (!n.error.empty()) src.Fail(lineNo, ColumnOf(line, start + n.at), n.error);
            if (flag)
                stage.flag = static_cast<int32_t>(n.value);
            else
                stage.mode = static_cast<uint16_t>(n.value);
        }
    }
    // Here for the name made from the file name, which the loop has not checked.
    CheckEncodable(src, lineNo, ColumnOf(line, SkipSpaces(line, 0)), stage.name, "name");
    stage.sourceLine = line;
    return stage;
}
}  // namespace

ProjectSource ParseProjectText(const std::string& text, const std::string& fileName) {
    Source src(text, fileName);
    ProjectSource project;
    std::vector<std::string> seen;
    size_t lineNo = 0;
    bool stages = false;
    for (; lineNo < src.lines.size(); ++lineNo) {
        const std::string& line = src.lines[lineNo];
        if (IsCommentOrBlank(line)) continue;
        auto kv = SplitKey(line);
        if (!kv) src.Fail(lineNo, ColumnOf(line, SkipSpaces(line, 0)), "expected 'key: value'");
        CheckOnce(src, lineNo, seen, kv->key);
        size_t v = kv->valueStart;
        if (kv->key == "stages") {
            if (v != line.size())
                src.Fail(lineNo, ColumnOf(line, v), "the stage files follow on the next lines");
            stages = true;
            ++lineNo;
            break;
        } else if (kv->key == "lives") {
            project.lives = static_cast<int32_t>(ParseInteger(src, lineNo, v, 0, 65535));
        } else if (kv->key == "scramble") {
            project.mode = static_cast<uint16_t>(ParseInteger(src, lineNo, v, 0, 2));
        } else if (kv->key == "ending" || kv->key == "spare-text") {
            std::string& target = kv->key == "ending" ? project.endingText : project.spareText;
            if (v == line.size()) {
                // A block: the following lines that begin with '|'.
                std::string block;
                size_t k = lineNo + 1;
                for (; k < src.lines.size() && !src.lines[k].empty() && src.lines[k][0] == '|';
                     ++k) {
                    std::string_view l(src.lines[k]);
                    l.remove_prefix(1);
                    // One blank after the '|' belongs to the notation; further ones are text, so
                    // "|  a" gives " a".
                    if (!l.empty() && l[0] == ' ') l.remove_prefix(1);
                    // Line feeds go between the lines and not after the last: "| a", "|", "| b"
                    // gives "a\n\nb".
                    if (k > lineNo + 1) block += '\n';
                    block += l;
                }
                if (k == lineNo + 1)
                    src.Fail(lineNo, ColumnOf(line, v),
                             "expected a quoted text, or lines beginning with '|' below");
                CheckEncodable(src, lineNo, ColumnOf(line, v), block, kv->key.c_str());
                target = std::move(block);
                // The last line of the block; the loop's own step then moves past it.
                lineNo = k - 1;
            } else {
                target = QuotedValue(src, lineNo, v);
                CheckEncodable(src, lineNo, ColumnOf(line, v), target, kv->key.c_str());
            }
        } else {
            src.Fail(lineNo, ColumnOf(line, SkipSpaces(line, 0)), "unknown key '" + kv->key + "'");
        }
    }
    if (!stages) src.Fail(src.lines.size(), 0, "missing 'stages:' line before the stage files");

    std::vector<std::string> pending;
    for (; lineNo < src.lines.size(); ++lineNo) {
        const std::string& line = src.lines[lineNo];
        if (IsCommentOrBlank(line)) {
            // Comments and blank lines belong to the stage below them and move with it; those
            // after the last stage end up in trailing.
            pending.push_back(line);
            continue;
        }
        StageSource stage = ParseStageLine(src, lineNo, project.stages.size());
        stage.leading = std::move(pending);
        // A moved-from vector has no guaranteed content, so it is emptied before it collects
        // again.
        pending.clear();
        project.stages.push_back(std::move(stage));
    }
    project.trailing = std::move(pending);
    if (project.stages.size() > 65535)
        src.Fail(src.lines.size(), 0, "a stage set holds at most 65535 stages");
    return project;
}

namespace {
bool FitsBlock(const std::string& text) {
    if (text.empty()) return false;
    for (size_t i = 0; i < text.size();) {
        char32_t cp = NextCodePoint(text, i);
        // The invisible characters that QuoteText spells out, except the line feed, which
        // separates block lines. A carriage return at the end of a line would be lost as part of
        // the line end.
        if ((cp < 0x20 && cp != '\n') || (cp >= 0x7F && cp <= 0x9F) ||
            (cp >= 0xF780 && cp <= 0xF7FF))
            return false;
    }
    return true;
}

// A text field as the lines of the project text: a block of '|' lines where the text allows
// one, else the quoted text on the key's line.
std::vector<std::string> TextFieldLines(const char* key, const std::string& text) {
    std::vector<std::string> lines;
    if (!FitsBlock(text)) {
        lines.push_back(std::string(key) + ": " + QuoteText(text));
        return lines;
    }
    lines.push_back(std::string(key) + ":");
    size_t start = 0;
    for (;;) {
        size_t lf = text.find('\n', start);
        std::string line =
            text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        // The blank after '|' keeps a line's own leading blanks, as the parser removes only one.
        // "a\n" becomes "| a" and "|", so its final line feed comes back.
        lines.push_back(line.empty() ? "|" : "| " + line);
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    return lines;
}

void AppendText(std::string& out, const char* key, const std::string& text) {
    for (const std::string& line : TextFieldLines(key, text)) out += line + "\n";
}

bool IsPlainFileName(const std::string& file) {
    // A leading quote would be read as the start of a quoted name, and a blank would end a bare
    // one.
    if (file.empty() || file[0] == '"') return false;
    for (char c : file)
        if (IsSpace(c) || c == '=' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// index must be the stage's place in the set being written, since the parser derives the default
// mode from it.
std::string FormatStageLine(const StageSource& s, size_t index) {
    std::string out = IsPlainFileName(s.file) ? s.file : QuoteText(s.file);
    if (s.name != DefaultEntryName(s.file)) out += " name=" + QuoteText(s.name);
    if (s.flag != 1) out += " flag=" + std::to_string(s.flag);
    if (s.mode != DefaultStageMode(index)) out += " scramble=" + std::to_string(s.mode);
    return out;
}
}  // namespace

// Comments held in leading and trailing are not written here; UpdateProjectText does that.
std::string FormatProjectText(const ProjectSource& project) {
    std::string out;
    out += "lives: " + std::to_string(project.lives) + "\n";
    AppendText(out, "ending", project.endingText);
    AppendText(out, "spare-text", project.spareText);
    if (project.mode != kDefaultProjectMode)
        out += "scramble: " + std::to_string(project.mode) + "\n";
    out += "stages:\n";
    for (size_t i = 0; i < project.stages.size(); ++i)
        out += FormatStageLine(project.stages[i], i) + "\n";
    return out;
}

// ---- Writing a text over the one it was read from ----

namespace {

// A text's lines as the parser sees them, each with the line end it had, so that lines taken
// over unchanged are written back byte for byte.
struct RawText {
    bool bom = false;
    // lines and ends run in parallel, and the lines have the same indexes as in Source.
    std::vector<std::string> lines;
    std::vector<std::string> ends;
    std::string eol = "\n";  // the line end of the first line, for new lines
    bool endsWithEol = true;

    explicit RawText(const std::string& text) {
        std::string_view t(text);
        if (t.substr(0, 3) == "\xEF\xBB\xBF") {
            bom = true;
            t.remove_prefix(3);
        }
        size_t pos = 0;
        while (pos < t.size()) {
            size_t lf = t.find('\n', pos);
            std::string_view line =
                t.substr(pos, lf == std::string_view::npos ? t.size() - pos : lf - pos);
            std::string end = lf == std::string_view::npos ? "" : "\n";
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
                end = "\r" + end;
            }
            lines.emplace_back(line);
            ends.push_back(end);
            if (lf == std::string_view::npos) break;
            pos = lf + 1;
        }
        if (!ends.empty()) {
            // Only "\r\n" has two characters; with every other first line end, new lines get "\n".
            if (ends[0].size() == 2) eol = "\r\n";
            endsWithEol = !ends.back().empty();
        }
    }
};

// Collects the lines of the new text.
struct LineWriter {
    // Held by reference: the RawText must outlive the writer.
    const RawText& raw;
    std::vector<std::pair<std::string, std::string>> out;

    explicit LineWriter(const RawText& r) : raw(r) {}
    void Keep(size_t k) { out.emplace_back(raw.lines[k], raw.ends[k]); }
    void Add(std::string line) { out.emplace_back(std::move(line), raw.eol); }
    // A line that may stand at line k of the original: its line end is taken from there.
    void AddAt(std::string line, size_t k) {
        // An index past the lines is how callers say that the line has no place in the original.
        if (k < raw.lines.size() && raw.lines[k] == line)
            Keep(k);
        else
            Add(std::move(line));
    }
    std::string Text() {
        // The last line ends as the original's did; every other line ends.
        for (size_t i = 0; i + 1 < out.size(); ++i)
            if (out[i].second.empty()) out[i].second = raw.eol;
        // Example: a text without a final line end gets another stage. Its old last line, now in
        // the middle, is given raw.eol, and the new last line loses its own.
        if (!out.empty()) {
            std::string& last = out.back().second;
            if (!raw.endsWithEol)
                last.clear();
            else if (last.empty())
                last = raw.eol;
        }
        std::string text = raw.bom ? "\xEF\xBB\xBF" : "";
        for (const auto& [line, end] : out) text += line + end;
        return text;
    }
};

std::string Indent(const std::string& line) {
    return line.substr(0, SkipSpaces(line, 0));
}

const char* YesNo(bool b) {
    return b ? "yes" : "no";
}

// The value of a stage key as the text writes it; empty for a key that is not written.
std::string StageValue(const std::string& key, const CQuilEditDoc& doc) {
    if (key == "caption") return QuoteText(doc.m_strCaption);
    if (key == "time-limit") return std::to_string(doc.m_nTimeLimit);
    if (key == "spare-flag") return YesNo(doc.m_bSpareFlag);
    if (key == "reset-targets") return YesNo(doc.m_bResetTargets);
    if (key == "stage-number") return std::to_string(doc.m_nStageNumber);
    if (key == "size")
        return std::to_string(doc.m_tileMap.GetWidth()) + "x" +
               std::to_string(doc.m_tileMap.GetHeight());
    return {};
}

}  // namespace

std::string UpdateStageText(const std::string& original, const CQuilEditDoc& doc) {
    CRefPtr<CQuilEditDoc> old;
    try {
        old = ParseStageText(original, "");
    } catch (const TextError&) {
        // Nothing can be matched line by line here, so the comments of the original are lost.
        return FormatStageText(doc);
    }
    RawText raw(original);
    LineWriter w(raw);
    std::vector<std::string> present;
    size_t k = 0;
    for (; k < raw.lines.size(); ++k) {
        const std::string& line = raw.lines[k];
        if (IsCommentOrBlank(line)) {
            w.Keep(k);
            continue;
        }
        auto kv = SplitKey(line);
        if (!kv || kv->key == "grid") break;
        present.push_back(kv->key);
        std::string now = StageValue(kv->key, doc);
        // Both sides go through StageValue, so "spare-flag: true" stays as it is while the flag is
        // on, though it would be written "yes".
        if (now == StageValue(kv->key, *old))
            w.Keep(k);
        else
            w.out.emplace_back(Indent(line) + kv->key + ": " + now, raw.ends[k]);
    }
    const CQuilEditDoc defaults;
    const int width = doc.m_tileMap.GetWidth(), height = doc.m_tileMap.GetHeight();
    for (const char* key :
         {"caption", "time-limit", "spare-flag", "reset-targets", "stage-number", "size"}) {
        // Keys the text has are done above; these are added just before "grid:", where the parser
        // still accepts them.
        if (std::find(present.begin(), present.end(), key) != present.end()) continue;
        // Only a grid with rows but no columns, or columns but no rows, needs its size.
        bool needed = std::string(key) == "size"
                          ? (width == 0) != (height == 0)
                          : StageValue(key, doc) != StageValue(key, defaults);
        if (needed) w.Add(std::string(key) + ": " + StageValue(key, doc));
    }
    w.Keep(k);  // the grid line
    const size_t firstRow = k + 1;
    const size_t oldRows = static_cast<size_t>(old->m_tileMap.GetHeight());
    for (int r = 0; r < height; ++r) {
        std::string row;
        for (int c = 0; c < width; ++c) row += GlyphOfCode(doc.m_tileMap.GetCell(c, r));
        // Rows that were there before keep the line end of the same row; rows added take the
        // common one. When the stage got lower, the surplus old rows are simply not copied.
        size_t at = firstRow + static_cast<size_t>(r);
        if (static_cast<size_t>(r) < oldRows && at < raw.lines.size())
            w.out.emplace_back(std::move(row), raw.ends[at]);
        else
            w.Add(std::move(row));
    }
    // What follows the old rows are empty lines, or the parser would have refused the text.
    for (size_t t = firstRow + oldRows; t < raw.lines.size(); ++t) w.Keep(t);
    return w.Text();
}

namespace {

std::string ProjectValue(const std::string& key, const ProjectSource& p) {
    if (key == "lives") return std::to_string(p.lives);
    if (key == "scramble") return std::to_string(p.mode);
    // Texts are compared by content, so it makes no difference whether they are quoted or in a
    // block.
    if (key == "ending") return p.endingText;
    if (key == "spare-text") return p.spareText;
    return {};
}

}  // namespace

std::string UpdateProjectText(const std::string& original, const ProjectSource& project) {
    ProjectSource old;
    try {
        old = ParseProjectText(original, "");
    } catch (const TextError&) {
        return FormatProjectText(project);
    }
    RawText raw(original);
    LineWriter w(raw);
    std::vector<std::string> present;
    auto fieldLines = [&](const std::string& key) {
        if (key == "ending" || key == "spare-text")
            return TextFieldLines(key.c_str(), ProjectValue(key, project));
        return std::vector<std::string>{key + ": " + ProjectValue(key, project)};
    };
    size_t k = 0;
    for (; k < raw.lines.size(); ++k) {
        const std::string& line = raw.lines[k];
        if (IsCommentOrBlank(line)) {
            w.Keep(k);
            continue;
        }
        auto kv = SplitKey(line);
        if (!kv || kv->key == "stages") break;
        present.push_back(kv->key);
        // A text written as a block runs on over the '|' lines below its key.
        size_t last = k;
        if ((kv->key == "ending" || kv->key == "spare-text") && kv->valueStart == line.size())
            while (last + 1 < raw.lines.size() && !raw.lines[last + 1].empty() &&
                   raw.lines[last + 1][0] == '|')
                ++last;
        // An unchanged field keeps all its lines, even a quoted text that would be written as a
        // block. A changed one may take more or fewer lines, so it gets new ones with the common
        // line end.
        if (ProjectValue(kv->key, project) == ProjectValue(kv->key, old)) {
            for (size_t i = k; i <= last; ++i) w.Keep(i);
        } else {
            for (std::string& l : fieldLines(kv->key)) w.Add(std::move(l));
        }
        // Skips the '|' lines just handled; SplitKey would refuse them and end the loop.
        k = last;
    }
    const ProjectSource defaults;
    for (const char* key : {"lives", "ending", "spare-text", "scramble"}) {
        if (std::find(present.begin(), present.end(), key) != present.end()) continue;
        // A key the text lacks already stands for its default, so it is added only when the value
        // differs.
        if (ProjectValue(key, project) != ProjectValue(key, defaults))
            for (std::string& l : fieldLines(key)) w.Add(std::move(l));
    }
    w.Keep(k);  // the stages line
    for (size_t i = 0; i < project.stages.size(); ++i) {
        const StageSource& s = project.stages[i];
        // Where the stage stood in the original, when it came from there.
        const size_t at = s.line >= 1 ? static_cast<size_t>(s.line - 1) : raw.lines.size();
        // line is only a hint: the stage counts as found when its own text still stands there. The
        // last condition keeps at - s.leading.size() below from wrapping.
        const bool located =
            at < raw.lines.size() && raw.lines[at] == s.sourceLine && at >= s.leading.size();
        // With the stage at index 9 and two leading lines, these stood at 7 and 8.
        for (size_t j = 0; j < s.leading.size(); ++j)
            w.AddAt(s.leading[j], located ? at - s.leading.size() + j : raw.lines.size());
        bool same = false;
        if (!s.sourceLine.empty()) {
            try {
                Source one = Source::OneLine(s.sourceLine);
                // Read again as the stage at its present place i: after a move the old line may
                // give another default mode, and then it must be written anew with its scramble.
                StageSource read = ParseStageLine(one, 0, i);
                same = read.file == s.file && read.name == s.name && read.flag == s.flag &&
                       read.mode == s.mode;
            } catch (const TextError&) {
            }
        }
        if (same)
            w.AddAt(s.sourceLine, located ? at : raw.lines.size());
        else
            w.Add(FormatStageLine(s, i));
    }
    // The lines after the last stage come last; where they are the original's, so are
    // their line ends.
    const size_t tail = old.stages.empty() ? k + 1 : static_cast<size_t>(old.stages.back().line);
    for (size_t j = 0; j < project.trailing.size(); ++j)
        w.AddAt(project.trailing[j],
                project.trailing == old.trailing ? tail + j : raw.lines.size());
    return w.Text();
}

CQuilPrjDoc ProjectOfSource(const ProjectSource& source) {
    CQuilPrjDoc project;
    project.m_nLives = source.lives;
    project.m_strEndingText = source.endingText;
    project.m_strSpareText = source.spareText;
    // Entries keep the order of the list, with only name and flag; file names and scramble modes
    // are not carried into the document.
    for (const StageSource& s : source.stages) project.m_entries.push_back({s.name, s.flag});
    return project;
}
