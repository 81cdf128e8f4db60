/*
 * Keeps clear and miss counts and best times by stage and speed, and moves them between memory and
 * a text file named after a CRC-32. CStageRecords holds its entries sorted, and At is where new
 * ones are added. ParseRecords reads back what FormatRecords writes and refuses the whole text at
 * the first fault; LoadRecords answers such a fault by renaming the file and starting empty. Load
 * before saving, since LoadRecords binds the records to the CRC-32 from which SaveRecords takes
 * the file name.
 */
#include "stage/Records.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <system_error>

#include "base/FileReplace.h"
#include "base/Format.h"
#include "base/Paths.h"
#include "base/Stream.h"

namespace {

// Slower speeds after faster ones, so that full speed comes first.
bool Before(const StageRecord& a, int stage, int speed) {
    // Stage 4 at speed 100 comes before stage 4 at 70, and both before stage 5 at 100.
    return a.stage != stage ? a.stage < stage : a.speed > speed;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // A trailing carriage return goes too, so CR LF line ends read like plain line feeds.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// A whole number from min to max, digits only.
bool ParseNumber(std::string_view word, int min, int max, int& out) {
    // Ten digits are enough for INT_MAX, 2147483647, and ten nines still fit a long long, so the
    // range test sees the true number. The digit test below rules out a minus sign, which
    // from_chars would take.
    if (word.empty() || word.size() > 10) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    long long v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || v < min || v > max) return false;
    out = static_cast<int>(v);
    return true;
}

// The comment starts at a '#' outside a quoted name.
std::string_view StripComment(std::string_view line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // The character after a backslash is skipped, so an escaped quote does not end the name:
        // in "a\"#b" the '#' stays part of it.
        if (quoted && line[i] == '\\') {
            ++i;
        } else if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == '#' && !quoted) {
            return line.substr(0, i);
        }
    }
    return line;
}

// Undoes the escapes made by Quote. On failure out may hold part of the name, so a caller has to
// drop it, as ParseRecords does by throwing.
bool ParseQuoted(std::string_view value, std::string& out) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return false;
    out.clear();
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        char c = value[i];
        if (c == '"') return false;
        if (c == '\\') {
            // A backslash right before the closing quote has nothing to escape: in "a\" (4
            // characters) i is 2, and 2 + 2 reaches the size.
            if (i + 2 >= value.size()) return false;
            c = value[++i];
            if (c != '"' && c != '\\') return false;
        }
        out += c;
    }
    return true;
}

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // A file name may hold a line feed, which would end the line: it is only for people.
        if (c == '\n') c = ' ';
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Names the file may have when set aside: "<path>.damaged", then "-2" and on.
std::string AsideName(const std::string& path) {
    std::error_code ec;
    std::string name = path + ".damaged";
    // With ".damaged" and ".damaged-2" taken, the result ends in ".damaged-3".
    for (int n = 2; std::filesystem::exists(name, ec) && n < 1000; ++n)
        name = path + FormatString(".damaged-%d", n);
    return name;
}

}  // namespace

// The pointer goes into the vector, so it is good only until At inserts an entry; the same holds
// for references from At.
const StageRecord* CStageRecords::Find(int stage, int speed) const {
    for (const StageRecord& r : m_entries)
        if (r.stage == stage && r.speed == speed) return &r;
    return nullptr;
}

StageRecord& CStageRecords::At(int stage, int speed) {
    // The first entry that does not sort before the key is either the record itself or the place
    // to insert it, which keeps the list sorted.
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const StageRecord& r) { return !Before(r, stage, speed); });
    if (it != m_entries.end() && it->stage == stage && it->speed == speed) return *it;
    StageRecord fresh;
    fresh.stage = stage;
    fresh.speed = speed;
    return *m_entries.insert(it, fresh);
}

void CStageRecords::NoteMiss(int stage, int speed) {
    StageRecord& r = At(stage, speed);
    // The count stops at INT_MAX, as one more would overflow the int.
    if (r.misses < INT_MAX) ++r.misses;
}

bool CStageRecords::NoteClear(int stage, int speed, int ticks) {
    StageRecord& r = At(stage, speed);
    if (r.clears < INT_MAX) ++r.clears;
    // The clear is already counted here. With 1234 kept, 1234 or 1300 returns false and 1200
    // becomes the best; a kept -1 gives way to the first time above 0.
    if (ticks <= 0 || (r.bestTicks > 0 && r.bestTicks <= ticks)) return false;
    r.bestTicks = ticks;
    return true;
}

CRecordsError::CRecordsError(const std::string& file, int line, const std::string& message)
    : CException(line > 0 ? FormatString("%s:%d: %s", file, line, message)
                          : FormatString("%s: %s", file, message)) {}

