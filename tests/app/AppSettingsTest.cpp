// The settings: what reading each key does, in which order, and what is written back; the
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

namespace {

// Settings in memory; every write and flush is recorded.
class MemoryStore : public ISettingsStore {
public:
    std::map<std::string, std::string> values;  // "Section/Key" -> text
    std::vector<std::string> writes;
    int flushes = 0;

    void Set(const std::string& key, const std::string& value) {
        values["Settings/" + key] = value;
    }
    bool Has(const std::string& key) const { return values.count("Settings/" + key) != 0; }
    std::string Get(const std::string& key) const { return values.at("Settings/" + key); }

    int ReadInt(const std::string& section, const std::string& key, int def) override {
        auto it = values.find(section + "/" + key);
        if (it == values.end()) return def;
        return std::atoi(it->second.c_str());
    }
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) override {
        auto it = values.find(section + "/" + key);
        return it == values.end() ? def : it->second;
    }
    void WriteInt(const std::string& section, const std::string& key, int value) override {
        WriteString(section, key, std::to_string(value));
    }
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value) override {
        values[section + "/" + key] = value;
        writes.push_back(key + "=" + value);
    }
    void DeleteEntry(const std::string& section, const std::string& key) override {
        values.erase(section + "/" + key);
    }
    void Flush() override { ++flushes; }
};

// The frame as the settings see it; the calls are logged in order.
class FakeTarget : public ISettingsTarget {
public:
    std::vector<std::string> log;
    bool fullscreen = false;
    bool refuseFullscreen = false;
    bool fullscreenSetting = false;
    bool sound = true;
    int bgm = BGM_NONE;
    std::string waveFolder;
    bool fps = false;
    bool noVram = false;
    int modeFlags = 0;
    bool keyboard = true;
    bool joystick = true;

    bool IsFullscreen() const override { return fullscreen; }
    bool GetFullscreenSetting() const override { return fullscreenSetting; }
    void SetFullscreenSetting(bool on) override {
        fullscreenSetting = on;
        log.push_back(on ? "setting 1" : "setting 0");
    }
    void FullscreenCommand() override {
        fullscreen = !fullscreen && !refuseFullscreen;
        fullscreenSetting = fullscreen;
        log.push_back(fullscreen ? "fullscreen on" : "fullscreen off");
    }
    bool IsSoundOn() const override { return sound; }
    void SetSoundOn(bool on) override {
        sound = on;
        log.push_back(on ? "sound 1" : "sound 0");
    }
    int GetBgmType() const override { return bgm; }
    void SetBgmType(int type) override {
        bgm = type;
        log.push_back("bgm " + std::to_string(type));
    }
    void SetWaveMusicFolder(const std::string& folder) override {
        waveFolder = folder;
        log.push_back("wave folder");
    }
    bool IsShowFps() const override { return fps; }
    void SetShowFps(bool on) override {
        fps = on;
        log.push_back(on ? "fps 1" : "fps 0");
    }
    bool GetNoVramFlag() const override { return noVram; }
    void SetNoVramFlag(bool on) override {
        noVram = on;
        log.push_back(on ? "novram 1" : "novram 0");
    }
    void NoVramCommand() override {
        noVram = !noVram;
        modeFlags = noVram ? 4 : 0;
        // Re-entered with the new flags when full screen.
        log.push_back(fullscreen ? "novram command, re-enter" : "novram command");
    }
    bool IsKeyboardEnabled() const override { return keyboard; }
    void SetKeyboardEnabled(bool on) override {
        keyboard = on;
        log.push_back(on ? "keys 1" : "keys 0");
    }
    bool IsJoystickEnabled() const override { return joystick; }
    void SetJoystickEnabled(bool on) override {
        joystick = on;
        log.push_back(on ? "joy 1" : "joy 0");
    }
    void Sleep(unsigned milliseconds) override {
        log.push_back("sleep " + std::to_string(milliseconds));
    }
};

class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("qv-settings-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder / "wave");
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string WaveFolder() const { return (m_folder / "wave").string(); }

    std::filesystem::path m_folder;
};

TEST_F(AppSettingsTest, AFirstStartTakesEveryDefaultInTheKeysOrder) {
    MemoryStore store;
    FakeTarget target;
    LoadSettings(store, target);
    EXPECT_EQ(target.log, (std::vector<std::string>{"setting 0", "sound 1", "bgm 1", "fps 0",
                                                    "novram 0", "keys 1", "joy 1"}));
    EXPECT_TRUE(store.writes.empty());
}

TEST_F(AppSettingsTest, FullScreenAndNoVramAtStartEnterThenReEnterWithTheFlag) {
    MemoryStore store;
    store.Set("Fullscreen", "1");
    store.Set("DontUseVRAM", "1");
    FakeTarget target;
    LoadSettings(store, target);
    EXPECT_EQ(target.log, (std::vector<std::string>{
                              "setting 1", "fullscreen on", "sleep 1000", "sound 1", "bgm 1",
                              "fps 0", "novram 0", "novram command, re-enter", "keys 1", "joy 1"}));
    EXPECT_TRUE(target.fullscreen);
    EXPECT_EQ(target.modeFlags, 4);
}

