// The four buttons from keys and joystick: held and pressed per poll, focus, switching devices
// off, pads coming and going, recorded input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "input/GameInput.h"
#include "input/SdlJoystick.h"

namespace {

// A joystick the test moves by hand.
class FakeJoystick : public IJoystickDevice {
public:
    int GetDeviceCount() override { return count; }
    bool GetCaps(int id, JoystickCaps* c) override {
        // The count is tested first, so capsReadable is indexed with ids below count; a test must
        // keep count at 2 or less, the size of that array.
        if (id >= count || !capsReadable[id]) return false;
        *c = caps;
        return true;
    }
    bool GetPosition(int id, JoystickPosition* p) override {
        // Counted before the checks, so refused reads count too. An id that was never read shows
        // 0.
        ++reads[id];
        // Clearing attached makes reads fail while GetDeviceCount still reports the pad, so a test
        // can fake a lost pad and a lower count separately.
        if (id >= count || !attached) return false;
        *p = pos;
        return true;
    }
    int AddPadMappings(const std::string& path) override {
        mappingFiles.push_back(path);
        return 1;
    }
    void Centre() {
        pos.x = (caps.xMin + caps.xMax) / 2;
        pos.y = (caps.yMin + caps.yMax) / 2;
        pos.buttons = 0;
    }

