#include "app/MainFrame.h"

#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "app/StageFlows.h"
#include "audio/SoundBackend.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Host.h"
#include "base/Paths.h"
#include "game/PatternText.h"
#include "input/GameInput.h"
#include "input/KeyTable.h"
#include "plexa/PatDraw.h"
#include "plexa/Pattern.h"

namespace {

// The slow-down mark drawn at the bottom left while the loop keeps missing its catch-up limit.
constexpr int kLateMarkPattern = 166;

}  // namespace

CMainFrame::CMainFrame() : CPlexaFrame(kAppTitle) {}

CMainFrame::~CMainFrame() {
    wxGetApp().MainFrameGone(this);
}

CKeyTable* CMainFrame::GetKeyTable() {
    return &CKeyTable::System();
}

void CMainFrame::OnInitGame() {
    m_bNoVram = false;
    SetModeFlags(0);
    // The recent-file list is read here once it is kept between runs.

    const std::string archive = GetDataRootDirectory() + "data/bmps.dar";
    if (PatEntryDARFile(0, kArchivePatternCount + 1, archive) != kArchivePatternCount) {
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

    SetTitle(kAppTitle);
    LoadSettings();

    const std::string& arg = m_strStageFileArgument;
    OpenStageFile(arg.empty() ? GetStandardStageFile() : arg);
}

void CMainFrame::LoadSettings() {
    // The defaults of every key, as a first start finds them.
    m_bFullscreenSetting = false;
    m_game.SetSoundOn(true);
    m_game.SetBgmType(BGM_MIDI);
    m_bShowFps = false;
    m_bNoVram = false;
}

void CMainFrame::SaveSettings() {
    // Written here once the settings are kept between runs.
}

void CMainFrame::OnExitGame() {
    if (!m_bGameReady) return;
    SaveSettings();
    m_game.GetSwitcher().SetNextScene(nullptr);
    // The recent-file list is written here once it is kept between runs.
}

void CMainFrame::OnTick() {
    m_fps.CountTick(Host().GetTime());
    m_game.Tick();
}

void CMainFrame::OnRender() {
    m_fps.CountFrame();
    m_game.Draw();
    PLEXA* display = CPlexaFrame::GetDisplay();
    if (GetLateCount() > 1)
        PatDraw(display, 0, GetDisplayHeight() - 32, kLateMarkPattern, 256, BlitTable[0], nullptr);
    if (m_bShowFps) {
        DrawPatternText(display, 10, 10, FormatString("%3dfps", m_fps.GetShownFps()),
                        kPatternFontFirst, kPatternFontSpacing, PTA_LEFT);
    }
}

bool CMainFrame::OpenStageFile(const std::string& path) {
    const StageFileKind kind = GetStageFileKind(path);
    if (kind == StageFileKind::Unsupported) {
        Host().MessageBox(kUnsupportedExtensionText, kAppTitle, MessageIcon::Warning);
        return false;
    }
    try {
        if (kind == StageFileKind::StageSet) {
            m_game.SetFlow(CreateStageSetFlow(&m_game, path));
            m_game.PostEvent(EV_TITLE);
        } else {
            m_game.SetFlow(CreateSingleStageFlow(&m_game, path));
            m_game.PostEvent(EV_START, 0);
        }
    } catch (const CException& e) {
        // The new controller is gone with the exception; the previous one stays installed.
        const std::string text = e.GetErrorMessage();
        Host().MessageBox(text.empty() ? kNoErrorText : text, kAppTitle, MessageIcon::Warning);
        return false;
    }
    m_strLastOpenedPath = path;
    // The path joins the recent-file list here once the list exists.
    return true;
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    Hide();
    if (m_bGameReady) m_game.StopBgm();
    SetTickPeriod(-1);
    if (IsFullscreen()) {
        // The full-screen setting keeps the user's last choice.
        SetFullscreen(false);
        Hide();
        Host().Sleep(1000);
    }
    // The closing notice is shown here (modally, then a wait of a second) once it exists.
    CPlexaFrame::OnClose(event);
}
