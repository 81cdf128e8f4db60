#include "app/GameApp.h"

#include <wx/snglinst.h>

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/WxSettingsStore.h"
#include "audio/SoundBackend.h"
#include "base/Paths.h"
#include "plexa/Plexa.h"
#include "text/Text.h"

wxIMPLEMENT_APP_NO_MAIN(CGameApp);

CGameApp::CGameApp() = default;
CGameApp::~CGameApp() = default;

bool CGameApp::OnInit() {
    // No wxApp::OnInit: the command line is ours (main() has read it already).
    SetHost(&m_host);
    PlexaSetErrorHandler([](const std::string& text) {
        Host().MessageBox(text, kPlexaErrorCaption, MessageIcon::Error);
    });
    SetAppName("quillorvane");
    SetAppDisplayName(kAppTitle);

    // A second copy would share the settings and the saves with the first: refuse it before
    // any window exists. The lock lives in the runtime folder, so runs with folders of their
    // own (tests) do not see each other. A try from the stage editor shares neither, so it
    // takes no lock at all.
    if (!m_start.tryRun) {
        const std::string lockDir = GetRuntimeDirectory();
        EnsureDirectory(lockDir);
        m_pInstanceChecker = std::make_unique<wxSingleInstanceChecker>();
        if (!m_pInstanceChecker->Create(kInstanceName, wxString::FromUTF8(lockDir)) ||
            m_pInstanceChecker->IsAnotherRunning()) {
            // The lock belongs to the copy that is running: ours must not remove it.
            m_pInstanceChecker.reset();
            m_host.MessageBox("二重起動はできません", kAppTitle, MessageIcon::Warning);
            return false;
        }
    }

    // The sound device, the effects' decoding, the soundfont and the fonts each take a while
    // to set up and none of it is needed for the first frames: they start now, on threads of
    // their own, and the game finds them ready when it first asks for them.
    PrepareSystemSoundBackend();
    PlexaTextInitInBackground(PlexaTextDefaultConfig());

    // The settings file, and the program's folder in it for whatever installs files beside
    // the program.
    m_pSettings =
        std::make_unique<CWxSettingsStore>(GetSettingsFilePath(), [this](const std::string& text) {
            m_host.MessageBox(text, kAppTitle, MessageIcon::Warning);
        });
    if (!m_start.tryRun) WriteProgramFolder(*m_pSettings, GetModuleDirectory());

    m_pMainFrame = new CMainFrame(m_pSettings.get());
    m_host.SetFrame(m_pMainFrame);
    SetTopWindow(m_pMainFrame);
    Bind(wxEVT_IDLE, &CGameApp::OnIdle, this);
    // The version command belongs to the application, as the framework has it.
    Bind(wxEVT_MENU, &CGameApp::OnAbout, this, WxIdOf(ID_APP_ABOUT));

    m_pMainFrame->Show();
    m_pMainFrame->Update();
    m_pMainFrame->SetStartOptions(m_start);
    m_pMainFrame->FocusCanvas();
    m_pMainFrame->OnInitGame();
    return true;
}

void CGameApp::OnIdle(wxIdleEvent& event) {
    event.Skip();
    CMainFrame* frame = m_pMainFrame;
    if (!frame) return;
    if (!frame->IsIconized() && frame->OnIdleStep()) event.RequestMore();
    // A close asked for during the pass: carried out here, outside it. Closing from idle time
    // needs more idle time to finish the window's destruction.
    if (m_pMainFrame && m_pMainFrame->TakeCloseRequest()) {
        m_pMainFrame->Close();
        event.RequestMore();
    }
}

void CGameApp::OnAbout(wxCommandEvent&) {
    if (m_pMainFrame) m_pMainFrame->AboutCommand();
}

void CGameApp::MainFrameGone(CMainFrame* frame) {
    if (frame != m_pMainFrame) return;
    m_host.SetFrame(nullptr);
    m_pMainFrame = nullptr;
}

int CGameApp::OnExit() {
    m_pSettings.reset();
    DiscardPreparedSystemSoundBackend();
    m_pInstanceChecker.reset();
    if (PLEXA* display = CPlexaFrame::TakeParkedDisplay()) {
        if (display->self == display) PlexaEnd(display);
        delete display;
    }
    PlexaSetErrorHandler({});
    SetHost(nullptr);
    return wxApp::OnExit();
}