    int count = 1;
    bool capsReadable[2] = {true, true};
    bool attached = true;
    JoystickCaps caps{0, 65535, 0, 65535, 4};
    // 32767 lies between the outer thirds of the default range, so an untouched pad gives no
    // button.
    JoystickPosition pos{32767, 32767, 0};
    std::map<int, int> reads;
    std::vector<std::string> mappingFiles;
};

// Keyboard alone, with no joystick device. The key table is declared before the input because the
// input is built with its address.
class KeyboardInput : public ::testing::Test {
protected:
    // Each call is one poll: it also moves the state that the next poll's pressed bits are
    // measured against, so an extra call changes what follows.
    ButtonState Poll() { return input.ReadInput(); }
    CKeyTable keys;
    CGameInput input{&keys, nullptr};
};

constexpr int kSpace = 0x39, kEnter = 0x1C, kZ = 0x2C, kEscape = 0x01;

TEST_F(KeyboardInput, EveryKeyOfTheTableMakesItsButton) {
    // The list below names Binding in its first entry; that fixes the element type for the bare
    // braces after it.
    struct Binding {
        int scanCode;
        int button;
    };
    // Cursor keys, numeric pad, letters, space, Ctrl, Enter, Escape, Shift.
    for (Binding b : {Binding{0xCB, BTN_LEFT},
                      {0x4B, BTN_LEFT},
                      {0x2C, BTN_LEFT},
                      {0xCD, BTN_RIGHT},
                      {0x4D, BTN_RIGHT},
                      {0x2E, BTN_RIGHT},
                      {0xC8, BTN_FIRE},
                      {0xD0, BTN_FIRE},
                      {0x4C, BTN_FIRE},
                      {0x48, BTN_FIRE},
                      {0x39, BTN_FIRE},
                      {0x9D, BTN_FIRE},
                      {0x1D, BTN_FIRE},
                      {0x1C, BTN_FIRE},
                      {0x9C, BTN_FIRE},
                      {0x01, BTN_CANCEL},
                      {0x52, BTN_CANCEL},
                      {0x2A, BTN_CANCEL},
                      {0x36, BTN_CANCEL}}) {
        // Each key goes through three polls: down gives held and pressed, still down gives held
        // alone, up gives nothing. It is released before the next key, so no binding can hide
        // behind another. ButtonState lists held first, then pressed.
        keys.SetKey(b.scanCode, true);
        EXPECT_EQ(Poll(), (ButtonState{b.button, b.button})) << std::hex << b.scanCode;
        EXPECT_EQ(Poll(), (ButtonState{b.button, 0})) << std::hex << b.scanCode;
        keys.SetKey(b.scanCode, false);
        EXPECT_EQ(Poll(), (ButtonState{0, 0})) << std::hex << b.scanCode;
    }
}

TEST_F(KeyboardInput, OtherKeysMakeNothing) {
    // Among them the keys beside the table's: right Alt, Home, numeric pad 2, X, Tab, A.
    for (int code : {0xB8, 0xC7, 0x50, 0x2D, 0x0F, 0x1E}) keys.SetKey(code, true);
    // All six keys are down in this one poll, so a binding on any of them would show.
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
}

TEST_F(KeyboardInput, ASecondKeyOfAHeldButtonPressesItAgain) {
    keys.SetKey(kSpace, true);
    EXPECT_EQ(Poll(), (ButtonState{BTN_FIRE, BTN_FIRE}));
    keys.SetKey(kEnter, true);
    // Pressed is worked out per key and not from the merged held bits: Enter went down since the
    // last poll, so fire is pressed again although space never let go.
    EXPECT_EQ(Poll(), (ButtonState{BTN_FIRE, BTN_FIRE}));
    EXPECT_EQ(Poll(), (ButtonState{BTN_FIRE, 0}));
    // Enter still holds fire, so letting go of space changes nothing.
    keys.SetKey(kSpace, false);
    EXPECT_EQ(Poll(), (ButtonState{BTN_FIRE, 0}));
}

TEST_F(KeyboardInput, PressedMeansSinceThePreviousPoll) {
    // A tap between two polls that the polls never see is lost, as with a device read.
    keys.SetKey(kZ, true);
    // The table keeps the present state of a key and no history, so this release wipes out the
    // press before a poll can see it.
    keys.SetKey(kZ, false);
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    // Buttons together, each pressed once.
    keys.SetKey(kZ, true);
    keys.SetKey(kEscape, true);
    EXPECT_EQ(Poll(), (ButtonState{BTN_LEFT | BTN_CANCEL, BTN_LEFT | BTN_CANCEL}));
    keys.SetKey(kZ, false);
    keys.SetKey(0xCD, true);
    // Escape was down at the previous poll too, so cancel stays in held but drops out of pressed;
    // cursor right is new and appears in both.
    EXPECT_EQ(Poll(), (ButtonState{BTN_RIGHT | BTN_CANCEL, BTN_RIGHT}));
}

TEST_F(KeyboardInput, InTheBackgroundEveryKeyIsUp) {
    keys.SetKey(kSpace, true);
    // This poll makes space part of the previous state, so the later press has to show that losing
    // the focus cleared it.
    Poll();
    keys.SetFocus(false);
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    keys.SetKey(kZ, true);  // no key reaches a window without the focus
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    keys.SetFocus(true);
    // The key held across the switch was forgotten; pressed again, it counts as pressed.
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    keys.SetKey(kSpace, true);
    EXPECT_EQ(Poll(), (ButtonState{BTN_FIRE, BTN_FIRE}));
}

TEST_F(KeyboardInput, ASwitchedOffKeyboardFreezesAndResumes) {
    keys.SetKey(kZ, true);
    Poll();
    input.SetKeyboardEnabled(false);
    keys.SetKey(kZ, false);
    keys.SetKey(kSpace, true);
    // While switched off the keyboard gives nothing, and these two polls must not update the
    // remembered key state. If they did, space would look held already once the keyboard is back
    // on, and its press would be lost.
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    input.SetKeyboardEnabled(true);
    // The previous state is the one frozen before: Z was held, space was not.
    EXPECT_EQ(Poll(), (ButtonState{BTN_FIRE, BTN_FIRE}));
}

TEST(KeyTable, IgnoresCodesOutsideTheTable) {
    CKeyTable keys;
    keys.SetKey(-1, true);
    // Valid codes run from 0 to 255, so 256 is the first one past the end. Codes outside are
    // ignored when set and read as up.
    keys.SetKey(256, true);
    keys.SetKey(255, true);
    EXPECT_FALSE(keys.IsDown(-1));
    EXPECT_FALSE(keys.IsDown(256));
    EXPECT_TRUE(keys.IsDown(255));
    keys.ReleaseAll();
    EXPECT_FALSE(keys.IsDown(255));
}

TEST(KeyTable, X11KeycodesGiveDirectInputScanCodes) {
    struct Case {
        int keycode;
        int scanCode;
    };
    // The main-block keycodes are the scan code plus 8: 52 - 8 = 44 = 0x2C. From 104 on the listed
    // keys have codes of their own, such as 113 to 0xCB. Keycodes without a key, negative ones
    // included, give 0.
    for (Case c : {Case{9, 0x01}, {52, 0x2C},  {54, 0x2E},  {65, 0x39},  {37, 0x1D},
                   {36, 0x1C},    {50, 0x2A},  {62, 0x36},  {83, 0x4B},  {84, 0x4C},
                   {85, 0x4D},    {80, 0x48},  {90, 0x52},  {96, 0x58},  {104, 0x9C},
                   {105, 0x9D},   {113, 0xCB}, {114, 0xCD}, {111, 0xC8}, {116, 0xD0},
                   {108, 0xB8},   {0, 0},      {8, 0},      {255, 0},    {-5, 0}})
        EXPECT_EQ(ScanCodeFromX11Keycode(c.keycode), c.scanCode) << c.keycode;
}

class JoystickInput : public ::testing::Test {
protected:
    // Called by the test once the pad is set up, because the thresholds and the chosen pad are
    // checked right after construction. The input takes ownership; pad stays usable as long as
    // that input lives.
    void Make() {
        input = std::make_unique<CGameInput>(nullptr, std::unique_ptr<IJoystickDevice>(pad));
    }
    ButtonState Poll() { return input->ReadInput(); }
    // Owned by nobody until a test wraps it in a unique_ptr, through Make or by itself. That must
    // happen exactly once per test, or the pad leaks or is deleted twice.
    FakeJoystick* pad = new FakeJoystick;
    std::unique_ptr<CGameInput> input;
};

TEST_F(JoystickInput, TheStickCountsBeyondTheOuterThirds) {
    Make();
    const CJoystickReader& r = input->GetJoystickReader();
    // A third of the range 0 to 65535 is 21845, and two thirds are 43690. The comparisons are
    // strict: x = 21845 is still centre and 21844 is left, 43690 is centre and 43691 is right.
    EXPECT_EQ(r.GetXLow(), 21845u);
    EXPECT_EQ(r.GetXHigh(), 43690u);
    struct Case {
        uint32_t x, y;
        int held;
    };
    // Up and down are read but are no button.
    for (Case c : {Case{21845, 32767, 0},
                   {21844, 32767, BTN_LEFT},
                   {0, 32767, BTN_LEFT},
                   {43690, 32767, 0},
                   {43691, 32767, BTN_RIGHT},
                   {65535, 0, BTN_RIGHT},
                   {32767, 0, 0},
                   {32767, 65535, 0}}) {
        pad->pos.x = c.x;
        pad->pos.y = c.y;
        EXPECT_EQ(Poll().held, c.held) << c.x << "," << c.y;
    }
}

TEST_F(JoystickInput, ThresholdsFollowTheRange) {
    // Set before Make so the thresholds are worked out from it. The x range is 300 wide from 100,
    // giving 100 + 100 = 200 and 100 + 200 = 300; y is 600 wide from 1000, giving 1200 and 1400.
    pad->caps = {100, 400, 1000, 1600, 2};
    Make();
    const CJoystickReader& r = input->GetJoystickReader();
    EXPECT_EQ(r.GetXLow(), 200u);
    EXPECT_EQ(r.GetXHigh(), 300u);
    EXPECT_EQ(r.GetYLow(), 1200u);
    EXPECT_EQ(r.GetYHigh(), 1400u);
}

TEST_F(JoystickInput, ButtonsOneAndTwoAreFireAndCancel) {
    Make();
    pad->pos.buttons = 0b0001;
    EXPECT_EQ(Poll(), (ButtonState{BTN_FIRE, BTN_FIRE}));
    pad->pos.buttons = 0b0011;
    // Fire was down in the poll before, so cancel alone counts as pressed.
    EXPECT_EQ(Poll(), (ButtonState{BTN_FIRE | BTN_CANCEL, BTN_CANCEL}));
    pad->pos.buttons = 0b1100;  // buttons 3 and 4 are nothing
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
}

TEST_F(JoystickInput, TakesTheFirstPadElseTheSecond) {
    pad->count = 2;
    pad->capsReadable[0] = false;
    Make();
    EXPECT_EQ(input->GetJoystickReader().GetId(), 1);
    pad->pos.buttons = 1;
    EXPECT_EQ(Poll().held, BTN_FIRE);
    // Pad 0 reported no capabilities, so its position must never be asked for. The counter covers
    // position reads, not the failed GetCaps.
    EXPECT_EQ(pad->reads[0], 0);
}

TEST_F(JoystickInput, NoUsablePadMeansNoInputAndNoFuss) {
    pad->capsReadable[0] = pad->capsReadable[1] = false;
    pad->count = 2;
    Make();
    EXPECT_FALSE(input->GetJoystickReader().IsAvailable());
    // Buttons are down on the fake, yet without a usable pad they must not come through.
    pad->pos.buttons = 3;
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
}

TEST_F(JoystickInput, APadPluggedInLaterIsTakenUp) {
    pad->count = 0;
    Make();
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    // A raised device count is noticed by the very next poll, without the wait that a silent pad
    // causes.
    pad->count = 1;
    pad->pos.buttons = 1;
    EXPECT_EQ(Poll(), (ButtonState{BTN_FIRE, BTN_FIRE}));
}

TEST_F(JoystickInput, APadPulledOutLetsGoOfItsButtons) {
    Make();
    pad->pos.x = 0;
    pad->pos.buttons = 1;
    EXPECT_EQ(Poll(), (ButtonState{BTN_LEFT | BTN_FIRE, BTN_LEFT | BTN_FIRE}));
    // The pad is still counted but no longer answers; the failed read itself must release the
    // buttons, before the count drops.
    pad->attached = false;
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    pad->count = 0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Poll(), (ButtonState{0, 0})) << i;
    // Back in, still held: pressed again.
    pad->attached = true;
    pad->count = 1;
    EXPECT_EQ(Poll(), (ButtonState{BTN_LEFT | BTN_FIRE, BTN_LEFT | BTN_FIRE}));
}

