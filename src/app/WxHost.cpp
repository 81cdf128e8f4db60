/*
 * Carries the game's messages, close requests and timing calls to wx and the system. A message is
 * traced first and then shown in a modal box, with the frame held in a modal scope until the box
 * is gone. Without a frame the box opens with no parent and a close request is dropped.
 */
#include "app/WxHost.h"

#include <wx/msgdlg.h>

#include "app/PlexaFrame.h"
#include "app/UiTrace.h"
#include "scene/GameTrace.h"

void TraceMessage(const std::string& caption, const std::string& text) {
    if (!IsGameTraceOn()) return;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            line += "\\n";
        } else if (c != '\r') {
            line += c;
        }
    }
    GameTrace("message: " + caption + ": " + line);
}

void CWxHost::MessageBox(const std::string& text, const std::string& caption, MessageIcon icon) {
    TraceMessage(caption, text);
    long style = wxOK | wxCENTRE;
    switch (icon) {
        case MessageIcon::Information:
            style |= wxICON_INFORMATION;
            break;
        case MessageIcon::Warning:
            style |= wxICON_WARNING;
            break;
        case MessageIcon::Error:
            style |= wxICON_ERROR;
            break;
        case MessageIcon::None:
            break;
    }
    CPlexaFrame* owner = m_pFrame;
    CPlexaFrame::CModalScope modal(owner);
    // Has to come before wxMessageBox, which returns only once the box is closed; the timer
    // started here fires inside the box's own loop.
    TraceMessageBoxButtonsSoon();
    // A frame that is not shown yet is not used as the parent either.
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), style,
                 owner && owner->IsShown() ? owner : nullptr);
}

void CWxHost::PostClose() {
    if (m_pFrame) m_pFrame->RequestClose();
}

uint32_t CWxHost::GetTime() {
    return timeGetTime();
}

void CWxHost::Sleep(uint32_t milliseconds) {
    ::Sleep(milliseconds);
}
