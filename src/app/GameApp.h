#pragma once
// The application object: the single-instance guard, the main frame, the idle processing that
// drives the game loop, and the end of the display after the window is gone.

#include <wx/app.h>

#include <memory>
#include <string>

#include "app/MainFrame.h"
#include "app/UiLanguage.h"
#include "app/WxHost.h"

class wxSingleInstanceChecker;
class CWxSettingsStore;
class CWxTranslator;
class ITranslator;

// The name that marks a running copy of the program.
inline constexpr const char* kInstanceName = "QuillorvaneApp_By_VELDRIN";

class CGameApp : public wxApp {
public:
    CGameApp();
    ~CGameApp() override;

    // What the command line asked for: the stage file (quotes already stripped, or empty)
    // and the options the frame carries out.
    void SetStartOptions(const CStartOptions& options) { m_start = options; }
    // The language the desktop asks for.
    void SetUiLanguage(UiLanguage language) { m_language = language; }

    // The toolkit's start. A display that cannot be opened ends it with our own line on
    // standard error (NoDisplayMessage): the toolkit's report needs the display it lacks.
    bool Initialize(int& argc, wxChar** argv) override;
    // The toolkit could not start for want of a display.
    static bool NoDisplay();

    bool OnInit() override;
    int OnExit() override;

    CMainFrame* GetMainFrame() const { return m_pMainFrame; }
    // Called by the main frame as its destruction begins: nothing may reach it any more.
    void MainFrameGone(CMainFrame* frame);

private:
    // Chooses the translations of m_language: the desktop's, or (chosen) the one the settings
    // name instead.
    void UseLanguage(bool chosen);
    void OnIdle(wxIdleEvent& event);
    void OnAbout(wxCommandEvent& event);

    CMainFrame* m_pMainFrame = nullptr;
    std::unique_ptr<wxSingleInstanceChecker> m_pInstanceChecker;
    // The settings file, open from the start until the program ends.
    std::unique_ptr<CWxSettingsStore> m_pSettings;
    CWxHost m_host;
    CStartOptions m_start;
    UiLanguage m_language = UiLanguage::English;
    // The game's texts while the toolkit runs, and what was in use before it started.
    std::unique_ptr<CWxTranslator> m_pTranslator;
    const ITranslator* m_pPreviousTranslator = nullptr;
};

wxDECLARE_APP(CGameApp);
