#pragma once
// The program's dialogs: the version information, the input dialog that asks for the
// rendering interval, and the notice shown whenever the program closes; and, for a desktop
// without a browser, the manual's own viewer and a box with an address to copy. Laid out by
// sizers from the sizes of their texts, which come in the chosen language, with margins in
// dialog units of their 9-point font.

#include <wx/dialog.h>
#include <wx/icon.h>

#include <functional>
#include <string>

#include "base/Translate.h"

class wxFileSystemHandler;
class wxHtmlLinkEvent;
class wxHtmlWindow;
class wxKeyEvent;
class wxStaticText;
class wxTextCtrl;

// Dialog 100.
class CAboutDialog : public wxDialog {
public:
    // icon may be null (no picture then).
    CAboutDialog(wxWindow* parent, const wxIcon* icon);

    // The three texts: the program's name (1006), its version (1007) and the maker's line
    // (1005).
    std::string m_strName;
    std::string m_strVersion;
    std::string m_strMaker;

    bool TransferDataToWindow() override;

private:
    wxStaticText* m_pName = nullptr;
    wxStaticText* m_pVersion = nullptr;
    wxStaticText* m_pMaker = nullptr;
};

// Dialog 130: a prompt, one line of text, OK and cancel.
class CRenderIntervalDialog : public wxDialog {
public:
    explicit CRenderIntervalDialog(wxWindow* parent);

    // Setting a text also shows it in the dialog (and the title in its caption).
    void SetTitleText(const std::string& title);
    void SetValue(const std::string& value);
    void SetPrompt(const std::string& prompt);
    const std::string& GetTitleText() const { return m_strTitle; }
    // What was typed.
    std::string GetValue();
    const std::string& GetPrompt() const { return m_strPrompt; }

private:
    std::string m_strTitle = Tr("Input");
    std::string m_strValue;
    std::string m_strPrompt = Tr("Please enter a value.");
    wxTextCtrl* m_pEdit = nullptr;
    wxStaticText* m_pPrompt = nullptr;
};

// Dialog 131: two paragraphs and an address, a button that follows the address, and one that
// only closes. Stays on top of other windows.
class CNoticeDialog : public wxDialog {
public:
    // address: the project's home page, or (homePage false, when the build names none) the
    // manual's address; the second paragraph and the button's label speak of the one it is.
    // openLink carries out the button, over this dialog; the dialog closes after it.
    CNoticeDialog(wxWindow* parent, const std::string& address, bool homePage,
                  std::function<void(wxWindow* over)> openLink);

    const std::string& GetAddress() const { return m_strAddress; }
    const std::string& GetText() const { return m_strText; }

private:
    void OnOpenAddress(wxCommandEvent& event);

    std::string m_strAddress;
    std::string m_strText;
    std::function<void(wxWindow*)> m_openLink;
};

// The manual in the program, for a desktop that cannot show it in a browser: its pages without
// their style sheet, the links between them followed here, the others handed to openOutside.
// Backspace and Alt+Left go back a page; Escape or the button closes it.
class CManualViewer : public wxDialog {
public:
    CManualViewer(wxWindow* parent, const std::string& file,
                  std::function<void(const std::string& address)> openOutside);
    ~CManualViewer() override;

    // The page on show, as the viewer addresses it.
    std::string GetPage() const;

private:
    void OnLink(wxHtmlLinkEvent& event);
    void OnKey(wxKeyEvent& event);

    wxHtmlWindow* m_pHtml = nullptr;
    std::function<void(const std::string&)> m_openOutside;
    wxFileSystemHandler* m_pPageHandler = nullptr;  // how its pages are read, while it is open
};

// An address the desktop could not open, as text to select and copy.
class CAddressDialog : public wxDialog {
public:
    CAddressDialog(wxWindow* parent, const std::string& address);
};

// The project's home page when the build names one (QV_HOMEPAGE), otherwise empty.
std::string HomePageAddress();
// The page with a named anchor before every element that has an id (<a name="ID"></a><h2
// id="ID">), for the toolkit's HTML reader, which finds places by named anchors only.
std::string WithNamedAnchors(const std::string& html);
// Whether the manual's viewer follows href itself: a page or a place of the manual, or a file,
// rather than an address on the web or for mail.
bool IsManualLink(const std::string& href);

// The texts of the dialogs that are ours to choose.
inline constexpr Tr kNoticeFirstParagraph = Tr("Thank you for playing Quillorvane.");
inline constexpr Tr kNoticeSecondParagraph =
    Tr("News of new stage sets and of the latest version is on the home page below. "
       "We would also love to hear about the stages you make.");
inline constexpr Tr kNoticeLinkLabel = Tr("Open the Quillorvane Home Page");
// The same without a home page: the manual takes its place.
inline constexpr Tr kNoticeManualParagraph =
    Tr("How to play, how to make stages and what the settings do are all in the manual below.");
inline constexpr Tr kNoticeManualLabel = Tr("Open the Manual");
inline constexpr Tr kMakerLine = Tr("Made by the Quillorvane team");

// The manual's viewer and the address box.
inline constexpr Tr kManualViewerTitle = Tr("Quillorvane Manual");
inline constexpr Tr kCloseLabel = Tr("Close");
inline constexpr Tr kAddressDialogTitle = Tr("Address");
inline constexpr Tr kAddressDialogText =
    Tr("The browser could not be opened. Copy this address and open it in your browser.");

// The rendering-interval request and its refusal.
inline constexpr Tr kRenderIntervalPrompt = Tr("Enter the rendering interval (1 to 8):");
inline constexpr Tr kRenderIntervalTitle = Tr("Rendering Interval");
inline constexpr Tr kRenderIntervalRefusal = Tr("The rendering interval must be from 1 to 8.");
