#include "game/StageFile.h"

#include <memory>

#include "base/Paths.h"
#include "game/Game.h"
#include "game/StageFlow.h"

bool IsSingleStageFile(const std::string& path) {
    std::string ext = GetExtension(path);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == ".qmp";
}

bool OpenStageFile(CGame& game, const std::string& path, const StageStart& start,
                   const std::function<bool(const StageFileInfo&)>& accept) {
    StageFileInfo info;
    std::unique_ptr<CGameFlow> flow;
    if (IsSingleStageFile(path)) {
        auto single = std::make_unique<CSingleStageFlow>(&game);
        info.loaded = single->OpenSingleStage(path);
        flow = std::move(single);
    } else {
        auto set = std::make_unique<CStageSetFlow>(&game, start.title ? -1 : start.lives,
                                                   !start.title && start.watch);
        info.loaded = set->OpenStageSet(path);
        info.stageCount = set->GetStageCount();
        info.stageSet = set.get();
        flow = std::move(set);
    }
    if (accept && !accept(info)) return false;

    const bool stageSet = info.stageSet != nullptr;
    game.SetFlow(std::move(flow));
    // A watched run's first poll must reach its own field, not the scene on screen before it.
    if (stageSet && start.watch && !start.title) game.GetSwitcher().Clear();
    if (stageSet && start.title)
        game.PostEvent(EV_TITLE);
    else
        game.PostEvent(EV_START, stageSet ? start.stageIndex : 0);
    return true;
}
