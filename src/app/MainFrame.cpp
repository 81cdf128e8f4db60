/*
 * Joins the window, its menus and its dialogs to the game in m_game. OnInitGame reads the settings
 * and opens the first stage file; then OnTick and OnRender advance and draw the game, while
 * commands reach it through the handlers set up in BindCommands. Files to be played go through
 * OpenStageFileAt, which falls back to the standard set or a message when no game is running.
 * Recording, replay and the watching of a best run all hang on the game's input object, so
 * starting a new one ends the former. Until m_bGameReady is set, OnExitGame stores nothing.
 */
#include "app/MainFrame.h"

#include <wx/accel.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <algorithm>
#include <optional>

#include "app/AppIcon.h"
#include "app/CommandIds.h"
#include "app/CommandLine.h"
#include "app/ControlsDialog.h"
#include "app/Dialogs.h"
#include "app/GameApp.h"
#include "app/RecordsDialog.h"
#include "audio/SoundBackend.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Host.h"
#include "base/Paths.h"
#include "base/Translate.h"
#include "game/StageFile.h"
#include "game/StageFlow.h"
#include "input/GameInput.h"
#include "input/KeyTable.h"
#include "input/ReplayFile.h"
#include "plexa/PatDraw.h"
#include "plexa/Pattern.h"
#include "scene/FlowEvents.h"
#include "scene/GameFrame.h"
#include "scene/GameTrace.h"
#include "scene/PatternText.h"

namespace {

// The slow-down mark drawn at the bottom left while the loop keeps missing its catch-up limit.
constexpr int kLateMarkPattern = 166;
// The recent files' menu text is cut to this many characters.
constexpr int kRecentFileDisplayLength = 30;
// Where the menu places the recent files: after the open item and its separator.
constexpr size_t kRecentFilePosition = 2;

// The program keeps its texts in UTF-8. Bytes that are not valid UTF-8 give an empty wxString.
wxString U8(const std::string& text) {
    return wxString::FromUTF8(text);
}

// The trace's form of a menu text: tabs written out.
std::string TraceLabel(const wxString& label) {
    // In a menu label the tab parts the text from its key, as in "E&xit\tAlt+F4"; written out, it
    // keeps the trace line readable.
    std::string text;
    for (char c : label.utf8_string()) {
        if (c == '\t')
            text += "\\t";
        else
            text += c;
    }
    return text;
}

// Works from the text and the current directory; the file need not exist. FallBackFrom relies on
// it to see that two spellings mean the same file.
std::string AbsolutePath(const std::string& path) {
    wxFileName name(U8(path));
    name.MakeAbsolute();
    return name.GetFullPath().utf8_string();
}

}  // namespace

// The store is kept as a plain pointer, read by OnInitGame and written by OnExitGame and
// ControlsCommand, so it must outlive the frame. The menus are built first, then the handlers are
// bound to the ids they use.
CMainFrame::CMainFrame(ISettingsStore* store)
    : CPlexaFrame(kAppTitle),
      m_pStore(store),
      m_recentFiles(kRecentFileCount, WxIdOf(ID_FILE_MRU_FILE1)) {
    BuildMenuBar();
    BindCommands();
    // The menu bar took part of the client area.
    FitWindow();
}

CMainFrame::~CMainFrame() {
    wxGetApp().MainFrameGone(this);
}

CKeyTable* CMainFrame::GetKeyTable() {
    return &CKeyTable::System();
}

