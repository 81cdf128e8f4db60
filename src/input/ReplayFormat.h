#pragma once
// The replay file (.qvr): what the input reader returned on every poll of a run, held and
// pressed, as a small text that can be read, diffed and edited by hand. This is the text form
// and the file; playing a replay and recording one are in input/ReplayFile.h.
//
// The text form (docs/replay-format.md has the long version):
//
//     # anything after '#' is a comment; blank lines are ignored
//     quillorvane-replay 1
//     stage-file: "std.qvl"
//     stage-crc32: 5E0C3A91
//     start: stage 3 lives 2
//     polls:
//     57 .
//     1 R+
//     120 R
//     1 RF+
//     14 R
//     3 00 10
//     end
//
// - The first line names the format and its version (1).
// - stage-file is the stage file's name (no folder), quoted, with \" and \\ as escapes;
//   stage-crc32 is the zlib CRC-32 of the whole stage file as 8 hex digits. A replay is refused
//   for a file whose CRC-32 differs; the name is for people.
// - start says where the run began: "title" (a stage set from its title screen, as the program
//   starts it), or "stage N" (the stage set started at stage index N, or a single stage, N = 0),
//   optionally followed by "lives L" (the lives count right after the start; the set's own
//   count when left out).
// - speed, optional, is the game speed in percent the run was played at when it was slower than
//   full speed (an assist speed: 90, 80 or 70); absent means 100. The game's ticks are the same
//   at every speed, so a replay plays back alike at any speed.
// - Each line after "polls:" is one run of identical polls: a count (1 or more), then the
//   buttons, either as letters or as two hex numbers (held, pressed; 0 to FF). The letters are
//   L (left), R (right), F (fire) and C (cancel), each for a held button, each followed by '+'
//   when the button was also pressed in that poll; "." is no button at all. Polls that letters
//   cannot say (a button pressed but not held, or bits outside the four buttons) are written in
//   hex.
// - "end" closes the polls. A recording cut short (the program stopped before it could finish
//   the file) has every run up to the last change of buttons but no "end", and is refused until
//   one is added.
// Header keys come in any order, each exactly once (speed at most once), all before "polls:".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Exceptions.h"
#include "input/GameInput.h"

inline constexpr const char* kReplayMagic = "quillorvane-replay";
inline constexpr int kReplayVersion = 1;
inline constexpr const char* kReplayExtension = ".qvr";
// The longest a single run may be and the most polls a replay may hold: far beyond any run a
// person plays (2^40 ticks are over 300 years), low enough that counts never overflow.
inline constexpr int64_t kMaxReplayPolls = int64_t{1} << 40;
// The game speed of a run at full speed, in percent; the lowest a replay may give.
inline constexpr int kFullGameSpeed = 100;
inline constexpr int kMinReplaySpeed = 1;

// Where a run begins.
struct ReplayStart {
    bool title = false;  // from the stage set's title screen
    int stageIndex = 0;  // otherwise: this stage (0 for a single stage)
    int lives = -1;      // the lives right after the start; -1: whatever the set starts with
    friend bool operator==(const ReplayStart&, const ReplayStart&) = default;
};

// "title", "stage 3" or "stage 3 lives 2".
std::string FormatReplayStart(const ReplayStart& start);

struct ReplayRun {
    int64_t count = 0;
    ButtonState poll;
    friend bool operator==(const ReplayRun&, const ReplayRun&) = default;
};

// A whole replay in memory, its polls as runs.
class CReplay {
public:
    std::string stageFileName;  // the file name only
    uint32_t stageCrc = 0;
    ReplayStart start;
    int speed = kFullGameSpeed;  // percent; written only when below full speed

    // Appends count identical polls, joining them to the last run when it is the same poll.
    void Add(const ButtonState& poll, int64_t count = 1);
    const std::vector<ReplayRun>& GetRuns() const { return m_runs; }
    int64_t GetPollCount() const { return m_nPolls; }
    // Every poll, one by one (for replays known to be small).
    std::vector<ButtonState> Polls() const;
    // Keeps the first n polls.
    void Truncate(int64_t n);

    friend bool operator==(const CReplay&, const CReplay&) = default;

private:
    std::vector<ReplayRun> m_runs;
    int64_t m_nPolls = 0;
};

// A fault in a replay file, located: what() and GetErrorMessage() give "file:line: message"
// (just "file: message" where no line applies).
class CReplayError : public CException {
public:
    CReplayError(std::string file, int line, std::string message);
    std::string m_strFile;
    int m_nLine;  // 0: none
    std::string m_strMessage;
};

// Reads the text form. sourceName is the file named in error messages.
CReplay ParseReplay(std::string_view text, const std::string& sourceName);
// The text form; ParseReplay gives back an equal replay.
std::string FormatReplay(const CReplay& replay);
// The text form in the pieces a recording writes as the run goes: the header up to and with
// "polls:", one line per run, and the closing line.
std::string FormatReplayHeader(const CReplay& replay);
std::string FormatReplayRun(const ReplayRun& run);
inline constexpr std::string_view kReplayEndLine = "end\n";

// Reads and parses the replay at path (CReplayError for a file that cannot be read as well).
CReplay ReadReplayFile(const std::string& path);
// Writes the replay to path, replacing it only once the whole text is written.
void WriteReplayFile(const std::string& path, const CReplay& replay);
