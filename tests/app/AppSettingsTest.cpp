// The settings: what reading each key gives and what is written back; the
// recent-file list's entries and their menu texts.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "audio/MusicState.h"
#include "input/Joystick.h"
#include "input/KeyNames.h"

namespace {

// Settings in memory; every write and flush is recorded.
class MemoryStore : public ISettingsStore {
public:
    // Numbers are kept as decimal text as well, so a test can store "7" or "-1" and read it back
    // either way. Tests seed sections other than "Settings" straight through this map.
    std::map<std::string, std::string> values;  // "Section/Key" -> text
    // Entries are "Key=value" without the section, in call order. Deletions are not recorded, so
    // an empty list does not prove that no key was erased.
    std::vector<std::string> writes;
    int flushes = 0;

    // Goes round WriteString on purpose: seeding a store must not show up in writes, or the checks
    // that reading writes nothing would fail.
    void Set(const std::string& key, const std::string& value) {
        values["Settings/" + key] = value;
    }
    bool Has(const std::string& key) const { return values.count("Settings/" + key) != 0; }
    // at() throws for a missing key, so a test fails there instead of silently creating an empty
    // entry as operator[] would.
    std::string Get(const std::string& key) const { return values.at("Settings/" + key); }

    // The default stands in only for a missing key. Text that does not start with a number gives 0
    // through atoi, not def.
    int ReadInt(const std::string& section, const std::string& key, int def) override {
        auto it = values.find(section + "/" + key);
        if (it == values.end()) return def;
        return std::atoi(it->second.c_str());
    }
    // An entry stored as empty text comes back empty; def is returned only when the key does not
    // exist.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) override {
        auto it = values.find(section + "/" + key);
        return it == values.end() ? def : it->second;
    }
    // Passing through WriteString records a number exactly once, in the same form as text: key
    // "WaveBGMInstallNow" with 0 becomes "WaveBGMInstallNow=0".
    void WriteInt(const std::string& section, const std::string& key, int value) override {
        WriteString(section, key, std::to_string(value));
    }
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value) override {
        values[section + "/" + key] = value;
        writes.push_back(key + "=" + value);
    }
    // Erasing a key that is not there does nothing.
    void DeleteEntry(const std::string& section, const std::string& key) override {
        values.erase(section + "/" + key);
    }
    void Flush() override { ++flushes; }
};