// Only makes the items. Their check marks and greyed states come from the update handlers in
// BindCommands and BindLanguageCommands, and the radio groups are formed by items that follow each
// other directly.
void CMainFrame::BuildMenuBar() {
    auto* game = new wxMenu;
    game->Append(WxIdOf(ID_OPEN_STAGE_FILE), U8(Tr("&Open Stage File...\tF5")));
    game->AppendSeparator();
    // The recent files go between these two separators: the open item is at 0, the first separator
    // at 1, so they start at position 2. An item added above them has to move kRecentFilePosition
    // too.
    game->AppendSeparator();
    game->Append(WxIdOf(ID_RECORDS), U8(kRecordsMenuText));
    game->AppendSeparator();
    game->Append(WxIdOf(ID_APP_EXIT), U8(Tr("E&xit\tAlt+F4")));
    m_pGameMenu = game;

    auto* bgm = new wxMenu;
    bgm->AppendRadioItem(WxIdOf(ID_BGM_NONE), U8(Tr("&None")));
    bgm->AppendRadioItem(WxIdOf(ID_BGM_MIDI), U8(Tr("&MIDI")));
    bgm->AppendRadioItem(WxIdOf(ID_BGM_WAVE), U8(Tr("&WAVE")));
    auto* devices = new wxMenu;
    devices->AppendCheckItem(WxIdOf(ID_KEY_ENABLE), U8(Tr("&Keyboard")));
    devices->AppendCheckItem(WxIdOf(ID_JOY_ENABLE), U8(Tr("&Joystick")));
    auto* details = new wxMenu;
    details->AppendSubMenu(devices, U8(Tr("&Input Devices")));
    details->AppendCheckItem(WxIdOf(ID_NO_VRAM), U8(Tr("Don't Use &Video Memory")));
    details->AppendCheckItem(WxIdOf(ID_SHOW_FPS), U8(Tr("Show &FPS")));
    auto* size = new wxMenu;
    // The ids must follow each other from ID_WINDOW_SCALE_1, because the handlers are bound by the
    // same sum. For scale 2 the item has the id ID_WINDOW_SCALE_1 + 1 and names 1280 × 960.
    for (int scale = 1; scale <= 4; ++scale) {
        // TRANSLATORS: the window's size as a multiple of the picture, then its width and
        // height in pixels.
        const Tr format = Tr("×&%d  (%d × %d)");
        size->AppendCheckItem(WxIdOf(ID_WINDOW_SCALE_1 + scale - 1),
                              U8(FormatString(format, scale, 640 * scale, 480 * scale)));
    }
    size->AppendSeparator();
    size->AppendRadioItem(WxIdOf(ID_SCALING_WHOLE), U8(Tr("Scale by &Whole Multiples")));
    size->AppendRadioItem(WxIdOf(ID_SCALING_FILL), U8(Tr("Scale to &Fill the Window")));
    auto* settings = new wxMenu;
    settings->AppendCheckItem(WxIdOf(ID_FULLSCREEN), U8(Tr("&Full Screen\tF4")));
    settings->AppendSubMenu(size, U8(Tr("Window &Size")));
    settings->AppendSubMenu(bgm, U8(Tr("&Background Music")));
    settings->AppendCheckItem(WxIdOf(ID_SOUND_ENABLE), U8(Tr("Sound &Effects")));
    settings->Append(WxIdOf(ID_CONTROLS), U8(kControlsMenuLabel));
    settings->AppendSubMenu(details, U8(Tr("A&dvanced")));
    auto* speed = new wxMenu;
    // The index in kGameSpeeds gives both the id and the access key, so the first speed has
    // ID_SPEED_100 and the key 1. BindCommands walks the same table.
    for (int i = 0; i < static_cast<int>(std::size(kGameSpeeds)); ++i)
        speed->AppendRadioItem(WxIdOf(ID_SPEED_100 + i),
                               U8(FormatString("%d%% (&%d)", kGameSpeeds[i], i + 1)));
    settings->AppendSubMenu(speed, U8(kGameSpeedMenuText));
    settings->AppendSubMenu(MakeLanguageMenu(), U8(kLanguageMenuLabel));

    auto* help = new wxMenu;
    help->Append(WxIdOf(ID_HELP), U8(Tr("&Manual\tF1")));
    help->Append(WxIdOf(ID_APP_ABOUT), U8(Tr("&About Quillorvane...")));

    auto* bar = new wxMenuBar;
    bar->Append(game, U8(Tr("&Game")));
    bar->Append(settings, U8(Tr("&Options")));
    bar->Append(help, U8(Tr("&Help")));
    SetMenuBar(bar);
    // The list is still empty here, so this puts in the greyed placeholder; OnInitGame calls it
    // again once the stored files are read.
    UpdateRecentFileMenu();

    // The keys work in full screen too, where the menu bar is hidden.
    wxAcceleratorEntry keys[] = {
        {wxACCEL_NORMAL, WXK_F1, WxIdOf(ID_HELP)},
        {wxACCEL_NORMAL, WXK_F4, WxIdOf(ID_FULLSCREEN)},
        // Full screen as players of other games know it; its Enter never reaches the game.
        {wxACCEL_ALT, WXK_RETURN, WxIdOf(ID_FULLSCREEN)},
        {wxACCEL_ALT, WXK_NUMPAD_ENTER, WxIdOf(ID_FULLSCREEN)},
        {wxACCEL_NORMAL, WXK_F5, WxIdOf(ID_OPEN_STAGE_FILE)},
        {wxACCEL_NORMAL, WXK_F9, WxIdOf(ID_NOTHING)},
    };
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));
}

// Rebuilds the whole list: every entry of the id range is removed, the placeholder included, since
// it uses the first id of the range. Call it after each change to m_recentFiles.
void CMainFrame::UpdateRecentFileMenu() {
    wxMenu* menu = m_pGameMenu;
    for (int id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_LAST; ++id)
        if (menu->FindChildItem(WxIdOf(id))) menu->Destroy(WxIdOf(id));
    const size_t count = m_recentFiles.GetCount();
    if (count == 0) {
        // The list's place, shown greyed while it is empty.
        menu->Insert(kRecentFilePosition, WxIdOf(ID_FILE_MRU_FILE1), U8(Tr("Recent Files")));
        menu->Enable(WxIdOf(ID_FILE_MRU_FILE1), false);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const std::string path = m_recentFiles.GetHistoryFile(i).utf8_string();
        // Each entry goes in behind the one before, at 2, 3, 4 and so on, so the menu keeps the
        // order of the history, newest first.
        menu->Insert(kRecentFilePosition + i, WxIdOf(ID_FILE_MRU_FILE1 + static_cast<int>(i)),
                     U8(RecentFileMenuLabel(static_cast<int>(i), path, kRecentFileDisplayLength)));
    }
}

