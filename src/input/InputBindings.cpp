/*
 * Keeps four lists of codes for keys and four for pad inputs, one per button, and sees to it that
 * a code stands in at most one list of its kind. Both kinds go through the same helpers, with a
 * ListKind supplying the names, the bindable test and the defaults. The two ways in settle
 * conflicts differently: Add takes a code away from its present button, while Parse lets the
 * earlier list keep it.
 */
#include "input/InputBindings.h"

#include <algorithm>

#include "input/InputTrace.h"
#include "input/Joystick.h"
#include "input/KeyNames.h"

namespace {

using Lists = std::array<std::vector<uint8_t>, 4>;

// Made on first use: a CInputBindings may be built while the program's static objects are
// being set up, in whatever order, and must find its defaults then too.
const Lists& DefaultKeys() {
    // The rows follow the order of GameButton, whose value is the index; the order within a row is
    // the one Format writes.
    static const Lists lists = {{
        // cursor left, numeric pad 4, Z
        {0xCB, 0x4B, 0x2C},
        // cursor right, numeric pad 6, C
        {0xCD, 0x4D, 0x2E},
        // cursor up and down, numeric pad 5 and 8, space, both Ctrls, Enter, numeric pad Enter
        {0xC8, 0xD0, 0x4C, 0x48, 0x39, 0x9D, 0x1D, 0x1C, 0x9C},
        // Escape, numeric pad 0, both Shifts
        {0x01, 0x52, 0x2A, 0x36},
    }};
    return lists;
}

const Lists& DefaultPads() {
    static const Lists lists = {{
        {kPadDpadLeft, kPadLeftXMinus},
        {kPadDpadRight, kPadLeftXPlus},
        {kPadA},
        {kPadB, kPadStart},
    }};
    return lists;
}

// What tells the two kinds of list apart when they are read and written.
struct ListKind {
    const char* what;                   // for the trace: "key" or "pad input"
    size_t firstSetting;                // index of the first of its four keys in kSettingKeys
    int (*fromName)(std::string_view);  // -1 for a name nothing carries
    std::string_view (*toName)(int);
    bool (*bindable)(int);
    const Lists& (*defaults)();
};

// Turns the lookup's 0 into -1, so that Parse can use one test for both kinds.
int KeyFromName(std::string_view name) {
    const int code = ScanCodeFromKeyName(name);
    return code ? code : -1;
}

// An input can be bound exactly when it has a name, so whatever is bound can also be written to
// the settings.
bool AnyPadInput(int input) {
    return !PadInputName(input).empty();
}

const ListKind kKeyLists = {"key", 0, KeyFromName, KeyName, IsBindableKey, DefaultKeys};
const ListKind kPadLists = {"pad input",  4,           PadInputFromName,
                            PadInputName, AnyPadInput, DefaultPads};

// The comparison is made as int, so a code of 0x1CB is not mistaken for 0xCB. Remove relies on
// this before it narrows the code to a byte.
bool Contains(const std::vector<uint8_t>& list, int code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Every refusal comes before the first change, so false leaves all lists as they were: moving
// Escape from Cancel to a Fire list that already has 12 keys fails, and Cancel keeps Escape. A
// code the button already has succeeds even when its list is full.
bool Add(const ListKind& kind, Lists& lists, size_t index, int code) {
    if (!kind.bindable(code)) return false;
    std::vector<uint8_t>& list = lists[index];
    if (Contains(list, code)) return true;
    if (list.size() >= CInputBindings::kMaxPerButton) return false;
    // Erasing from all four lists before the push is what keeps a code with one button.
    for (std::vector<uint8_t>& other : lists) std::erase(other, static_cast<uint8_t>(code));
    list.push_back(static_cast<uint8_t>(code));
    return true;
}

bool Remove(Lists& lists, size_t index, int code) {
    if (!Contains(lists[index], code)) return false;
    std::erase(lists[index], static_cast<uint8_t>(code));
    return true;
}

std::optional<GameButton> Find(const Lists& lists, int code) {
    for (GameButton b : kGameButtons)
        if (Contains(lists[static_cast<size_t>(b)], code)) return b;
    return std::nullopt;
}

// Works in two passes: the lists from the settings in button order, then the defaults for buttons
// that got nothing. With only "Left=c,z" given, Left becomes 0x2E, 0x2C; Right then falls back to
// 0xCD, 0x4D, 0x2E and loses 0x2E, which Left has taken.
Lists Parse(const ListKind& kind, const std::map<std::string, std::string>& values) {
    Lists lists;
    std::array<bool, 4> own{};
    for (size_t i = 0; i < 4; ++i) {
        const std::string setting = CInputBindings::kSettingKeys[kind.firstSetting + i];
        const auto found = values.find(setting);
        if (found == values.end()) continue;
        const std::string_view text = found->second;
        const auto note = [&](const std::string& what) {
            InputTrace("controls: " + setting + ": " + what);
        };
        size_t start = 0;
        // The test is <= so that the end of the text is reached as an empty name. For "z," the
        // first round sets start to 2, the text's size; the second reads an empty name and sets
        // start to 3, which ends the loop.
        while (start <= text.size()) {
            size_t comma = text.find(',', start);
            if (comma == std::string_view::npos) comma = text.size();
            const std::string_view name = Trim(text.substr(start, comma - start));
            start = comma + 1;
            if (name.empty()) continue;
            const std::string quoted = "\"" + std::string(name) + "\"";
            const int code = kind.fromName(name);
            if (code < 0) {
                note("no " + std::string(kind.what) + " is called " + quoted + ", skipped");
                continue;
            }
            if (!kind.bindable(code)) {
                note(quoted + " belongs to the window and cannot be bound, skipped");
                continue;
            }
            // Must come before the search for an owner, which would find this same button and
            // trace a conflict with itself.
            if (Contains(lists[i], code)) continue;  // said twice; once is enough
            if (const std::optional<GameButton> owner = Find(lists, code)) {
                note(quoted + " is already " +
                     CInputBindings::kSettingKeys[kind.firstSetting + static_cast<size_t>(*owner)] +
                     "'s, skipped");
                continue;
            }
            // Only accepted codes count towards the limit; names skipped above use up no place.
            if (lists[i].size() >= CInputBindings::kMaxPerButton) {
                note(quoted + " is past the twelfth, skipped");
                continue;
            }
            lists[i].push_back(static_cast<uint8_t>(code));
        }
        // Judged by the codes accepted, not by the text: a list whose names were all skipped gets
        // the default, with a trace line, while a blank one gets it silently.
        own[i] = !lists[i].empty();
        if (!own[i] && !Trim(text).empty()) note("nothing usable, the default stays");
    }
    // The defaults go last, so that they give way to whatever a list of the file took.
    for (size_t i = 0; i < 4; ++i) {
        if (own[i]) continue;
        for (uint8_t code : kind.defaults()[i]) {
            // This can leave a button with nothing: "PadLeft=a" takes the only default of PadFire,
            // whose list then stays empty.
            if (Find(lists, code)) {
                InputTrace("controls: " +
                           std::string(CInputBindings::kSettingKeys[kind.firstSetting + i]) +
                           ": default \"" + std::string(kind.toName(code)) +
                           "\" is bound elsewhere, left out");
                continue;
            }
            lists[i].push_back(code);
        }
    }
    return lists;
}

std::string Format(const ListKind& kind, const std::vector<uint8_t>& list) {
    std::string text;
    for (uint8_t code : list) {
        if (!text.empty()) text += ',';
        text += kind.toName(code);
    }
    return text;
}

}  // namespace

CInputBindings::CInputBindings() : m_keys(DefaultKeys()), m_pads(DefaultPads()) {}

bool CInputBindings::AddKey(GameButton button, int scanCode) {
    return Add(kKeyLists, m_keys, Index(button), scanCode);
}

bool CInputBindings::RemoveKey(GameButton button, int scanCode) {
    return Remove(m_keys, Index(button), scanCode);
}

std::optional<GameButton> CInputBindings::FindKey(int scanCode) const {
    return Find(m_keys, scanCode);
}

bool CInputBindings::AddPadInput(GameButton button, int input) {
    return Add(kPadLists, m_pads, Index(button), input);
}

bool CInputBindings::RemovePadInput(GameButton button, int input) {
    return Remove(m_pads, Index(button), input);
}

std::optional<GameButton> CInputBindings::FindPadInput(int input) const {
    return Find(m_pads, input);
}

CInputBindings CInputBindings::FromSettings(const std::map<std::string, std::string>& values) {
    CInputBindings b;
    // Keys and pad inputs are parsed apart, so a scan code and a pad input with the same number do
    // not conflict.
    b.m_keys = Parse(kKeyLists, values);
    b.m_pads = Parse(kPadLists, values);
    return b;
}

std::vector<std::pair<std::string, std::string>> CInputBindings::ToSettings() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t i = 0; i < 4; ++i) out.emplace_back(kSettingKeys[i], Format(kKeyLists, m_keys[i]));
    // The pad settings follow the four key settings, so Fire, index 2, is written under index 6,
    // PadFire.
    for (size_t i = 0; i < 4; ++i)
        out.emplace_back(kSettingKeys[4 + i], Format(kPadLists, m_pads[i]));
    return out;
}
