/*
 * Builds the dialog and runs it around one copy of the bindings: handlers change the copy, then
 * ShowBindings redraws the controls from it and Say reports the outcome. The row selected in the
 * table decides which button the adding and removing apply to. Adding is a waiting state that
 * StartCapture enters and StopCapture leaves; meanwhile OnCharHook catches a key or OnPadTimer a
 * pad input, and CaptureKey or CapturePadInput decides what the press does to the bindings.
 */
#include "app/ControlsDialog.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <bit>

#include "app/ControlsEdit.h"
#include "base/Format.h"
#include "input/GameInput.h"
#include "input/Joystick.h"
#include "input/KeyNames.h"
#include "input/KeyTable.h"
#include "scene/GameTrace.h"

namespace {

// How often a pad is looked at while the dialog waits for one of its inputs.
constexpr int kPadPollMilliseconds = 20;

// The texts hold characters beyond ASCII, such as curly quotes, so the conversion names UTF-8
// instead of relying on the locale.
wxString U8(const std::string& text) {
    return wxString::FromUTF8(text);
}

// The button's value is the index here as well as its row in the table, so the names must stay in
// the order of the enum.
std::string ButtonName(GameButton button) {
    return kGameButtonNames[static_cast<size_t>(button)];
}

// Empty for a code that CaptureKey refuses as NoSuchKey; the message for that outcome does not use
// the name.
std::string KeyText(int code) {
    return std::string(KeyName(code));
}

std::string PadText(int input) {
    return std::string(PadInputName(input));
}

// The separator goes before each name but the first, and a button without codes gives an empty
// cell.
template <class NameOf>
std::string JoinNames(const std::vector<uint8_t>& codes, NameOf name) {
    std::string text;
    for (uint8_t code : codes) {
        if (!text.empty()) text += ", ";
        text += name(code);
    }
    return text;
}

// What a press did, in words; name is the key's or the pad input's.
std::string DescribeCapture(const CaptureResult& result, GameButton button,
                            const std::string& name) {
    const std::string to = ButtonName(button);
    switch (result.outcome) {
        case CaptureResult::Added:
            return FormatString(kKeyAddedText, name, to);
        case CaptureResult::AlreadyThere:
            return FormatString(kKeyAlreadyText, name, to);
        case CaptureResult::Moved:
            // Moved is the one outcome that comes with from set, so it is read in this case alone.
            return FormatString(kKeyMovedText, name, ButtonName(*result.from), to);
        case CaptureResult::OwnedByWindow:
            return FormatString(kKeyOwnedText, name);
        case CaptureResult::WithAlt:
            return kKeyWithAltText;
        case CaptureResult::NoSuchKey:
            return kNoSuchKeyText;
        case CaptureResult::Full:
            return FormatString(kButtonFullText, to);
    }
    // Reached only by an outcome without a case above; a new one needs its own text there, or the
    // status shows no result.
    return {};
}

}  // namespace

