// Pads through SDL itself, with its virtual joysticks plugged in and pulled out while the reader
// runs: controllers by their layout, pads without one as raw joysticks, layouts from the config
// folder's mapping file.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "input/GameInput.h"
#include "input/InputTrace.h"
#include "input/SdlJoystick.h"

namespace {

class VirtualPads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        SetInputTraceSink([this](const std::string& line) { trace += line + "\n"; });
        input = std::make_unique<CGameInput>(&keys, CreateSystemJoystickDevice());
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a pad is plugged into this machine";
    }
    void TearDown() override {
        input.reset();
        if (handle) SDL_JoystickClose(handle);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        SetInputTraceSink(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    // Plugs in a pad with two axes and six buttons that SDL has no layout for, and opens it to
    // move its controls; each test gives its pad a product id of its own, since the layouts
    // added stay for the rest of the process.
    void PlugIn(Uint16 product, const char* name) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 2;
        desc.nbuttons = 6;
        desc.vendor_id = 0x7171;
        desc.product_id = product;
        desc.name = name;
        index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        handle = SDL_JoystickOpen(index);
        ASSERT_NE(handle, nullptr) << SDL_GetError();
    }
    void PullOut() {
        SDL_JoystickClose(handle);
        handle = nullptr;
        SDL_JoystickDetachVirtual(index);
        index = -1;
    }
    // A layout for the pad plugged in: its buttons 0 to 5 are a, b, start, dpleft, dpright and
    // x; its first axis the left stick's x.
    std::string Mapping(const char* name) const {
        char guid[64];
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(handle), guid, sizeof guid);
        return std::string(guid) + "," + name +
               ",a:b0,b:b1,start:b2,dpleft:b3,dpright:b4,x:b5,leftx:a0,";
    }

    void Button(int button, bool down) { SDL_JoystickSetVirtualButton(handle, button, down); }
    void Axis(int value) { SDL_JoystickSetVirtualAxis(handle, 0, static_cast<Sint16>(value)); }
    ButtonState Poll() { return input->ReadInput(); }

    CKeyTable keys;
    std::unique_ptr<CGameInput> input;
    int index = -1;
    SDL_Joystick* handle = nullptr;
    std::string trace;
    std::filesystem::path folder;
};

TEST_F(VirtualPads, AControllerComesReadsByItsLayoutAndGoes) {
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    PlugIn(0x0001, "Test Controller");
    ASSERT_EQ(SDL_GameControllerAddMapping(Mapping("Test Controller").c_str()), 1)
        << SDL_GetError();
    struct Case {
        int button;  // -1: the stick instead
        int axis;
        int held;
    };
    for (Case c : {Case{0, 0, BTN_FIRE},
                   {1, 0, BTN_CANCEL},
                   {2, 0, BTN_CANCEL},
                   {3, 0, BTN_LEFT},
                   {4, 0, BTN_RIGHT},
                   {5, 0, 0},
                   {-1, -20000, BTN_LEFT},
                   {-1, 20000, BTN_RIGHT},
                   {-1, -10000, 0}}) {
        if (c.button >= 0) Button(c.button, true);
        Axis(c.axis);
        EXPECT_EQ(Poll(), (ButtonState{c.held, c.held})) << c.button << " " << c.axis;
        if (c.button >= 0) Button(c.button, false);
        Axis(0);
        EXPECT_EQ(Poll(), (ButtonState{0, 0})) << c.button << " " << c.axis;
    }
    EXPECT_NE(trace.find("\"Test Controller\" plugged in, read as a controller"), std::string::npos)
        << trace;
    // Pulled out with fire held: released at once, and nothing after.
    Button(0, true);
    EXPECT_EQ(Poll(), (ButtonState{BTN_FIRE, BTN_FIRE}));
    PullOut();
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    EXPECT_NE(trace.find("\"Test Controller\" pulled out"), std::string::npos) << trace;
}

TEST_F(VirtualPads, APadWithoutALayoutIsARawJoystickUntilTheMappingFileGivesItOne) {
    PlugIn(0x0002, "Test Stick");
    struct Case {
        int button;
        int held;
    };
    // Buttons 1 and 2 of a raw joystick are fire and cancel, and nothing else is anything.
    for (Case c : {Case{0, BTN_FIRE}, {1, BTN_CANCEL}, {2, 0}, {5, 0}}) {
        Button(c.button, true);
        EXPECT_EQ(Poll(), (ButtonState{c.held, c.held})) << c.button;
        Button(c.button, false);
        EXPECT_EQ(Poll(), (ButtonState{0, 0})) << c.button;
    }
    Axis(-30000);
    EXPECT_EQ(Poll().held, BTN_LEFT);
    Axis(0);
    EXPECT_NE(trace.find("\"Test Stick\" plugged in, read as a joystick without a mapping"),
              std::string::npos)
        << trace;

    // No file: nothing happens. Then a file with its layout, read while it is plugged in.
    folder = std::filesystem::temp_directory_path() /
             ("qv-pads-" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(folder);
    EXPECT_EQ(input->LoadPadMappings(folder.string()), 0);
    std::ofstream(folder / "gamecontrollerdb.txt")
        << "# layouts\n"
        << Mapping("Test Stick") << "platform:Linux,\nnot a mapping at all\n";
    EXPECT_EQ(input->LoadPadMappings(folder.string()), 1);
    EXPECT_NE(trace.find("is read as a controller now"), std::string::npos) << trace;
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    for (Case c : {Case{2, BTN_CANCEL}, {3, BTN_LEFT}, {5, 0}}) {
        Button(c.button, true);
        EXPECT_EQ(Poll(), (ButtonState{c.held, c.held})) << c.button;
        Button(c.button, false);
        EXPECT_EQ(Poll(), (ButtonState{0, 0})) << c.button;
    }
    EXPECT_EQ(input->PeekPadInputs(), 0u);
    Button(5, true);
    EXPECT_EQ(input->PeekPadInputs(), 1u << kPadX);
}

TEST_F(VirtualPads, InTheBackgroundEveryButtonIsUp) {
    PlugIn(0x0003, "Test Background");
    ASSERT_EQ(SDL_GameControllerAddMapping(Mapping("Test Background").c_str()), 1);
    Button(0, true);
    EXPECT_EQ(Poll(), (ButtonState{BTN_FIRE, BTN_FIRE}));
    keys.SetFocus(false);
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    Button(1, true);
    EXPECT_EQ(Poll(), (ButtonState{0, 0}));
    keys.SetFocus(true);
    EXPECT_EQ(Poll(), (ButtonState{BTN_FIRE | BTN_CANCEL, BTN_FIRE | BTN_CANCEL}));
}

}  // namespace
