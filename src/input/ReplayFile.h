#pragma once
// Replays in play: a replay read back in place of the devices, and a run recorded as it goes.
// The play field is deterministic, so playing a replay reproduces the run exactly, as long as
// it starts where the recording started, on the very same stage file; a replay is therefore
// bound to that file by its CRC-32. The file itself is in input/ReplayFormat.h.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "input/GameInput.h"
#include "input/ReplayFormat.h"

// The start a run of stageFile has when the program opens it: the title for a stage set, the
// stage for a single stage (.qmp).
ReplayStart DefaultReplayStart(const std::string& stageFile);

// The CRC-32 of the whole file at path (CFileException when it cannot be read).
uint32_t StageFileCrc(const std::string& path);
// Refuses (CReplayError, naming replayPath) a replay made for another stage file than the one
// at stageFile, comparing the CRC-32 of its contents.
void CheckReplayFitsStage(const CReplay& replay, const std::string& replayPath,
                          const std::string& stageFile);

// Plays a replay's polls back in order, then no buttons at all.
class CReplayPlayer : public IInputReplay {
public:
    explicit CReplayPlayer(CReplay replay) : m_replay(std::move(replay)) {}
    ButtonState NextPoll() override;
    bool AtEnd() const { return m_nPlayed >= m_replay.GetPollCount(); }
    int64_t GetPollsPlayed() const { return m_nPlayed; }
    const CReplay& GetReplay() const { return m_replay; }

private:
    CReplay m_replay;
    size_t m_nRun = 0;      // the run the next poll comes from
    int64_t m_nInRun = 0;   // polls of that run already played
    int64_t m_nPlayed = 0;  // polls played in all
};

// Writes every poll the input returns into a replay file as the run goes: the header at once,
// each run as soon as the buttons change, the last run and "end" when finished. Owned by the
// input it watches (as its poll observer), so it finishes by itself when the input goes.
class CReplayRecorder : public IPollObserver {
public:
    // Starts recording input into path for a run of stageFile that begins at start (by
    // default where the program begins it: DefaultReplayStart). Replaces a recorder already
    // attached, finishing its file. The stage file is read for its CRC-32 and the header is
    // written before this returns: CFileException when the stage file cannot be read or path
    // cannot be written, and nothing is attached then.
    // speed is the game speed the run starts at, for the header.
    static CReplayRecorder& Attach(CGameInput& input, const std::string& path,
                                   const std::string& stageFile,
                                   std::optional<ReplayStart> start = std::nullopt,
                                   int speed = kFullGameSpeed);
    // Finishes and detaches the recorder attached to input, if any. CFileException when the
    // file could not be completed.
    static void Finish(CGameInput& input);

    CReplayRecorder(const std::string& path, const CReplay& header);
    // Finishes the file when that has not been done; a failure then goes to standard error.
    ~CReplayRecorder() override;
    CReplayRecorder(const CReplayRecorder&) = delete;
    CReplayRecorder& operator=(const CReplayRecorder&) = delete;

    void OnPoll(const ButtonState& poll) override;
    // Writes the last run and "end" and closes the file. CFileException on a write failure,
    // CReplayError when recording had already stopped at one.
    void Close();

    int64_t GetPollCount() const { return m_nPolls; }
    const std::string& GetPath() const { return m_strPath; }

private:
    void WriteRun();

    std::string m_strPath;
    struct File;
    std::unique_ptr<File> m_pFile;
    ReplayRun m_run;  // the run still growing
    int64_t m_nPolls = 0;
    std::string m_strError;  // why recording stopped early
};

// Reads the replay at path, checks that it was made for the stage file at stageFile, and sets
// it as input's replay, so every poll from now on comes from it. Returns where the replay
// starts, which is where the caller must begin the run. CReplayError when the replay cannot be
// read, is faulty or belongs to another stage file; input is left alone then.
ReplayStart LoadReplayInto(CGameInput& input, const std::string& path,
                           const std::string& stageFile);
