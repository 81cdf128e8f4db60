#include "app/GameApp.h"

#include <wx/log.h>
#include <wx/snglinst.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/CommandIds.h"
#include "app/CommandLine.h"
#include "app/MainFrame.h"
#include "app/UiTrace.h"
#include "app/WxSettingsStore.h"
#include "app/WxTranslator.h"
#include "audio/SoundBackend.h"
#include "base/Paths.h"
#include "base/Translate.h"
#include "plexa/Plexa.h"
#include "scene/GameTrace.h"
#include "text/Text.h"

wxIMPLEMENT_APP_NO_MAIN(CGameApp);

namespace {

bool g_bNoDisplay = false;

}  // namespace

CGameApp::CGameApp() = default;
CGameApp::~CGameApp() = default;

bool CGameApp::Initialize(int& argc, wxChar** argv) {
    {
        // The toolkit's own report would be a box on the display it could not open, and it
        // aborts making it.
        wxLogNull quiet;
        if (wxApp::Initialize(argc, argv)) return true;
    }
    g_bNoDisplay = true;
    std::fprintf(stderr, "quillorvane: %s\n",
                 NoDisplayMessage(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")).c_str());
    return false;
}

bool CGameApp::NoDisplay() {
    return g_bNoDisplay;
}

bool CGameApp::OnInit() {
    // No wxApp::OnInit: the command line is ours (main() has read it already).
    SetHost(&m_host);
    UseLanguage(false);
    TraceToolkitMessages();
    PlexaSetErrorHandler([](const std::string& text) {
        Host().MessageBox(text, kPlexaErrorCaption, MessageIcon::Error);
    });
    // The graphics library's debug lines (the display modes it finds, the mode it enters, the
    // texts of its errors, which also reach the box above) are for whoever traces a run, not
    // for every start's terminal.
    PlexaSetDebugOutput([](const std::string& line) {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        GameTrace(text);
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
            m_host.MessageBox(Tr("Quillorvane is already running."), kAppTitle,
                              MessageIcon::Warning);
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
    // A language chosen in the menu goes before the desktop's. The settings can be read only
    // now, after the guard: what was said before this came in the desktop's language.
    if (const std::optional<UiLanguage> chosen =
            UiLanguageOfName(ReadLanguageSetting(*m_pSettings))) {
        if (*chosen != m_language) {
            m_language = *chosen;
            UseLanguage(true);
        }
    }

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

void CGameApp::UseLanguage(bool chosen) {
    // The toolkit leaves the C library in the "C" locale. GTK's own labels (the buttons of its
    // boxes, its file dialog) and the system's error texts follow the desktop's messages
    // locale instead; the rest stays as it was, except that text is UTF-8 (the desktop's
    // character set would make GTK put an input method between the keys and the game).
    if (!std::setlocale(LC_MESSAGES, ""))
        GameTrace(
            "ui language: the system has no locale for the desktop's; the toolkit's own "
            "labels stay in English");
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (chosen) {
        // Not the desktop's language: GTK's labels follow as far as the system has the
        // locale (and LANGUAGE, which would go before it, names the choice).
        std::setlocale(LC_MESSAGES, m_language == UiLanguage::Japanese ? "ja_JP.UTF-8" : "C.UTF-8");
        setenv("LANGUAGE", UiLanguageCode(m_language), 1);
    }
    if (!m_pTranslator) m_pPreviousTranslator = &Translator();
    m_pTranslator = std::make_unique<CWxTranslator>(m_language);
    // Without its catalog beside the program (moved without its locale folder), a Japanese
    // run still speaks Japanese: the same catalog is built into the program.
    if (m_language == UiLanguage::English || m_pTranslator->HasProgramCatalog())
        SetTranslator(m_pTranslator.get());
    else
        SetTranslator(&JapaneseTranslator());
    GameTrace(std::string("ui language: ") + UiLanguageCode(m_language) +
              (chosen ? " (chosen in the settings)" : ""));
    if (m_language == UiLanguage::Japanese && !m_pTranslator->HasToolkitCatalog())
        GameTrace("ui language: the toolkit's own catalog was not found");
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
    PlexaSetDebugOutput({});
    SetHost(nullptr);
    // The toolkit's translations end with it.
    SetTranslator(m_pPreviousTranslator);
    return wxApp::OnExit();
}