// Commands act when chosen, while the update handlers are asked by the toolkit again and again and
// read the present state. No command therefore has to set a check mark itself, and a refused
// change shows as it really ended.
void CMainFrame::BindCommands() {
    auto on = [this](int command, auto handler) {
        Bind(
            wxEVT_MENU, [handler](wxCommandEvent&) { handler(); }, WxIdOf(command));
    };
    // Ties an item's check mark to a state. Before m_bGameReady the mark is left as it is, because
    // the states come from a game that is not set up yet.
    auto check = [this](int command, auto state) {
        Bind(
            wxEVT_UPDATE_UI,
            [this, state](wxUpdateUIEvent& e) {
                if (m_bGameReady) e.Check(state());
            },
            WxIdOf(command));
    };

    Bind(wxEVT_MENU, &CMainFrame::OnOpenStageFileCommand, this, WxIdOf(ID_OPEN_STAGE_FILE));
    Bind(wxEVT_MENU, &CMainFrame::OnRecentFileCommand, this, WxIdOf(ID_FILE_MRU_FILE1),
         WxIdOf(ID_FILE_MRU_LAST));
    // The framework's exit: the window is closed as by its close button.
    on(ID_APP_EXIT, [this] { Close(); });
    on(ID_FULLSCREEN, [this] { FullscreenCommand(); });
    on(ID_NO_VRAM, [this] { NoVramCommand(); });
    on(ID_BGM_NONE, [this] { m_game.SetBgmType(BGM_NONE); });
    on(ID_BGM_MIDI, [this] { m_game.SetBgmType(BGM_MIDI); });
    on(ID_BGM_WAVE, [this] { m_game.SetBgmType(BGM_WAVE); });
    on(ID_SOUND_ENABLE, [this] { m_game.SetSoundOn(!m_game.IsSoundOn()); });
    on(ID_KEY_ENABLE, [this] { SetKeyboardEnabled(!IsKeyboardEnabled()); });
    on(ID_JOY_ENABLE, [this] { SetJoystickEnabled(!IsJoystickEnabled()); });
    on(ID_SHOW_FPS, [this] { m_bShowFps = !m_bShowFps; });
    for (int scale = 1; scale <= 4; ++scale) {
        on(ID_WINDOW_SCALE_1 + scale - 1, [this, scale] { SetWindowScale(scale); });
        Bind(
            wxEVT_UPDATE_UI,
            [this, scale](wxUpdateUIEvent& e) {
                if (!m_bGameReady) return;
                e.Check(GetWindowScale() == scale);
                // Asked anew each time, so the choices follow a move to a monitor of another size.
                const std::vector<int> fit = GetWindowScalesThatFit();
                e.Enable(std::find(fit.begin(), fit.end(), scale) != fit.end());
            },
            WxIdOf(ID_WINDOW_SCALE_1 + scale - 1));
    }
    on(ID_SCALING_WHOLE, [this] { SetPictureScaling(PictureScaling::WholeFactor); });
    on(ID_SCALING_FILL, [this] { SetPictureScaling(PictureScaling::Fill); });
    on(ID_HELP, [this] { ManualCommand(); });
    on(ID_RENDER_INTERVAL, [this] { RenderIntervalCommand(); });
    on(ID_CONTROLS, [this] { ControlsCommand(); });
    on(ID_RECORDS, [this] { RecordsCommand(); });
    for (int i = 0; i < static_cast<int>(std::size(kGameSpeeds)); ++i) {
        const int percent = kGameSpeeds[i];
        on(ID_SPEED_100 + i, [this, percent] { SetGameSpeed(percent); });
        check(ID_SPEED_100 + i, [this, percent] { return m_game.GetGameSpeed() == percent; });
    }
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
            // The same condition as in RecordsCommand: records belong to a stage set whose project
            // is loaded. Any other flow makes the cast null and the item grey.
            const auto* set = dynamic_cast<const CStageSetFlow*>(m_game.GetFlow());
            e.Enable(m_bGameReady && set && set->m_pProject);
        },
        WxIdOf(ID_RECORDS));
    // F9 stays on the keys with nothing behind it.
    on(ID_NOTHING, [] {});

    check(ID_FULLSCREEN, [this] { return CPlexaFrame::IsFullscreen(); });
    check(ID_NO_VRAM, [this] { return m_bNoVram; });
    check(ID_BGM_NONE, [this] { return m_game.GetBgmType() == BGM_NONE; });
    check(ID_BGM_MIDI, [this] { return m_game.GetBgmType() == BGM_MIDI; });
    check(ID_SOUND_ENABLE, [this] { return m_game.IsSoundOn(); });
    check(ID_KEY_ENABLE, [this] { return IsKeyboardEnabled(); });
    check(ID_JOY_ENABLE, [this] { return IsJoystickEnabled(); });
    check(ID_SHOW_FPS, [this] { return m_bShowFps; });
    check(ID_SCALING_WHOLE, [this] { return GetPictureScaling() == PictureScaling::WholeFactor; });
    check(ID_SCALING_FILL, [this] { return GetPictureScaling() == PictureScaling::Fill; });
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
            // One handler for both: the first one that handles the event is the last asked.
            if (!m_bGameReady) return;
            e.Check(m_game.GetBgmType() == BGM_WAVE);
            // Wave music can be chosen only once a folder for it is known.
            e.Enable(!m_game.GetWaveMusicFolder().empty());
        },
        WxIdOf(ID_BGM_WAVE));
    // Keeps the placeholder grey while the list is empty; it shares its id with the first real
    // entry.
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_recentFiles.GetCount() > 0); },
        WxIdOf(ID_FILE_MRU_FILE1));

    BindLanguageCommands();

    // Bound last, so it sees every command first.
    Bind(wxEVT_MENU, &CMainFrame::OnCommandTrace, this);
}

void CMainFrame::OnCommandTrace(wxCommandEvent& event) {
    GameTrace(FormatString("command: %d", CommandOfWxId(event.GetId())));
    // Passes the event on to the handler that does the work. Without this no menu command would
    // get past the trace.
    event.Skip();
}

