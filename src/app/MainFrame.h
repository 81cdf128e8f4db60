#pragma once
// The game's main frame: loads the artwork, sets the game up, counts frames per second, opens
// stage files, and shuts everything down in a fixed order when it is closed.

#include <string>

#include "app/FrameLoop.h"
#include "app/PlexaFrame.h"
#include "game/Game.h"

class CMainFrame : public CPlexaFrame, public IGameFrame {
public:
    CMainFrame();
    ~CMainFrame() override;

    // Start-up after the window is shown: the pattern archive (a bad one ends the program
    // here), the display size, the loop's timing, the game, the title, the settings and the
    // stage file.
    void OnInitGame() override;
    // Saves what the game changed and lets go of the scenes; touches nothing when the game was
    // never set up.
    void OnExitGame() override;

    // Opens a stage set (".qvl") or a single stage (".qmp"), compared without regard to case,
    // and installs the flow controller for it. Anything else is refused with a message.
    bool OpenStageFile(const std::string& path);
    // The stage file named on the command line; empty opens the standard stage set.
    void SetStageFileArgument(const std::string& path) { m_strStageFileArgument = path; }

    CGame& GetGame() { return m_game; }
    bool IsShowFps() const { return m_bShowFps; }
    void SetShowFps(bool on) { m_bShowFps = on; }
    const std::string& GetLastOpenedPath() const { return m_strLastOpenedPath; }
    const CFpsCounter& GetFpsCounter() const { return m_fps; }

    // IGameFrame
    PLEXA* GetDisplay() override { return CPlexaFrame::GetDisplay(); }
    void PresentNow() override { Present(); }
    CKeyTable* GetKeyTable() override;

protected:
    void OnTick() override;
    void OnRender() override;
    void OnClose(wxCloseEvent& event) override;

private:
    // The stored settings are read here and written in SaveSettings; until they are kept
    // between runs, every key takes its default.
    void LoadSettings();
    void SaveSettings();

    CGame m_game;
    bool m_bNoVram = false;
    bool m_bShowFps = false;
    bool m_bFullscreenSetting = false;
    std::string m_strLastOpenedPath;
    CFpsCounter m_fps;
    // Set once the game object is set up: a start-up that failed before that saves nothing.
    bool m_bGameReady = false;
    std::string m_strStageFileArgument;
};

// "パターンデータが異常です" and the other texts of the frame.
inline constexpr const char* kBadPatternDataText = "パターンデータが異常です";
inline constexpr const char* kUnsupportedExtensionText = "サポートしていない拡張子です";
// What an error box says for an exception without a text of its own (as the game's does).
inline constexpr const char* kNoErrorText = "エラーが発生しました。";
// The archive must hold exactly the patterns 0..167; 168 is the work pattern.
inline constexpr int kArchivePatternCount = 168;
