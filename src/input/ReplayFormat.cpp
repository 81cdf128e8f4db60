/*
 * Turns a replay between its text form and CReplay, and moves that text to and from disk. Reading
 * runs from ReadReplayFile into ParseReplay, which strips comments and blanks from a line, then
 * hands its words to small parsers that return false on bad input; ParseReplay turns that into a
 * CReplayError carrying the line number. Writing runs the other way: FormatReplay joins header,
 * runs and closing line, and WriteReplayFile puts the result in place through a temporary file.
 * Both directions meet in CReplay::Add and the run list, where neighbouring runs differ and the
 * poll total matches the sum of the counts.
 */
#include "input/ReplayFormat.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <utility>

#include "base/Format.h"
#include "base/Paths.h"
#include "base/Stream.h"

namespace {

// The four buttons in the order letters are written, with their letters.
constexpr struct {
    int bit;
    char letter;
} kLetters[] = {{BTN_LEFT, 'L'}, {BTN_RIGHT, 'R'}, {BTN_FIRE, 'F'}, {BTN_CANCEL, 'C'}};
// HasLetterForm tests against this mask; a held bit outside it sends the poll to the hex form.
constexpr int kLetterBits = BTN_LEFT | BTN_RIGHT | BTN_FIRE | BTN_CANCEL;

// '\r' counts as blank so that lines ending in CR LF parse like plain ones; '\n' is absent because
// ParseReplay has already split on it.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The line without its comment: '#' outside a quoted text starts one.
std::string_view StripComment(std::string_view line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // An escaped character is skipped whole, so in "a\"#b" the inner quote does not end the
        // quoting and the '#' stays part of the name. Outside quotes a backslash has no special
        // meaning.
        if (quoted && c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '#' && !quoted) {
            return line.substr(0, i);
        }
    }
    return line;
}

// The words are views into the caller's text, so they are valid only as long as that text is.
// Several blanks in a row separate words just as one does.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsBlank(s[i])) ++i;
        size_t j = i;
        while (j < s.size() && !IsBlank(s[j])) ++j;
        // Blanks at the end of s leave j equal to i, which must not become an empty word.
        if (j > i) words.push_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

// A whole word of decimal digits (no sign), at most max.
bool ParseCount(std::string_view word, int64_t max, int64_t& out) {
    // The largest int64_t has 19 digits, so longer words are refused at once; leading zeros count
    // towards the 19. A 19-digit number that still overflows is caught by from_chars below.
    if (word.empty() || word.size() > 19) return false;
    // from_chars alone would accept a leading minus and stop quietly at the first non-digit.
    for (char c : word)
        if (c < '0' || c > '9') return false;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || v > max) return false;
    // out is written only on success, so a caller's initial value survives a refused word.
    out = v;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One or two hex digits.
bool ParseByte(std::string_view word, int& out) {
    if (word.empty() || word.size() > 2) return false;
    int v = 0;
    for (char c : word) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        // "1F" gives 1, then 1 * 16 + 15 = 31; two digits cannot exceed 255.
        v = v * 16 + d;
    }
    out = v;
    return true;
}

// The letter form: "." or letters L R F C, each at most once, each maybe followed by '+'.
bool ParseLetters(std::string_view word, ButtonState& out) {
    out = {};
    if (word == ".") return true;
    if (word.empty()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        int bit = 0;
        for (const auto& l : kLetters)
            if (word[i] == l.letter) bit = l.bit;
        // Refuses an unknown character as well as a repeated letter. A '+' that leads the word or
        // follows another '+' arrives here as if it were a letter, matches no bit and fails too.
        if (!bit || (out.held & bit)) return false;
        out.held |= bit;
        // For "RF+", R is only held, while F finds the '+' behind it, becomes held and pressed,
        // and the extra step passes over the '+'.
        if (i + 1 < word.size() && word[i + 1] == '+') {
            out.pressed |= bit;
            ++i;
        }
    }
    return true;
}

// Whether the letters can say poll: only the four buttons, and nothing pressed that is not held.
bool HasLetterForm(const ButtonState& poll) {
    return (poll.held & ~kLetterBits) == 0 && (poll.pressed & ~poll.held) == 0;
}

std::string FormatPoll(const ButtonState& poll) {
    if (!HasLetterForm(poll)) return FormatString("%02X %02X", poll.held, poll.pressed);
    // HasLetterForm has already ruled out a press without a hold, so nothing held means nothing
    // pressed either and "." loses no information.
    if (!poll.held) return ".";
    std::string s;
    // Going by the table rather than by the bits gives one fixed spelling per poll, whatever order
    // the letters had when read.
    for (const auto& l : kLetters) {
        if (!(poll.held & l.bit)) continue;
        s.push_back(l.letter);
        if (poll.pressed & l.bit) s.push_back('+');
    }
    return s;
}

