// Keys and pad inputs bound to the four buttons: the names they are written with, the defaults,
// reading and writing the settings, and the reader going by them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "input/GameInput.h"
#include "input/InputBindings.h"
#include "input/InputTrace.h"
#include "input/KeyNames.h"

namespace {

using Settings = std::map<std::string, std::string>;

// Collects the trace lines written while it lives.
class TraceLines {
public:
    // The sink captures this, so the object must stay where it was built until it is destroyed.
    TraceLines() {
        SetInputTraceSink([this](const std::string& line) { lines.push_back(line); });
    }
    // Clearing the sink keeps later trace lines from reaching a dead object. It clears whatever
    // sink is set, so two collectors cannot overlap: the first to go would silence the other.
    ~TraceLines() { SetInputTraceSink(nullptr); }
    // Lines are joined in the order they were written, each ended by a newline, so an empty result
    // means nothing was traced.
    std::string All() const {
        std::string all;
        for (const std::string& l : lines) all += l + "\n";
        return all;
    }
    std::vector<std::string> lines;
};

std::vector<std::string> NamesOfKeys(const std::vector<uint8_t>& codes) {
    std::vector<std::string> names;
    for (uint8_t c : codes) names.emplace_back(KeyName(c));
    return names;
}

std::vector<std::string> PadNames(const std::vector<uint8_t>& inputs) {
    std::vector<std::string> names;
    for (uint8_t i : inputs) names.emplace_back(PadInputName(i));
    return names;
}

// Looks the key up in what would be written to the file. The fallback text differs from an empty
// value, which is a legitimate result for a button that has lost its last input.
std::string Setting(const CInputBindings& b, const std::string& key) {
    for (const auto& [k, v] : b.ToSettings())
        if (k == key) return v;
    return "<missing>";
}

TEST(KeyNames, NameTheKeysTheWindowReports) {
    struct Case {
        int x11Keycode;
        const char* name;
    };
    // The hardware codes of a PC keyboard under X, through the key table's codes, to names.
    for (Case c : {Case{9, "Escape"},
                   {65, "space"},
                   {36, "Return"},
                   {104, "KP_Enter"},
                   {84, "KP_Begin"},
                   {80, "KP_Up"},
                   {90, "KP_Insert"},
                   {37, "Control_L"},
                   {105, "Control_R"},
                   {50, "Shift_L"},
                   {62, "Shift_R"},
                   {53, "x"},
                   {10, "1"},
                   {113, "Left"},
                   {116, "Down"},
                   {112, "Prior"},
                   {94, "less"},
                   {135, "Menu"}})
        EXPECT_EQ(KeyName(ScanCodeFromX11Keycode(c.x11Keycode)), c.name) << c.x11Keycode;
}

// Going from code to name and back also proves the names unique: if two codes shared one, the
// lookup could return only one of them and the other would fail. Codes without a name are passed
// over.
TEST(KeyNames, EveryNameLeadsBackToItsKey) {
    for (int code = 0; code < 256; ++code) {
        const std::string_view name = KeyName(code);
        if (!name.empty()) {
            EXPECT_EQ(ScanCodeFromKeyName(name), code) << name;
        }
    }
    struct Case {
        const char* name;
        const char* key;  // "" for none
    };
    // Lookup ignores case and accepts the Page names as aliases, yet KeyName gives back the one
    // canonical spelling. A failed lookup must yield a code that itself has no name. The trailing
    // blank in the last row counts as part of the name, so trimming is left to whoever splits a
    // list.
    for (Case c : {Case{"X", "x"},
                   {"RETURN", "Return"},
                   {"Page_Up", "Prior"},
                   {"KP_Page_Down", "KP_Next"},
                   {"", ""},
                   {"Spacebar", ""},
                   {"KP_5", ""},
                   {"space ", ""}})
        EXPECT_EQ(KeyName(ScanCodeFromKeyName(c.name)), c.key) << c.name;
}

TEST(KeyNames, TheWindowsOwnKeysCannotBeBound) {
    struct Case {
        const char* name;
        bool bindable;
    };
    for (Case c : {Case{"F1", false},
                   {"F4", false},
                   {"F5", false},
                   {"F9", false},
                   {"F10", false},
                   {"Alt_L", false},
                   {"Alt_R", false},
                   {"F2", true},
                   {"F12", true},
                   {"x", true},
                   {"Super_L", true}})
        EXPECT_EQ(IsBindableKey(ScanCodeFromKeyName(c.name)), c.bindable) << c.name;
    // Codes no key has.
    for (int code : {0, 0x54, 0x80, 256, -1}) EXPECT_FALSE(IsBindableKey(code)) << code;
}

TEST(PadInputs, NamesAreSdlsAndGoBothWays) {
    // Pad inputs are numbered from 0 without gaps, so each number below the count must have a name
    // that leads back to it.
    for (int i = 0; i < kPadInputCount; ++i) {
        ASSERT_FALSE(PadInputName(i).empty()) << i;
        EXPECT_EQ(PadInputFromName(PadInputName(i)), i) << PadInputName(i);
    }
    EXPECT_EQ(PadInputFromName("A"), kPadA);
    EXPECT_EQ(PadInputFromName("dpleft"), kPadDpadLeft);
    EXPECT_EQ(PadInputFromName("-leftx"), kPadLeftXMinus);
    EXPECT_EQ(PadInputFromName("leftx"), -1);  // an axis has two directions: say which
    EXPECT_EQ(PadInputFromName(""), -1);
    EXPECT_TRUE(PadInputName(kPadInputCount).empty());
}

// The axis range -32768 to 32767 spans 65535, a third of which is 21845. That puts the middle
// third at -10923 to 10922 with both ends still at rest, which is why the limits look lopsided:
// -10924 and 10923 are the first values that count. A trigger also starts at 10923, just above
// 32767 / 3.
TEST(PadInputs, SticksCountBeyondTheOuterThirdsAndTriggersAThirdOfTheWay) {
    struct Case {
        int axis;
        int value;
        uint32_t inputs;
    };
    // A pad input's number is its bit position in the mask, for buttons and axis directions alike.
    const auto bit = [](int input) { return 1u << input; };
    for (Case c : {Case{PadReading::kLeftX, -10923, 0},
                   {PadReading::kLeftX, -10924, bit(kPadLeftXMinus)},
                   {PadReading::kLeftX, -32768, bit(kPadLeftXMinus)},
                   {PadReading::kLeftX, 10922, 0},
                   {PadReading::kLeftX, 10923, bit(kPadLeftXPlus)},
                   {PadReading::kLeftY, -20000, bit(kPadLeftYMinus)},
                   {PadReading::kRightX, 32767, bit(kPadRightXPlus)},
                   {PadReading::kRightY, -32768, bit(kPadRightYMinus)},
                   {PadReading::kLeftTrigger, 10922, 0},
                   {PadReading::kLeftTrigger, 10923, bit(kPadLeftTrigger)},
                   {PadReading::kRightTrigger, 32767, bit(kPadRightTrigger)}}) {
        // A new reading for each case leaves the other axes at rest, so the exact comparison sees
        // one axis alone.
        PadReading r;
        r.axes[c.axis] = static_cast<int16_t>(c.value);
        EXPECT_EQ(PadInputsOf(r), c.inputs) << c.axis << " " << c.value;
    }
    PadReading r;
    // The constant sets bits 21 to 31. They have to be dropped, because buttons and axis
    // directions share one mask and a stray bit could pass for a stick or trigger.
    r.buttons = bit(kPadA) | bit(kPadDpadLeft) | 0xFFE00000u;  // no such buttons above the last
    EXPECT_EQ(PadInputsOf(r), bit(kPadA) | bit(kPadDpadLeft));
}

TEST(Bindings, DefaultsAreWrittenOutInFull) {
    // The comparison is by position, so both the order of the settings and the order of names
    // within each list are pinned. The table in ReadingTheSettings relies on it too, taking Fire's
    // default from index 2.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Left", "Left,KP_Left,z"},
        {"Right", "Right,KP_Right,c"},
        {"Fire", "Up,Down,KP_Begin,KP_Up,space,Control_R,Control_L,Return,KP_Enter"},
        {"Cancel", "Escape,KP_Insert,Shift_L,Shift_R"},
        {"PadLeft", "dpleft,-leftx"},
        {"PadRight", "dpright,+leftx"},
        {"PadFire", "a"},
        {"PadCancel", "b,start"},
    };
    EXPECT_EQ(CInputBindings().ToSettings(), expected);
    // Nothing in the file, empty values and the defaults written out all read as the defaults.
    TraceLines trace;
    EXPECT_EQ(CInputBindings::FromSettings({}), CInputBindings());
    Settings empty, written;
    for (const auto& [key, value] : expected) {
        empty[key] = " ";
        written[key] = value;
    }
    EXPECT_EQ(CInputBindings::FromSettings(empty), CInputBindings());
    EXPECT_EQ(CInputBindings::FromSettings(written), CInputBindings());
    // One collector covers all three reads: neither a blank value nor a default spelled out in
    // full may be reported as a conflict or an error.
    EXPECT_EQ(trace.All(), "");
}