// Writes what the user sees in the opened menu, for the trace alone. A submenu has no command of
// its own and is written as 0; an item that cannot be checked gets "-".
void CMainFrame::OnMenuShown(wxMenu* menu) {
    if (!IsGameTraceOn()) return;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator()) continue;
        const char* checked = item->IsCheckable() ? (item->IsChecked() ? "1" : "0") : "-";
        GameTrace(FormatString("menu: %d \"%s\" checked=%s enabled=%d",
                               item->IsSubMenu() ? 0 : CommandOfWxId(item->GetId()),
                               TraceLabel(item->GetItemLabel()).c_str(), checked,
                               item->IsEnabled() ? 1 : 0));
    }
}

// The order matters: pattern data, display and loop come before m_game.Init, the settings after it
// because they are applied to the game, and the stage file last, so that it starts under the
// stored settings.
void CMainFrame::OnInitGame() {
    m_bNoVram = false;
    SetModeFlags(0);
    {
        // Stored most recent first; each one added goes to the top.
        const std::vector<std::string> files = ReadRecentFileList(*m_pStore);
        // With A, B, C stored, C is added first and A last, so A is on top again.
        for (auto it = files.rbegin(); it != files.rend(); ++it)
            m_recentFiles.AddFileToHistory(U8(*it));
        UpdateRecentFileMenu();
    }

    const std::string archive = GetDataRootDirectory() + "data/bmps.dar";
    // The patterns cannot be drawn without the archive, so the window is destroyed. m_bGameReady
    // stays false, which keeps OnExitGame from writing settings that were never read.
    if (!RegisterPatternArchive(archive)) {
        Host().MessageBox(kBadPatternDataText, kAppTitle, MessageIcon::Error);
        Destroy();
        return;
    }
    SetDisplaySize(640, 480);

    SetTickPeriod(10);
    Resync();
    SetRenderInterval(1);
    m_fps.Reset();

    m_game.Init(this);
    m_bGameReady = true;
    if (m_start.tryRun)
        m_game.SetEventFilter([](int event, int, int) {
            // In a try run the return to the title closes the program. The close is posted and not
            // carried out here, because the game is still in the middle of its event.
            if (event != EV_TITLE) return false;
            Host().PostClose();
            return true;
        });

    SetTitle(kAppTitle);
    ApplySettings(ReadSettings(*m_pStore));

    const std::string stageFile =
        m_start.stageFile.empty() ? GetStandardStageFile() : m_start.stageFile;
    ReplayStart start = DefaultReplayStart(stageFile);
    bool startFromReplay = false;
    // Comes before the file is opened, so the first stage already runs with the replay or the
    // recorder in place, and the replay can say where to start.
    StartRecordingOrReplay(stageFile, start, startFromReplay);
    OpenStageFileAt(stageFile, startFromReplay ? &start : nullptr);
    // Set only now: OpenStageFileAt ends recording and replay for later files, and would otherwise
    // end the ones just started for this file.
    m_bFirstFileOpened = true;

    // Put off until this start has returned to the event loop, since the dialog runs a loop of its
    // own.
    if (m_start.askRenderInterval) CallAfter([this] { RenderIntervalCommand(); });
}

// The replay goes first because the recorder is told where it starts. Both can be active together:
// a replayed run may be recorded again. A failure of either is reported, and the game starts
// without it.
void CMainFrame::StartRecordingOrReplay(const std::string& stageFile, ReplayStart& start,
                                        bool& startFromReplay) {
    CGameInput* input = m_game.GetInput();
    if (!input) return;
    if (!m_start.replayFile.empty()) {
        try {
            // If this throws, start keeps its default and startFromReplay stays false, so the file
            // opens at its title.
            start = LoadReplayInto(*input, m_start.replayFile, stageFile);
            startFromReplay = true;
            GameTrace("replay: " + m_start.replayFile + " from " + FormatReplayStart(start));
        } catch (const CException& e) {
            // The run goes on with the keyboard and the joystick.
            Host().MessageBox(e.GetErrorMessage(), kAppTitle, MessageIcon::Warning);
        }
    }
    if (!m_start.recordFile.empty()) {
        try {
            CReplayRecorder::Attach(
                *input, m_start.recordFile, stageFile,
                startFromReplay ? std::optional<ReplayStart>(start) : std::nullopt,
                m_game.GetGameSpeed());
            GameTrace("record: " + m_start.recordFile);
        } catch (const CException& e) {
            const std::string text = e.GetErrorMessage();
            Host().MessageBox(text.empty() ? kNoErrorText : text, kAppTitle, MessageIcon::Warning);
        }
    }
}

// Finishes a recording, then drops a replay. It may be called when neither is active, and a
// recording that cannot be finished does not keep the replay from being dropped.
void CMainFrame::EndRecordingAndReplay() {
    CGameInput* input = m_game.GetInput();
    if (!input) return;
    if (input->GetPollObserver()) {
        try {
            CReplayRecorder::Finish(*input);
            GameTrace("record: finished");
        } catch (const CException& e) {
            Host().MessageBox(e.GetErrorMessage(), kAppTitle, MessageIcon::Warning);
        }
    }
    if (input->GetReplay()) {
        input->SetReplay(nullptr);
        GameTrace("replay: dropped");
    }
}

void CMainFrame::OnFirstFrameShown() {
    // Neither is needed for the first frame, so neither waits before it.
    m_icon = MakePatternIcon(kIconPattern, 32);
    if (m_icon.IsOk()) SetIcon(m_icon);
    if (m_bGameReady) m_game.OpenPads();
}