// A quoted text with \" and \\ as its only escapes; the whole of s must be it.
bool ParseQuoted(std::string_view s, std::string& out, std::string& why) {
    out.clear();
    // The size test also refuses a lone quote character, which would otherwise pass as both
    // opening and closing.
    if (s.size() < 2 || s.front() != '"') {
        why = "expected a quoted file name";
        return false;
    }
    for (size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            if (i + 1 != s.size()) {
                why = "text after the closing quote";
                return false;
            }
            return true;
        }
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
        // negative and be taken for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            why = "a control character in the file name";
            return false;
        }
        if (c == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != '"' && s[i + 1] != '\\')) {
                why = "only \\\" and \\\\ may follow a backslash";
                return false;
            }
            ++i;
            out.push_back(s[i]);
            continue;
        }
        out.push_back(c);
    }
    // Also reached when the last quote is escaped, as in "a\", since it then belongs to the name.
    why = "the closing quote is missing";
    return false;
}

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

bool ParseStart(std::string_view value, ReplayStart& out) {
    const auto w = Words(value);
    // Resetting first leaves lives at -1 when the text gives none, which FormatReplayStart in turn
    // leaves out.
    out = {};
    if (w.size() == 1 && w[0] == "title") {
        out.title = true;
        return true;
    }
    if ((w.size() != 2 && w.size() != 4) || w[0] != "stage") return false;
    int64_t index = 0, lives = 0;
    // The limit is the largest 32-bit int, so the narrowing cast below keeps the value.
    if (!ParseCount(w[1], 0x7FFFFFFF, index)) return false;
    out.stageIndex = static_cast<int>(index);
    if (w.size() == 4) {
        if (w[2] != "lives" || !ParseCount(w[3], 0x7FFFFFFF, lives)) return false;
        out.lives = static_cast<int>(lives);
    }
    return true;
}

}  // namespace

// ---- Start ----

std::string FormatReplayStart(const ReplayStart& start) {
    if (start.title) return "title";
    std::string s = FormatString("stage %d", start.stageIndex);
    if (start.lives >= 0) s += FormatString(" lives %d", start.lives);
    return s;
}

// ---- CReplay ----

void CReplay::Add(const ButtonState& poll, int64_t count) {
    // Keeps empty runs out of the list; ParseReplay refuses a count of 0, so one could not be read
    // back.
    if (count <= 0) return;
    // Joining equal neighbours gives each sequence of polls a single list of runs, which is what
    // lets the defaulted operator== compare replays by their polls.
    if (!m_runs.empty() && m_runs.back().poll == poll)
        m_runs.back().count += count;
    else
        m_runs.push_back({count, poll});
    m_nPolls += count;
}

std::vector<ButtonState> CReplay::Polls() const {
    std::vector<ButtonState> polls;
    // Memory grows with the poll total, not with the number of runs, so one short line of text can
    // expand to a huge vector.
    polls.reserve(static_cast<size_t>(m_nPolls));
    for (const ReplayRun& r : m_runs)
        polls.insert(polls.end(), static_cast<size_t>(r.count), r.poll);
    return polls;
}

// Whole runs are kept while they fit, then the run that crosses n is shortened. With counts 57, 1,
// 120 and n = 100, the first two give 58 and the third is cut to 42. With n = 58 nothing is left
// to cut and the third run is dropped. A negative n empties the replay; an n at or past the end
// changes nothing.
void CReplay::Truncate(int64_t n) {
    if (n >= m_nPolls) return;
    if (n < 0) n = 0;
    int64_t kept = 0;
    size_t i = 0;
    while (i < m_runs.size() && kept + m_runs[i].count <= n) kept += m_runs[i++].count;
    if (i < m_runs.size() && kept < n) {
        m_runs[i].count = n - kept;
        ++i;
    }
    m_runs.resize(i);
    m_nPolls = n;
}

// ---- Errors ----

CReplayError::CReplayError(std::string file, int line, std::string message)
    : CException(line > 0 ? FormatString("%s:%d: %s", file.c_str(), line, message.c_str())
                          : FormatString("%s: %s", file.c_str(), message.c_str())),
      m_strFile(std::move(file)),
      m_nLine(line),
      m_strMessage(std::move(message)) {}

// ---- Text form ----

