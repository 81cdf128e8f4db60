#pragma once
// The game's main frame: loads the artwork, sets the game up, counts frames per second, opens
// stage files, carries out the menu commands, keeps the settings and the recent-file list, and
// shuts everything down in a fixed order when it is closed.

#include <wx/filehistory.h>
#include <wx/icon.h>

#include <string>

#include "app/AppSettings.h"
#include "app/FrameLoop.h"
#include "app/PlexaFrame.h"
#include "game/Game.h"

class wxMenu;
struct ReplayStart;

// What the command line asks of the frame besides the stage file.
struct CStartOptions {
    std::string stageFile;   // empty: the standard stage set
    std::string recordFile;  // write the run's input here
    std::string replayFile;  // read the run's input from here
    bool askRenderInterval = false;
    // A stage tried from the stage editor, which waits for this process to end: no lock
    // against a second copy (it writes nothing a running game also writes: the settings
    // and the recent-file list are read but never stored, and a single stage keeps no saved
    // progress), no notice on closing, and the pause menu's title ends the run like its quit.
    bool tryRun = false;
};

class CMainFrame : public CPlexaFrame, public IGameFrame {
public:
    // The settings are read from and written to store, which outlives the frame.
    explicit CMainFrame(ISettingsStore* store);
    ~CMainFrame() override;

    // Start-up after the window is shown: the recent-file list, the pattern archive (a bad
    // one ends the program here), the display size, the loop's timing, the game, the title,
    // the settings and the stage file.
    void OnInitGame() override;
    // Saves the settings and the recent-file list and lets go of the scenes; touches nothing
    // when the game was never set up.
    void OnExitGame() override;

    // Opens a stage set (".qvl") or a single stage (".qmp"), compared without regard to case,
    // and installs the flow controller for it; the path joins the recent-file list. Anything
    // else is refused with a message, and a file whose loading throws is reported and leaves
    // the previous controller in place; neither joins the list.
    bool OpenStageFile(const std::string& path);
    void SetStartOptions(const CStartOptions& options) { m_start = options; }

    // The menu commands that the settings and other commands also carry out.
    // Full screen on or off; the pointer goes to (640, 0) after entering, and the full-screen
    // setting becomes the state that resulted.
    void FullscreenCommand();
    // The no-VRAM flag inverted and handed to the screen modes (4 when set), which re-enters
    // full screen at once when the display is full screen.
    void NoVramCommand();
    // Leaves full screen first (and waits half a second), then opens manual/index.html of the
    // data folder in the system's browser.
    void ManualCommand();
    // Asks for the rendering interval (1 to 8); anything else is refused with a message.
    void RenderIntervalCommand();
    // Shows the version information.
    void AboutCommand();

    CGame& GetGame() { return m_game; }
    bool IsShowFps() const { return m_bShowFps; }
    const std::string& GetLastOpenedPath() const { return m_strLastOpenedPath; }
    const CFpsCounter& GetFpsCounter() const { return m_fps; }
    const wxFileHistory& GetRecentFiles() const { return m_recentFiles; }

    // IGameFrame
    PLEXA* GetDisplay() override { return CPlexaFrame::GetDisplay(); }
    void PresentNow() override { Present(); }
    CKeyTable* GetKeyTable() override;

protected:
    void OnTick() override;
    void OnRender() override;
    void OnClose(wxCloseEvent& event) override;
    void OnMenuShown(wxMenu* menu) override;

private:
    // The settings as they stand now: the frame's, the game's and the input's.
    AppSettings CurrentSettings() const;
    // Puts the settings read at start into effect. Full screen comes first (with a second for
    // the screen to settle), then sound and music, the FPS display, video memory (which
    // re-enters full screen with the new flags), the keyboard and the joystick.
    void ApplySettings(const AppSettings& settings);
    bool IsKeyboardEnabled() const;
    void SetKeyboardEnabled(bool on);
    bool IsJoystickEnabled() const;
    void SetJoystickEnabled(bool on);

    void BuildMenuBar();
    // The recent files between the separators of the game menu, or the placeholder.
    void UpdateRecentFileMenu();
    void BindCommands();
    void OnCommandTrace(wxCommandEvent& event);
    void OnOpenStageFileCommand(wxCommandEvent& event);
    void OnRecentFileCommand(wxCommandEvent& event);
    // Opens the stage file; start (for a replay) says where its run begins.
    bool OpenStageFileAt(const std::string& path, const ReplayStart* start);
    // The first stage file's run may be recorded or replayed: set up before it opens.
    void StartRecordingOrReplay(const std::string& stageFile, ReplayStart& start,
                                bool& startFromReplay);
    // Another stage file was opened: a recording or replay belonged to the first one.
    void EndRecordingAndReplay();

    ISettingsStore* m_pStore;
    CGame m_game;
    bool m_bNoVram = false;
    bool m_bShowFps = false;
    bool m_bFullscreenSetting = false;
    std::string m_strLastOpenedPath;
    CFpsCounter m_fps;
    wxFileHistory m_recentFiles;
    wxMenu* m_pGameMenu = nullptr;
    wxIcon m_icon;
    // Set once the game object is set up: a start-up that failed before that saves nothing.
    bool m_bGameReady = false;
    // Set once the first stage file has been opened.
    bool m_bFirstFileOpened = false;
    CStartOptions m_start;
};

// "パターンデータが異常です" and the other texts of the frame.
inline constexpr const char* kBadPatternDataText = "パターンデータが異常です";
inline constexpr const char* kUnsupportedExtensionText = "サポートしていない拡張子です";
// What an error box says for an exception without a text of its own (as the game's does).
inline constexpr const char* kNoErrorText = "エラーが発生しました。";
// The open-file dialog's filter: stage sets and single stages.
inline constexpr const char* kStageFileFilter =
    "ステージファイル(*.qvl)|*.qvl|単体ステージ (*.qmp)|*.qmp";
