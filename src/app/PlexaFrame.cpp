#include "app/PlexaFrame.h"

#include "app/PictureCanvas.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/menu.h>

#include <algorithm>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "base/Format.h"
#include "base/Host.h"
#include "input/KeyTable.h"
#include "plexa/ScreenMode.h"
#include "scene/GameTrace.h"

namespace {

// Only one display exists per process. A destroyed frame leaves it here, and the application
// ends it after the window is gone.
PLEXA* g_pParkedDisplay = nullptr;

uint16_t ClampToWord(int v) {
    return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF));
}

// The modes of the monitor the window is on. Some systems list none (the mode is not theirs
// to change): the current one, or at least the monitor's size, stands in then.
std::vector<PlexaDisplayMode> ListMonitorModes(const wxWindow* window) {
    const wxDisplay display(window);
    std::vector<PlexaDisplayMode> modes;
    const wxArrayVideoModes all = display.GetModes();
    for (size_t i = 0; i < all.GetCount(); ++i) {
        const wxVideoMode& m = all[i];
        if (m.w <= 0 || m.h <= 0) continue;
        modes.push_back(
            {ClampToWord(m.w), ClampToWord(m.h), ClampToWord(m.bpp), ClampToWord(m.refresh)});
    }
    if (modes.empty()) {
        wxVideoMode current = display.GetCurrentMode();
        if (current.w <= 0 || current.h <= 0) {
            const wxRect screen = display.GetGeometry();
            current = wxVideoMode(screen.width, screen.height, wxDisplayDepth(), 0);
        }
        if (current.w > 0 && current.h > 0)
            modes.push_back({ClampToWord(current.w), ClampToWord(current.h),
                             ClampToWord(current.bpp), ClampToWord(current.refresh)});
    }
    return modes;
}

// The frame whose close requests are watched while modal dialogs are up, and how many are.
CPlexaFrame* g_pModalFrame = nullptr;
int g_nModalDepth = 0;

#ifdef __WXGTK__
// Sees every event before the toolkit does. A modal dialog holds the grab, and the toolkit
// drops the window manager's request to close any other window of ours meanwhile.
void WatchCloseRequests(GdkEvent* event, gpointer) {
    if (event->type == GDK_DELETE && g_pModalFrame) {
        auto* widget = static_cast<GtkWidget*>(g_pModalFrame->GetHandle());
        if (widget && event->any.window == gtk_widget_get_window(widget)) {
            GameTrace("close: kept until the dialog is closed");
            g_pModalFrame->RequestClose();
        }
    }
    gtk_main_do_event(event);
}

// The toolkit's own handling, as it is when no dialog is up.
void PassEvent(GdkEvent* event, gpointer) {
    gtk_main_do_event(event);
}
#endif

}  // namespace

CPlexaFrame::CModalScope::CModalScope(CPlexaFrame* frame) : m_pFrame(frame) {
    if (!m_pFrame) return;
    m_pFrame->PauseLoop();
    if (g_nModalDepth++ == 0) {
        g_pModalFrame = m_pFrame;
#ifdef __WXGTK__
        gdk_event_handler_set(WatchCloseRequests, nullptr, nullptr);
#endif
    }
}

CPlexaFrame::CModalScope::~CModalScope() {
    if (!m_pFrame) return;
    if (--g_nModalDepth == 0) {
#ifdef __WXGTK__
        gdk_event_handler_set(PassEvent, nullptr, nullptr);
#endif
        g_pModalFrame = nullptr;
    }
    m_pFrame->ResumeLoop();
}