CReplay ParseReplay(std::string_view text, const std::string& sourceName) {
    CReplay replay;
    int lineNo = 0;
    // Captures lineNo by reference, so the error names the line being read when fail is called. It
    // returns the error instead of throwing it, hence "throw fail(...)" at each use.
    auto fail = [&](const std::string& message) -> CReplayError {
        return CReplayError(sourceName, lineNo, message);
    };

    // The part only moves forward, one step at a time, and each line is judged by the part it
    // falls in.
    enum class Part { Magic, Header, Polls, Done } part = Part::Magic;
    bool haveFile = false, haveCrc = false, haveStart = false, haveSpeed = false;
    int lastLine = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        // A last line without a newline is still read; pos then lands past the end and stops the
        // loop.
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view raw = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        // Checked on the raw line, so a NUL inside a comment is refused as well.
        if (raw.find('\0') != std::string_view::npos) throw fail("a NUL byte in the text");
        const std::string_view line = Trim(StripComment(raw));
        if (line.empty()) continue;
        lastLine = lineNo;

        switch (part) {
            case Part::Magic: {
                const auto w = Words(line);
                if (w.size() != 2 || w[0] != kReplayMagic)
                    throw fail(FormatString("not a replay: the first line must be \"%s %d\"",
                                            kReplayMagic, kReplayVersion));
                int64_t version = 0;
                if (!ParseCount(w[1], 0x7FFFFFFF, version))
                    throw fail("the format version must be a whole number");
                if (version != kReplayVersion)
                    throw fail(FormatString("format version %lld; this program reads version %d",
                                            static_cast<long long>(version), kReplayVersion));
                part = Part::Header;
                break;
            }
            case Part::Header: {
                // Must come before the search for a colon, or "polls:" would be taken for a key
                // named "polls" with an empty value.
                if (line == "polls:") {
                    if (!haveFile) throw fail("\"polls:\" before the header's stage-file");
                    if (!haveCrc) throw fail("\"polls:\" before the header's stage-crc32");
                    if (!haveStart) throw fail("\"polls:\" before the header's start");
                    part = Part::Polls;
                    break;
                }
                // Splits at the first colon only, so a quoted file name may contain colons itself.
                const size_t colon = line.find(':');
                if (colon == std::string_view::npos)
                    throw fail("expected \"key: value\" or \"polls:\"");
                const std::string_view key = Trim(line.substr(0, colon));
                const std::string_view value = Trim(line.substr(colon + 1));
                auto once = [&](bool& seen) {
                    if (seen) throw fail(std::string(key) + " given twice");
                    seen = true;
                };
                if (key == "stage-file") {
                    once(haveFile);
                    std::string why;
                    if (!ParseQuoted(value, replay.stageFileName, why))
                        throw fail("stage-file: " + why);
                    if (replay.stageFileName.empty()) throw fail("stage-file: the name is empty");
                } else if (key == "stage-crc32") {
                    once(haveCrc);
                    uint32_t crc = 0;
                    // Eight digits of 4 bits fill the 32-bit value exactly. A bad digit is shifted
                    // in as 0 merely to finish the loop, as crc is used only when ok holds.
                    bool ok = value.size() == 8;
                    for (char c : value) {
                        const int d = HexDigit(c);
                        ok = ok && d >= 0;
                        crc = crc << 4 | static_cast<uint32_t>(d < 0 ? 0 : d);
                    }
                    if (!ok) throw fail("stage-crc32: expected 8 hex digits");
                    replay.stageCrc = crc;
                } else if (key == "start") {
                    once(haveStart);
                    if (!ParseStart(value, replay.start))
                        throw fail("start: expected \"title\", \"stage N\" or \"stage N lives L\"");
                } else if (key == "speed") {
                    once(haveSpeed);
                    int64_t speed = 0;
                    if (!ParseCount(value, kFullGameSpeed, speed) || speed < kMinReplaySpeed)
                        throw fail(FormatString("speed: expected a percentage from %d to %d",
                                                kMinReplaySpeed, kFullGameSpeed));
                    replay.speed = static_cast<int>(speed);
                } else {
                    throw fail("unknown header key \"" + std::string(key) + "\"");
                }
                break;
            }
            case Part::Polls: {
                if (line == "end") {
                    part = Part::Done;
                    break;
                }
                const auto w = Words(line);
                int64_t count = 0;
                // The number of words picks the form: two for letters, three for hex, so held and
                // pressed must both be given in hex.
                if (w.size() < 2 || w.size() > 3)
                    throw fail("expected a run: \"COUNT BUTTONS\" or \"COUNT HELD PRESSED\"");
                if (!ParseCount(w[0], kMaxReplayPolls, count) || count == 0)
                    throw fail("the run's count \"" + std::string(w[0]) +
                               "\" is not a whole number from 1");
                ButtonState poll;
                if (w.size() == 2) {
                    if (!ParseLetters(w[1], poll))
                        throw fail("buttons \"" + std::string(w[1]) +
                                   "\": write \".\" or the letters L R F C, each at most once and "
                                   "each maybe followed by +");
                } else if (!ParseByte(w[1], poll.held) || !ParseByte(w[2], poll.pressed)) {
                    throw fail("held and pressed must be hex numbers from 0 to FF");
                }
                // Subtracting from the limit avoids a sum that could pass it. Both values lie
                // between 0 and kMaxReplayPolls, so the difference is never negative.
                if (count > kMaxReplayPolls - replay.GetPollCount())
                    throw fail("more polls than a replay may hold");
                // Add may merge lines: "57 ." followed by "3 ." becomes one run of 60, and is
                // written back as one line.
                replay.Add(poll, count);
                break;
            }
            // Comments and blank lines after "end" are still allowed, because they never reach
            // this switch.
            case Part::Done:
                throw fail("text after \"end\"");
        }
    }
    // Faults found at the end point to the last line with content rather than to trailing blanks.
    // With no such line this is 0, and CReplayError then leaves the line number out.
    lineNo = lastLine;
    if (part == Part::Magic) throw fail("empty: not a replay");
    if (part == Part::Header) throw fail("the header never reaches \"polls:\"");
    if (part == Part::Polls)
        throw fail("the polls stop without \"end\": the recording was cut short");
    return replay;
}

