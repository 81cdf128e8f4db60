#pragma once
// The pause menu the play field opens: four items side by side (resume, give up, title, quit)
// over a drifting tiled background, with the stage caption, the stage's title and the play
// field's status panel. The paused field is held, untouched, until the flow returns to it.

#include <string>

#include "base/RefObject.h"
#include "scene/Scene.h"

class CPlayField;

class CPauseScene : public CScene {
public:
    enum Item { ITEM_RESUME = 0, ITEM_GIVE_UP = 1, ITEM_TITLE = 2, ITEM_QUIT = 3 };

    // playScene: the paused field (held); may be null, which shows the menu without the
    // field's panel, caption figures and title.
    CPauseScene(ISceneServices* game, CPlayField* playScene);
    ~CPauseScene() override;

    // Plays the opening sound on the 2nd tick and reads no buttons before the 10th; then left
    // and right move the cursor, cancel resumes and fire sends the item's event.
    void Tick() override;
    void Draw() override;

    CPlayField* GetPlayScene() const { return m_pPlayScene.Get(); }
    int GetCursor() const { return m_nCursor; }
    // "Stage <n> / <count>" inside a stage set, "(StageUnit)" for a single stage.
    std::string GetCaption() const;
    // The event fire sends for an item.
    static int ItemEvent(int item);

private:
    void DrawBackground();
    void DrawItems();

    CRefPtr<CPlayField> m_pPlayScene;
    int m_nCursor = ITEM_RESUME;
};

// Patterns of the pause menu.
inline constexpr int kPauseItemFirstPattern = 151;  // resume, give up, title, quit
inline constexpr int kPauseTilePattern = 0;
// Where the play field's pause note (the best time) is drawn, centred: under the caption's band.
inline constexpr int kPauseNoteTop = 150;
// Ticks from the menu's opening before it reads the buttons.
inline constexpr int kPauseInputLock = 10;
