#pragma once
// The program's three dialogs: the version information, the input dialog that asks for the
// rendering interval, and the notice shown whenever the program closes. Laid out by sizers
// from the sizes of their texts, which come in the chosen language, with margins in dialog
// units of their 9-point font.

#include <wx/dialog.h>
#include <wx/icon.h>

#include <string>

#include "base/Translate.h"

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

// Dialog 131: two paragraphs and the home page's address, a button that opens the address in
// the system's browser, and one that only closes. Stays on top of other windows.
class CNoticeDialog : public wxDialog {
public:
    CNoticeDialog(wxWindow* parent, const std::string& address);

    const std::string& GetAddress() const { return m_strAddress; }
    const std::string& GetText() const { return m_strText; }

private:
    void OnOpenAddress(wxCommandEvent& event);

    std::string m_strAddress;
    std::string m_strText;
};

// The texts of the dialogs that are ours to choose.
inline constexpr const char* kNoticeAddress = "https://quillorvane.example.org/";
inline constexpr Tr kNoticeFirstParagraph = Tr("Thank you for playing Quillorvane.");
inline constexpr Tr kNoticeSecondParagraph =
    Tr("News of new stage sets and of the latest version is on the home page below. "
       "We would also love to hear about the stages you make.");
inline constexpr Tr kNoticeLinkLabel = Tr("Open the Quillorvane Home Page");
inline constexpr Tr kMakerLine = Tr("Made by the Quillorvane team");

// The rendering-interval request and its refusal.
inline constexpr Tr kRenderIntervalPrompt = Tr("Enter the rendering interval (1 to 8):");
inline constexpr Tr kRenderIntervalTitle = Tr("Rendering Interval");
inline constexpr Tr kRenderIntervalRefusal = Tr("The rendering interval must be from 1 to 8.");
