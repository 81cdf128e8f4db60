#pragma once
// The flow controller's base. Scenes post the numbered events of scene/FlowEvents.h through the
// game; the installed controller decides what comes next.

#include "scene/FlowEvents.h"

class CGame;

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