// The controls are created first, then the handlers are bound, because the handlers reach into the
// lists, labels and OK through ShowBindings and StopCapture. The first fill comes after that, and
// the final size last.
CControlsDialog::CControlsDialog(wxWindow* parent, const CInputBindings& bindings,
                                 CGameInput* input)
    : wxDialog(parent, wxID_ANY, U8(kControlsTitle)),
      m_bindings(bindings),
      m_pInput(input),
      m_padTimer(this) {
    // The face of the program's other dialogs.
    SetFont(wxFont(wxFontInfo(9).FaceName("IPAPGothic")));
    // Dialog units follow the dialog's font, so this is used only after SetFont.
    const auto dlu = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
    const int gap = dlu(4, 4).x;

    // The four buttons and all that makes each of them.
    m_pTable = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    m_pTable->AppendColumn(U8(kControlsButtonColumn), wxLIST_FORMAT_LEFT, dlu(40, 0).x);
    m_pTable->AppendColumn(U8(kControlsKeyColumn), wxLIST_FORMAT_LEFT, dlu(180, 0).x);
    m_pTable->AppendColumn(U8(kControlsPadColumn), wxLIST_FORMAT_LEFT, dlu(60, 0).x);
    // Rows are inserted at the button's own value; ShowBindings writes to the same row numbers,
    // and the selection handler turns a row back into a button.
    for (GameButton b : kGameButtons) m_pTable->InsertItem(static_cast<long>(b), U8(ButtonName(b)));

    // The selected button's keys and pad inputs, each with its add and remove buttons.
    const auto makeList = [&](wxStaticBoxSizer* box, wxListBox*& list, wxButton*& add,
                              const std::string& addLabel, wxButton*& remove,
                              const std::string& removeLabel) {
        // The controls are children of the static box, not of the dialog, as wxWidgets advises for
        // the contents of a wxStaticBoxSizer.
        wxStaticBox* parentBox = box->GetStaticBox();
        list = new wxListBox(parentBox, wxID_ANY, wxDefaultPosition, dlu(90, 64), 0, nullptr,
                             wxLB_SINGLE);
        add = new wxButton(parentBox, wxID_ANY, U8(addLabel));
        remove = new wxButton(parentBox, wxID_ANY, U8(removeLabel));
        auto* buttons = new wxBoxSizer(wxVERTICAL);
        buttons->Add(add, 0, wxEXPAND | wxBOTTOM, gap);
        buttons->Add(remove, 0, wxEXPAND);
        box->Add(list, 1, wxEXPAND | wxALL, gap);
        box->Add(buttons, 0, wxTOP | wxRIGHT | wxBOTTOM, gap);
    };
    // The box titles name the selected button, so they start empty and ShowBindings sets them.
    auto* keyBox = new wxStaticBoxSizer(wxHORIZONTAL, this, wxString());
    makeList(keyBox, m_pKeys, m_pAddKey, kAddKeyLabel, m_pRemoveKey, kRemoveKeyLabel);
    m_pKeyBox = keyBox->GetStaticBox();
    auto* padBox = new wxStaticBoxSizer(wxHORIZONTAL, this, wxString());
    makeList(padBox, m_pPadInputs, m_pAddPad, kAddPadLabel, m_pRemovePad, kRemovePadLabel);
    m_pPadBox = padBox->GetStaticBox();
    // Room for the longest label the buttons take, so that they keep their size.
    for (wxButton* b : {m_pAddKey, m_pAddPad}) {
        const wxString label = b->GetLabel();
        b->SetLabel(U8(kStopCaptureLabel));
        wxSize size = b->GetBestSize();
        b->SetLabel(label);
        // IncTo keeps the larger of each dimension: 80 by 25 with 60 by 30 becomes 80 by 30.
        size.IncTo(b->GetBestSize());
        b->SetMinSize(size);
    }
    // Without an input source nothing could be caught, but pad inputs already bound can still be
    // removed.
    if (!m_pInput) m_pAddPad->Disable();
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    lists->Add(keyBox, 1, wxEXPAND | wxRIGHT, gap);
    lists->Add(padBox, 1, wxEXPAND);

    // What the last press did, or what the dialog waits for: two lines at most.
    m_pStatus = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, dlu(330, 20),
                                 wxST_NO_AUTORESIZE);

    auto* defaults = new wxButton(this, wxID_ANY, U8(kDefaultsLabel));
    m_pOk = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, U8(kControlsCancelLabel));
    m_pOk->SetDefault();
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(defaults, 0);
    bottom->AddStretchSpacer();
    bottom->Add(m_pOk, 0, wxRIGHT, gap);
    bottom->Add(cancel, 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pTable, 0, wxEXPAND | wxALL, 2 * gap);
    top->Add(lists, 1, wxEXPAND | wxLEFT | wxRIGHT, 2 * gap);
    top->Add(m_pStatus, 0, wxEXPAND | wxALL, 2 * gap);
    top->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2 * gap);
    SetSizerAndFit(top);

    // Changing the row ends a running capture, so a press meant for one button is not given to
    // another.
    m_pTable->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
        const long row = e.GetIndex();
        if (row < 0 || row >= static_cast<long>(kGameButtons.size())) return;
        StopCapture();
        m_selected = kGameButtons[static_cast<size_t>(row)];
        ShowBindings();
    });
    m_pAddKey->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartCapture(Capturing::Key); });
    m_pAddPad->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartCapture(Capturing::PadInput); });
    m_pRemoveKey->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemoveKey(); });
    m_pRemovePad->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemovePadInput(); });
    // A click in a list changes no binding; the redraw is for the remove buttons, which follow the
    // selection.
    m_pKeys->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { ShowBindings(); });
    m_pPadInputs->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { ShowBindings(); });
    defaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        StopCapture();
        m_bindings.RestoreDefaults();
        ShowBindings();
        Say(kDefaultsRestoredText);
    });
    // Skip passes the click on to wxDialog's own handling, which closes the dialog with OK.
    // Without it the click ends here and the dialog stays open.
    m_pOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        StopCapture();
        // Kept only while every button has a key and a pad input.
        if (m_pOk->IsEnabled()) e.Skip();
    });
    // The char hook reaches the dialog before the focused control gets the key, which lets a
    // capture take keys such as Tab and Escape.
    Bind(wxEVT_CHAR_HOOK, &CControlsDialog::OnCharHook, this);
    Bind(wxEVT_TIMER, &CControlsDialog::OnPadTimer, this);

    m_pTable->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    ShowBindings();
    // Wide enough for the default lists, whatever the font.
    int width = 0;
    // ShowBindings has just widened the columns to their texts, so their sum is the width the
    // present bindings need.
    for (int column = 0; column < m_pTable->GetColumnCount(); ++column)
        width += m_pTable->GetColumnWidth(column);
    m_pTable->SetMinSize(wxSize(std::max(width + 2 * gap, dlu(330, 0).x), dlu(0, 62).y));
    Fit();
    // Say wraps its text at the status line's current width, so it comes after Fit.
    Say(kControlsHint);
    m_pTable->SetFocus();
    CentreOnParent();
}

