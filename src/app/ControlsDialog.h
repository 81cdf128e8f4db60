#pragma once
// The controls dialog: the game's four buttons with their keys and pad inputs, each added by
// pressing it and taken off again, and the defaults at a click. It edits a copy of the
// bindings; whoever shows it takes GetBindings() after OK.

#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <optional>
#include <string>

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
inline constexpr const char* kControlsTitle = "キー設定";
inline constexpr const char* kControlsMenuLabel = "キー設定(&K)...";
// The four buttons, in GameButton order.
inline constexpr const char* kGameButtonNames[] = {"左", "右", "ショット", "キャンセル"};
inline constexpr const char* kControlsButtonColumn = "ボタン";
inline constexpr const char* kControlsKeyColumn = "キーボード";
inline constexpr const char* kControlsPadColumn = "パッド";
inline constexpr char kControlsKeyBox[] = "「%s」のキー";
inline constexpr char kControlsPadBox[] = "「%s」のパッドのボタン";
inline constexpr const char* kAddKeyLabel = "キーを追加(&A)";
inline constexpr const char* kRemoveKeyLabel = "外す(&D)";
inline constexpr const char* kAddPadLabel = "ボタンを追加(&P)";
inline constexpr const char* kRemovePadLabel = "外す(&E)";
inline constexpr const char* kStopCaptureLabel = "やめる(&S)";
inline constexpr const char* kDefaultsLabel = "初期設定に戻す(&R)";
inline constexpr const char* kControlsCancelLabel = "ｷｬﾝｾﾙ";
inline constexpr const char* kControlsHint =
    "ボタンを選んで「キーを追加」を押し、割り当てるキーを押してください。";
inline constexpr char kPressKeyText[] = "「%s」に割り当てるキーを押してください。";
inline constexpr char kPressPadText[] =
    "「%s」に割り当てるパッドのボタンを押すか、スティックを倒してください。";
inline constexpr char kKeyAddedText[] = "%s を「%s」に割り当てました。";
inline constexpr char kKeyAlreadyText[] = "%s はもう「%s」に割り当ててあります。";
inline constexpr char kKeyMovedText[] = "%s を「%s」から「%s」に移しました。";
inline constexpr char kKeyOwnedText[] =
    "%s はメニューとウィンドウが使うキーなので割り当てられません。";
inline constexpr const char* kKeyWithAltText =
    "Alt と一緒に押したキーはメニューが使うので割り当てられません。";
inline constexpr const char* kNoSuchKeyText = "このキーは割り当てられません。";
inline constexpr char kButtonFullText[] = "「%s」にはこれ以上割り当てられません（12 個まで）。";
inline constexpr const char* kDefaultsRestoredText = "初期設定に戻しました。";
inline constexpr char kNoKeysLeftText[] = "「%s」にキーが一つもありません。";
inline constexpr char kNoPadInputsLeftText[] = "「%s」にパッドのボタンが一つもありません。";
