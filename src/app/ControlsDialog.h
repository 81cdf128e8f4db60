#pragma once
// The controls dialog: the game's four buttons with their keys and pad inputs, each added by
// pressing it and taken off again, and the defaults at a click. It edits a copy of the
// bindings; whoever shows it takes GetBindings() after OK.

#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/Translate.h"
#include "input/InputBindings.h"

class CGameInput;
class wxButton;
class wxListBox;
class wxListCtrl;
class wxStaticBox;
class wxStaticText;

class CControlsDialog : public wxDialog {
public:
    // input is where pad inputs are caught from; null: none can be added.
    CControlsDialog(wxWindow* parent, const CInputBindings& bindings, CGameInput* input);
    ~CControlsDialog() override;

    const CInputBindings& GetBindings() const { return m_bindings; }

private:
    enum class Capturing { Nothing, Key, PadInput };

    GameButton Selected() const { return m_selected; }
    // Shows the bindings: the table of all four buttons and the lists of the selected one.
    void ShowBindings();
    // Says text under the lists, and in the trace.
    void Say(const std::string& text);
    void StartCapture(Capturing what);
    void StopCapture();
    // OK only while every button has a key and a pad input; otherwise the reason is said.
    void UpdateOk();

    void OnCharHook(wxKeyEvent& event);
    void OnPadTimer(wxTimerEvent& event);
    void OnRemoveKey();
    void OnRemovePadInput();

    CInputBindings m_bindings;
    CGameInput* m_pInput;
    GameButton m_selected = GameButton::Left;
    Capturing m_capturing = Capturing::Nothing;
    // The pad inputs held at the last look: only one that goes down after it counts.
    uint32_t m_padHeld = 0;
    wxTimer m_padTimer;

    wxListCtrl* m_pTable = nullptr;
    wxStaticBox* m_pKeyBox = nullptr;
    wxStaticBox* m_pPadBox = nullptr;
    wxListBox* m_pKeys = nullptr;
    wxListBox* m_pPadInputs = nullptr;
    wxButton* m_pAddKey = nullptr;
    wxButton* m_pRemoveKey = nullptr;
    wxButton* m_pAddPad = nullptr;
    wxButton* m_pRemovePad = nullptr;
    wxButton* m_pOk = nullptr;
    wxStaticText* m_pStatus = nullptr;
};

// The dialog's texts. "%s" stands for a key or pad input's name, or a button's.
inline constexpr Tr kControlsTitle = Tr("Controls");
inline constexpr Tr kControlsMenuLabel = Tr("&Controls...");
// The four buttons, in GameButton order.
// TRANSLATORS: the game's four buttons.
inline constexpr Tr kGameButtonNames[] = {Tr("Left"), Tr("Right"), Tr("Fire"), Tr("Cancel/Pause")};
inline constexpr Tr kControlsButtonColumn = Tr("Button");
inline constexpr Tr kControlsKeyColumn = Tr("Keyboard");
inline constexpr Tr kControlsPadColumn = Tr("Pad");
inline constexpr Tr kControlsKeyBox = Tr("Keys for “%s”");
inline constexpr Tr kControlsPadBox = Tr("Pad buttons for “%s”");
inline constexpr Tr kAddKeyLabel = Tr("&Add Key");
inline constexpr Tr kRemoveKeyLabel = Tr("Re&move");
inline constexpr Tr kAddPadLabel = Tr("Add &Pad Button");
inline constexpr Tr kRemovePadLabel = Tr("R&emove");
inline constexpr Tr kStopCaptureLabel = Tr("&Stop");
inline constexpr Tr kDefaultsLabel = Tr("&Restore Defaults");
inline constexpr Tr kControlsCancelLabel = Tr("Cancel");
inline constexpr Tr kControlsHint =
    Tr("Choose a button, click “Add Key”, then press the key to give it.");
inline constexpr Tr kPressKeyText = Tr("Press the key for “%s”.");
inline constexpr Tr kPressPadText = Tr("Press the pad button for “%s”, or push the stick.");
inline constexpr Tr kKeyAddedText = Tr("%s now works as “%s”.");
inline constexpr Tr kKeyAlreadyText = Tr("%s already works as “%s”.");
inline constexpr Tr kKeyMovedText = Tr("%s moved from “%s” to “%s”.");
inline constexpr Tr kKeyOwnedText =
    Tr("%s belongs to the menus and the window and cannot be given to a button.");
inline constexpr Tr kKeyWithAltText =
    Tr("Keys pressed with Alt belong to the menus and cannot be given to a button.");
inline constexpr Tr kNoSuchKeyText = Tr("This key cannot be given to a button.");
inline constexpr Tr kButtonFullText = Tr("“%s” cannot take any more (12 at most).");
inline constexpr Tr kDefaultsRestoredText = Tr("The default controls are back.");
inline constexpr Tr kNoKeysLeftText = Tr("“%s” has no key.");
inline constexpr Tr kNoPadInputsLeftText = Tr("“%s” has no pad button.");