// The counterpart of ApplySettings: a setting added to one has to be added to the other, or it is
// lost at the next start.
AppSettings CMainFrame::CurrentSettings() const {
    AppSettings settings;
    // The remembered choice and not the window's state, because OnClose leaves full screen without
    // changing the choice.
    settings.fullscreen = m_bFullscreenSetting;
    settings.soundOn = m_game.IsSoundOn();
    settings.bgmType = m_game.GetBgmType();
    settings.waveMusicFolder = m_game.GetWaveMusicFolder();
    settings.showFps = m_bShowFps;
    settings.noVram = m_bNoVram;
    settings.keyboardOn = IsKeyboardEnabled();
    settings.joystickOn = IsJoystickEnabled();
    settings.windowScale = GetWindowScale();
    settings.fillPicture = GetPictureScaling() == PictureScaling::Fill;
    settings.gameSpeed = m_game.GetGameSpeed();
    settings.language = m_strLanguageSetting;
    if (const CGameInput* input = m_game.GetInput()) settings.controls = input->GetBindings();
    return settings;
}

void CMainFrame::ApplySettings(const AppSettings& settings) {
    // The window's size first, so that full screen is entered (and later left) from it. A
    // size kept from a larger monitor comes down to the largest that fits this one.
    const std::vector<int> fit = GetWindowScalesThatFit();
    // Takes the largest size that fits and is not above the stored one: with 1, 2 and 3 fitting, a
    // stored 4 gives 3 and a stored 2 stays 2. If none fits, 1 is used.
    int scale = 1;
    for (int s : fit)
        if (s <= settings.windowScale) scale = std::max(scale, s);
    SetWindowScale(scale);
    SetPictureScaling(settings.fillPicture ? PictureScaling::Fill : PictureScaling::WholeFactor);
    m_bFullscreenSetting = settings.fullscreen;
    if (settings.fullscreen && !CPlexaFrame::IsFullscreen()) {
        // The command stores the state that resulted: a refused request reads as windowed.
        FullscreenCommand();
        Host().Sleep(1000);
    }
    m_game.SetSoundOn(settings.soundOn);
    // The folder goes in before the music type, so a stored BGM_WAVE is chosen with its folder
    // already in place.
    if (!settings.waveMusicFolder.empty()) m_game.SetWaveMusicFolder(settings.waveMusicFolder);
    m_game.SetBgmType(settings.bgmType);
    m_bShowFps = settings.showFps;
    // NoVramCommand toggles, so it has to start from false for one call to end at true.
    m_bNoVram = false;
    if (settings.noVram) NoVramCommand();
    SetKeyboardEnabled(settings.keyboardOn);
    SetJoystickEnabled(settings.joystickOn);
    m_strLanguageSetting = settings.language;
    if (CGameInput* input = m_game.GetInput()) {
        input->SetBindings(settings.controls);
        // Layouts for pads SDL does not know, kept beside the settings file.
        input->LoadPadMappings(GetUserConfigDirectory());
    }
    SetGameSpeed(settings.gameSpeed);
}

void CMainFrame::SetGameSpeed(int percent) {
    // The ticks stay the same; only the loop runs them slower, and the runs are marked.
    m_game.SetGameSpeed(percent);
    SetSpeedPercent(percent);
    GameTrace(FormatString("speed: %d", percent));
}

// Without an input object the device reads as off, and SetKeyboardEnabled does nothing.
bool CMainFrame::IsKeyboardEnabled() const {
    const CGameInput* input = m_game.GetInput();
    return input && input->IsKeyboardEnabled();
}

void CMainFrame::SetKeyboardEnabled(bool on) {
    if (CGameInput* input = m_game.GetInput()) input->SetKeyboardEnabled(on);
}

bool CMainFrame::IsJoystickEnabled() const {
    const CGameInput* input = m_game.GetInput();
    return input && input->IsJoystickEnabled();
}

void CMainFrame::SetJoystickEnabled(bool on) {
    if (CGameInput* input = m_game.GetInput()) input->SetJoystickEnabled(on);
}

// A start that failed leaves here at once, so stored settings are not overwritten with defaults. A
// try run writes neither the settings nor the recent files.
void CMainFrame::OnExitGame() {
    if (!m_bGameReady) return;
    // Read before the scene is taken away, while the game still holds its state.
    if (!m_start.tryRun) WriteSettings(*m_pStore, CurrentSettings());
    m_game.GetSwitcher().SetNextScene(nullptr);
    if (m_start.tryRun) return;
    std::vector<std::string> files;
    for (size_t i = 0; i < m_recentFiles.GetCount(); ++i)
        files.push_back(m_recentFiles.GetHistoryFile(i).utf8_string());
    WriteRecentFileList(*m_pStore, files);
}

// One step of the game. The end of a watched run is left to WatchTick, which must also clear
// m_bWatching; that is why the replay check below is not reached then.
void CMainFrame::OnTick() {
    m_fps.CountTick(Host().GetTime());
    m_game.Tick();
    if (m_bWatching) {
        WatchTick();
        return;
    }
    // A replay played to its end hands the game back to the keyboard and the joystick.
    if (CGameInput* input = m_game.GetInput()) {
        // The cast gives null both without a replay and for one of another kind, and either is
        // left alone.
        auto* replay = dynamic_cast<CReplayPlayer*>(input->GetReplay());
        if (replay && replay->AtEnd()) {
            input->SetReplay(nullptr);
            GameTrace("replay: ended");
        }
    }
}

void CMainFrame::OnRender() {
    m_fps.CountFrame();
    m_game.Draw();
    PLEXA* display = CPlexaFrame::GetDisplay();
    // A single late pass does not show the mark; it takes a count of at least 2. The mark is drawn
    // after the game, so it lies on top of the picture.
    if (GetLateCount() > 1)
        PatDraw(display, 0, GetDisplayHeight() - 32, kLateMarkPattern, 256, BlitTable[0], nullptr);
    if (m_bShowFps) {
        DrawPatternText(display, 10, 10, FormatString("%3dfps", m_fps.GetShownFps()),
                        kPatternFontFirst, kPatternFontSpacing, PTA_LEFT);
    }
}

