#pragma once
// The frame window that owns the display and turns the application's idle time into the paced
// game loop; the game's own frame derives from it.

#include <wx/dialog.h>
#include <wx/frame.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/FrameLoop.h"
#include "app/PictureCanvas.h"
#include "app/PresentLayout.h"
#include "plexa/Plexa.h"

class CPlexaFrame : public wxFrame, public CFrameLoop {
public:
    // Creates the window (resizable; the picture keeps its shape) and its display, and fits the
    // window to the display size. Hidden until shown.
    explicit CPlexaFrame(const wxString& title);
    ~CPlexaFrame() override;

    // One pass of the game loop; 1 while it should run again.
    virtual int OnIdleStep();
    // Sets the game up once the window is visible.
    virtual void OnInitGame() {}
    // Tears the game down as the window is destroyed.
    virtual void OnExitGame() {}

    // Enters full screen with the mode flags (true when it is full screen afterwards), or
    // leaves it; a refused request, and leaving, give the window back with its caption,
    // fitted to the display.
    bool SetFullscreen(bool on);
    // The display's real state, which a resize that could not re-enter may have changed.
    bool IsFullscreen() const;
    // Extra screen-mode flags used when entering full screen (4: no video memory).
    void SetModeFlags(uint16_t flags);
    uint16_t GetModeFlags() const { return m_nModeFlags; }

    // Sizes the display buffer (palette from pattern 0), rebuilds the palette and, when
    // windowed, fits the window.
    void SetDisplaySize(int width, int height);
    int GetDisplayWidth() const { return m_nWidth; }
    int GetDisplayHeight() const { return m_nHeight; }
    PLEXA* GetDisplay() const { return m_pDisplay; }

    // Moves the window to (0, 0) and makes its client area exactly the display size times the
    // window scale.
    void FitWindow() override;

    // The window's size in multiples of the display size (1 to 4), applied at once when
    // windowed (and when full screen is left).
    void SetWindowScale(int scale);
    int GetWindowScale() const { return m_nWindowScale; }
    // The window scales whose window fits the work area of the monitor the window is on.
    std::vector<int> GetWindowScalesThatFit() const;
    // How the picture fills a window or screen larger than it, applied from the next frame.
    void SetPictureScaling(PictureScaling scaling);
    PictureScaling GetPictureScaling() const { return m_scaling; }
    // What the picture is drawn with, as the trace names it.
    std::string DescribePresent() const;
    void RebuildPalette();
    // Presents the display into the window now (used by the loop, and by anything that must
    // reach the screen between passes, such as a progress text).
    void Present();

    // While a menu is open or a modal dialog runs the loop does not advance; it resyncs when
    // the last of them closes, forgets the keys held meanwhile (their releases went to the
    // menu or the dialog) and gives the picture the keyboard again. Nested pauses count.
    void PauseLoop();
    void ResumeLoop();
    bool IsLoopPaused() const { return m_nPauseDepth > 0; }
    // Shows dialog modally with the loop paused; the trace names it ("dialog: <title>", or
    // name for a dialog that keeps its title elsewhere, as the file dialog does).
    int RunModal(wxDialog& dialog, const std::string& name = "");

    // Held while a modal dialog or message box is up: the loop is paused, and a request to
    // close the window meanwhile, which the toolkit drops (the dialog holds the input), is
    // kept and carried out once the dialog has gone.
    class CModalScope {
    public:
        explicit CModalScope(CPlexaFrame* frame);
        ~CModalScope();
        CModalScope(const CModalScope&) = delete;
        CModalScope& operator=(const CModalScope&) = delete;

    private:
        CPlexaFrame* m_pFrame;
    };

    // A close asked for from inside a tick or while a dialog was up: carried out by the
    // application's idle handler, outside the loop pass. Once the window is being closed or
    // destroyed there is nothing left to carry out.
    void RequestClose();
    bool TakeCloseRequest();

    // Gives the keyboard focus to the picture, where the key events arrive.
    void FocusCanvas();

    // The window's destruction: the game is torn down first and the loop stopped.
    bool Destroy() override;

    // The display handed over by a destroyed frame, ended after the window is gone.
    static PLEXA* TakeParkedDisplay();

protected:
    bool HasDisplay() const override { return m_pDisplay != nullptr; }
    void PresentToWindow() override { Present(); }

    void OnActivate(wxActivateEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnMenuClose(wxMenuEvent& event);
    // The first frame has reached the window (called once, after the loop pass that showed it):
    // the time for what that frame did not need.
    virtual void OnFirstFrameShown() {}
    // A menu is about to be shown, its items already updated.
    virtual void OnMenuShown(wxMenu* menu) { (void)menu; }
    // The plain close: stops the loop, leaves full screen and destroys the window.
    virtual void OnClose(wxCloseEvent& event);
    // The close sequence has begun: further close requests are dropped.
    void BeginClosing() { m_bClosing = true; }

private:
    int PresentFrame(const PlexaFrame& frame);
    // The screen host's side of full screen: the borderless window standing in for a screen
    // of the chosen mode, and the window given back.
    bool EnterFullscreenWindow();
    void LeaveFullscreenWindow();
    void TraceScreenState(const char* what) const;
    // Puts a Cairo canvas in place of one that cannot draw.
    void ReplaceFailedCanvas();
    // Puts next in the place of the canvas, which goes.
    void ReplaceCanvas(IPictureCanvas* next);
    // In full screen the pointer is hidden and kept inside the window while it is active.
    void HoldPointer(bool hold);

    uint16_t m_nModeFlags = 0;
    int m_nWidth = 640;
    int m_nHeight = 480;
    PLEXA* m_pDisplay = nullptr;
    PlexaPalette m_palette;

    // The child window that shows the picture (OpenGL or Cairo), and the picture's last place
    // in it (for the trace).
    CRendererChooser m_renderer;
    IPictureCanvas* m_pPicture = nullptr;
    wxWindow* m_pCanvas = nullptr;
    PictureRect m_lastPicture;
    int m_nWindowScale = 1;
    PictureScaling m_scaling = PictureScaling::WholeFactor;
    bool m_bPointerWanted = false;  // full screen and active
    bool m_bPointerHeld = false;
    int m_nPauseDepth = 0;
    bool m_bClosePending = false;
    bool m_bClosing = false;
    bool m_bDestroying = false;
    bool m_bInPass = false;
    bool m_bFrameShown = false;
    bool m_bFirstFrameTold = false;
};
