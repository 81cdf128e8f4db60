#pragma once
// Creating the flow controller for a stage file and loading the file into it: the one place
// that knows the controller classes, so that opening a file stays the frame's business.

#include <memory>
#include <string>

#include "game/GameFlow.h"

class CGame;

// A stage-set controller with the set at path opened (a set that fails to load is reported by
// the controller, which then ignores every event).
std::unique_ptr<CGameFlow> CreateStageSetFlow(CGame* game, const std::string& path);
// A single-stage controller with the map at path loaded (a missing file is reported and leaves
// it without a map). A damaged file throws its CException; nothing is installed then.
std::unique_ptr<CGameFlow> CreateSingleStageFlow(CGame* game, const std::string& path);
// Sets the lives of the stage-set controller flow right after a start (a replay recorded in
// the middle of a set begins with the lives it had then). Nothing for other controllers.
void SetStageSetLives(CGameFlow* flow, int lives);
