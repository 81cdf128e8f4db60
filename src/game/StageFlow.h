#pragma once
// The two flow controllers that play stage files. A single stage (.qmp) is replayed without end:
// a miss plays it again, keeping what was taken, and clearing it starts it afresh. A stage set
// (.qvl) moves through its title, its stages and its ending, with a lives count and the saved
// progress of the set.

#include <cstdint>
#include <string>

#include "base/RefObject.h"
#include "game/GameFlow.h"
#include "stage/MapDoc.h"
#include "stage/Messages.h"
#include "stage/StageSet.h"

class CPlayField;
struct CarriedState;
struct StagePosition;

class CSingleStageFlow : public CGameFlow {
public:
    explicit CSingleStageFlow(CGame* game);
    ~CSingleStageFlow() override;

    // Loads the map document of the single-stage file at path and holds it, releasing the one
    // held before. A missing file is reported as the path followed by "が見つかりません" and
    // leaves the flow without a map, so it then ignores everything but EV_QUIT. A file that
    // fails to load raises what the map loader raises. Returns whether a map is held.
    bool OpenSingleStage(const std::string& path);

    // Without a map document every event goes to the base controller (only EV_QUIT does
    // anything). Otherwise: EV_START starts the main music and plays the stage; EV_NEXT_STAGE
    // and EV_TITLE play it afresh; EV_RETRY plays it again carrying over what the last attempt
    // took; EV_PAUSE, EV_RESUME and EV_GIVE_UP open the pause menu, go back to the play field,
    // or count the try as a miss and go back.
    void OnEvent(int event, int a, int b) override;
    int GetKind() const override { return FLOW_KIND_SINGLE_STAGE; }

    CPlayField* GetPlayField() const { return m_pPlayField.Get(); }
    CQuilEditDoc* GetMap() const { return m_pMap.Get(); }

protected:
    // A new play field of the held map with carried, made the pending scene and the held one.
    void StartPlayField(const CarriedState& carried);
    // Where the next play field stands: nowhere for a single stage.
    virtual StagePosition GetPosition() const;

    CRefPtr<CPlayField> m_pPlayField;
    CRefPtr<CQuilEditDoc> m_pMap;  // the current map document
};

// The stage set's own state (path, file image, project, package, save record, stage index and
// furthest stage) and its operations come with CStageSet.
class CStageSetFlow : public CSingleStageFlow, public CStageSet {
public:
    // startLives, when 0 or more, takes the place of the project's lives at the first EV_START
    // only: a run that begins in the middle of the set (as a replay may) begins with the tries
    // it had there. Every later start takes the project's count.
    //
    // watching makes the first run one that is only watched (a best run played back): it saves
    // no progress and keeps no records, and as soon as its stage is cleared or missed, or it
    // goes to the title, the flow shows the title with the progress as it was, and plays on as
    // usual from there.
    explicit CStageSetFlow(CGame* game, int startLives = -1, bool watching = false);
    ~CStageSetFlow() override;

    // Opens the stage set at path. Failures are reported here (a missing file by its message
    // alone, anything else also with the error stop unless errorStop is false); the flow then
    // has no project and ignores every event. Returns whether the set is open.
    bool OpenStageSet(const std::string& path, bool errorStop = true);
    // Unpacks stage index and holds its map. Raises what the package and the loaders raise.
    void LoadStage(int index);

    // Without a project every event is ignored. Otherwise: EV_START (a = stage index) starts the
    // set at that stage with the project's lives; EV_RETRY replays the stage with one life less,
    // or goes to the title when none is left; EV_NEXT_STAGE moves to the next stage or, after
    // the last, to the ending; EV_TITLE and EV_ENDING show those scenes; EV_EXTRA_LIFE adds a
    // life; the rest behave as for a single stage. The records follow every attempt: EV_PLAY_TICK
    // counts its time, EV_STAGE_CLEARED and EV_RETRY (and EV_TITLE after a clear or a miss)
    // settle it.
    void OnEvent(int event, int a, int b) override;
    int GetKind() const override { return FLOW_KIND_STAGE_SET; }

    // Gets the stage at the current index ready: saves the progress and loads its map. An index
    // below 0 counts as 0; one at or past the end leaves the index at the stage count, saves
    // that and sends EV_ENDING instead, and returns false.
    bool EnterStage();
    // Checks the held play field's map against its place: a map whose stored stage number
    // contradicts its position in the set is reported, and the game goes to the error stop;
    // returns false then. (The field was made with the stage index, the count and the lives.)
    bool Sync();

    // Tries left after the current one.
    int GetLivesLeft() const { return m_nLivesLeft; }

    // Whether the run being played is one that is only watched.
    bool IsWatching() const { return m_bWatching; }
    // Ends a watched run at once: back to the title, with the progress as it was.
    void StopWatching();

protected:
    StagePosition GetPosition() const override;

private:
    // The attempt at a stage being played, as the records see it.
    struct Attempt {
        bool active = false;
        bool fresh = false;  // the stage's first attempt, every gold still to take
        int stage = 0;
        int lives = 0;      // tries left after it, as it began
        int playTicks = 0;  // ticks the field ran while playing
        int speed = 100;    // the lowest game speed it was played at
        int64_t polls = 0;  // polls read up to its last tick of play
    };
    // A new play field was made for the current stage.
    void BeginAttempt(bool fresh);
    // The attempt ended cleared (or missed): into the records, with the best run kept.
    void SettleAttempt(bool cleared);
    // Writes the attempt's polls as the stage's best run; false when that failed.
    bool KeepBestRun(const Attempt& attempt);
    void FinishWatching();

    int m_nLivesLeft = 0;
    int m_nStartLives;  // for the first EV_START; -1 once used, or when not given
    bool m_bWatching;
    int m_nWatchStageIndex = 0;  // the progress a watched run goes back to
    int m_nWatchFurthest = 0;
    Attempt m_attempt;
};