CStageRecords ParseRecords(std::string_view text, const std::string& sourceName) {
    CStageRecords records;
    int lineNo = 0;
    auto fail = [&](const std::string& message) {
        return CRecordsError(sourceName, lineNo, message);
    };
    // The text has to come in this order. Blank and comment lines are skipped before the state is
    // looked at, so they may stand anywhere, even after "end".
    enum class Part { Magic, Header, Entries, Done } part = Part::Magic;
    bool haveCrc = false, haveFile = false;
    int lastLine = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        // A last line without a line feed ends with the text; pos then goes one past the size and
        // the loop stops.
        if (eol == std::string_view::npos) eol = text.size();
        const std::string_view raw = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        // Tested on the raw line, so a NUL inside a comment is refused too.
        if (raw.find('\0') != std::string_view::npos) throw fail("a NUL byte in the text");
        const std::string_view line = Trim(StripComment(raw));
        if (line.empty()) continue;
        lastLine = lineNo;
        switch (part) {
            case Part::Magic: {
                const auto w = Words(line);
                int version = 0;
                if (w.size() != 2 || w[0] != kRecordsMagic)
                    throw fail(FormatString("not a records file: the first line must be \"%s %d\"",
                                            kRecordsMagic, kRecordsVersion));
                if (!ParseNumber(w[1], 0, INT_MAX, version) || version != kRecordsVersion)
                    throw fail(FormatString("format version %s; this program reads version %d",
                                            std::string(w[1]), kRecordsVersion));
                part = Part::Header;
                break;
            }
            case Part::Header:
                // The two header lines may come in either order. stage-file may be missing, which
                // leaves the name empty; stage-crc32 may not.
                if (line.starts_with("stage-file:")) {
                    if (haveFile) throw fail("stage-file given twice");
                    haveFile = true;
                    if (!ParseQuoted(Trim(line.substr(11)), records.stageFileName))
                        throw fail("stage-file: expected a quoted file name");
                    break;
                }
                if (line.starts_with("stage-crc32:")) {
                    if (haveCrc) throw fail("stage-crc32 given twice");
                    haveCrc = true;
                    const std::string_view value = Trim(line.substr(12));
                    uint32_t crc = 0;
                    auto [end, ec] =
                        std::from_chars(value.data(), value.data() + value.size(), crc, 16);
                    // Eight hex digits fill 32 bits exactly, so a shorter form is refused. A "0x"
                    // prefix fails as well, because from_chars stops at the x.
                    if (value.size() != 8 || ec != std::errc() ||
                        end != value.data() + value.size() || value.front() == '+' ||
                        value.front() == '-')
                        throw fail("stage-crc32: expected 8 hex digits");
                    records.crc = crc;
                    break;
                }
                // The first line with neither header key ends the header, so the CRC-32 has to be
                // known by now. That same line is then read as an entry or as "end", hence the
                // fallthrough.
                if (!haveCrc) throw fail("the header has no stage-crc32");
                part = Part::Entries;
                [[fallthrough]];
            case Part::Entries: {
                if (line == "end") {
                    part = Part::Done;
                    break;
                }
                const size_t colon = line.find(':');
                if (colon == std::string_view::npos)
                    throw fail("expected \"stage N: clears C misses M best T\" or \"end\"");
                const auto head = Words(line.substr(0, colon));
                const auto body = Words(line.substr(colon + 1));
                StageRecord r;
                // Without a speed part r.speed keeps its default of 100, so "stage 4" and "stage 4
                // speed 100" name the same record, and having both is a duplicate.
                const bool headOk =
                    (head.size() == 2 || (head.size() == 4 && head[2] == "speed")) &&
                    head[0] == "stage" && ParseNumber(head[1], 0, kMaxRecordStage, r.stage) &&
                    (head.size() == 2 || ParseNumber(head[3], 1, kRecordFullSpeed, r.speed));
                if (!headOk)
                    throw fail(
                        FormatString("expected \"stage N\" or \"stage N speed S\" (N from 0 "
                                     "to %d, S from 1 to %d) before the colon",
                                     kMaxRecordStage, kRecordFullSpeed));
                // For "-" no number is parsed, and bestTicks stays at -1.
                const bool bodyOk =
                    body.size() == 6 && body[0] == "clears" &&
                    ParseNumber(body[1], 0, INT_MAX, r.clears) && body[2] == "misses" &&
                    ParseNumber(body[3], 0, INT_MAX, r.misses) && body[4] == "best" &&
                    (body[5] == "-" || ParseNumber(body[5], 1, INT_MAX, r.bestTicks));
                if (!bodyOk)
                    throw fail(
                        "expected \"clears C misses M best T\" after the colon (T in "
                        "ticks, or - for none)");
                if (r.bestTicks > 0 && r.clears == 0) throw fail("a best time without a clear");
                // Has to come before At, which would return the earlier record and let the
                // assignment overwrite it.
                if (records.Find(r.stage, r.speed))
                    throw fail(FormatString("stage %d at speed %d given twice", r.stage, r.speed));
                // At finds the sorted place, so entry lines may come in a different order in the
                // file.
                records.At(r.stage, r.speed) = r;
                break;
            }
            case Part::Done:
                throw fail("text after \"end\"");
        }
    }
    // Faults found at the end point to the last line with content. If there was none, this is 0
    // and the message has no line number.
    lineNo = lastLine;
    if (part == Part::Magic) throw fail("empty: not a records file");
    if (part != Part::Done) throw fail("the records stop without \"end\": the file is cut short");
    return records;
}

