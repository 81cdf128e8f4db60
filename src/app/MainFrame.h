#pragma once
// The game's main frame: loads the artwork, sets the game up, counts frames per second, opens
// stage files, carries out the menu commands, keeps the settings and the recent-file list, and
// shuts everything down in a fixed order when it is closed.

#include <wx/filehistory.h>
#include <wx/icon.h>

#include <array>
#include <cstdint>
#include <string>

#include "app/AppSettings.h"
#include "app/FrameLoop.h"
#include "app/PlexaFrame.h"
#include "base/Translate.h"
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
    // else is refused with a message, and a file whose loading throws is reported; neither
    // joins the list. A file that does not load (reported by its loader) joins the list but is
    // not installed. After any failure a game in progress goes on as it was; when none is (at
    // start, or after a failed start), the standard stage set's title is shown if it is
    // installed and loads, or else a message saying how to open a stage file. Returns whether
    // the file's run began.
    bool OpenStageFile(const std::string& path);
    void SetStartOptions(const CStartOptions& options) { m_start = options; }

    // The menu commands that the settings and other commands also carry out.
    // Full screen on or off; the pointer goes to (640, 0) after entering, and the full-screen
    // setting becomes the state that resulted.
    void FullscreenCommand();
    // The no-VRAM flag inverted and handed to the screen modes (4 when set), which re-enters
    // full screen at once when the display is full screen.
    void NoVramCommand();
    // Leaves full screen first (and waits half a second), then opens the manual of the data
    // folder in the language in use, manual/index.html or manual/en.html (ShowManual).
    void ManualCommand();
    // The manual in the desktop's browser or, when the desktop cannot open it, in the
    // program's own viewer over parent.
    void ShowManual(wxWindow* parent);
    // A web address in the desktop's browser or, when the desktop cannot open it, in a box
    // over parent from which it can be copied.
    void ShowWebAddress(const std::string& address, wxWindow* parent);
    // Asks for the rendering interval (1 to 8); anything else is refused with a message.
    void RenderIntervalCommand();
    // Shows the controls dialog; its OK hands the bindings to the input and keeps them in the
    // settings at once.
    void ControlsCommand();
    // Shows the version information.
    void AboutCommand();
    // Shows the records of the open stage set; its watch button plays a stage's best run.
    void RecordsCommand();
    // Plays the best run in replayPath back in the window, as a run of the stage set at
    // setPath that is only watched; any key, or the end of its attempt, goes to the title.
    bool WatchBestRun(const std::string& setPath, const std::string& replayPath);
    bool IsWatching() const { return m_bWatching; }
    // The game speed in percent (kGameSpeeds): the loop's pace and the mark on the runs.
    void SetGameSpeed(int percent);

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
    // The window's icon, and the pads.
    void OnFirstFrameShown() override;

private:
    // The settings as they stand now: the frame's, the game's and the input's.
    AppSettings CurrentSettings() const;
    // Settings > Language / 言語, and its commands.
    wxMenu* MakeLanguageMenu();
    void BindLanguageCommands();
    // Puts the settings read at start into effect. Full screen comes first (with a second for
    // the screen to settle), then sound and music, the FPS display, video memory (which
    // re-enters full screen with the new flags), the keyboard and the joystick, and the
    // controls (with the pad layouts of the settings folder).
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
    // No game is in progress and failed did not open: the standard stage set instead (unless
    // it is the one that failed), or the message that says how to open a stage file.
    void FallBackFrom(const std::string& failed);
    // The first stage file's run may be recorded or replayed: set up before it opens.
    void StartRecordingOrReplay(const std::string& stageFile, ReplayStart& start,
                                bool& startFromReplay);
    // Another stage file was opened: a recording or replay belonged to the first one.
    void EndRecordingAndReplay();
    // While a best run plays: a key ends it, and so does its flow; either way the keyboard and
    // the joystick take over again.
    void WatchTick();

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
    // A stage file is installed and loaded: its title, stages or ending are on screen.
    bool m_bGameRunning = false;
    CStartOptions m_start;
    // "Language" as chosen in the menu ("en", "ja", or empty for the desktop's).
    std::string m_strLanguageSetting;
    bool m_bWatching = false;
    std::array<uint8_t, 256> m_watchKeys{};  // the keys down at the previous tick of a watch
};

// The texts of the frame's own message boxes.
inline constexpr Tr kBadPatternDataText = Tr("The pattern data is damaged.");
inline constexpr Tr kUnsupportedExtensionText = Tr("This kind of file is not supported.");
// What an error box says for an exception without a text of its own (as the game's does).
inline constexpr Tr kNoErrorText = Tr("An error occurred.");
// The language menu's label, the same in every language, so that it can be found in any.
inline constexpr const char* kLanguageMenuLabel = "&Language / 言語";
// The settings menu's submenu of game speeds.
inline constexpr Tr kGameSpeedMenuText = Tr("&Game Speed");
// The game menu's item for the records of the open stage set.
inline constexpr Tr kRecordsMenuText = Tr("&Records...");
// The open-file dialog's filter: stage sets and single stages.
// TRANSLATORS: the file dialog's choices, each a name and its pattern between "|";
// translate the names only.
inline constexpr Tr kStageFileFilter = Tr("Stage sets (*.qvl)|*.qvl|Single stages (*.qmp)|*.qmp");
