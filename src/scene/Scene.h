#pragma once
// Scenes and the switcher that holds the current one. Exactly one scene is current: the frame's
// tick runs its Tick and the frame's render its Draw. A scene changes only at the end of a
// switcher step, so nothing is torn down while it is still running.

#include <string>

#include "base/RefObject.h"

class ISceneServices;

class CScene : public CRefObject {
public:
    // game gives the scene its display, sound, input and flow (the game object, or a headless
    // stand-in). It may be null in tests that only need the scene's bookkeeping (no input is
    // read then).
    explicit CScene(ISceneServices* game) : m_pGame(game) {}
    ~CScene() override = default;

    // Draws into the game's display; nothing here.
    virtual void Draw() {}
    // frame count += 1, then one poll of the game's input. Every scene's Tick starts this way.
    virtual void Tick();

    int GetFrameCount() const { return m_nFrameCount; }
    ISceneServices* GetGame() const { return m_pGame; }
    int GetHeld() const { return m_nHeld; }
    int GetPressed() const { return m_nPressed; }

protected:
    // One poll of the game's input into held and pressed (both 0 without a game or input).
    void ReadInput();

    int m_nFrameCount = 0;
    ISceneServices* m_pGame;
    int m_nHeld = 0;     // buttons down now
    int m_nPressed = 0;  // buttons that went down since the previous poll
};

// The scene's class name ("CTitleScene"), for the trace.
std::string SceneClassName(const CScene& scene);

class CSceneSwitcher {
public:
    CSceneSwitcher() = default;
    ~CSceneSwitcher();
    CSceneSwitcher(const CSceneSwitcher&) = delete;
    CSceneSwitcher& operator=(const CSceneSwitcher&) = delete;

    // Makes scene (or none) pending; asking for the pending scene again changes nothing.
    void SetNextScene(CScene* scene);
    // Ticks the current scene, then makes the pending scene current if it differs. A switch
    // asked for during a tick therefore happens when that tick returns, and the new scene may
    // be drawn once before its first tick.
    void Step();
    // Draws the current scene, if any.
    void Draw();
    // Drops the current scene at once and makes message pending: the next step ticks nothing,
    // then switches to message (the game's error stop hands in a message that never moves on).
    void ErrorStop(CScene* message);

    // Releases the pending and then the current scene.
    void Clear();

    CScene* GetCurrent() const { return m_pCurrent.Get(); }
    CScene* GetPending() const { return m_pPending.Get(); }

private:
    CRefPtr<CScene> m_pCurrent;
    CRefPtr<CScene> m_pPending;
};
