#pragma once
// The numbered events scenes send to the flow controller, and the controller's base. A scene
// never picks the scene after it when the choice depends on the stage file (title, next stage,
// ending, retry); it posts an event through CGame::PostEvent and the installed controller
// decides.

class CGame;

// Flow events. The two ints that travel with an event are 0 unless said otherwise.
inline constexpr int EV_START = 0;        // start playing; a = stage index
inline constexpr int EV_RETRY = 1;        // the play field after a miss
inline constexpr int EV_NEXT_STAGE = 2;   // the play field after the last target
inline constexpr int EV_TITLE = 3;        // back to the title
inline constexpr int EV_PAUSE = 6;        // open the pause menu
inline constexpr int EV_RESUME = 7;       // back to the play field
inline constexpr int EV_QUIT = 8;         // close the main window
inline constexpr int EV_GIVE_UP = 9;      // count the current try as a miss
inline constexpr int EV_ENDING = 10;      // all stages cleared
inline constexpr int EV_EXTRA_LIFE = 11;  // one more life
inline constexpr int EV_PLAY_TICK = 12;   // sent every tick while playing; ignored
// Values 4 and 5 are never sent.

// "EV_START" and the others; null for a value that names no event.
const char* GameEventName(int event);

// What GetKind returns for each controller class.
inline constexpr int FLOW_KIND_BASE = 0;
inline constexpr int FLOW_KIND_SINGLE_STAGE = 1;
inline constexpr int FLOW_KIND_STAGE_SET = 2;

class CGameFlow {
public:
    explicit CGameFlow(CGame* game) : m_pGame(game) {}
    virtual ~CGameFlow() = default;
    CGameFlow(const CGameFlow&) = delete;
    CGameFlow& operator=(const CGameFlow&) = delete;

    // EV_QUIT asks the host to close the main window; every other event is ignored here.
    // Controllers may throw a CException, which CGame::PostEvent reports.
    virtual void OnEvent(int event, int a, int b);
    // FLOW_KIND_BASE, FLOW_KIND_SINGLE_STAGE or FLOW_KIND_STAGE_SET.
    virtual int GetKind() const { return FLOW_KIND_BASE; }

    CGame* GetGame() const { return m_pGame; }

protected:
    CGame* m_pGame;
};