class AppSettingsTest : public ::testing::Test {
protected:
    // The process id in the name keeps test processes running side by side out of each other's
    // folder. create_directories makes the parent and "wave" in one call and accepts folders that
    // already exist.
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("qv-settings-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder / "wave");
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    // Names a folder that exists while a test runs; appending "/gone" gives one that does not.
    std::string WaveFolder() const { return (m_folder / "wave").string(); }

    // TearDown deletes this path with everything below it, so it must stay a folder that belongs
    // to the test alone.
    std::filesystem::path m_folder;
};

TEST_F(AppSettingsTest, EachKeysReadRule) {
    using Values = std::map<std::string, std::string>;
    // Fields left out of an expected value keep their defaults, so an expected {} says that the
    // stored text was refused and the result equals a first start.
    struct Case {
        Values stored;
        AppSettings expected;
    } cases[] = {
        // A first start.
        {{}, {}},
        {{{"Fullscreen", "1"}}, {.fullscreen = true}},
        {{{"Fullscreen", "7"}, {"DontUseVRAM", "-1"}}, {.fullscreen = true, .noVram = true}},
        {{{"SoundEnable", "0"}, {"ShowFPS", "1"}, {"KeyEnable", "0"}, {"JoyEnable", "0"}},
         {.soundOn = false, .showFps = true, .keyboardOn = false, .joystickOn = false}},
        {{{"BGMType", "0"}}, {.bgmType = BGM_NONE}},
        {{{"BGMType", "2"}}, {.bgmType = BGM_WAVE}},
        // Types the game does not know leave the music off.
        {{{"BGMType", "5"}}, {.bgmType = BGM_NONE}},
        {{{"BGMType", "3"}}, {.bgmType = BGM_NONE}},
        {{{"BGMType", "-1"}}, {.bgmType = BGM_NONE}},
        {{{"WindowScale", "3"}, {"PictureScaling", "1"}}, {.windowScale = 3, .fillPicture = true}},
        {{{"WindowScale", "0"}, {"PictureScaling", "2"}}, {}},
        {{{"WindowScale", "5"}, {"PictureScaling", "-1"}}, {}},
        {{{"Language", "en"}}, {.language = "en"}},
        {{{"Language", "ja"}}, {.language = "ja"}},
        // Only the two languages there are: anything else is the desktop's.
        {{{"Language", "ja_JP"}}, {}},
        {{{"Language", "fr"}}, {}},
        {{{"GameSpeed", "70"}}, {.gameSpeed = 70}},
        {{{"GameSpeed", "90"}}, {.gameSpeed = 90}},
        // Only the speeds the menu offers.
        {{{"GameSpeed", "75"}}, {}},
        {{{"GameSpeed", "0"}}, {}},
        {{{"GameSpeed", "150"}}, {}},
    };
    for (const Case& c : cases) {
        // A fresh store for each case, so no key carries over into the next one.
        MemoryStore store;
        std::string shown;
        for (const auto& [key, value] : c.stored) {
            store.Set(key, value);
            shown += key + "=" + value + " ";
        }
        // The whole structure is compared, so a key that also disturbed an unrelated setting would
        // fail here.
        EXPECT_EQ(ReadSettings(store), c.expected) << shown;
        // Reading writes nothing back but the one-time switch.
        EXPECT_TRUE(store.writes.empty()) << shown;
    }
}

// The names of a button's keys, as the settings write them.
std::string KeyList(const CInputBindings& bindings, GameButton button) {
    std::string text;
    // A comma follows every name, the last one included: two keys give "x,Return,", while the
    // stored text has commas only between names. A button without keys gives an empty string.
    for (uint8_t code : bindings.GetKeys(button)) text += std::string(KeyName(code)) + ",";
    return text;
}

TEST_F(AppSettingsTest, ControlsAreReadFromTheirOwnSection) {
    struct Case {
        std::map<std::string, std::string> stored;  // "Section/Key" -> text
        const char* fire;                           // the fire keys read
        const char* cancel;
        int padFire;  // the one pad input of fire, -1 for the default's
    } cases[] = {
        {{},
         "Up,Down,KP_Begin,KP_Up,space,Control_R,Control_L,Return,KP_Enter,",
         "Escape,KP_Insert,Shift_L,Shift_R,",
         -1},
        {{{"Controls/Fire", "x"}}, "x,", "Escape,KP_Insert,Shift_L,Shift_R,", -1},
        // Names that cannot be used are skipped; the rest is kept in its order.
        {{{"Controls/Fire", "F4, nosuchkey ,x,Return"}},
         "x,Return,",
         "Escape,KP_Insert,Shift_L,Shift_R,",
         -1},
        // Empty, or nothing usable: the default.
        {{{"Controls/Fire", ""}, {"Controls/Cancel", "F1,F10"}},
         "Up,Down,KP_Begin,KP_Up,space,Control_R,Control_L,Return,KP_Enter,",
         "Escape,KP_Insert,Shift_L,Shift_R,",
         -1},
        // A key the file gives to fire leaves cancel's default.
        {{{"Controls/Fire", "Escape"}}, "Escape,", "KP_Insert,Shift_L,Shift_R,", -1},
        {{{"Controls/PadFire", "x"}},
         "Up,Down,KP_Begin,KP_Up,space,Control_R,Control_L,Return,"
         "KP_Enter,",
         "Escape,KP_Insert,Shift_L,Shift_R,",
         kPadX},
        // The same names in another section are not the controls.
        {{{"Settings/Fire", "x"}, {"Control/Fire", "x"}},
         "Up,Down,KP_Begin,KP_Up,space,Control_R,Control_L,Return,KP_Enter,",
         "Escape,KP_Insert,Shift_L,Shift_R,",
         -1},
    };
    for (const Case& c : cases) {
        MemoryStore store;
        // The map is assigned whole instead of through Set, because the section is part of what
        // the cases vary and Set reaches only "Settings/".
        store.values = c.stored;
        std::string shown;
        for (const auto& [key, value] : c.stored) shown += key + "=" + value + " ";
        const CInputBindings controls = ReadSettings(store).controls;
        EXPECT_EQ(KeyList(controls, GameButton::Fire), c.fire) << shown;
        EXPECT_EQ(KeyList(controls, GameButton::Cancel), c.cancel) << shown;
        // No case stores anything for Left, so its defaults have to survive whatever is given to
        // Fire and Cancel.
        EXPECT_EQ(KeyList(controls, GameButton::Left), "Left,KP_Left,z,") << shown;
        // With -1 the expected list comes from freshly constructed bindings, so the default is not
        // spelled out here; otherwise the stored name must replace the default list with exactly
        // one input.
        const std::vector<uint8_t> padFire =
            c.padFire < 0 ? CInputBindings().GetPadInputs(GameButton::Fire)
                          : std::vector<uint8_t>{static_cast<uint8_t>(c.padFire)};
        EXPECT_EQ(controls.GetPadInputs(GameButton::Fire), padFire) << shown;
        // Skipped names and replaced defaults are not corrected in the store by reading.
        EXPECT_TRUE(store.writes.empty()) << shown;
    }
}

// A folder is taken only if the version is "2" and the folder exists, and the one-time switch acts
// only on a folder that is taken. In the first case "1" turns MIDI into wave and the key drops to
// "0"; with version "1" the same folder is ignored, the type stays MIDI and the switch keeps its
// "1".
TEST_F(AppSettingsTest, WaveFolderKeysCountOnlyWithVersion2AndAnExistingFolder) {
    struct Case {
        const char* version;
        std::string folder;
        const char* installNow;
        bool folderTaken;
        int type;                  // after reading (BGMType 1 stored)
        const char* installAfter;  // what the key holds afterwards
    } cases[] = {
        {"2", WaveFolder(), "1", true, BGM_WAVE, "0"},
        {"2", WaveFolder(), "0", true, BGM_MIDI, "0"},
        {"1", WaveFolder(), "1", false, BGM_MIDI, "1"},  // another layout: ignored
        {"2", WaveFolder() + "/gone", "1", false, BGM_MIDI, "1"},
        {"2", "", "1", false, BGM_MIDI, "1"},
    };
    for (const Case& c : cases) {
        MemoryStore store;
        // On its own this reads as BGM_MIDI, so BGM_WAVE in a result can come only from the
        // one-time switch.
        store.Set("BGMType", "1");
        store.Set("WaveBGMVer", c.version);
        store.Set("WaveBGMDir", c.folder);
        store.Set("WaveBGMInstallNow", c.installNow);
        const AppSettings settings = ReadSettings(store);
        // Adds the case to the message of each failure up to the end of this pass of the loop.
        SCOPED_TRACE(std::string(c.version) + " " + c.folder + " " + c.installNow);
        EXPECT_EQ(settings.waveMusicFolder, c.folderTaken ? c.folder : "");
        EXPECT_EQ(settings.bgmType, c.type);
        EXPECT_EQ(store.Get("WaveBGMInstallNow"), c.installAfter);
        // Picks the cases where reading itself changed the key from "1" to "0". The second case
        // already starts with "0", so it has no write to look for.
        if (std::string(c.installAfter) == "0" && std::string(c.installNow) == "1") {
            // Cleared on disk at once, before anything else can go wrong in this run.
            EXPECT_EQ(store.writes, (std::vector<std::string>{"WaveBGMInstallNow=0"}));
            EXPECT_EQ(store.flushes, 1);
        }
    }
}

// One store goes through two starts: read with the switch set, change, write, read again. The
// flush counts add up over the whole test, so a step added in between shifts the later ones.
TEST_F(AppSettingsTest, WhatIsWrittenAtExitAndReadBackNextTime) {
    MemoryStore store;
    store.Set("WaveBGMVer", "2");
    store.Set("WaveBGMDir", WaveFolder());
    store.Set("WaveBGMInstallNow", "1");
    AppSettings settings = ReadSettings(store);
    // No BGMType is stored yet, so the type comes from the one-time switch; the "2" checked
    // further down is this value written out.
    EXPECT_EQ(settings.bgmType, BGM_WAVE);
    settings.soundOn = false;
    settings.showFps = true;
    settings.keyboardOn = false;
    settings.noVram = true;
    settings.windowScale = 2;
    settings.fillPicture = true;
    settings.language = "en";
    ASSERT_TRUE(settings.controls.AddKey(GameButton::Fire, ScanCodeFromKeyName("x")));
    // Escape is one of Cancel's default keys. Adding it to Left takes it away there, which is why
    // Cancel is expected below without it and Left ends with it.
    ASSERT_TRUE(settings.controls.AddKey(GameButton::Left, ScanCodeFromKeyName("Escape")));
    // The default pad inputs of Cancel are "b,start", so only "b" is left to be written.
    ASSERT_TRUE(settings.controls.RemovePadInput(GameButton::Cancel, kPadStart));
    settings.gameSpeed = 80;
    WriteSettings(store, settings);
    EXPECT_EQ(store.Get("GameSpeed"), "80");
    EXPECT_EQ(store.Get("WindowScale"), "2");
    EXPECT_EQ(store.Get("PictureScaling"), "1");
    EXPECT_EQ(store.Get("Language"), "en");
    // Never changed in this test, yet written: WriteSettings also stores values that are still at
    // their default.
    EXPECT_EQ(store.Get("Fullscreen"), "0");
    EXPECT_EQ(store.Get("SoundEnable"), "0");
    EXPECT_EQ(store.Get("BGMType"), "2");
    EXPECT_EQ(store.Get("ShowFPS"), "1");
    EXPECT_EQ(store.Get("DontUseVRAM"), "1");
    EXPECT_EQ(store.Get("KeyEnable"), "0");
    EXPECT_EQ(store.Get("JoyEnable"), "1");
    // What installs the wave music owns these two.
    EXPECT_EQ(store.Get("WaveBGMVer"), "2");
    EXPECT_EQ(store.Get("WaveBGMDir"), WaveFolder());
    // All eight controls, changed or not.
    const std::map<std::string, std::string> controls = {
        {"Controls/Left", "Left,KP_Left,z,Escape"},
        {"Controls/Right", "Right,KP_Right,c"},
        {"Controls/Fire", "Up,Down,KP_Begin,KP_Up,space,Control_R,Control_L,Return,KP_Enter,x"},
        {"Controls/Cancel", "KP_Insert,Shift_L,Shift_R"},
        {"Controls/PadLeft", "dpleft,-leftx"},
        {"Controls/PadRight", "dpright,+leftx"},
        {"Controls/PadFire", "a"},
        {"Controls/PadCancel", "b"},
    };
    // A key that was not written reads as empty text through operator[] and fails the comparison
    // with its name shown.
    for (const auto& [key, value] : controls) EXPECT_EQ(store.values[key], value) << key;
    EXPECT_EQ(store.flushes, 2);  // the one-time switch, then the exit

    // The next start takes the type from "BGMType", not from the one-time switch, and finds
    // everything as it was left.
    store.writes.clear();
    // The wave folder takes part in this comparison, so it still has to exist on disk at this
    // point.
    EXPECT_EQ(ReadSettings(store), settings);
    // The first reading already cleared the switch, so this one has nothing to write.
    EXPECT_TRUE(store.writes.empty());

    // The controls dialog keeps its section at once and touches nothing else.
    CInputBindings changed = settings.controls;
    // Works on a copy: settings keeps the edited controls until the new ones are put in below for
    // the last comparison.
    changed.RestoreDefaults();
    WriteControlSettings(store, changed);
    // The list was empty just before, so this counts one write for each control key and nothing
    // else.
    EXPECT_EQ(store.writes.size(), CInputBindings::kSettingKeys.size());
    EXPECT_EQ(store.values["Controls/Cancel"], "Escape,KP_Insert,Shift_L,Shift_R");
    EXPECT_EQ(store.values["Controls/PadCancel"], "b,start");
    EXPECT_EQ(store.flushes, 3);
    settings.controls = changed;
    // Only the controls were replaced in the expected value, so equality shows that the other
    // settings came through the dialog's write unchanged.
    EXPECT_EQ(ReadSettings(store), settings);
}

// The old "ja" has to be erased, not just left unwritten; otherwise the next start would read it
// again instead of following the desktop.
TEST_F(AppSettingsTest, TheDesktopsLanguageLeavesNoKey) {
    MemoryStore store;
    store.Set("Language", "ja");
    WriteSettings(store, {});
    EXPECT_FALSE(store.Has("Language"));
}

TEST_F(AppSettingsTest, MusicTypesOtherThanMidiAndWaveAreSavedAsNone) {
    // int{BGM_NONE} gives the braced list a single element type, which the loop needs to deduce
    // it.
    for (int type : {int{BGM_NONE}, 7, -2}) {
        MemoryStore store;
        WriteSettings(store, {.bgmType = type});
        EXPECT_EQ(store.Get("BGMType"), "0") << type;
        // Nothing was read from this store, so the single flush is the one WriteSettings makes.
        EXPECT_EQ(store.flushes, 1);
    }
}

// One path goes into both keys, with its trailing slash kept.
TEST_F(AppSettingsTest, ProgramFolderStrings) {
    MemoryStore store;
    WriteProgramFolder(store, "/opt/quillorvane/bin/");
    EXPECT_EQ(store.Get("AppDirYen"), "/opt/quillorvane/bin/");
    EXPECT_EQ(store.Get("GoldDirYen"), "/opt/quillorvane/bin/");
    EXPECT_EQ(store.flushes, 1);
}

// An empty entry is skipped and the later ones close up, so File1 and File3 come back as a list of
// two. Writing a shorter list must also remove leftovers, or the old File3 would reappear behind
// the new entries.
TEST(RecentFileListTest, EntriesFile1ToFile6) {
    MemoryStore store;
    store.values["Recent File List/File1"] = "/a/one.qvl";
    store.values["Recent File List/File2"] = "";
    store.values["Recent File List/File3"] = "/a/three.qmp";
    store.values["Recent File List/File7"] = "/a/seven.qvl";  // past the list
    EXPECT_EQ(ReadRecentFileList(store), (std::vector<std::string>{"/a/one.qvl", "/a/three.qmp"}));

    WriteRecentFileList(store, {"/b/x.qvl", "/b/y.qvl"});
    EXPECT_EQ(store.values["Recent File List/File1"], "/b/x.qvl");
    EXPECT_EQ(store.values["Recent File List/File2"], "/b/y.qvl");
    // count() is used because operator[] would create the very entry that must be gone.
    EXPECT_EQ(store.values.count("Recent File List/File3"), 0u);
    EXPECT_EQ(ReadRecentFileList(store), (std::vector<std::string>{"/b/x.qvl", "/b/y.qvl"}));
}

// Whole folders give way to "..." after the first part until the text fits.
// "/home/user/games/stages/std.qvl" has 31 characters; without "/user" and with "/..." it has
// exactly 30. A name that does not fit behind the first part stands alone and is never cut, even
// at 40 characters.
TEST(RecentFileListTest, MenuTextsAreShortenedToThirtyCharacters) {
    struct Case {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/u/std.qvl", "/home/u/std.qvl"},
        {"/home/user/games/stages/std.qvl", "/home/.../games/stages/std.qvl"},
        {"/home/user/games/quillorvane/stages/sets/std.qvl", "/home/.../stages/sets/std.qvl"},
        // Not even "/home/.../name" fits: the name alone.
        {"/home/user/stage_set_with_long_nm.qvl", "stage_set_with_long_nm.qvl"},
        {"/x/a_name_longer_than_thirty_characters.qvl", "a_name_longer_than_thirty_characters.qvl"},
        // Characters, not bytes: thirty of them fit.
        {"/ステージ/ステージ/ステージ/ステージ/ステージ/面.qvl",
         "/ステージ/.../ステージ/ステージ/ステージ/面.qvl"},
        {"relative/folder/and/some/more/parts/x.qvl", "relative/.../more/parts/x.qvl"},
    };
    for (const Case& c : cases) EXPECT_EQ(AbbreviatePath(c.path, 30), c.shown) << c.path;
    // The index counts from 0 and the label from 1. An ampersand in the path is doubled, since a
    // single one marks the shortcut character, as in "&1".
    EXPECT_EQ(RecentFileMenuLabel(0, "/a/R&D.qvl"), "&1 /a/R&&D.qvl");
    // Index 5 is the last of the six entries.
    EXPECT_EQ(RecentFileMenuLabel(5, "/a/b.qmp"), "&6 /a/b.qmp");
}

}  // namespace
