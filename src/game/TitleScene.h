#pragma once
// The title of a stage set: an intro in which the logo shrinks onto the middle of the screen and
// folds away, then a menu of two items (start, quit) over a drifting tiled background that fades
// in, with the set's file name and stage count as a caption. Start begins the set at its first
// stage.

#include <string>

#include "scene/Scene.h"

class CTitleScene : public CScene {
public:
    enum State { STATE_INTRO = 0, STATE_MENU = 1, STATE_START = 2 };
    enum Item { ITEM_START = 0, ITEM_QUIT = 1 };

    // Stops the music and renders the caption "<file name> - 全<n>面 -" (dropping the text
    // patterns made before). furthest is the furthest stage the saved progress reached;
    // stageIndex is accepted for the flow's sake but unused: start always begins at stage 0.
    CTitleScene(ISceneServices* game, const std::string& stageSetPath, int stageCount, int furthest,
                int stageIndex);

    void Tick() override;
    void Draw() override;

    const std::string& GetSetName() const { return m_strSetName; }
    const std::string& GetCaption() const { return m_strCaption; }
    int GetStageCount() const { return m_nStageCount; }
    int GetSelectable() const { return m_nSelectable; }
    int GetCaptionPattern() const { return m_nCaptionPattern; }
    int GetState() const { return m_nState; }
    int GetStateTicks() const { return m_nStateTicks; }
    int GetCursor() const { return m_nCursor; }
    double GetScroll() const { return m_dScroll; }
    int GetFade() const { return m_nFade; }

private:
    // Enters state s and runs its first tick at once.
    void SetState(int s);
    void MenuTick();
    void StartTick();
    void DrawIntro();
    void DrawBackground();
    void DrawMenu();

    std::string m_strSetName;
    std::string m_strCaption;
    int m_nStageCount;
    int m_nSelectable;
    int m_nStartCursor = 0;
    int m_nCaptionPattern = -1;
    int m_nFade = 0;
    int m_nMenuHeld = 0;
    int m_nMenuPressed = 0;
    int m_nState = STATE_INTRO;
    int m_nStateTicks = 0;
    int m_nInputLock = 0;
    int m_nCursor = ITEM_START;
    double m_dScroll = 0.0;
};

// The intro ends, and the menu and its music start, when the frame count reaches this.
inline constexpr int kTitleIntroTicks = 232;
// Ticks after entering a state during which the menu sees no input.
inline constexpr int kTitleInputLock = 10;