TEST(Bindings, ReadingTheSettings) {
    struct Case {
        const char* what;
        Settings values;
        std::string key;                  // the list looked at
        std::string result;               // as written back
        std::vector<std::string> traced;  // parts of the trace, in order
    };
    // The letter c is left out because it is one of Right's defaults, so the case is about the
    // limit alone.
    const std::string thirteen = "a,b,d,e,f,g,h,i,j,k,l,m,n";
    // Precedence follows the buttons and not the settings: the map yields Fire before Left, yet
    // Left keeps space when both list it. Lists from the settings also beat defaults, even those
    // of an earlier button: PadFire's "-leftx" takes it from PadLeft. A default thus loses only
    // the items claimed elsewhere, and may end up empty, as PadFire does in the last case.
    const Case cases[] = {
        {"one key", {{"Fire", "x"}}, "Fire", "x", {}},
        {"blanks, empty items, the same key twice",
         {{"Fire", " x , space,,X"}},
         "Fire",
         "x,space",
         {}},
        {"unknown and window keys skipped",
         {{"Fire", "x,nosuchkey,F1,Alt_L"}},
         "Fire",
         "x",
         {"Fire: no key is called \"nosuchkey\"", "Fire: \"F1\" belongs to the window",
          "Fire: \"Alt_L\" belongs to the window"}},
        {"nothing usable",
         {{"Fire", "F1,bogus"}},
         "Fire",
         CInputBindings().ToSettings()[2].second,
         {"\"F1\"", "\"bogus\"", "Fire: nothing usable, the default stays"}},
        {"a key in two lists stays with the first",
         {{"Left", "z,space"}, {"Fire", "space,x"}},
         "Fire",
         "x",
         {"Fire: \"space\" is already Left's, skipped"}},
        {"the first keeps it",
         {{"Left", "z,space"}, {"Fire", "space,x"}},
         "Left",
         "z,space",
         {"Fire: \"space\" is already Left's"}},
        {"a default gives way to a list",
         {{"Fire", "Escape"}},
         "Cancel",
         "KP_Insert,Shift_L,Shift_R",
         {"Cancel: default \"Escape\" is bound elsewhere"}},
        {"at most twelve",
         {{"Left", thirteen}},
         "Left",
         "a,b,d,e,f,g,h,i,j,k,l,m",
         {"Left: \"n\" is past the twelfth"}},
        {"the page keys' other names",
         {{"Right", "Page_Up,KP_Page_Down"}},
         "Right",
         "Prior,KP_Next",
         {}},
        {"pad inputs", {{"PadFire", "x, A"}}, "PadFire", "x,a", {}},
        {"an unknown pad input",
         {{"PadFire", "q"}},
         "PadFire",
         "a",
         {"PadFire: no pad input is called \"q\"", "PadFire: nothing usable"}},
        {"a pad default gives way",
         {{"PadFire", "-leftx"}},
         "PadLeft",
         "dpleft",
         {"PadLeft: default \"-leftx\" is bound elsewhere"}},
        {"keys and pad inputs are apart",
         {{"Fire", "a"}, {"PadCancel", "a"}},
         "PadFire",
         "",
         {"PadFire: default \"a\" is bound elsewhere"}},
    };
    for (const Case& c : cases) {
        // Made before the settings are read, and anew for each case, so it holds this case's
        // messages only.
        TraceLines trace;
        const CInputBindings b = CInputBindings::FromSettings(c.values);
        EXPECT_EQ(Setting(b, c.key), c.result) << c.what;
        // Copied before the second read below, whose own messages therefore play no part in the
        // checks.
        const std::string all = trace.All();
        // The search resumes behind the previous match, which enforces the order of the parts
        // while letting other text stand between them. A missing part leaves the position alone,
        // so the later ones are still looked for.
        size_t at = 0;
        for (const std::string& part : c.traced) {
            const size_t found = all.find(part, at);
            EXPECT_NE(found, std::string::npos) << c.what << ": " << part << " in\n" << all;
            if (found != std::string::npos) at = found + part.size();
        }
        // A case that lists no parts demands silence; one that does tolerates further lines.
        if (c.traced.empty()) {
            EXPECT_EQ(all, "") << c.what;
        }
        // Whatever was read comes back the same through the file.
        Settings back;
        // An empty list is the delicate one: PadFire written as "" is read as its default "a", but
        // PadCancel's list still claims that, so it comes out empty again.
        for (const auto& [key, value] : b.ToSettings()) back[key] = value;
        EXPECT_EQ(CInputBindings::FromSettings(back), b) << c.what;
    }
}

