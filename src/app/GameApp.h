#pragma once
// The application object: the single-instance guard, the main frame, the idle processing that
// drives the game loop, and the end of the display after the window is gone.

#include <wx/app.h>

#include <memory>
#include <string>

#include "app/MainFrame.h"
#include "app/WxHost.h"

class wxSingleInstanceChecker;
class CWxSettingsStore;

// The name that marks a running copy of the program.
inline constexpr const char* kInstanceName = "QuillorvaneApp_By_VELDRIN";

class CGameApp : public wxApp {
public:
    CGameApp();
    ~CGameApp() override;

    // What the command line asked for: the stage file (quotes already stripped, or empty)
    // and the options the frame carries out.
    void SetStartOptions(const CStartOptions& options) { m_start = options; }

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
    void OnIdle(wxIdleEvent& event);
    void OnAbout(wxCommandEvent& event);

    CMainFrame* m_pMainFrame = nullptr;
    std::unique_ptr<wxSingleInstanceChecker> m_pInstanceChecker;
    // The settings file, open from the start until the program ends.
    std::unique_ptr<CWxSettingsStore> m_pSettings;
    CWxHost m_host;
    CStartOptions m_start;
};

wxDECLARE_APP(CGameApp);
