#pragma once
// An autoplayer that looks for a replay clearing one stage, for stage makers and for proving a
// stage set playable. It need not be clever: it steers the player under a ball, fires so that
// the shot pushes the ball toward a gold, and tries a handful of such short plans at every
// step with the simulator, keeping the one that leaves the balls nearest to the golds.

#include <cstdint>
#include <functional>
#include <string>

#include "input/ReplayFile.h"

// Where a search stands, after every step of it.
struct SolveProgress {
    int start = 0;  // which start (from 0) of how many
    int starts = 1;
    int64_t ticks = 0;     // the polls of the try so far
    int64_t maxTicks = 0;  // the longest try
    int golds = 0;         // golds the try has taken
    int goldsTotal = 0;
};

struct SolveOptions {
    std::string stageFile;  // .qvl or .qmp
    int stageIndex = 0;     // the stage of a set (0 for a single stage)
    int64_t maxTicks = -1;  // the longest replay wanted; -1: the stage's time limit, or 12000
    int effort = 4;         // 1..10: how many plans each step tries and how often it starts over
    uint32_t seed = 1;
    std::string dataRoot;  // the folder with data/; empty: FindDataRoot()
    std::function<void(const std::string&)> progress;  // a line now and then; may be empty
    std::function<void(const SolveProgress&)> onStep;  // after every step; may be empty
    // Asked between steps; true ends the search at once, with nothing found. May be empty.
    std::function<bool()> cancelled;
    // For a program that goes on working while the search runs on one of its threads: the
    // search then leaves alone what the whole process shares (the host that shows messages,
    // the environment, the pattern archive and the display), and the full run that checks a
    // found replay is left to the caller, on its own thread (SolveResult::checked stays false).
    bool sharedProcess = false;
};

struct SolveResult {
    bool cleared = false;
    CReplay replay;  // starts at the stage; every poll up to the clear
    // When nothing cleared: the try that took the most golds, to look at.
    CReplay partial;
    int partialGolds = 0;
    int64_t ticks = 0;           // polls in the replay
    int64_t simulatedTicks = 0;  // play-field ticks the search ran, in all processes
    double seconds = 0;
    bool cancelled = false;  // the caller's cancelled() said so
    bool checked = false;    // a full run through the game's flow cleared the stage with it
};

// Throws CSimError when the stage cannot be loaded.
SolveResult SolveStage(const SolveOptions& options);