TEST(Bindings, AddingMovesAKeyAndRefusesWhatCannotBeBound) {
    CInputBindings b;
    const int space = ScanCodeFromKeyName("space");
    const int x = ScanCodeFromKeyName("x");
    EXPECT_EQ(b.FindKey(space), GameButton::Fire);
    // Adding a key that belongs to another button takes it away there and appends it here, so a
    // key has one button at most and the remaining keys keep their order.
    EXPECT_TRUE(b.AddKey(GameButton::Cancel, space));
    EXPECT_EQ(b.FindKey(space), GameButton::Cancel);
    EXPECT_EQ(NamesOfKeys(b.GetKeys(GameButton::Fire)),
              (std::vector<std::string>{"Up", "Down", "KP_Begin", "KP_Up", "Control_R", "Control_L",
                                        "Return", "KP_Enter"}));
    EXPECT_EQ(NamesOfKeys(b.GetKeys(GameButton::Cancel)).back(), "space");
    // Again: no change.
    const CInputBindings before = b;
    // Adding a key its button already has succeeds and does not move it to the end.
    EXPECT_TRUE(b.AddKey(GameButton::Cancel, space));
    EXPECT_EQ(b, before);
    // Two window keys, two codes without a key, and one outside the range. The lists hold 8-bit
    // codes, so 300 must be refused before it is narrowed, or it would turn into 44.
    for (int key : {ScanCodeFromKeyName("F5"), ScanCodeFromKeyName("Alt_R"), 0x54, 0, 300}) {
        EXPECT_FALSE(b.AddKey(GameButton::Left, key)) << key;
        EXPECT_FALSE(b.RemoveKey(GameButton::Left, key)) << key;
    }
    EXPECT_EQ(b, before);
    // Twelve is the most.
    const char* letters[] = {"a", "b", "d", "e", "f", "g", "h", "i", "j"};  // Left has three
    // Three defaults and these nine letters make exactly twelve.
    for (const char* l : letters) EXPECT_TRUE(b.AddKey(GameButton::Left, ScanCodeFromKeyName(l)));
    EXPECT_EQ(b.GetKeys(GameButton::Left).size(), CInputBindings::kMaxPerButton);
    // A full list refuses the key outright: x stays unbound and nothing is pushed out to make
    // room. Removing z frees the place that lets the same call succeed further down.
    EXPECT_FALSE(b.AddKey(GameButton::Left, x));
    EXPECT_EQ(b.FindKey(x), std::nullopt);
    EXPECT_TRUE(b.RemoveKey(GameButton::Left, ScanCodeFromKeyName("z")));
    EXPECT_FALSE(b.RemoveKey(GameButton::Left, ScanCodeFromKeyName("z")));
    EXPECT_TRUE(b.AddKey(GameButton::Left, x));
    b.RestoreDefaults();
    EXPECT_EQ(b, CInputBindings());

    // Pad inputs move between buttons as keys do: b leaves Cancel, which keeps start.
    EXPECT_TRUE(b.AddPadInput(GameButton::Fire, kPadB));
    EXPECT_EQ(PadNames(b.GetPadInputs(GameButton::Fire)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(PadNames(b.GetPadInputs(GameButton::Cancel)), (std::vector<std::string>{"start"}));
    // The count itself is the first number that is no input.
    EXPECT_FALSE(b.AddPadInput(GameButton::Fire, kPadInputCount));
    EXPECT_TRUE(b.RemovePadInput(GameButton::Fire, kPadA));
    // A removed input is bound to nothing; it does not fall back to its default button.
    EXPECT_EQ(b.FindPadInput(kPadA), std::nullopt);
}

TEST(Bindings, TheReaderGoesByThem) {
    CKeyTable keys;
    // The reader works from a pointer to the key table, so the table is declared first and
    // outlives it. No joystick device is passed here.
    CGameInput input(&keys, nullptr);
    const int space = ScanCodeFromKeyName("space");
    const int x = ScanCodeFromKeyName("x");
    input.SetBindings(CInputBindings::FromSettings({{"Fire", "x"}, {"Cancel", "space"}}));
    keys.SetKey(x, true);
    // The first value holds the buttons that are down, the second those newly pressed since the
    // previous read. Each read therefore uses up the presses it reports.
    EXPECT_EQ(input.ReadInput(), (ButtonState{BTN_FIRE, BTN_FIRE}));
    keys.SetKey(x, false);
    keys.SetKey(space, true);
    EXPECT_EQ(input.ReadInput(), (ButtonState{BTN_CANCEL, BTN_CANCEL}));
    keys.SetKey(ScanCodeFromKeyName("Return"), true);  // fire no more
    // Space is still down, so Cancel remains held without being pressed again, and Return adds
    // nothing because the list "x" replaced all of Fire's defaults.
    EXPECT_EQ(input.ReadInput(), (ButtonState{BTN_CANCEL, 0}));
    EXPECT_EQ(NamesOfKeys(input.GetBindings().GetKeys(GameButton::Fire)),
              (std::vector<std::string>{"x"}));
}

// Controllers the test holds by hand, and no raw joystick.
class FakePads : public IJoystickDevice {
public:
    int GetDeviceCount() override { return 0; }
    bool GetCaps(int, JoystickCaps*) override { return false; }
    bool GetPosition(int, JoystickPosition*) override { return false; }
    int GetPadCount() override { return static_cast<int>(pads.size()); }
    // The index is not checked; it has to be below GetPadCount.
    bool GetPad(int index, PadReading* reading) override {
        *reading = pads[index];
        return true;
    }
    // Tests resize and edit this directly, and the next poll sees the change.
    std::vector<PadReading> pads;
};

// Drives the reader through pads whose state the test sets between polls. Googletest builds a new
// fixture for each test, so bindings, focus and held inputs do not carry over. A test must resize
// the pad list before it holds anything, since the helpers index it unchecked.
class ControllerInput : public ::testing::Test {
protected:
    void Hold(size_t pad, int input) { pads->pads[pad].buttons |= 1u << input; }
    void Release(size_t pad, int input) { pads->pads[pad].buttons &= ~(1u << input); }
    // Every poll moves the press detection on, so an extra call between a change and its check
    // would swallow the press.
    ButtonState Poll() { return input.ReadInput(); }
    CKeyTable keys;
    // Owned by the reader below and deleted with it; this pointer only keeps the fake within the
    // test's reach. It must be declared before the reader, because members are initialised in that
    // order.
    FakePads* pads = new FakePads;
    CGameInput input{&keys, std::unique_ptr<IJoystickDevice>(pads)};
};

TEST_F(ControllerInput, EveryPadCountsByItsBoundInputs) {
    pads->pads.resize(2);
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    struct Case {
        size_t pad;
        int input;
        int button;
    };
    // The last two inputs are bound to no button by default, so holding them must leave the state
    // empty.
    for (Case c : {Case{0, kPadA, BTN_FIRE},
                   {1, kPadB, BTN_CANCEL},
                   {1, kPadStart, BTN_CANCEL},
                   {0, kPadDpadLeft, BTN_LEFT},
                   {1, kPadDpadRight, BTN_RIGHT},
                   {0, kPadX, 0},
                   {1, kPadDpadUp, 0}}) {
        Hold(c.pad, c.input);
        // Three polls follow one input through its life: down and new, still down but no longer
        // new, then up.
        EXPECT_EQ(Poll(), (ButtonState{c.button, c.button})) << PadInputName(c.input);
        EXPECT_EQ(Poll(), (ButtonState{c.button, 0})) << PadInputName(c.input);
        Release(c.pad, c.input);
        EXPECT_EQ(Poll(), (ButtonState{0, 0})) << PadInputName(c.input);
    }
    // The stick of one pad and the face button of the other at once.
    pads->pads[0].axes[PadReading::kLeftX] = -20000;
    Hold(1, kPadA);
    EXPECT_EQ(Poll(), (ButtonState{BTN_LEFT | BTN_FIRE, BTN_LEFT | BTN_FIRE}));
    // A second input of a held button presses it again, as a second key does.
    Hold(0, kPadDpadLeft);
    // Only Left shows up as new: the dpad joins the stick that already holds it, while Fire stays
    // down unchanged.
    EXPECT_EQ(Poll(), (ButtonState{BTN_LEFT | BTN_FIRE, BTN_LEFT}));
}

TEST_F(ControllerInput, FollowTheBindingsAndTheWindow) {
    pads->pads.resize(1);
    // The list replaces the default "a", so holding A must do nothing from here on.
    input.SetBindings(CInputBindings::FromSettings({{"PadFire", "x,lefttrigger"}}));
    Hold(0, kPadA);
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    pads->pads[0].axes[PadReading::kLeftTrigger] = 30000;
    EXPECT_EQ(Poll(), (ButtonState{BTN_FIRE, BTN_FIRE}));
    // In the background every pad input is up; back in front, one still held is pressed anew.
    keys.SetFocus(false);
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    // Peeking ignores both focus and bindings: it still reports the trigger in the background, and
    // A although no button uses it.
    EXPECT_EQ(input.PeekPadInputs(), (1u << kPadA) | (1u << kPadLeftTrigger));
    keys.SetFocus(true);
    EXPECT_EQ(Poll(), (ButtonState{BTN_FIRE, BTN_FIRE}));
    // Switched off, the pads freeze.
    input.SetJoystickEnabled(false);
    // The trigger is let go while the pads are off, so switching them on again must not bring back
    // the Fire held before.
    pads->pads[0] = PadReading{};
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    input.SetJoystickEnabled(true);
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
}

}  // namespace