CPlexaFrame::CPlexaFrame(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE) {
    SetBackgroundColour(*wxBLACK);
    // The loop runs on idle time, a hundred passes a second: the toolkit's own idle work for
    // every window on each of them (idle events to all windows, update-UI events for the menu
    // bar, which is brought up to date when a menu opens anyway) is left to the windows that
    // ask for it.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    // The picture goes into one child filling the client area: a window of its own is what
    // takes the keyboard focus on GTK (a frame without children gets no key events at all).
    m_pPicture = m_renderer.CreateFirst(this);
    m_pCanvas = m_pPicture->GetWindow();
    m_pCanvas->SetBackgroundColour(*wxBLACK);

    Bind(wxEVT_ACTIVATE, &CPlexaFrame::OnActivate, this);
    // The hook sees every key going to any window of the frame; the releases arrive at the
    // window with the focus.
    Bind(wxEVT_CHAR_HOOK, &CPlexaFrame::OnCharHook, this);
    m_pCanvas->Bind(wxEVT_KEY_UP, &CPlexaFrame::OnKeyUp, this);
    Bind(wxEVT_MENU_OPEN, &CPlexaFrame::OnMenuOpen, this);
    Bind(wxEVT_MENU_CLOSE, &CPlexaFrame::OnMenuClose, this);
    Bind(wxEVT_CLOSE_WINDOW, &CPlexaFrame::OnClose, this);

    // The library asks for the monitor's modes when the display is set up for the window.
    PlexaScreenHost host;
    host.listModes = [this]() { return ListMonitorModes(this); };
    host.enter = [](void* window, int, int) {
        return static_cast<CPlexaFrame*>(window)->EnterFullscreenWindow();
    };
    host.leave = [](void* window) { static_cast<CPlexaFrame*>(window)->LeaveFullscreenWindow(); };
    PlexaSetScreenHost(std::move(host));

    m_pDisplay = new PLEXA{};
    PlexaInitEx(m_pDisplay, static_cast<CPlexaFrame*>(this));
    PlexaSetPresentSink([this](const PlexaFrame& frame) { return PresentFrame(frame); });
    FitWindow();
}

CPlexaFrame::~CPlexaFrame() {
    PlexaSetPresentSink({});
    PlexaSetScreenHost({});
    if (!g_pParkedDisplay) {
        g_pParkedDisplay = m_pDisplay;
    } else if (m_pDisplay) {
        PlexaEnd(m_pDisplay);
        delete m_pDisplay;
    }
    m_pDisplay = nullptr;
}

PLEXA* CPlexaFrame::TakeParkedDisplay() {
    PLEXA* d = g_pParkedDisplay;
    g_pParkedDisplay = nullptr;
    return d;
}

int CPlexaFrame::OnIdleStep() {
    // A modal loop started inside a pass (a message box from a tick) keeps delivering idle
    // time: the pass that is running must not be entered again.
    if (m_bInPass || IsLoopPaused()) return 0;
    m_bInPass = true;
    const int more = RunPass();
    m_bInPass = false;
    if (m_bFrameShown && !m_bFirstFrameTold) {
        m_bFirstFrameTold = true;
        OnFirstFrameShown();
    }
    return more;
}

bool CPlexaFrame::IsFullscreen() const {
    return m_pDisplay && PlexaIsFullscreen(m_pDisplay);
}

bool CPlexaFrame::SetFullscreen(bool on) {
    Resync();
    if (on && m_pDisplay && PlexaScreenMode(m_pDisplay, PLEXA_SM_TEST | PLEXA_SM_FULLSCREEN) &&
        PlexaScreenMode(m_pDisplay, m_nModeFlags | PLEXA_SM_FULLSCREEN)) {
        // The host took the caption away with the rest of the window's frame.
        TraceScreenState("entered");
        return true;
    }
    // Off, or refused: windowed with the caption, fitted to the display.
    if (m_pDisplay) PlexaScreenMode(m_pDisplay, 0);
    Show();
    Update();
    RequestFit();
    FitWindow();
    TraceScreenState(on ? "refused" : "left");
    return false;
}

void CPlexaFrame::TraceScreenState(const char* what) const {
    if (!IsGameTraceOn()) return;
    GameTrace(FormatString("fullscreen: %s %d flags 0x%04X", what, IsFullscreen() ? 1 : 0,
                           PlexaGetFullscreenFlags()));
}

bool CPlexaFrame::EnterFullscreenWindow() {
    // Asked again while already full screen when the display is resized: it stays so.
    if (!wxFrame::IsFullScreen()) {
        if (!ShowFullScreen(true, wxFULLSCREEN_ALL)) return false;
        // Without a window manager that honours the request the window is given the
        // monitor's size itself.
        SetSize(wxDisplay(this).GetGeometry());
    }
    if (!IsShown()) Show();
    // Black around the picture from the next present on.
    m_pPicture->Invalidate();
    if (wxFrame::IsFullScreen()) {
        m_pCanvas->SetCursor(wxCursor(wxCURSOR_BLANK));
        HoldPointer(IsAppActive());
    }
    return wxFrame::IsFullScreen();
}

