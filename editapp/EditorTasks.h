#pragma once
// What the editor's Try and Prove commands do besides showing windows: the stage files they
// hand to the game and to the search, where a found replay is kept, a search on a thread of
// its own, and what a recorded try amounts to. Nothing here knows the window toolkit.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Simulator.h"
#include "Solver.h"
#include "editor/Documents.h"

// The stage file a try plays: the stage alone, as a single-stage file.
std::vector<uint8_t> TryStageBytes(const CQuilEditDoc& map);

// The stage file a proof runs on, and where its replays go. A saved .qmp or .qvl is used as it
// is; text sources are built into the file the stage tool would build from them (a stage text
// into NAME.qmp, a set's folder into FOLDER-NAME.qvl), since the replay is bound to those
// bytes. The replays sit in the folder "replays" beside the set (inside a set's source folder),
// named NAME-NN.qvr for stage NN of a set (from 01) and NAME.qvr for a single stage: where the
// standard set's check looks for them.
struct ProofTarget {
    std::string stageFile;  // the file to prove (may be a built copy in a temporary folder)
    bool built = false;     // true when stageFile was built from the sources
    std::string replayFolder;
    std::string baseName;  // NAME
    bool isSet = false;
    std::string ReplayPath(int stageIndex) const;
};
// nullopt with the reason in *error when the document has no file yet or the sources cannot
// be built. Built files go into tempFolder.
std::optional<ProofTarget> ProofTargetFor(CEditDocument& document, const std::string& tempFolder,
                                          std::string* error);

// A search for a replay clearing one stage, on a thread of its own. The main thread asks how
// far it has got and may cancel it; once it is done, Finish (on the main thread, which owns
// the display, the host and the environment) checks the replay with a full run of the game and
// writes it. No full run (Finish, ReviewTry) may happen while a search runs: both touch the
// process's pattern table.
class CProofJob {
public:
    CProofJob(std::string stageFile, int stageIndex, int effort = 4);
    ~CProofJob();  // cancels and waits
    CProofJob(const CProofJob&) = delete;
    CProofJob& operator=(const CProofJob&) = delete;

    void Start();
    void Cancel() { m_bCancel = true; }
    bool IsDone() const { return m_bDone; }
    SolveProgress Progress() const;
    // 0..1: the golds taken, and within that how far the try has run.
    double Fraction() const;

    enum class Outcome { Written, Cancelled, NotFound, CheckFailed, Failed };
    // After IsDone: Written when a replay was found, a full run cleared the stage with it,
    // and it was written to replayPath. *detail holds the reason of a failure.
    Outcome Finish(const std::string& replayPath, std::string* detail);
    const SolveResult& Result() const { return m_result; }

private:
    SolveOptions m_options;
    std::thread m_thread;
    std::atomic<bool> m_bCancel{false};
    std::atomic<bool> m_bDone{false};
    mutable std::mutex m_mutex;
    SolveProgress m_progress;
    SolveResult m_result;
    std::string m_error;
};

// A recorded try, played back headless. The recording must be of stageFile.
struct TryOutcome {
    std::string error;  // why it could not be played back; empty when it was
    int clears = 0;
    int misses = 0;  // balls lost, time up, given up
    int bestTaken = 0;
    int goldsTotal = 0;
    int64_t firstClearTick = -1;
    bool Cleared() const { return clears > 0; }
};
TryOutcome ReviewTry(const std::string& stageFile, const std::string& recordFile);