bool CMainFrame::OpenStageFile(const std::string& path) {
    return OpenStageFileAt(path, nullptr);
}

// Returns true only if the new file is installed and running. On each failure the user stays in
// the game in progress, or FallBackFrom finds something else when there is none. With start given,
// the game begins at that place and not at the title.
bool CMainFrame::OpenStageFileAt(const std::string& path, const ReplayStart* start) {
    const StageFileKind kind = GetStageFileKind(path);
    if (kind == StageFileKind::Unsupported) {
        Host().MessageBox(kUnsupportedExtensionText, kAppTitle, MessageIcon::Warning);
        if (!m_bGameRunning) FallBackFrom(path);
        return false;
    }
    // A file that does not load is never installed: a game in progress goes on as it was, and
    // without one the game falls back to something that answers the keys.
    bool loaded = false;
    // The leading :: picks the loader outside the class; the member of the same name would be
    // found first and does not take these arguments.
    try {
        ::OpenStageFile(
            m_game, path,
            start ? StageStart{start->title, start->stageIndex, start->lives} : StageStart::Title(),
            [&loaded](const StageFileInfo& info) {
                // The loader's callback is the only place that tells whether the file loaded; its
                // answer is also what decides about installing it.
                loaded = info.loaded;
                return info.loaded;
            });
    } catch (const CException& e) {
        // The new controller is gone with the exception; the previous one stays installed.
        const std::string text = e.GetErrorMessage();
        Host().MessageBox(text.empty() ? kNoErrorText : text, kAppTitle, MessageIcon::Warning);
        if (!m_bGameRunning) FallBackFrom(path);
        return false;
    }
    // Reported by the loader; the path is remembered all the same, as for any file opened.
    m_recentFiles.AddFileToHistory(U8(AbsolutePath(path)));
    UpdateRecentFileMenu();
    if (!loaded) {
        if (!m_bGameRunning) FallBackFrom(path);
        return false;
    }
    // A recording or replay belongs to the file it was started with, so a later file ends it. For
    // the very first file it has just been started and must stay.
    if (m_bFirstFileOpened) EndRecordingAndReplay();
    m_strLastOpenedPath = path;
    m_bGameRunning = true;
    return true;
}

// Called only while no game is running.
void CMainFrame::FallBackFrom(const std::string& failed) {
    // A recording or a replay belonged to the file that failed.
    EndRecordingAndReplay();
    const std::string standard = GetStandardStageFile();
    // The second test stops the recursion: when the standard set itself has failed, both paths are
    // equal and the message is shown. Full paths are compared so that a relative spelling of the
    // same file is recognised.
    if (IsExistingFile(standard) && AbsolutePath(standard) != AbsolutePath(failed)) {
        GameTrace("fall back: " + standard);
        // Should the standard set fail too, it falls back from itself, to the message.
        OpenStageFileAt(standard, nullptr);
        return;
    }
    ShowNoStageFile(m_game);
}

