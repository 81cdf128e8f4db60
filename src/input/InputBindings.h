#pragma once
// Which keys and which pad inputs make each of the game's four buttons, and how they are kept
// in the settings file's [Controls] group.
//
// The group has eight keys. Left, Right, Fire and Cancel are comma-separated key names (see
// KeyNames.h), PadLeft to PadCancel comma-separated controller input names (see PadInputName);
// a key that is missing, or whose list holds nothing usable, means that button's default:
//
//     Left=Left,KP_Left,z
//     Right=Right,KP_Right,c
//     Fire=Up,Down,KP_Begin,KP_Up,space,Control_R,Control_L,Return,KP_Enter
//     Cancel=Escape,KP_Insert,Shift_L,Shift_R
//     PadLeft=dpleft,-leftx
//     PadRight=dpright,+leftx
//     PadFire=a
//     PadCancel=b,start
//
// Reading a list, each name that cannot be used is skipped with a trace line: names no key (or
// no controller input) carries, keys the window owns (IsBindableKey), and names past the twelfth.
// A key or input makes at most one button. Named twice in one list it counts once; named in two
// lists, the first list in the order above keeps it and the later one skips it with a trace
// line; and a button that falls back to its default leaves out what another button's own list
// took (so "Fire=Escape" takes Escape from the default cancel keys).
//
// The application's side, in a few lines (cfg a wxFileConfig on settings.ini, in /Controls):
//
//     // at start, after CGame::Init
//     std::map<std::string, std::string> values;
//     for (const char* key : CInputBindings::kSettingKeys)
//         if (wxString v; cfg.Read(key, &v)) values[key] = v.utf8_string();
//     input->SetBindings(CInputBindings::FromSettings(values));
//     input->LoadPadMappings(configFolder);  // $XDG_CONFIG_HOME/quillorvane
//
//     // at exit
//     for (const auto& [key, value] : input->GetBindings().ToSettings())
//         cfg.Write(key, wxString::FromUTF8(value));
//
// A controls dialog works on a copy of GetBindings(): it shows GetKeys and GetPadInputs by
// KeyName and PadInputName; a key pressed in it is
// ScanCodeFromX11Keycode(event.GetRawKeyFlags()) handed to AddKey; a pad input is caught by
// polling CGameInput::PeekPadInputs() for a bit that was not set before; "defaults" is
// RestoreDefaults(); OK hands the copy back with SetBindings. A button left with an empty list
// is written empty and so reads as its default at the next start: the dialog should not accept
// one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Button bits; 0x01 and 0x02 are never set.
inline constexpr int BTN_LEFT = 0x04;
inline constexpr int BTN_RIGHT = 0x08;
inline constexpr int BTN_FIRE = 0x10;
inline constexpr int BTN_CANCEL = 0x20;

enum class GameButton { Left, Right, Fire, Cancel };
inline constexpr std::array<GameButton, 4> kGameButtons = {GameButton::Left, GameButton::Right,
                                                           GameButton::Fire, GameButton::Cancel};
// BTN_LEFT for GameButton::Left and so on.
inline constexpr int ButtonBit(GameButton button) {
    return BTN_LEFT << static_cast<int>(button);
}

class CInputBindings {
public:
    // The most keys, and the most pad inputs, one button can have.
    static constexpr size_t kMaxPerButton = 12;
    // The [Controls] keys: the four key lists, then the four pad lists, each in button order.
    static constexpr std::array<const char*, 8> kSettingKeys = {
        "Left", "Right", "Fire", "Cancel", "PadLeft", "PadRight", "PadFire", "PadCancel"};

    // The defaults.
    CInputBindings();

    // Scan codes of the key table, in the order they were bound.
    const std::vector<uint8_t>& GetKeys(GameButton button) const { return m_keys[Index(button)]; }
    // PadInput values, in the order they were bound.
    const std::vector<uint8_t>& GetPadInputs(GameButton button) const {
        return m_pads[Index(button)];
    }

    // Gives the key to button, taking it from whichever button had it. False, and nothing
    // changes, when the key cannot be bound (IsBindableKey) or button has kMaxPerButton keys;
    // true when button had it already.
    bool AddKey(GameButton button, int scanCode);
    // False when button did not have the key.
    bool RemoveKey(GameButton button, int scanCode);
    // The button the key makes, if any.
    std::optional<GameButton> FindKey(int scanCode) const;

    // The same for controller inputs (PadInput values).
    bool AddPadInput(GameButton button, int input);
    bool RemovePadInput(GameButton button, int input);
    std::optional<GameButton> FindPadInput(int input) const;

    void RestoreDefaults() { *this = CInputBindings(); }

    // From the [Controls] values present in the file (a key absent from the map is a key absent
    // from the file); never fails, see the rules above.
    static CInputBindings FromSettings(const std::map<std::string, std::string>& values);
    // All eight keys with their lists, in kSettingKeys order.
    std::vector<std::pair<std::string, std::string>> ToSettings() const;

    friend bool operator==(const CInputBindings&, const CInputBindings&) = default;

private:
    using Lists = std::array<std::vector<uint8_t>, 4>;
    static size_t Index(GameButton button) { return static_cast<size_t>(button); }

    Lists m_keys;
    Lists m_pads;
};