TEST_F(AppSettingsTest, FullScreenReadRules) {
    struct Case {
        bool alreadyFullscreen;
        bool refused;
        bool expectCommand;
        bool expectSetting;  // after reading
    } cases[] = {
        {false, false, true, true},
        // Already full screen: the command would leave it, so nothing is done (no wait).
        {true, false, false, true},
        // A refused request: the command stores the real state as the setting.
        {false, true, true, false},
    };
    for (const Case& c : cases) {
        MemoryStore store;
        store.Set("Fullscreen", "1");
        FakeTarget target;
        target.fullscreen = c.alreadyFullscreen;
        target.refuseFullscreen = c.refused;
        LoadSettings(store, target);
        const bool commanded =
            std::find(target.log.begin(), target.log.end(), "sleep 1000") != target.log.end();
        EXPECT_EQ(commanded, c.expectCommand) << c.alreadyFullscreen << c.refused;
        EXPECT_EQ(target.fullscreenSetting, c.expectSetting) << c.alreadyFullscreen << c.refused;
    }
}

TEST_F(AppSettingsTest, MusicTypeOutOfRangeLeavesTheMusicOff) {
    struct Case {
        const char* stored;
        int type;
        bool called;
    } cases[] = {
        {"0", BGM_NONE, true},  {"1", BGM_MIDI, true},   {"2", BGM_WAVE, true},
        {"5", BGM_NONE, false}, {"-1", BGM_NONE, false}, {"3", BGM_NONE, false},
    };
    for (const Case& c : cases) {
        MemoryStore store;
        store.Set("BGMType", c.stored);
        FakeTarget target;
        LoadSettings(store, target);
        EXPECT_EQ(target.bgm, c.type) << c.stored;
        const bool called = std::count_if(target.log.begin(), target.log.end(),
                                          [](auto& s) { return s.rfind("bgm ", 0) == 0; }) != 0;
        EXPECT_EQ(called, c.called) << c.stored;
    }
}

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
        store.Set("BGMType", "1");
        store.Set("WaveBGMVer", c.version);
        store.Set("WaveBGMDir", c.folder);
        store.Set("WaveBGMInstallNow", c.installNow);
        FakeTarget target;
        LoadSettings(store, target);
        SCOPED_TRACE(std::string(c.version) + " " + c.folder + " " + c.installNow);
        EXPECT_EQ(target.waveFolder, c.folderTaken ? c.folder : "");
        EXPECT_EQ(target.bgm, c.type);
        EXPECT_EQ(store.Get("WaveBGMInstallNow"), c.installAfter);
        if (std::string(c.installAfter) == "0" && std::string(c.installNow) == "1") {
            // Cleared on disk at once, before anything else can go wrong in this run.
            EXPECT_EQ(store.writes, (std::vector<std::string>{"WaveBGMInstallNow=0"}));
            EXPECT_EQ(store.flushes, 1);
        }
    }
}

TEST_F(AppSettingsTest, WhatIsWrittenAtExitAndReadBackNextTime) {
    MemoryStore store;
    store.Set("WaveBGMVer", "2");
    store.Set("WaveBGMDir", WaveFolder());
    store.Set("WaveBGMInstallNow", "1");
    FakeTarget first;
    LoadSettings(store, first);
    first.SetSoundOn(false);
    first.SetShowFps(true);
    first.SetKeyboardEnabled(false);
    first.NoVramCommand();
    SaveSettings(store, first);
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

    // The next start takes the type from "BGMType", not from the one-time switch.
    FakeTarget second;
    LoadSettings(store, second);
    EXPECT_EQ(second.bgm, BGM_WAVE);
    EXPECT_FALSE(second.sound);
    EXPECT_TRUE(second.fps);
    EXPECT_TRUE(second.noVram);
    EXPECT_FALSE(second.keyboard);
    EXPECT_TRUE(second.joystick);
}

TEST_F(AppSettingsTest, MusicTypesOtherThanMidiAndWaveAreSavedAsNone) {
    for (int type : {int{BGM_NONE}, 7, -2}) {
        MemoryStore store;
        FakeTarget target;
        target.bgm = type;
        SaveSettings(store, target);
        EXPECT_EQ(store.Get("BGMType"), "0") << type;
    }
}

TEST_F(AppSettingsTest, ProgramFolderStrings) {
    MemoryStore store;
    WriteProgramFolder(store, "/opt/quillorvane/bin/");
    EXPECT_EQ(store.Get("AppDirYen"), "/opt/quillorvane/bin/");
    EXPECT_EQ(store.Get("GoldDirYen"), "/opt/quillorvane/bin/");
    EXPECT_EQ(store.flushes, 1);
}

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
    EXPECT_EQ(store.values.count("Recent File List/File3"), 0u);
    EXPECT_EQ(ReadRecentFileList(store), (std::vector<std::string>{"/b/x.qvl", "/b/y.qvl"}));
}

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
    EXPECT_EQ(RecentFileMenuLabel(0, "/a/R&D.qvl"), "&1 /a/R&&D.qvl");
    EXPECT_EQ(RecentFileMenuLabel(5, "/a/b.qmp"), "&6 /a/b.qmp");
}

}  // namespace