TEST_F(JoystickInput, APadThatDoesNotAnswerIsTriedAgainNowAndThen) {
    pad->capsReadable[0] = false;
    pad->count = 1;
    Make();
    // The count stays at 1, so no change in it announces the pad; a repeated attempt has to find
    // it.
    pad->capsReadable[0] = true;
    pad->pos.buttons = 1;
    // Starts at 1 because the poll that ends the loop does not run the increment, so polls
    // includes the successful one. The bound of 1000 ends the test if the pad is never taken up.
    int polls = 1;
    while (Poll().held == 0 && polls < 1000) ++polls;
    EXPECT_EQ(polls, CJoystickReader::kRetryPolls);
}

TEST_F(JoystickInput, ADeviceSetLaterIsReadWithTheLayoutsAskedForBefore) {
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("qv-late-pads-" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "gamecontrollerdb.txt") << "# layouts\n";
    CGameInput late(nullptr, nullptr);
    // There is no device to take the layouts yet, so the result is 0, but the request is
    // remembered for the device set below.
    EXPECT_EQ(late.LoadPadMappings(folder.string()), 0);
    pad->pos.buttons = 1;
    EXPECT_EQ(late.ReadInput(), (ButtonState{0, 0}));
    late.SetJoystickDevice(std::unique_ptr<IJoystickDevice>(pad));
    // An ASSERT, because the next line indexes the first element.
    ASSERT_EQ(pad->mappingFiles.size(), 1u);
    EXPECT_EQ(pad->mappingFiles[0], (folder / "gamecontrollerdb.txt").string());
    EXPECT_EQ(late.ReadInput(), (ButtonState{BTN_FIRE, BTN_FIRE}));
    std::filesystem::remove_all(folder);
}

