#include "app/StageFlows.h"

// The stage-set and single-stage controllers are not part of this build yet: until they are,
// a file is installed as the plain controller, which only ever closes the window on request.

std::unique_ptr<CGameFlow> CreateStageSetFlow(CGame* game, const std::string&) {
    return std::make_unique<CGameFlow>(game);
}

std::unique_ptr<CGameFlow> CreateSingleStageFlow(CGame* game, const std::string&) {
    return std::make_unique<CGameFlow>(game);
}
