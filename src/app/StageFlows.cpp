/*
 * Creates the flow for a stage set or a single stage, opens the path in it and passes ownership to
 * the caller.
 */
#include "app/StageFlows.h"

#include "game/StageFlow.h"

std::unique_ptr<CGameFlow> CreateStageSetFlow(CGame* game, const std::string& path) {
    auto flow = std::make_unique<CStageSetFlow>(game);
    flow->OpenStageSet(path);
    return flow;
}

std::unique_ptr<CGameFlow> CreateSingleStageFlow(CGame* game, const std::string& path) {
    auto flow = std::make_unique<CSingleStageFlow>(game);
    flow->OpenSingleStage(path);
    return flow;
}

void SetStageSetLives(CGameFlow* flow, int lives) {
    // Null or another kind of flow fails the cast and is left alone.
    if (auto* set = dynamic_cast<CStageSetFlow*>(flow)) {
        set->m_nLivesLeft = lives;
        set->Sync();
    }
}
