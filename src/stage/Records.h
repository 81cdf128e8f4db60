#pragma once
// The player's records of a stage set: for every stage, how often it was cleared and missed and
// the best clear time, kept apart for each game speed (a run at an assist speed never stands
// beside full-speed times). One small text file per stage set, named after the set's CRC-32, in
// the records folder of the user's data directory; the best clear of each stage and speed is
// kept beside it as a replay. A set that changes gets another CRC-32 and so a file of its own:
// records of two versions of a set are never mixed.
//
// The text form (docs/records-format.md has the long version):
//
//     quillorvane-records 1
//     stage-file: "std.qvl"
//     stage-crc32: A1CE5A26
//     stage 4: clears 2 misses 1 best 1234
//     stage 4 speed 70: clears 1 misses 0 best 1710
//     stage 7: clears 0 misses 3 best -
//     end
//
// Stages are counted from 0, as replays count them; best is in game ticks (100 a second),
// "-" for none. '#' starts a comment; blank lines are ignored.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Exceptions.h"
#include "base/Translate.h"

inline constexpr const char* kRecordsMagic = "quillorvane-records";
inline constexpr int kRecordsVersion = 1;
// The speed of a full-speed run, in percent.
inline constexpr int kRecordFullSpeed = 100;
// The highest stage index a record may name.
inline constexpr int kMaxRecordStage = 65535;

// One stage at one game speed.
struct StageRecord {
    int stage = 0;
    int speed = kRecordFullSpeed;  // percent
    int clears = 0;
    int misses = 0;
    int bestTicks = -1;  // -1: no clear time kept
    friend bool operator==(const StageRecord&, const StageRecord&) = default;
};

class CStageRecords {
public:
    uint32_t crc = 0;
    std::string stageFileName;  // for people; the set is known by its CRC-32

    // The record of stage at speed, or null.
    const StageRecord* Find(int stage, int speed) const;
    // The record of stage at speed, made empty when there is none.
    StageRecord& At(int stage, int speed);
    // Every record, by stage, full speed first, then the slower speeds, fastest first.
    const std::vector<StageRecord>& GetEntries() const { return m_entries; }

    // A miss at stage.
    void NoteMiss(int stage, int speed);
    // A clear of stage; ticks > 0 is its time, which becomes the best when it beats the kept
    // one (ticks <= 0: a clear that keeps no time). Returns whether the best changed.
    bool NoteClear(int stage, int speed, int ticks);

    friend bool operator==(const CStageRecords&, const CStageRecords&) = default;

private:
    std::vector<StageRecord> m_entries;
};

// A fault in a records file: "file:line: message".
class CRecordsError : public CException {
public:
    CRecordsError(const std::string& file, int line, const std::string& message);
};

// Reads the text form (CRecordsError naming sourceName on any fault).
CStageRecords ParseRecords(std::string_view text, const std::string& sourceName);
// The text form; ParseRecords gives back equal records.
std::string FormatRecords(const CStageRecords& records);

// A clear time for people: "12.34" seconds, "1:02.34" from a minute on.
std::string FormatClearTime(int ticks);
// What the records call the best clear time.
inline constexpr Tr kBestTimeLabel = Tr("Best time");
// "Best time 12.34" in the language in use, with " (70%)" after it for a time kept at an
// assist speed.
std::string BestTimeNote(int ticks, int speed);

// The folder of every set's records: "records/" in the user's data directory.
std::string RecordsDirectory();
// "A1CE5A26.records".
std::string RecordsFileName(uint32_t crc);
// The best clear's replay: "A1CE5A26-05.qvr" for stage index 4 at full speed,
// "A1CE5A26-05-70.qvr" at 70 %.
std::string BestReplayFileName(uint32_t crc, int stage, int speed);

// How reading a set's records went.
enum class RecordsLoad {
    None,      // no file yet: the records start empty
    Loaded,    // read
    SetAside,  // the file was damaged: it was renamed and the records start empty
    Unusable,  // the file is there but cannot be read (or set aside): records are not kept
};
struct RecordsLoadResult {
    RecordsLoad outcome = RecordsLoad::None;
    std::string error;      // what was wrong, for SetAside and Unusable
    std::string asidePath;  // where a damaged file went
};

// Reads the records of the set with crc from dir into records (which start empty otherwise,
// bound to crc and stageFileName). A damaged file, or one that belongs to another CRC-32, is
// renamed to "<name>.damaged" (or "<name>.damaged-2" and on, never over an earlier one), so
// nothing is lost and the next write starts a new file. Never raises.
RecordsLoadResult LoadRecords(const std::string& dir, uint32_t crc,
                              const std::string& stageFileName, CStageRecords& records);
// Writes the records into dir (created when missing), replacing the file atomically. False,
// with the reason in *error, when that failed; the old file is then as it was.
bool SaveRecords(const std::string& dir, const CStageRecords& records,
                 std::string* error = nullptr);
