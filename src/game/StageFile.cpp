/*
 * Turns a path into a running game: the extension picks the controller, the file is loaded into
 * it, and only then is it installed and sent its first event. Until installation the new
 * controller is owned locally, so a refusal or an exception leaves the previous one in place.
 */
#include "game/StageFile.h"

#include <memory>

#include "base/Paths.h"
#include "base/RefObject.h"
#include "game/Game.h"
#include "game/MessageScene.h"
#include "game/StageFlow.h"
#include "scene/GameTrace.h"

bool IsSingleStageFile(const std::string& path) {
    std::string ext = GetExtension(path);
    // Only the letters A to Z are folded, so the result does not depend on the locale.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == ".qmp";
}

bool OpenStageFile(CGame& game, const std::string& path, const StageStart& start,
                   const std::function<bool(const StageFileInfo&)>& accept) {
    StageFileInfo info;
    std::unique_ptr<CGameFlow> flow;
    info.found = IsExistingFile(path);
    if (IsSingleStageFile(path)) {
        auto single = std::make_unique<CSingleStageFlow>(&game);
        info.loaded = single->OpenSingleStage(path);
        flow = std::move(single);
    } else {
        // A title start passes -1 lives and no watching, whatever else the start holds.
        auto set = std::make_unique<CStageSetFlow>(&game, start.title ? -1 : start.lives,
                                                   !start.title && start.watch);
        // The error stop waits until the controller is taken: one that is refused leaves the
        // screen as it was.
        info.loaded = set->OpenStageSet(path, false);
        info.stageCount = set->GetStageCount();
        // This plain pointer stays valid when ownership moves, since the controller itself does
        // not; it dangles once the controller is destroyed.
        info.stageSet = set.get();
        flow = std::move(set);
    }
    if (accept && !accept(info)) return false;

    const bool stageSet = info.stageSet != nullptr;
    game.SetFlow(std::move(flow));
    // A missing file does not stop the game here, as its report is enough. After an error stop the
    // event posted below is ignored by the unloaded set, so the message stays.
    if (stageSet && !info.loaded && info.found) game.ErrorStop();
    // A watched run's first poll must reach its own field, not the scene on screen before it.
    if (stageSet && start.watch && !start.title) game.GetSwitcher().Clear();
    if (stageSet && start.title)
        game.PostEvent(EV_TITLE);
    else
        game.PostEvent(EV_START, stageSet ? start.stageIndex : 0);
    return true;
}

void ShowNoStageFile(CGame& game) {
    GameTrace("no stage file");
    game.SetFlow(std::make_unique<CGameFlow>(&game));
    game.GetSwitcher().SetNextScene(
        MakeRef<CMessageScene>(&game, nullptr, kNoStageFileText, 0).Get());
}
