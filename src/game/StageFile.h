#pragma once
// Opening a stage file: the one way the window, qvsim and the replay player begin a run. The file
// is loaded into a new flow controller for its kind, the controller is installed, and the run
// begins where the start says: a stage set at its title or at one of its stages (with the tries
// a replay recorded there had), a single stage at once.

#include <functional>
#include <string>

#include "base/Translate.h"

class CGame;
class CStageSetFlow;

// Where a run of a stage file begins.
struct StageStart {
    bool title = true;   // a stage set from its title screen; a single stage ignores it
    int stageIndex = 0;  // otherwise: this stage of the set
    int lives = -1;      // the tries left right after the start; -1: the set's own count
    // A stage set's run that is only watched (a best run played back): no progress is saved
    // and no records are kept, and the set goes to its title when the attempt ends. The scene
    // on screen is dropped at once, so that the run's first poll reaches its own field.
    bool watch = false;

    static StageStart Title() { return {}; }
    static StageStart AtStage(int index, int lives = -1) { return {false, index, lives}; }
    static StageStart Watch(int index, int lives) { return {false, index, lives, true}; }
};

// What OpenStageFile found in the file.
struct StageFileInfo {
    bool loaded = false;  // the stage set, or the single stage's map, is there
    // The file was there. A missing file is reported by its path alone; one that is there and
    // does not load is damaged, and a stage set that is damaged ends in the error stop once its
    // controller is installed.
    bool found = true;
    int stageCount = 1;  // stages in the file
    // The controller, for a stage set (its lives can be read as the run goes); null for a single
    // stage.
    const CStageSetFlow* stageSet = nullptr;
};

// Whether path names a single stage: its extension is ".qmp", without regard to case. Anything
// else is opened as a stage set.
bool IsSingleStageFile(const std::string& path);

// Loads the stage file at path into a new flow controller, installs it in game and begins the
// run at start (EV_TITLE or EV_START for a stage set, EV_START 0 for a single stage). A file that
// does not load is reported the way its controller reports it, and that controller is installed
// all the same: it then ignores every event (a damaged stage set also goes to the error stop).
// A single stage whose map is damaged raises its CException before anything is installed; the
// previous controller stays then.
//
// accept, when given, sees what was found (after any report) before anything is installed; if it
// returns false nothing is installed or begun, the game and its screen stay as they were (no
// error stop either), and OpenStageFile returns false.
bool OpenStageFile(CGame& game, const std::string& path, const StageStart& start = {},
                   const std::function<bool(const StageFileInfo&)>& accept = {});

// What the screen says while no stage file is open: how to open one.
inline constexpr Tr kNoStageFileText =
    Tr("No stage file is open.\n\n"
       "Press F5 to choose a file to open\n"
       "(a stage set .qvl or a single stage .qmp).\n\n"
       "Press Alt+F4 to quit.");

// Leaves game with no stage file: a controller that only knows EV_QUIT, and a message scene
// (no next scene) with kNoStageFileText made pending. What opens a file next replaces both.
void ShowNoStageFile(CGame& game);
