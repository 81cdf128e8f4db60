#include "app/PlexaFrame.h"

#include <wx/app.h>
#include <wx/dcclient.h>

#include "base/Host.h"
#include "input/KeyTable.h"

namespace {

// Only one display exists per process. A destroyed frame leaves it here, and the application
// ends it after the window is gone.
PLEXA* g_pParkedDisplay = nullptr;

}  // namespace

CPlexaFrame::CPlexaFrame(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX) {
    SetBackgroundColour(*wxBLACK);
    // The picture goes into one child filling the client area: a window of its own is what
    // takes the keyboard focus on GTK (a frame without children gets no key events at all).
    m_pCanvas = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE);
    // The paint handler covers the whole client area itself.
    m_pCanvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_pCanvas->SetBackgroundColour(*wxBLACK);

    m_pCanvas->Bind(wxEVT_PAINT, &CPlexaFrame::OnPaint, this);
    Bind(wxEVT_ACTIVATE, &CPlexaFrame::OnActivate, this);
    // The hook sees every key going to any window of the frame; the releases arrive at the
    // window with the focus.
    Bind(wxEVT_CHAR_HOOK, &CPlexaFrame::OnCharHook, this);
    m_pCanvas->Bind(wxEVT_KEY_UP, &CPlexaFrame::OnKeyUp, this);
    Bind(wxEVT_MENU_OPEN, &CPlexaFrame::OnMenuOpen, this);
    Bind(wxEVT_MENU_CLOSE, &CPlexaFrame::OnMenuClose, this);
    Bind(wxEVT_CLOSE_WINDOW, &CPlexaFrame::OnClose, this);

    m_pDisplay = new PLEXA{};
    PlexaInitEx(m_pDisplay, this);
    PlexaSetPresentSink([this](const PlexaFrame& frame) { return PresentFrame(frame); });
    FitWindow();
}

CPlexaFrame::~CPlexaFrame() {
    PlexaSetPresentSink({});
    if (m_pSurface) cairo_surface_destroy(m_pSurface);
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
    return more;
}

bool CPlexaFrame::SetFullscreen(bool on) {
    Resync();
    (void)on;
    // Back to (or staying in) the window: the caption is never taken away while windowed.
    m_bFullscreen = false;
    Show();
    Update();
    RequestFit();
    FitWindow();
    return false;
}

void CPlexaFrame::SetModeFlags(uint16_t flags) {
    if (flags == m_nModeFlags) return;
    m_nModeFlags = flags;
    if (m_bFullscreen) SetFullscreen(true);
}

void CPlexaFrame::SetDisplaySize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
    PlexaSize(m_pDisplay, width, height, 0, nullptr);
    RebuildPalette();
    if (!m_bFullscreen) FitWindow();
}

void CPlexaFrame::FitWindow() {
    if (m_bFullscreen) return;
    Move(0, 0);
    SetClientSize(m_nWidth, m_nHeight);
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
    const wxSize client = m_pCanvas->GetClientSize();
    if (client.x <= 0 || client.y <= 0) return 0;
    if (!m_pSurface || cairo_image_surface_get_width(m_pSurface) != client.x ||
        cairo_image_surface_get_height(m_pSurface) != client.y) {
        if (m_pSurface) cairo_surface_destroy(m_pSurface);
        // A new image surface starts out all zero: black.
        m_pSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, client.x, client.y);
    }
    if (cairo_surface_status(m_pSurface) != CAIRO_STATUS_SUCCESS) return 0;
    cairo_surface_flush(m_pSurface);
    ConvertFrame(frame, MakePaletteTable(frame.colours), cairo_image_surface_get_data(m_pSurface),
                 cairo_image_surface_get_stride(m_pSurface), client.x, client.y);
    cairo_surface_mark_dirty(m_pSurface);
    // Paints at once, not at the next redraw of the screen.
    m_pCanvas->Refresh(false);
    m_pCanvas->Update();
    return 1;
}

void CPlexaFrame::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(m_pCanvas);
    auto* cr = static_cast<cairo_t*>(dc.GetImpl()->GetCairoContext());
    if (!cr) return;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (m_pSurface && !m_bFullscreen) {
        cairo_set_source_surface(cr, m_pSurface, 0, 0);
    } else {
        cairo_set_source_rgb(cr, 0, 0, 0);
    }
    cairo_paint(cr);
    cairo_restore(cr);
}

void CPlexaFrame::FocusCanvas() {
    m_pCanvas->SetFocus();
}

void CPlexaFrame::OnActivate(wxActivateEvent& event) {
    const bool active = event.GetActive();
    SetAppActive(active);
    if (active) Resync();
    // Keys released while another window has the focus never reach us: forget them all.
    CKeyTable::System().SetFocus(active);
    event.Skip();
}

void CPlexaFrame::OnCharHook(wxKeyEvent& event) {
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
        // The loop only runs on idle time; make sure some comes.
        wxWakeUpIdle();
    }
}

bool CPlexaFrame::TakeCloseRequest() {
    const bool pending = m_bClosePending;
    m_bClosePending = false;
    return pending;
}

void CPlexaFrame::OnClose(wxCloseEvent&) {
    SetTickPeriod(-1);
    if (m_bFullscreen) {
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
