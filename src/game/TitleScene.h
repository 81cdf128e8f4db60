#pragma once
// The title of a stage set: an intro in which the logo shrinks onto the middle of the screen and
// folds away, then a menu of two items (start, quit) over a drifting tiled background that fades
// in, with the set's file name and stage count as a caption. Start begins the set at its first
// stage. Once the saved progress has gone beyond the first stage, a third item between the two,
// continue, begins the set at the stage the progress stands at.

#include <string>

#include "base/Translate.h"
#include "scene/Scene.h"

class CTitleScene : public CScene {
public:
    enum State { STATE_INTRO = 0, STATE_MENU = 1, STATE_START = 2 };
    // Cursor positions of the two items that are always there: start first, quit last (at
    // ITEM_QUIT without the continue item, one further with it).
    enum Item { ITEM_START = 0, ITEM_QUIT = 1 };
    enum ItemKind { KIND_START, KIND_CONTINUE, KIND_QUIT };

    // Stops the music and renders the caption "<file name> - 全<n>面 -" (dropping the text
    // patterns made before). furthest is the furthest stage the saved progress reached and
    // stageIndex the stage it stands at; start always begins at stage 0. When stageIndex, held to
    // the stages there are (a finished set stands at its last), lies beyond the first stage and
    // within the furthest, the continue item begins there; its picture is made here, after the
    // caption.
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
    // The stage continue begins at, or -1 when the menu has no continue item.
    int GetContinueStage() const { return m_nContinueStage; }
    int GetContinuePattern() const { return m_nContinuePattern; }
    int GetItemCount() const { return m_nContinueStage >= 0 ? 3 : 2; }
    ItemKind GetItemKind(int position) const;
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
    int m_nContinueStage = -1;
    int m_nContinuePattern = -1;
};

// The continue item's picture: the start item's plate, recoloured and without its words, with
// kContinueWord and kContinueStageText written on it, in the language in use. A new pattern after
// the last one; -1 when it cannot be made.
int MakeContinueItemPattern(ISceneServices* game, int stage);

// The intro ends, and the menu and its music start, when the frame count reaches this.
inline constexpr int kTitleIntroTicks = 232;
// Ticks after entering a state during which the menu sees no input.
inline constexpr int kTitleInputLock = 10;
// The continue item's words: the item's name, and the stage it begins at (counted from 1).
// TRANSLATORS: the title's item that goes on from the saved stage, drawn on its plate.
inline constexpr Tr kContinueWord = Tr("CONTINUE");
// TRANSLATORS: drawn small under "CONTINUE"; %d is the stage it begins at.
inline constexpr Tr kContinueStageText = Tr("from stage %d");