CControlsDialog::~CControlsDialog() {
    m_padTimer.Stop();
}

// Redraws everything from m_bindings, so a handler only has to change the bindings and call this.
// It sets list selections, which sends no event in wxWidgets, so the list handlers that call it
// are not entered again.
void CControlsDialog::ShowBindings() {
    for (GameButton b : kGameButtons) {
        const long row = static_cast<long>(b);
        m_pTable->SetItem(row, 1, U8(JoinNames(m_bindings.GetKeys(b), KeyText)));
        m_pTable->SetItem(row, 2, U8(JoinNames(m_bindings.GetPadInputs(b), PadText)));
    }
    // Each column as wide as its widest text (it only grows, so the table does not jump).
    const int padding = ConvertDialogToPixels(wxSize(12, 0)).x;
    // With a header of 50 pixels, a widest cell of 130 and a padding of 20, the column needs 150:
    // one of 120 grows to that, one of 200 stays.
    for (int column = 0; column < m_pTable->GetColumnCount(); ++column) {
        wxListItem header;
        // The mask tells GetColumn which fields to fill in; without it the header's text would not
        // be fetched.
        header.SetMask(wxLIST_MASK_TEXT);
        m_pTable->GetColumn(column, header);
        int width = m_pTable->GetTextExtent(header.GetText()).x;
        for (long row = 0; row < m_pTable->GetItemCount(); ++row)
            width = std::max(width, m_pTable->GetTextExtent(m_pTable->GetItemText(row, column)).x);
        if (width + padding > m_pTable->GetColumnWidth(column))
            m_pTable->SetColumnWidth(column, width + padding);
    }

    const GameButton button = Selected();
    m_pKeyBox->SetLabel(U8(FormatString(kControlsKeyBox, ButtonName(button))));
    m_pPadBox->SetLabel(U8(FormatString(kControlsPadBox, ButtonName(button))));

    // The lists keep their selection where they can: the next entry after a removal.
    const auto fill = [](wxListBox* list, const std::vector<uint8_t>& codes, auto name) {
        // Read before Set, which replaces the items and loses the selection. With three entries
        // and the last one (index 2) removed, min(2, 1) selects index 1; after removing index 0, 0
        // stays and is the former second entry.
        const int chosen = list->GetSelection();
        wxArrayString items;
        for (uint8_t code : codes) items.Add(U8(name(code)));
        list->Set(items);
        if (!codes.empty() && chosen != wxNOT_FOUND)
            list->SetSelection(std::min(chosen, static_cast<int>(codes.size()) - 1));
    };
    fill(m_pKeys, m_bindings.GetKeys(button), KeyText);
    fill(m_pPadInputs, m_bindings.GetPadInputs(button), PadText);
    // Asked only after the lists are refilled, since an emptied list has no selection left to
    // remove.
    m_pRemoveKey->Enable(m_pKeys->GetSelection() != wxNOT_FOUND);
    m_pRemovePad->Enable(m_pPadInputs->GetSelection() != wxNOT_FOUND);
    UpdateOk();
}

