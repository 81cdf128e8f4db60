#include "app/Dialogs.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>

#include "app/UiTrace.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "base/Version.h"
#include "scene/GameTrace.h"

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

// The manual's pages as the toolkit's HTML reader can take them. They are UTF-8 and say so only
// the short way (<meta charset>), which the reader does not know: it would take them for
// Latin-1; so they are handed over as UTF-8, as a web server would say. And their sections
// are marked by id, where the reader knows only named anchors: each id gets one.
class CManualPageHandler : public wxLocalFSHandler {
public:
    wxFSFile* OpenFile(wxFileSystem& fs, const wxString& location) override {
        wxFSFile* file = wxLocalFSHandler::OpenFile(fs, location);
        if (!file || !file->GetMimeType().Lower().StartsWith("text/html")) return file;
        std::string text;
        if (wxInputStream* in = file->GetStream()) {
            char chunk[8192];
            do {
                in->Read(chunk, sizeof chunk);
                text.append(chunk, in->LastRead());
            } while (in->LastRead() > 0);
        }
        text = WithNamedAnchors(text);
        wxMemoryOutputStream out;
        out.Write(text.data(), text.size());
        auto* page = new wxFSFile(new wxMemoryInputStream(out), file->GetLocation(),
                                  "text/html; charset=utf-8", file->GetAnchor(),
                                  file->GetModificationTime());
        delete file;
        return page;
    }
};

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

CNoticeDialog::CNoticeDialog(wxWindow* parent, const std::string& address, bool homePage,
                             std::function<void(wxWindow*)> openLink)
    : wxDialog(parent, wxID_ANY, U8(Tr("Notice")), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP),
      m_strAddress(address),
      m_openLink(std::move(openLink)) {
    UseDialogFont(this);
    // Line breaks as the text control of this platform takes them.
    m_strText = kNoticeFirstParagraph + "\n\n" +
                (homePage ? kNoticeSecondParagraph : kNoticeManualParagraph) + "\n\n" +
                m_strAddress;
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxTextCtrl(this, wxID_ANY, U8(m_strText), wxDefaultPosition,
                                ConvertDialogToPixels(wxSize(172, 88)),
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
    all->Add(text, 1, wxEXPAND | wxALL, Dlu(this, kMargin));
    wxButton* link = MakeButton(this, wxID_OK, homePage ? kNoticeLinkLabel : kNoticeManualLabel);
    wxButton* close = MakeButton(this, wxID_CANCEL, kCloseLabel);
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
    if (m_openLink) m_openLink(this);
    EndModal(wxID_OK);
}

CManualViewer::CManualViewer(wxWindow* parent, const std::string& file,
                             std::function<void(const std::string&)> openOutside)
    : wxDialog(parent, wxID_ANY, U8(kManualViewerTitle), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX),
      m_openOutside(std::move(openOutside)) {
    // The manual's pictures.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    m_pPageHandler = new CManualPageHandler;
    wxFileSystem::AddHandler(m_pPageHandler);
    m_pHtml = new wxHtmlWindow(this, wxID_ANY);
    auto* close = new wxButton(this, wxID_CANCEL, U8(kCloseLabel));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pHtml, 1, wxEXPAND);
    sizer->Add(close, 0, wxALIGN_RIGHT | wxALL, FromDIP(8));
    SetSizer(sizer);

    // A page wide enough for the manual's pictures, on any screen it fits.
    wxSize size = FromDIP(wxSize(800, 640));
    const int display = wxDisplay::GetFromWindow(parent ? parent : this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0 : display).GetClientArea();
    size.x = std::min(size.x, area.width);
    size.y = std::min(size.y, area.height);
    SetSize(size);

    Bind(wxEVT_HTML_LINK_CLICKED, &CManualViewer::OnLink, this);
    Bind(wxEVT_CHAR_HOOK, &CManualViewer::OnKey, this);
    m_pHtml->LoadFile(wxFileName(U8(file)));
    GameTrace("manual page: " + GetPage());
    m_pHtml->SetFocus();
    TraceTextsWhenShown(this);
    CentreOnScreen();
}

CManualViewer::~CManualViewer() {
    delete wxFileSystem::RemoveHandler(m_pPageHandler);
}

