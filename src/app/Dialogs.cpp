#include "app/Dialogs.h"

#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "base/Translate.h"
#include "base/Version.h"

namespace {

wxString U8(const std::string& text) {
    return wxString::FromUTF8(text);
}

// The dialogs' face: the IPA stand-in for the proportional Gothic face they were drawn for.
void UseDialogFont(wxWindow* dialog) {
    dialog->SetFont(wxFont(wxFontInfo(9).FaceName("IPAPGothic")));
}

// A rectangle given in dialog units of the dialog's font.
wxRect Dlu(const wxWindow* dialog, int x, int y, int w, int h) {
    return wxRect(dialog->ConvertDialogToPixels(wxPoint(x, y)),
                  dialog->ConvertDialogToPixels(wxSize(w, h)));
}

wxStaticText* MakeStatic(wxWindow* dialog, const wxRect& r, long style = 0) {
    auto* text = new wxStaticText(dialog, wxID_ANY, wxString(), r.GetPosition(), r.GetSize(),
                                  style | wxST_NO_AUTORESIZE);
    return text;
}

wxButton* MakeButton(wxWindow* dialog, int id, const std::string& label, const wxRect& r) {
    return new wxButton(dialog, id, U8(label), r.GetPosition(), r.GetSize());
}

}  // namespace

CAboutDialog::CAboutDialog(wxWindow* parent, const wxIcon* icon)
    : wxDialog(parent, wxID_ANY, U8(Tr("About Quillorvane"))),
      m_strName("Quillorvane"),
      m_strVersion(FormatString(Tr("Version %s"), QUILLORVANE_VERSION)),
      m_strMaker(kMakerLine) {
    UseDialogFont(this);
    if (icon && icon->IsOk()) {
        const wxRect r = Dlu(this, 12, 12, 20, 20);
        new wxStaticBitmap(this, wxID_ANY, *icon, r.GetPosition());
    }
    m_pName = MakeStatic(this, Dlu(this, 40, 10, 119, 8));
    m_pVersion = MakeStatic(this, Dlu(this, 40, 24, 156, 8));
    wxButton* ok = MakeButton(this, wxID_OK, Tr("OK"), Dlu(this, 176, 40, 50, 14));
    m_pMaker = MakeStatic(this, Dlu(this, 12, 44, 164, 12));
    ok->SetDefault();
    SetClientSize(ConvertDialogToPixels(wxSize(235, 62)));
    CentreOnParent();
}

bool CAboutDialog::TransferDataToWindow() {
    m_pName->SetLabelText(U8(m_strName));
    m_pVersion->SetLabelText(U8(m_strVersion));
    m_pMaker->SetLabelText(U8(m_strMaker));
    return true;
}

CRenderIntervalDialog::CRenderIntervalDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString()) {
    UseDialogFont(this);
    // The edit first: it is where the keyboard goes when the dialog opens.
    const wxRect edit = Dlu(this, 10, 35, 170, 15);
    m_pEdit = new wxTextCtrl(this, wxID_ANY, wxString(), edit.GetPosition(), edit.GetSize());
    MakeButton(this, wxID_OK, Tr("OK"), Dlu(this, 10, 65, 50, 14))->SetDefault();
    MakeButton(this, wxID_CANCEL, Tr("Cancel"), Dlu(this, 65, 65, 50, 14));
    const wxRect prompt = Dlu(this, 10, 10, 168, 25);
    m_pPrompt = MakeStatic(this, prompt);
    SetClientSize(ConvertDialogToPixels(wxSize(190, 86)));
    SetTitleText(m_strTitle);
    SetPrompt(m_strPrompt);
    CentreOnParent();
}

void CRenderIntervalDialog::SetTitleText(const std::string& title) {
    m_strTitle = title;
    SetTitle(U8(title));
}

void CRenderIntervalDialog::SetValue(const std::string& value) {
    m_strValue = value;
    m_pEdit->ChangeValue(U8(value));
    m_pEdit->SelectAll();
}

void CRenderIntervalDialog::SetPrompt(const std::string& prompt) {
    m_strPrompt = prompt;
    m_pPrompt->SetLabelText(U8(prompt));
    m_pPrompt->Wrap(m_pPrompt->GetSize().x);
}

std::string CRenderIntervalDialog::GetValue() {
    m_strValue = m_pEdit->GetValue().utf8_string();
    return m_strValue;
}

CNoticeDialog::CNoticeDialog(wxWindow* parent, const std::string& address)
    : wxDialog(parent, wxID_ANY, U8(Tr("Notice")), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP),
      m_strAddress(address) {
    UseDialogFont(this);
    // Line breaks as the text control of this platform takes them.
    m_strText = std::string(kNoticeFirstParagraph) + "\n\n" + kNoticeSecondParagraph + "\n\n" +
                m_strAddress;
    const wxRect text = Dlu(this, 8, 8, 172, 88);
    new wxTextCtrl(this, wxID_ANY, U8(m_strText), text.GetPosition(), text.GetSize(),
                   wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
    MakeButton(this, wxID_OK, kNoticeLinkLabel, Dlu(this, 16, 104, 152, 16));
    wxButton* close = MakeButton(this, wxID_CANCEL, Tr("Close"), Dlu(this, 16, 128, 152, 16));
    close->SetDefault();
    SetClientSize(ConvertDialogToPixels(wxSize(188, 152)));
    Bind(wxEVT_BUTTON, &CNoticeDialog::OnOpenAddress, this, wxID_OK);
    // Enter and Escape both just close: the keyboard starts on the default button, not in
    // the text.
    Bind(wxEVT_INIT_DIALOG, [close](wxInitDialogEvent& event) {
        event.Skip();
        close->CallAfter([close]() { close->SetFocus(); });
    });
    CentreOnScreen();
}

void CNoticeDialog::OnOpenAddress(wxCommandEvent&) {
    wxLaunchDefaultBrowser(U8(m_strAddress));
    EndModal(wxID_OK);
}