std::string FormatRecords(const CStageRecords& records) {
    std::string out = FormatString("%s %d\n", kRecordsMagic, kRecordsVersion);
    out += "stage-file: " + Quote(records.stageFileName) + "\n";
    out += FormatString("stage-crc32: %08X\n", records.crc);
    for (const StageRecord& r : records.GetEntries()) {
        // Full speed is left out of the line, as ParseRecords assumes it.
        out += r.speed == kRecordFullSpeed ? FormatString("stage %d:", r.stage)
                                           : FormatString("stage %d speed %d:", r.stage, r.speed);
        out += FormatString(" clears %d misses %d best ", r.clears, r.misses);
        out += r.bestTicks > 0 ? IntToString(r.bestTicks) : std::string("-");
        out += "\n";
    }
    out += "end\n";
    return out;
}

std::string FormatClearTime(int ticks) {
    if (ticks < 0) ticks = 0;
    // 6234 ticks give 1 minute, 62 % 60 = 2 seconds and 34 hundredths, "1:02.34". There is no hour
    // part: 360000 ticks read "60:00.00".
    const int minutes = ticks / 6000;
    const int seconds = ticks / 100 % 60;
    const int hundredths = ticks % 100;
    if (minutes == 0) return FormatString("%d.%02d", seconds, hundredths);
    return FormatString("%d:%02d.%02d", minutes, seconds, hundredths);
}

std::string BestTimeNote(int ticks, int speed) {
    // TRANSLATORS: the pause menu's line under the stage's title; %s is the time, "12.34".
    std::string note = FormatString(Tr("Best time %s"), FormatClearTime(ticks));
    if (speed != kRecordFullSpeed) note += FormatString(" (%d%%)", speed);
    return note;
}

std::string RecordsDirectory() {
    return GetUserDataDirectory() + "records/";
}

std::string RecordsFileName(uint32_t crc) {
    // Padded to eight digits: a CRC-32 of 0x26 gives "00000026.records".
    return FormatString("%08X.records", crc);
}

std::string BestReplayFileName(uint32_t crc, int stage, int speed) {
    // %02d sets a least width, not a limit: stage index 99 gives "-100".
    if (speed == kRecordFullSpeed) return FormatString("%08X-%02d.qvr", crc, stage + 1);
    return FormatString("%08X-%02d-%d.qvr", crc, stage + 1, speed);
}

RecordsLoadResult LoadRecords(const std::string& dir, uint32_t crc,
                              const std::string& stageFileName, CStageRecords& records) {
    // Emptied and bound before anything can fail, so an outcome other than Loaded leaves empty
    // records for this set.
    records = CStageRecords{};
    records.crc = crc;
    records.stageFileName = stageFileName;
    RecordsLoadResult result;
    const std::string path = AddTrailingBackslash(dir) + RecordsFileName(crc);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // A folder that cannot even be looked into cannot be written either.
        if (ec) {
            result.outcome = RecordsLoad::Unusable;
            result.error = ec.message();
        }
        return result;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes = CFile::ReadAll(path);
    } catch (const CException& e) {
        // Not read is not damaged: the file stays, and nothing is written over it.
        result.outcome = RecordsLoad::Unusable;
        result.error = e.GetErrorMessage();
        return result;
    }
    try {
        // Parsed into a local object, so a fault halfway through does not leave half the entries
        // in records.
        CStageRecords read = ParseRecords(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path);
        // A file copied from another set can parse well and still hold the wrong CRC-32; throwing
        // here sends it the same way as a damaged one.
        if (read.crc != crc)
            throw CRecordsError(path, 0,
                                FormatString("the records are those of the stage set with "
                                             "CRC-32 %08X",
                                             read.crc));
        // The set's file may have another name now; the CRC-32 still matches, and the next save
        // writes the present name.
        read.stageFileName = stageFileName;
        records = std::move(read);
        result.outcome = RecordsLoad::Loaded;
        return result;
    } catch (const CException& e) {
        result.error = e.GetErrorMessage();
    }
    const std::string aside = AsideName(path);
    std::filesystem::rename(path, aside, ec);
    // The damaged file is still in place, and a save would replace it, so this is Unusable and not
    // SetAside.
    if (ec) {
        result.outcome = RecordsLoad::Unusable;
        result.error += " (" + ec.message() + ")";
        return result;
    }
    result.outcome = RecordsLoad::SetAside;
    result.asidePath = aside;
    return result;
}

// Takes no notice of how loading went, so the caller has to hold back after Unusable. The text is
// finished in memory before the file is replaced.
bool SaveRecords(const std::string& dir, const CStageRecords& records, std::string* error) {
    if (!EnsureDirectory(dir)) {
        if (error) *error = dir + ": the folder cannot be made";
        return false;
    }
    const std::string text = FormatRecords(records);
    return ReplaceFileAtomically(AddTrailingBackslash(dir) + RecordsFileName(records.crc),
                                 text.data(), text.size(), error);
}
