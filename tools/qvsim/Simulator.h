#pragma once
// A headless run of the game core: the real game object and flow controllers on a display that
// is never shown, no audio device, the buttons from a replay (or none), and an account of what
// happened: every attempt at a stage and how it ended, the golds, the lives, the play field's
// state digest at fixed ticks, and chosen frames written as PNG files.
//
// The run starts the stage file the way the program does (a stage set at its title, a single
// stage at once) or, for a stage set, at a chosen stage the way the title's start does it.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "input/ReplayFile.h"
#include "plexa/Plexa.h"

// A run that cannot start: the stage file, the replay, the data or the start do not fit.
class CSimError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SimOptions {
    std::string stageFile;  // .qvl (a stage set) or .qmp (a single stage)
    // Where the run begins; a replay's own start when one is given.
    ReplayStart start;
    std::optional<CReplay> replay;  // the polls; without one no button is ever down
    // Ticks to run; -1 runs until the replay's last poll has been read (a replay is needed).
    int64_t ticks = -1;
    int digestEvery = 100;          // the play field's digest after every this many ticks; 0: none
    std::set<int64_t> frames;       // ticks after which the picture is drawn and written
    std::string pngDir;             // where frames go, as frame-NNNNNN.png
    std::string dataRoot;           // the folder with data/; empty: FindDataRoot()
    std::string ropCacheDirectory;  // the colour tables' cache (only frames need them)
    // The user data folder the run keeps its progress and records in (XDG_DATA_HOME), kept
    // afterwards; empty: a temporary one, removed after the run.
    std::string dataHome;
    bool echoMessages = true;  // the game's message boxes also go to standard error
    // When set, frames are handed to it as presented (8-bit pixels and palette, valid during
    // the call) instead of being written; pngDir is then not needed.
    std::function<void(int64_t tick, const PlexaFrame& frame)> frameSink;
};

// One play field from its first tick to its end.
struct AttemptResult {
    int stageIndex = -1;    // -1: a single stage
    int livesAtStart = -1;  // lives left after this try; -1: a single stage (no count)
    // "cleared", "missed" (a ball was lost), "time up", "gave up" (from the pause menu),
    // "abandoned" (left for another scene while still playing), "playing" (the run ended first)
    std::string outcome = "playing";
    int64_t startTick = 0;  // the tick in which it was made current
    int64_t endTick = -1;   // the tick in which it ended; -1 while playing
    int goldsTotal = 0;     // golds of the stage
    int goldsAtStart = 0;   // golds still to take when it started
    int goldsLeft = 0;      // golds still to take at its end
};

// Every attempt at one stage, summed up.
struct StageResult {
    int stageIndex = -1;
    int attempts = 0;
    bool cleared = false;
    int goldsTotal = 0;
    int goldsLeft = 0;  // after the last attempt
};

struct SimResult {
    std::string stageFile;
    uint32_t stageCrc = 0;
    ReplayStart start;
    int stageCount = 1;       // stages in the file
    int64_t ticks = 0;        // game ticks run
    int64_t replayPolls = 0;  // polls the replay holds
    int64_t pollsPlayed = 0;  // of those, read by the game
    std::vector<AttemptResult> attempts;
    std::vector<StageResult> stages;
    int lives = -1;  // lives left at the end (stage sets)
    struct Digest {
        int64_t tick;
        uint64_t digest;
    };
    std::vector<Digest> digests;
    std::optional<uint64_t> finalDigest;  // the last play field's, after the last tick
    struct Scene {
        int64_t tick;  // the tick at whose end it became current
        std::string name;
    };
    std::vector<Scene> scenes;
    std::vector<std::string> messages;  // message boxes the game showed
    struct Frame {
        int64_t tick;
        std::string path;
    };
    std::vector<Frame> frames;
    // The stage the last title shown offered to continue at; -1 when it offered none (or no
    // title was shown).
    int continueStage = -1;
    int speed = 100;      // the game speed the replay was recorded at
    bool quit = false;    // the game asked to close
    bool ending = false;  // the ending was reached
    double seconds = 0;   // wall-clock time of the ticks and frames

    // Whether every stage the run played was cleared, with no gold left (and at least one).
    bool AllCleared() const;
    // Ticks per second of wall time over 100 (real time), 0 without a measurement.
    double SpeedFactor() const;
};

SimResult RunSimulation(const SimOptions& options);

// The report as one line of JSON: the fields of SimResult, timing only when asked (it differs
// between runs), and the replay's path when one is given.
std::string SimReport(const SimResult& result, bool withTiming, const std::string& replayPath = {});

// "0123456789abcdef".
std::string DigestText(uint64_t digest);