// Adds a second line while some button lacks a key or a pad input. One lack is named at a time,
// keys first, so the next shows up once the first is mended.
void CControlsDialog::Say(const std::string& text) {
    std::string shown = text;
    if (const auto b = FindButtonWithoutKeys(m_bindings))
        shown += "\n" + FormatString(kNoKeysLeftText, ButtonName(*b));
    else if (const auto p = FindButtonWithoutPadInputs(m_bindings))
        shown += "\n" + FormatString(kNoPadInputsLeftText, ButtonName(*p));
    // SetLabelText shows an ampersand as it is instead of making a mnemonic of it. Wrap then puts
    // line breaks into the label only, so the trace gets the text without them.
    m_pStatus->SetLabelText(U8(shown));
    m_pStatus->Wrap(m_pStatus->GetSize().x);
    GameTrace("controls dialog: " + shown);
}

// Makes the same two tests as Say, so the status text gives the reason when OK is disabled.
void CControlsDialog::UpdateOk() {
    m_pOk->Enable(!FindButtonWithoutKeys(m_bindings) && !FindButtonWithoutPadInputs(m_bindings));
}

void CControlsDialog::StartCapture(Capturing what) {
    // While a capture runs its button reads "Stop", and a second click on it lands here.
    if (m_capturing == what) {
        StopCapture();
        Say(kControlsHint);
        return;
    }
    // Switching from one kind of capture to the other must first restore the other button's label
    // and stop the timer.
    StopCapture();
    m_capturing = what;
    const std::string button = ButtonName(Selected());
    if (what == Capturing::Key) {
        m_pAddKey->SetLabel(U8(kStopCaptureLabel));
        Say(FormatString(kPressKeyText, button));
    } else {
        m_pAddPad->SetLabel(U8(kStopCaptureLabel));
        // Inputs held already count only once they have been let go.
        m_padHeld = m_pInput ? m_pInput->PeekPadInputs() : 0;
        // The timer repeats until StopCapture. The held inputs are recorded before it starts, so
        // the first tick already has something to compare with.
        m_padTimer.Start(kPadPollMilliseconds);
        Say(FormatString(kPressPadText, button));
    }
}

// Does no harm when nothing is being captured, so handlers call it without asking. It leaves the
// bindings and the status text alone.
void CControlsDialog::StopCapture() {
    m_padTimer.Stop();
    m_capturing = Capturing::Nothing;
    m_pAddKey->SetLabel(U8(kAddKeyLabel));
    m_pAddPad->SetLabel(U8(kAddPadLabel));
}

