#include "app/Dialogs.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/UiTrace.h"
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

// A length in dialog units of the dialog's font (horizontal units).
int Dlu(const wxWindow* dialog, int units) {
    return dialog->ConvertDialogToPixels(wxSize(units, 0)).x;
}

// The lengths of the dialogs' own layout: the margin around everything and the gap between
// neighbours, in dialog units.
constexpr int kMargin = 8;
constexpr int kGap = 5;

wxButton* MakeButton(wxWindow* dialog, int id, const std::string& label) {
    return new wxButton(dialog, id, U8(label));
}

}  // namespace

// The texts come in whatever language was chosen, and English ones are longer than the
// Japanese: every dialog is laid out by sizers from its texts' own sizes, with the widths the
// first layout had as the least it takes.

CAboutDialog::CAboutDialog(wxWindow* parent, const wxIcon* icon)
    : wxDialog(parent, wxID_ANY, U8(Tr("About Quillorvane"))),
      m_strName("Quillorvane"),
      m_strVersion(FormatString(Tr("Version %s"), QUILLORVANE_VERSION)),
      m_strMaker(kMakerLine) {
    UseDialogFont(this);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (icon && icon->IsOk())
        row->Add(new wxStaticBitmap(this, wxID_ANY, *icon), 0, wxALIGN_TOP | wxRIGHT,
                 Dlu(this, kMargin));
    auto* texts = new wxBoxSizer(wxVERTICAL);
    m_pName = new wxStaticText(this, wxID_ANY, wxString());
    m_pVersion = new wxStaticText(this, wxID_ANY, wxString());
    m_pMaker = new wxStaticText(this, wxID_ANY, wxString());
    texts->Add(m_pName, 0, wxBOTTOM, Dlu(this, kGap));
    texts->Add(m_pVersion, 0, wxBOTTOM, Dlu(this, kGap));
    texts->AddStretchSpacer();
    texts->Add(m_pMaker);
    texts->SetMinSize(wxSize(Dlu(this, 156), -1));
    row->Add(texts, 1, wxEXPAND);
    wxButton* ok = MakeButton(this, wxID_OK, Tr("OK"));
    ok->SetMinSize(ConvertDialogToPixels(wxSize(50, 14)));
    row->Add(ok, 0, wxALIGN_BOTTOM | wxLEFT, Dlu(this, kMargin));
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(row, 1, wxEXPAND | wxALL, Dlu(this, kMargin));
    SetSizer(all);
    ok->SetDefault();
    TransferDataToWindow();
    TraceTextsWhenShown(this);
    CentreOnParent();
}

bool CAboutDialog::TransferDataToWindow() {
    m_pName->SetLabelText(U8(m_strName));
    m_pVersion->SetLabelText(U8(m_strVersion));
    m_pMaker->SetLabelText(U8(m_strMaker));
    GetSizer()->SetSizeHints(this);
    return true;
}

CRenderIntervalDialog::CRenderIntervalDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString()) {
    UseDialogFont(this);
    auto* all = new wxBoxSizer(wxVERTICAL);
    m_pPrompt = new wxStaticText(this, wxID_ANY, wxString());
    // The one control that takes the keyboard: where it goes when the dialog opens.
    m_pEdit = new wxTextCtrl(this, wxID_ANY, wxString());
    m_pEdit->SetMinSize(wxSize(Dlu(this, 170), -1));
    all->Add(m_pPrompt, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, Dlu(this, kMargin));
    all->Add(m_pEdit, 0, wxEXPAND | wxALL, Dlu(this, kMargin));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    wxButton* ok = MakeButton(this, wxID_OK, Tr("OK"));
    wxButton* cancel = MakeButton(this, wxID_CANCEL, Tr("Cancel"));
    for (wxButton* b : {ok, cancel}) b->SetMinSize(ConvertDialogToPixels(wxSize(50, 14)));
    buttons->Add(ok, 0, wxRIGHT, Dlu(this, kGap));
    buttons->Add(cancel);
    all->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, Dlu(this, kMargin));
    SetSizer(all);
    ok->SetDefault();
    SetTitleText(m_strTitle);
    SetPrompt(m_strPrompt);
    TraceTextsWhenShown(this);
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
    // A long prompt wraps at the edit's width instead of widening the dialog.
    m_pPrompt->Wrap(m_pEdit->GetMinSize().x);
    GetSizer()->SetSizeHints(this);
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
    m_strText = kNoticeFirstParagraph + "\n\n" + kNoticeSecondParagraph + "\n\n" + m_strAddress;
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxTextCtrl(this, wxID_ANY, U8(m_strText), wxDefaultPosition,
                                ConvertDialogToPixels(wxSize(172, 88)),
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
    all->Add(text, 1, wxEXPAND | wxALL, Dlu(this, kMargin));
    wxButton* link = MakeButton(this, wxID_OK, kNoticeLinkLabel);
    wxButton* close = MakeButton(this, wxID_CANCEL, Tr("Close"));
    for (wxButton* b : {link, close}) {
        b->SetMinSize(ConvertDialogToPixels(wxSize(152, 16)));
        all->Add(b, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, Dlu(this, kMargin));
    }
    SetSizerAndFit(all);
    close->SetDefault();
    Bind(wxEVT_BUTTON, &CNoticeDialog::OnOpenAddress, this, wxID_OK);
    // Enter and Escape both just close: the keyboard starts on the default button, not in
    // the text.
    Bind(wxEVT_INIT_DIALOG, [close](wxInitDialogEvent& event) {
        event.Skip();
        close->CallAfter([close]() { close->SetFocus(); });
    });
    TraceTextsWhenShown(this);
    CentreOnScreen();
}

void CNoticeDialog::OnOpenAddress(wxCommandEvent&) {
    wxLaunchDefaultBrowser(U8(m_strAddress));
    EndModal(wxID_OK);
}