void CPlexaFrame::LeaveFullscreenWindow() {
    HoldPointer(false);
    m_pCanvas->SetCursor(wxNullCursor);
    if (wxFrame::IsFullScreen()) {
        // The menu bar first: the window's old size is given back after it.
        if (wxMenuBar* bar = GetMenuBar()) bar->Show();
        ShowFullScreen(false);
    }
    m_pPicture->Invalidate();
    // Also when the library leaves on its own (a resize it could not re-enter).
    RequestFit();
}

void CPlexaFrame::HoldPointer(bool hold) {
    m_bPointerWanted = hold;
    if (!hold && m_bPointerHeld) {
        ReleasePointer(this);
        m_bPointerHeld = false;
        GameTrace("pointer: free");
    } else if (hold && !m_bPointerHeld && IsShownOnScreen()) {
        // A window that is not mapped yet cannot hold it: the next present tries again.
        m_bPointerHeld = HoldPointerInside(this);
        if (m_bPointerHeld) GameTrace("pointer: held");
    }
}

void CPlexaFrame::SetModeFlags(uint16_t flags) {
    if (flags == m_nModeFlags) return;
    m_nModeFlags = flags;
    if (IsFullscreen()) SetFullscreen(true);
}

void CPlexaFrame::SetDisplaySize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
    PlexaSize(m_pDisplay, width, height, 0, nullptr);
    RebuildPalette();
    if (!IsFullscreen()) FitWindow();
}

void CPlexaFrame::FitWindow() {
    if (IsFullscreen()) return;
    // Never smaller than the picture once; larger keeps its shape with bars.
    SetMinClientSize(wxSize(m_nWidth, m_nHeight));
    if (IsMaximized()) Maximize(false);
    Move(0, 0);
    SetClientSize(m_nWidth * m_nWindowScale, m_nHeight * m_nWindowScale);
}

void CPlexaFrame::SetWindowScale(int scale) {
    m_nWindowScale = std::clamp(scale, 1, 4);
    if (!IsFullscreen()) FitWindow();
}

std::vector<int> CPlexaFrame::GetWindowScalesThatFit() const {
    const wxRect work = wxDisplay(this).GetClientArea();
    const wxSize frame = GetSize() - GetClientSize();
    return WindowScalesThatFit(m_nWidth, m_nHeight, IsFullscreen() ? 0 : frame.x,
                               IsFullscreen() ? 0 : frame.y, work.width, work.height);
}

void CPlexaFrame::SetPictureScaling(PictureScaling scaling) {
    if (scaling == m_scaling) return;
    m_scaling = scaling;
    m_pPicture->Invalidate();
}

std::string CPlexaFrame::DescribePresent() const {
    return m_pPicture->Describe();
}

void CPlexaFrame::ReplaceFailedCanvas() {
    GameTrace("present: " + m_pPicture->Describe() + " cannot draw, cairo instead");
    ReplaceCanvas(CreateCairoCanvas(this));
}

void CPlexaFrame::ReplaceCanvas(IPictureCanvas* next) {
    const bool focused = wxWindow::FindFocus() == m_pCanvas;
    wxWindow* old = m_pCanvas;
    m_pPicture = next;
    m_pCanvas = m_pPicture->GetWindow();
    m_pCanvas->SetBackgroundColour(*wxBLACK);
    m_pCanvas->Bind(wxEVT_KEY_UP, &CPlexaFrame::OnKeyUp, this);
    m_pCanvas->SetCursor(old->GetCursor());
    old->Destroy();
    SendSizeEvent();
    if (focused) m_pCanvas->SetFocus();
}

void CPlexaFrame::RebuildPalette() {
    // On a true-colour screen the logical palette only writes the display's colours back as
    // they are; the present reads them from the display every frame.
    if (m_pDisplay) m_palette = PlexaCreatePalette(m_pDisplay);
}

void CPlexaFrame::Present() {
    if (m_pDisplay) PlexaPresent(m_pDisplay, this, 0, 0);
}

