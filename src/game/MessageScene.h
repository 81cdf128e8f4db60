#pragma once
// A framed text in the middle of the screen. With a next scene, the fire button leads there
// once the delay has passed, and a blinking prompt says so; without one the message stays until
// the window is closed (the error stop).

#include <string>

#include "base/RefObject.h"
#include "base/Translate.h"
#include "scene/Scene.h"

// The error stop's text, shown until the window is closed, and its delay.
inline constexpr Tr kErrorStopText =
    Tr("An error occurred and the game has stopped.\nPress Alt+F4 to quit.");
inline constexpr int kErrorStopDelay = 50;

class CMessageScene : public CScene {
public:
    // next may be null. delay: ticks before fire is accepted and the prompt starts blinking.
    CMessageScene(ISceneServices* game, CScene* next, std::string text, int delay);

    void Tick() override;
    // The box and the text are drawn on the first call only: they stay in the display, since
    // nothing else draws while this scene is current. The prompt is drawn on every call.
    void Draw() override;

    CScene* GetNextScene() const { return m_pNextScene.Get(); }
    const std::string& GetText() const { return m_strText; }
    int GetDelay() const { return m_nDelay; }
    bool IsDrawn() const { return m_bDrawn; }
    // Whether the prompt shows at the current frame count.
    bool IsPromptShown() const;

private:
    void DrawFramedText();

    CRefPtr<CScene> m_pNextScene;
    bool m_bDrawn = false;
    std::string m_strText;
    int m_nDelay;
};

// The prompt ("press fire") shown under the text when there is a next scene.
inline constexpr int kMessagePromptPattern = 163;