std::string CManualViewer::GetPage() const {
    std::string page = m_pHtml->GetOpenedPage().utf8_string();
    const std::string anchor = m_pHtml->GetOpenedAnchor().utf8_string();
    if (!anchor.empty()) page += "#" + anchor;
    return page;
}

void CManualViewer::OnLink(wxHtmlLinkEvent& event) {
    const std::string href = event.GetLinkInfo().GetHref().utf8_string();
    if (!IsManualLink(href)) {
        GameTrace("manual link: " + href);
        if (m_openOutside) m_openOutside(href);
        return;
    }
    // As the window would follow it, without the toolkit's (English) box for a page or a place
    // that is not there: the page simply stays.
    {
        wxLogNull quiet;
        m_pHtml->LoadPage(U8(href));
    }
    GameTrace("manual page: " + GetPage());
}

void CManualViewer::OnKey(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if ((key == WXK_BACK && !event.HasAnyModifiers()) ||
        (key == WXK_LEFT && event.GetModifiers() == wxMOD_ALT)) {
        if (m_pHtml->HistoryBack()) GameTrace("manual page: " + GetPage());
        return;
    }
    event.Skip();
}

CAddressDialog::CAddressDialog(wxWindow* parent, const std::string& address)
    : wxDialog(parent, wxID_ANY, U8(kAddressDialogTitle), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP) {
    UseDialogFont(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(this, wxID_ANY, U8(kAddressDialogText));
    text->Wrap(ConvertDialogToPixels(wxSize(200, 0)).x);
    sizer->Add(text, 0, wxALL, ConvertDialogToPixels(wxSize(7, 0)).x);
    auto* field = new wxTextCtrl(this, wxID_ANY, U8(address), wxDefaultPosition,
                                 ConvertDialogToPixels(wxSize(200, 14)), wxTE_READONLY);
    sizer->Add(field, 0, wxEXPAND | wxLEFT | wxRIGHT, ConvertDialogToPixels(wxSize(7, 0)).x);
    wxButton* ok = new wxButton(this, wxID_OK, U8(Tr("OK")));
    ok->SetDefault();
    sizer->Add(ok, 0, wxALIGN_RIGHT | wxALL, ConvertDialogToPixels(wxSize(7, 0)).x);
    SetSizerAndFit(sizer);
    // The address starts selected, ready to be copied.
    Bind(wxEVT_INIT_DIALOG, [field](wxInitDialogEvent& event) {
        event.Skip();
        field->CallAfter([field]() {
            field->SetFocus();
            field->SelectAll();
        });
    });
    TraceTextsWhenShown(this);
    CentreOnScreen();
}

std::string HomePageAddress() {
#ifdef QV_HOMEPAGE
    return QV_HOMEPAGE;
#else
    return {};
#endif
}

std::string WithNamedAnchors(const std::string& html) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    const auto isAlpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    const auto isAlnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    out.reserve(html.size());
    size_t copied = 0;
    for (size_t i = 0; i + 1 < html.size(); ++i) {
        if (html[i] != '<' || !isAlpha(html[i + 1])) continue;
        size_t k = i + 2;
        while (k < html.size() && isAlnum(html[k])) ++k;
        // The tag's first id attribute whose value is closed, before the tag ends.
        for (; k < html.size() && html[k] != '>'; ++k) {
            if (!isSpace(html[k]) || html.compare(k + 1, 4, "id=\"") != 0) continue;
            const size_t close = html.find('"', k + 5);
            if (close == std::string::npos) continue;
            const std::string id = html.substr(k + 5, close - k - 5);
            out.append(html, copied, i - copied);
            out += "<a name=\"" + id + "\"></a>";
            out.append(html, i, k - i);
            out += " id=\"" + id + "\"";
            copied = close + 1;
            i = close;
            break;
        }
    }
    out.append(html, copied, std::string::npos);
    return out;
}

bool IsManualLink(const std::string& href) {
    // A scheme is letters, digits, "+", "-" and "." before the first ":", starting with a
    // letter; a page name has none.
    const size_t colon = href.find(':');
    if (colon == std::string::npos || colon == 0) return true;
    if (!std::isalpha(static_cast<unsigned char>(href[0]))) return true;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(href[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return true;
    }
    return ToLowerAscii(href.substr(0, colon)) == "file";
}