int CPlexaFrame::PresentFrame(const PlexaFrame& frame) {
    if (m_pPicture->HasFailed()) ReplaceFailedCanvas();
    if (m_bPointerWanted && !m_bPointerHeld) HoldPointer(true);
    const wxSize device = m_pPicture->GetDeviceSize();
    if (device.x <= 0 || device.y <= 0) return 0;
    const PlexaFrame placed = PlaceFrame(frame, device.x, device.y, m_scaling);
    const PictureRect picture{placed.destX, placed.destY, placed.destWidth, placed.destHeight};
    if (picture != m_lastPicture) {
        m_lastPicture = picture;
        if (IsGameTraceOn())
            GameTrace(FormatString("picture: %dx%d at %d,%d in %dx%d zoom %d", picture.width,
                                   picture.height, picture.x, picture.y, device.x, device.y,
                                   placed.zoom));
    }
    const int shown = m_pPicture->Show(placed);
    if (shown) {
        m_bFrameShown = true;
        if (IPictureCanvas* next = m_renderer.AfterFrame(this)) ReplaceCanvas(next);
    }
    return shown;
}

void CPlexaFrame::FocusCanvas() {
    m_pCanvas->SetFocus();
}

void CPlexaFrame::OnActivate(wxActivateEvent& event) {
    const bool active = event.GetActive();
    SetAppActive(active);
    if (active) Resync();
    // The pointer is let go while another window is in front.
    if (IsFullscreen()) HoldPointer(active);
    PlexaActivate(active ? 1 : 0);
    // Keys released while another window has the focus never reach us: forget them all.
    CKeyTable::System().SetFocus(active);
    event.Skip();
}

void CPlexaFrame::OnCharHook(wxKeyEvent& event) {
    // Alt+Enter is the full-screen key: its Enter is not the game's.
    const int code = event.GetKeyCode();
    if ((code == WXK_RETURN || code == WXK_NUMPAD_ENTER) && event.GetModifiers() == wxMOD_ALT) {
        event.Skip();
        return;
    }
    CKeyTable::System().SetKey(ScanCodeFromX11Keycode(static_cast<int>(event.GetRawKeyFlags())),
                               true);
    event.Skip();
}

void CPlexaFrame::OnKeyUp(wxKeyEvent& event) {
    CKeyTable::System().SetKey(ScanCodeFromX11Keycode(static_cast<int>(event.GetRawKeyFlags())),
                               false);
    event.Skip();
}

void CPlexaFrame::OnMenuOpen(wxMenuEvent& event) {
    PauseLoop();
    if (wxMenu* menu = event.GetMenu()) {
        // The check marks and enabled states come from the live state, asked for now.
        menu->UpdateUI(this);
        OnMenuShown(menu);
    }
    event.Skip();
}

void CPlexaFrame::OnMenuClose(wxMenuEvent& event) {
    ResumeLoop();
    event.Skip();
}

void CPlexaFrame::PauseLoop() {
    ++m_nPauseDepth;
}

void CPlexaFrame::ResumeLoop() {
    if (m_nPauseDepth == 0) return;
    if (--m_nPauseDepth == 0) {
        Resync();
        CKeyTable::System().ReleaseAll();
        if (IsShown() && !m_bDestroying) FocusCanvas();
        // The loop only runs on idle time; make sure some comes.
        wxWakeUpIdle();
    }
}

int CPlexaFrame::RunModal(wxDialog& dialog, const std::string& name) {
    const std::string title = name.empty() ? dialog.GetTitle().utf8_string() : name;
    GameTrace("dialog: " + title);
    int result;
    {
        CModalScope modal(this);
        result = dialog.ShowModal();
    }
    GameTrace("dialog closed: " + title + (result == wxID_OK ? " OK" : " cancel"));
    return result;
}

void CPlexaFrame::RequestClose() {
    if (!m_bClosing && !m_bDestroying) m_bClosePending = true;
}

bool CPlexaFrame::TakeCloseRequest() {
    // Idle time comes inside a dialog's modal loop too: the close waits until the last dialog
    // has gone, or it would run under the dialog.
    if (g_nModalDepth > 0) return false;
    const bool pending = m_bClosePending && !m_bClosing && !m_bDestroying;
    m_bClosePending = false;
    return pending;
}

void CPlexaFrame::OnClose(wxCloseEvent&) {
    BeginClosing();
    SetTickPeriod(-1);
    if (IsFullscreen()) {
        SetFullscreen(false);
        Hide();
        Host().Sleep(2000);
    }
    Destroy();
}

bool CPlexaFrame::Destroy() {
    if (!m_bDestroying) {
        m_bDestroying = true;
        OnExitGame();
        SetTickPeriod(-1);
    }
    return wxFrame::Destroy();
}