void CControlsDialog::OnCharHook(wxKeyEvent& event) {
    if (m_capturing != Capturing::Key) {
        // Enter is OK wherever the focus is but on a button; the lists would take it for a
        // double click.
        const int key = event.GetKeyCode();
        const bool enter = key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
        // On a focused button Enter goes on to that button. Elsewhere it is used up here even
        // while OK is disabled, so it never reaches the lists.
        if (enter && event.GetModifiers() == wxMOD_NONE && !dynamic_cast<wxButton*>(FindFocus())) {
            if (m_pOk->IsEnabled()) EmulateButtonClickIfPresent(wxID_OK);
            return;
        }
        event.Skip();
        return;
    }
    // By the key's place on the keyboard, as the game reads it; the press is the capture's,
    // so it neither moves the focus nor closes the dialog.
    const int code = ScanCodeFromX11Keycode(static_cast<int>(event.GetRawKeyFlags()));
    // Alt is tested as one bit of the modifiers, so Ctrl+Alt counts as Alt too.
    const CaptureResult result =
        CaptureKey(m_bindings, Selected(), code, (event.GetModifiers() & wxMOD_ALT) != 0);
    // A refused key leaves the capture running, so another can be pressed at once.
    if (result.Taken()) {
        StopCapture();
        ShowBindings();
        const auto& keys = m_bindings.GetKeys(Selected());
        // The list shows the keys in the order of GetKeys, so the position found here is also the
        // list index. ShowBindings must have refilled the list before it is selected.
        const auto at = std::find(keys.begin(), keys.end(), code);
        m_pKeys->SetSelection(static_cast<int>(at - keys.begin()));
        // ShowBindings set this button by the earlier selection, and SetSelection sends no event
        // that would update it.
        m_pRemoveKey->Enable();
    }
    Say(DescribeCapture(result, Selected(), KeyText(code)));
}

void CControlsDialog::OnPadTimer(wxTimerEvent&) {
    if (m_capturing != Capturing::PadInput || !m_pInput) return;
    const uint32_t held = m_pInput->PeekPadInputs();
    // Only bits that went from 0 to 1 since the last look remain: held 0101 with 0001 before
    // leaves 0100, and countr_zero makes that input 2.
    const uint32_t pressed = held & ~m_padHeld;
    // Stored on each tick, so an input that is let go and pressed again counts.
    m_padHeld = held;
    if (!pressed) return;
    // When several inputs go down between two ticks, the lowest one is taken and the others are
    // dropped.
    const int input = std::countr_zero(pressed);
    const CaptureResult result = CapturePadInput(m_bindings, Selected(), input);
    // Unlike a key capture, this one ends whatever the outcome; after a refusal the add button
    // must be clicked again.
    StopCapture();
    ShowBindings();
    if (result.Taken()) {
        const auto& inputs = m_bindings.GetPadInputs(Selected());
        const auto at = std::find(inputs.begin(), inputs.end(), input);
        m_pPadInputs->SetSelection(static_cast<int>(at - inputs.begin()));
        m_pRemovePad->Enable();
    }
    Say(DescribeCapture(result, Selected(), PadText(input)));
}

void CControlsDialog::OnRemoveKey() {
    StopCapture();
    const int index = m_pKeys->GetSelection();
    const auto& keys = m_bindings.GetKeys(Selected());
    if (index == wxNOT_FOUND || index >= static_cast<int>(keys.size())) return;
    // The code is copied out before RemoveKey changes the list that keys refers to.
    const int code = keys[static_cast<size_t>(index)];
    m_bindings.RemoveKey(Selected(), code);
    ShowBindings();
    // Removing the last key is allowed; Say then adds which button has none, and OK stays disabled
    // until it gets one.
    Say(kControlsHint);
}

// Works like OnRemoveKey and needs no input source, since it touches only the bindings.
void CControlsDialog::OnRemovePadInput() {
    StopCapture();
    const int index = m_pPadInputs->GetSelection();
    const auto& inputs = m_bindings.GetPadInputs(Selected());
    if (index == wxNOT_FOUND || index >= static_cast<int>(inputs.size())) return;
    const int input = inputs[static_cast<size_t>(index)];
    m_bindings.RemovePadInput(Selected(), input);
    ShowBindings();
    Say(kControlsHint);
}