std::string FormatReplayHeader(const CReplay& replay) {
    std::string out = FormatString("%s %d\n", kReplayMagic, kReplayVersion);
    out += "stage-file: " + Quote(replay.stageFileName) + "\n";
    out += FormatString("stage-crc32: %08X\n", replay.stageCrc);
    out += "start: " + FormatReplayStart(replay.start) + "\n";
    // Leaving the key out at full speed loses nothing, since a CReplay starts with that speed
    // before parsing.
    if (replay.speed != kFullGameSpeed) out += FormatString("speed: %d\n", replay.speed);
    out += "polls:\n";
    return out;
}

std::string FormatReplayRun(const ReplayRun& run) {
    return FormatString("%lld %s\n", static_cast<long long>(run.count),
                        FormatPoll(run.poll).c_str());
}

// Built from the same pieces a recording writes one by one, so both ways of writing give the same
// text for the same runs.
std::string FormatReplay(const CReplay& replay) {
    std::string out = FormatReplayHeader(replay);
    for (const ReplayRun& r : replay.GetRuns()) out += FormatReplayRun(r);
    out += kReplayEndLine;
    return out;
}

// ---- Files ----

CReplay ReadReplayFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    try {
        bytes = CFile::ReadAll(path);
    } catch (const CException& e) {
        throw CReplayError(path, 0, "cannot be read: " + e.GetErrorMessage());
    }
    return ParseReplay(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       path);
}

void WriteReplayFile(const std::string& path, const CReplay& replay) {
    // The whole text is built before any file is created, so a failure here leaves nothing on disk
    // to remove.
    const std::string text = FormatReplay(replay);
    // The temporary file sits in the target's own folder because rename cannot move a file between
    // file systems.
    std::string templ = AddTrailingBackslash(GetDirectoryPart(path)) + ".replay-XXXXXX";
    // mkstemp replaces the X's in templ itself, so templ holds the real name for the later unlink
    // and rename.
    const int fd = mkstemp(templ.data());
    if (fd < 0) throw CFileException(path, errno, "cannot be written");
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        // A signal arrived before anything was written; the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved first, because close and unlink may overwrite errno.
            const int err = errno;
            close(fd);
            unlink(templ.c_str());
            throw CFileException(path, err, "cannot be written");
        }
        // write may take only part of the text, so the loop goes on from where it stopped.
        done += static_cast<size_t>(n);
    }
    // mkstemp creates the file for its owner alone; this lets others read the replay too.
    fchmod(fd, 0644);
    // The order matters: close can report a write error that came late, and then the rename is
    // skipped and the old file at path stays as it was.
    if (close(fd) != 0 || rename(templ.c_str(), path.c_str()) != 0) {
        const int err = errno;
        unlink(templ.c_str());
        throw CFileException(path, err, "cannot be written");
    }
}
