#pragma once
// The application object: the single-instance guard, the main frame, the idle processing that
// drives the game loop, and the end of the display after the window is gone.

#include <wx/app.h>

#include <memory>
#include <string>

#include "app/WxHost.h"

class wxSingleInstanceChecker;
class CMainFrame;

// The name that marks a running copy of the program.
inline constexpr const char* kInstanceName = "QuillorvaneApp_By_VELDRIN";

class CGameApp : public wxApp {
public:
    CGameApp();
    ~CGameApp() override;

    // The stage file named on the command line (quotes already stripped), or empty.
    void SetStageFileArgument(const std::string& path) { m_strStageFile = path; }

    bool OnInit() override;
    int OnExit() override;

    CMainFrame* GetMainFrame() const { return m_pMainFrame; }
    // Called by the main frame as its destruction begins: nothing may reach it any more.
    void MainFrameGone(CMainFrame* frame);

private:
    void OnIdle(wxIdleEvent& event);

    CMainFrame* m_pMainFrame = nullptr;
    std::unique_ptr<wxSingleInstanceChecker> m_pInstanceChecker;
    CWxHost m_host;
    std::string m_strStageFile;
};

wxDECLARE_APP(CGameApp);