void CMainFrame::OnOpenStageFileCommand(wxCommandEvent&) {
    wxString folder, name;
    // The dialog starts at the last file that really loaded; before the first one the toolkit
    // picks the folder.
    if (!m_strLastOpenedPath.empty()) {
        const wxFileName last(U8(AbsolutePath(m_strLastOpenedPath)));
        folder = last.GetPath();
        name = last.GetFullName();
    }
    const std::string title = Tr("Open Stage File");
    wxFileDialog dialog(this, U8(title), folder, name, U8(kStageFileFilter),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (RunModal(dialog, title) != wxID_OK) return;
    OpenStageFile(dialog.GetPath().utf8_string());
}

void CMainFrame::OnRecentFileCommand(wxCommandEvent& event) {
    // The first entry gives 0, the second 1. An id below the range would become a huge number and
    // is caught by the same test as one past the end.
    const size_t index = static_cast<size_t>(CommandOfWxId(event.GetId()) - ID_FILE_MRU_FILE1);
    if (index >= m_recentFiles.GetCount()) return;
    // A file that has gone stays on the list: opening it reports it as any other open does.
    OpenStageFile(m_recentFiles.GetHistoryFile(index).utf8_string());
}

void CMainFrame::FullscreenCommand() {
    // The request may be refused, so the state is read back each time and not assumed.
    SetFullscreen(!CPlexaFrame::IsFullscreen());
    if (CPlexaFrame::IsFullscreen()) {
        // The point is meant in screen coordinates, while WarpPointer takes those of the window.
        const wxPoint at = ScreenToClient(wxPoint(640, 0));
        WarpPointer(at.x, at.y);
    }
    m_bFullscreenSetting = CPlexaFrame::IsFullscreen();
}

// A toggle, not a setter: a caller that wants a certain state has to know the present one, as
// ApplySettings does.
void CMainFrame::NoVramCommand() {
    m_bNoVram = !m_bNoVram;
    SetModeFlags(m_bNoVram ? 4 : 0);
}

void CMainFrame::ManualCommand() {
    // The manual opens in another window, which full screen would cover. Going through the command
    // also makes windowed the remembered choice.
    if (CPlexaFrame::IsFullscreen()) {
        FullscreenCommand();
        Host().Sleep(500);
    }
    ShowManual(this);
}

namespace {

// The manual's page in the language in use.
std::string ManualFile() {
    // TRANSLATORS: the manual's page in this language, under the data folder; index.html is
    // the Japanese one.
    return GetDataRootDirectory() + Tr("manual/en.html");
}

// Turns the file's path into a file URL, the form a browser takes.
std::string ManualAddress() {
    return wxFileName::FileNameToURL(wxFileName(U8(ManualFile()))).utf8_string();
}

// The desktop's browser, without the toolkit's own (English) box when there is none.
bool LaunchBrowser(const std::string& address) {
    // Silences the toolkit's log for as long as this object lives, which is to the end of the
    // function.
    wxLogNull quiet;
    if (wxLaunchDefaultBrowser(U8(address))) return true;
    GameTrace("browser: cannot open " + address);
    return false;
}

}  // namespace

// Tries the browser first and shows the page in a viewer of our own only if that fails. A link
// followed there goes through ShowWebAddress, with the viewer as parent so that its box appears
// above it.
void CMainFrame::ShowManual(wxWindow* parent) {
    const std::string address = ManualAddress();
    GameTrace("manual: " + address);
    if (LaunchBrowser(address)) return;
    CManualViewer viewer(parent, ManualFile(), [this, &viewer](const std::string& link) {
        ShowWebAddress(link, &viewer);
    });
    RunModal(viewer);
}

// If no browser starts, the address is shown in a box instead, so the user can still get at it.
void CMainFrame::ShowWebAddress(const std::string& address, wxWindow* parent) {
    if (LaunchBrowser(address)) return;
    CAddressDialog box(parent, address);
    RunModal(box);
}

void CMainFrame::RenderIntervalCommand() {
    CRenderIntervalDialog dialog(this);
    dialog.SetPrompt(kRenderIntervalPrompt);
    dialog.SetTitleText(kRenderIntervalTitle);
    dialog.SetValue(IntToString(GetRenderInterval()));
    if (RunModal(dialog) != wxID_OK) return;
    const int interval = StringToInt(dialog.GetValue());
    // Accepts 1 to 8, both included; 0 and 9 are refused with a message, and the interval in use
    // stays.
    if (interval >= 1 && interval <= 8) {
        SetRenderInterval(interval);
        GameTrace(FormatString("render interval: %d", interval));
    } else {
        Host().MessageBox(kRenderIntervalRefusal, kAppTitle, MessageIcon::Warning);
    }
}

// The dialog works on the bindings it is given, and the game gets the new ones only after OK.
void CMainFrame::ControlsCommand() {
    CGameInput* input = m_game.GetInput();
    if (!input) return;
    CControlsDialog dialog(this, input->GetBindings(), input);
    if (RunModal(dialog) != wxID_OK) return;
    input->SetBindings(dialog.GetBindings());
    // Kept at once: a run that does not end cleanly keeps them too. A try keeps no settings.
    if (!m_start.tryRun) WriteControlSettings(*m_pStore, input->GetBindings());
}

void CMainFrame::RecordsCommand() {
    const auto* set = dynamic_cast<const CStageSetFlow*>(m_game.GetFlow());
    if (!set || !set->m_pProject) return;
    const std::string dir = AddTrailingBackslash(set->m_strRecordsDir);
    const uint32_t crc = set->m_saveData.GetCrc();
    // Builds the name of a best run from the set's checksum, the stage and the speed. The rows and
    // the final choice both use it, so a run offered in the list is looked up under the very same
    // name.
    auto runPath = [&](int stage, int speed) {
        return dir + BestReplayFileName(crc, stage, speed);
    };
    CRecordsDialog dialog(
        this, GetFileNamePart(set->m_strPath),
        MakeRecordsRows(set->GetStageCount(), set->m_records, [&](int stage, int speed) {
            return IsExistingFile(runPath(stage, speed));
        }));
    if (RunModal(dialog) != wxID_OK) return;
    const RecordsRow* chosen = dialog.GetChosen();
    // A row without a recorded run can be chosen but has nothing to watch.
    if (!chosen || !chosen->hasRun) return;
    // The set is opened afresh for the watch: copy what the flow going away still owns.
    const std::string setPath = set->m_strPath;
    WatchBestRun(setPath, runPath(chosen->stage, chosen->speed));
}

// Checks the run completely before touching the game: up to the point where the old replay ends, a
// failure changes nothing. Afterwards every failure takes the new replay away again, or the run
// would go on steering the game on screen.
bool CMainFrame::WatchBestRun(const std::string& setPath, const std::string& replayPath) {
    CGameInput* input = m_game.GetInput();
    if (!input) return false;
    CReplay run;
    try {
        run = ReadReplayFile(replayPath);
        CheckReplayFitsStage(run, replayPath, setPath);
        // Watching opens the set directly at a stage, so a run that starts at the title has no
        // stage to open.
        if (run.start.title) throw CReplayError(replayPath, 0, "a best run starts at its stage");
    } catch (const CException& e) {
        Host().MessageBox(e.GetErrorMessage(), kAppTitle, MessageIcon::Warning);
        return false;
    }
    EndRecordingAndReplay();
    input->SetReplay(std::make_unique<CReplayPlayer>(std::move(run)));
    // run has been moved from, so its start is read back from the player. The reference holds only
    // while that replay stays set.
    const CReplay& played = dynamic_cast<CReplayPlayer*>(input->GetReplay())->GetReplay();
    try {
        // A set that no longer loads is not installed: the game on screen goes on as it was.
        ::OpenStageFile(m_game, setPath,
                        StageStart::Watch(played.start.stageIndex, played.start.lives),
                        [](const StageFileInfo& info) { return info.loaded; });
    } catch (const CException& e) {
        input->SetReplay(nullptr);
        const std::string text = e.GetErrorMessage();
        Host().MessageBox(text.empty() ? kNoErrorText : text, kAppTitle, MessageIcon::Warning);
        return false;
    }
    const auto* set = dynamic_cast<const CStageSetFlow*>(m_game.GetFlow());
    // A set that was refused without an exception leaves the former flow in place, so the
    // installed flow is asked whether it is watching.
    if (!set || !set->IsWatching()) {
        input->SetReplay(nullptr);
        return false;
    }
    m_bWatching = true;
    // Keys held down at this moment, such as the one that confirmed the dialog, count as already
    // down and do not end the watch.
    m_watchKeys = CKeyTable::System().GetState();
    GameTrace("watch: " + replayPath);
    Resync();
    return true;
}

// Runs after each tick of a watched run. It ends the watch on a key press, and also when the flow
// has stopped watching by itself or has been replaced by another file.
void CMainFrame::WatchTick() {
    auto* set = dynamic_cast<CStageSetFlow*>(m_game.GetFlow());
    bool watching = set && set->IsWatching();
    // Any key that goes down ends it.
    const std::array<uint8_t, 256> keys = CKeyTable::System().GetState();
    bool pressed = false;
    // Only the change from up to down counts. A key down in both states is ignored; it has to be
    // released and pressed again.
    for (size_t i = 0; i < keys.size(); ++i)
        pressed = pressed || ((keys[i] & CKeyTable::kDown) && !(m_watchKeys[i] & CKeyTable::kDown));
    m_watchKeys = keys;
    if (watching && pressed) {
        GameTrace("watch: a key was pressed");
        set->StopWatching();
        watching = false;
    }
    if (watching) return;
    m_bWatching = false;
    // Gives the game back to the keyboard and the joystick.
    if (CGameInput* input = m_game.GetInput()) input->SetReplay(nullptr);
}

void CMainFrame::AboutCommand() {
    // The icon is missing until OnFirstFrameShown has made it, and the dialog then gets null.
    CAboutDialog dialog(this, m_icon.IsOk() ? &m_icon : nullptr);
    RunModal(dialog);
}

// Puts away the window and silences the game first, then shows the notice, and leaves the actual
// closing to the base class at the very end, because the notice still uses this frame.
void CMainFrame::OnClose(wxCloseEvent& event) {
    BeginClosing();
    Hide();
    // A start that failed has no game set up whose music could be stopped.
    if (m_bGameReady) m_game.StopBgm();
    SetTickPeriod(-1);
    if (CPlexaFrame::IsFullscreen()) {
        // The full-screen setting keeps the user's last choice.
        SetFullscreen(false);
        Hide();
        Host().Sleep(1000);
    }
    // The notice stands on its own: the main window is hidden by now. Without a home page of
    // the project it points to the manual. A try goes straight back to the editor.
    if (!m_start.tryRun) {
        const std::string homePage = HomePageAddress();
        const bool hasHomePage = !homePage.empty();
        const std::string address = hasHomePage ? homePage : ManualAddress();
        GameTrace("notice: " + address);
        // The address is copied into the handler, while this is used through its pointer; RunModal
        // returns before either could go away.
        CNoticeDialog notice(nullptr, address, hasHomePage,
                             [this, hasHomePage, address](wxWindow* over) {
                                 if (hasHomePage)
                                     ShowWebAddress(address, over);
                                 else
                                     ShowManual(over);
                             });
        RunModal(notice);
        Host().Sleep(1000);
    }
    CPlexaFrame::OnClose(event);
}

wxMenu* CMainFrame::MakeLanguageMenu() {
    auto* menu = new wxMenu;
    menu->AppendRadioItem(WxIdOf(ID_LANGUAGE_DESKTOP), U8(Tr("&Desktop's Language")));
    // Each language by its own name, whatever the language in use.
    menu->AppendRadioItem(WxIdOf(ID_LANGUAGE_EN), U8("&English"));
    // These three items stand in a row without a separator and so form one radio group.
    menu->AppendRadioItem(WxIdOf(ID_LANGUAGE_JA), U8("日本語(&J)"));
    return menu;
}

void CMainFrame::BindLanguageCommands() {
    // Each code is what m_strLanguageSetting holds for its item and what CurrentSettings passes on
    // to be stored.
    const struct {
        int command;
        const char* code;
    } choices[] = {{ID_LANGUAGE_DESKTOP, ""}, {ID_LANGUAGE_EN, "en"}, {ID_LANGUAGE_JA, "ja"}};
    for (const auto& choice : choices) {
        const std::string code = choice.code;
        Bind(
            wxEVT_MENU,
            [this, code](wxCommandEvent&) {
                // Choosing the language already set does nothing, so the message appears only for
                // a real change.
                if (code == m_strLanguageSetting) return;
                m_strLanguageSetting = code;
                // The menus and dialogs are made in the language of the start.
                Host().MessageBox(Tr("The language you chose is used from the next start."),
                                  kAppTitle, MessageIcon::Information);
            },
            WxIdOf(choice.command));
        Bind(
            wxEVT_UPDATE_UI,
            [this, code](wxUpdateUIEvent& e) {
                // Marks the stored choice, which after a change differs from the language on
                // screen until the next start.
                if (m_bGameReady) e.Check(m_strLanguageSetting == code);
            },
            WxIdOf(choice.command));
    }
}