TEST_F(JoystickInput, APressOnEitherDeviceCounts) {
    CKeyTable keys;
    input = std::make_unique<CGameInput>(&keys, std::unique_ptr<IJoystickDevice>(pad));
    keys.SetKey(kSpace, true);
    EXPECT_EQ(Poll(), (ButtonState{BTN_FIRE, BTN_FIRE}));
    pad->pos.buttons = 1;
    // Space is still held, but the pad's button is new: each device finds its own presses and the
    // results are joined, so fire is pressed again.
    EXPECT_EQ(Poll(), (ButtonState{BTN_FIRE, BTN_FIRE}));
    input->SetJoystickEnabled(false);
    input->SetKeyboardEnabled(false);
    keys.SetKey(kZ, true);
    pad->pos.buttons = 2;
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
}

TEST(ReplayedInput, TakesThePlaceOfTheDevices) {
    CKeyTable keys;
    CGameInput input(&keys, nullptr);
    keys.SetKey(kSpace, true);
    auto replay = std::make_unique<CButtonReplay>();
    replay->Add(BTN_LEFT, BTN_LEFT);
    replay->Add(BTN_LEFT | 0x100, 0);  // only 8 bits get through
    // Kept because the move below empties replay. The object belongs to the input from then on,
    // and r is not used after SetReplay(nullptr).
    CButtonReplay* r = replay.get();
    input.SetReplay(std::move(replay));
    EXPECT_EQ(input.ReadInput(), (ButtonState{BTN_LEFT, BTN_LEFT}));
    EXPECT_EQ(input.ReadInput(), (ButtonState{BTN_LEFT, 0}));
    EXPECT_TRUE(r->AtEnd());
    // A replay that has run out gives empty polls; it does not fall back to the keyboard, where
    // space is still down.
    EXPECT_EQ(input.ReadInput(), (ButtonState{0, 0}));
    input.SetReplay(nullptr);
    // The keyboard was not polled during the replay, so space, down all along, counts as newly
    // pressed.
    EXPECT_EQ(input.ReadInput(), (ButtonState{BTN_FIRE, BTN_FIRE}));
}

TEST(SystemInput, RunsWithWhateverIsThere) {
    // The real joystick subsystem, on a machine that may have no pad at all.
    CGameInput input(&CKeyTable::System(), CreateSystemJoystickDevice());
    for (int i = 0; i < 3; ++i) input.ReadInput();
    // What is held depends on the machine, so the check is merely that no bit outside the four
    // buttons appears.
    EXPECT_EQ(input.ReadInput().pressed & ~(BTN_LEFT | BTN_RIGHT | BTN_FIRE | BTN_CANCEL), 0);
}

}  // namespace
