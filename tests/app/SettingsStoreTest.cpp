// The settings file on disk: damaged files start from what can be read and lose nothing else,
// a writer stopped at any step leaves the old file or the new one, and a folder that cannot
// be written gives one message a run and leaves nothing behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/init.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/WxSettingsStore.h"
#include "base/FileReplace.h"
#include "headless/TempFolder.h"

namespace fs = std::filesystem;

namespace {

const std::string kGoodFile =
    "[Settings]\n"
    "Fullscreen=1\n"
    "SoundEnable=0\n"
    "BGMType=2\n"
    "ShowFPS=1\n"
    "[Recent File List]\n"
    "File1=/home/u/one.qvl\n"
    "File2=/home/u/two.qvl\n"
    "[Installer]\n"
    "Version=3\n";

const AppSettings kGoodSettings = {
    .fullscreen = true, .soundOn = false, .bgmType = BGM_WAVE, .showFps = true};
const std::vector<std::string> kGoodRecent = {"/home/u/one.qvl", "/home/u/two.qvl"};

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs body in a child process; its exit status, or 128 + the signal that ended it.
int InChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Makes every file in dir look as if last written an hour ago.
void Age(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir))
        fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
}

std::string RandomBytes(unsigned seed, size_t n) {
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// What one run of the program does with the settings file: reads the settings and the
// recent files at start, writes the program folder, and writes both back at exit.
struct RunRecord {
    std::vector<std::string> messages;
    AppSettings settings;
    std::vector<std::string> recent;
};

class SettingsStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_wx = new wxInitializer; }
    static void TearDownTestSuite() {
        delete s_wx;
        s_wx = nullptr;
    }

    void SetUp() override {
        m_folder.emplace("qv-settings-store");
        ASSERT_FALSE(m_folder->Path().empty());
        m_root = m_folder->Path();
        // Readable by anyone: a child may look at it as another user.
        fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
        m_dir = m_root / "quillorvane";
        fs::create_directory(m_dir);
        fs::permissions(m_dir, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        m_file = m_dir / "settings.ini";
    }
    void TearDown() override {
        std::error_code error;
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, error);
        m_folder.reset();
    }

    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Opens the store as the program does at start and reads everything from it; what the
    // store tells the user goes to run.messages for as long as the store lives.
    void Start(std::unique_ptr<CWxSettingsStore>& store, RunRecord& run) {
        store = std::make_unique<CWxSettingsStore>(
            m_file.string(), [&run](const std::string& text) { run.messages.push_back(text); });
        WriteProgramFolder(*store, "/opt/quillorvane/bin/");
        run.settings = ReadSettings(*store);
        run.recent = ReadRecentFileList(*store);
    }

    // A whole run: the start, one setting changed by the user, and the writes at exit.
    RunRecord WholeRun() {
        RunRecord run;
        std::unique_ptr<CWxSettingsStore> store;
        Start(store, run);
        AppSettings changed = run.settings;
        changed.joystickOn = !changed.joystickOn;
        WriteSettings(*store, changed);
        WriteRecentFileList(*store, run.recent);
        store.reset();
        return run;
    }

    static wxInitializer* s_wx;
    std::optional<CTempFolder> m_folder;
    fs::path m_root, m_dir, m_file;
};

wxInitializer* SettingsStoreTest::s_wx = nullptr;

TEST_F(SettingsStoreTest, DamagedFilesStartFromWhatCanBeReadAndLoseNothingElse) {
    struct Case {
        const char* name;
        std::string bytes;
        AppSettings settings;
        std::vector<std::string> recent;
        bool backup;  // the file had lines the parser refuses: kept as it was
    } cases[] = {
        {"intact", kGoodFile, kGoodSettings, kGoodRecent, false},
        // A byte that is not UTF-8 spoils only its own value; in a path it is kept.
        {"invalid byte in a setting",
         "[Settings]\nFullscreen=1\xff\nSoundEnable=0\nBGMType=2\nShowFPS=1\n"
         "[Recent File List]\nFile1=/home/u/one.qvl\nFile2=/home/u/two.qvl\n"
         "[Installer]\nVersion=3\n",
         {.fullscreen = false, .soundOn = false, .bgmType = BGM_WAVE, .showFps = true},
         kGoodRecent,
         false},
        {"invalid byte in a path",
         "[Settings]\nFullscreen=1\nSoundEnable=0\nBGMType=2\nShowFPS=1\n"
         "[Recent File List]\nFile1=/home/u/caf\xe9.qvl\nFile2=/home/u/two.qvl\n"
         "[Installer]\nVersion=3\n",
         kGoodSettings,
         {"/home/u/caf\xe9.qvl", "/home/u/two.qvl"},
         false},
        // Cut in the middle of a section line: the sections before it are whole.
        {"cut section line",
         kGoodFile.substr(0, kGoodFile.find("[Recent") + 10),
         kGoodSettings,
         {},
         true},
        {"cut key",
         kGoodFile.substr(0, kGoodFile.find("File2") + 3),
         kGoodSettings,
         {"/home/u/one.qvl"},
         true},
        {"cut value",
         kGoodFile.substr(0, kGoodFile.find("BGMType=") + 8),
         {.fullscreen = true, .soundOn = false},
         {},
         false},
        // A power cut can leave the end of a file as zeros.
        {"zeros at the end", kGoodFile + std::string(64, '\0'), kGoodSettings, kGoodRecent, true},
        {"random bytes between sections",
         kGoodFile.substr(0, kGoodFile.find("[Recent")) + RandomBytes(1, 300) + "\n" +
             kGoodFile.substr(kGoodFile.find("[Recent")),
         kGoodSettings, kGoodRecent, true},
        {"random bytes only", RandomBytes(2, 600), {}, {}, true},
        {"huge and negative numbers",
         "[Settings]\nFullscreen=99999999999999999999\nSoundEnable=-0\nBGMType=-2\n"
         "ShowFPS=-99999999999999999999\nKeyEnable=-1\nJoyEnable=4294967296\n"
         "[Recent File List]\nFile1=/home/u/one.qvl\nFile2=/home/u/two.qvl\n"
         "[Installer]\nVersion=3\n",
         {.soundOn = false, .bgmType = BGM_NONE, .keyboardOn = true, .joystickOn = true},
         kGoodRecent,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        fs::create_directory(m_dir);
        WriteBytes(m_file, c.bytes);

        const RunRecord first = WholeRun();
        EXPECT_EQ(first.settings, c.settings);
        EXPECT_EQ(first.recent, c.recent);
        ASSERT_EQ(first.messages.size(), c.backup ? 1u : 0u);
        if (c.backup) {
            EXPECT_EQ(ReadBytes(m_file.string() + ".bak"), c.bytes);
            EXPECT_NE(first.messages[0].find(m_file.string() + ".bak"), std::string::npos);
        }

        // The next start finds the file repaired, says nothing, and has everything the
        // first one left: the changed setting, the recent files, the installer's section.
        const std::string written = ReadBytes(m_file);
        const RunRecord second = WholeRun();
        EXPECT_TRUE(second.messages.empty());
        AppSettings expected = c.settings;
        expected.joystickOn = !expected.joystickOn;
        EXPECT_EQ(second.settings, expected);
        EXPECT_EQ(second.recent, c.recent);
        if (c.bytes.find("Version=3\n") != std::string::npos) {
            EXPECT_NE(written.find("[Installer]\nVersion=3\n"), std::string::npos) << written;
        }
        EXPECT_EQ(fs::exists(m_file.string() + ".bak"), c.backup);
    }
}

TEST_F(SettingsStoreTest, AFileCutAnywhereKeepsEveryWholeLineBeforeTheCut) {
    for (size_t n = 0; n <= kGoodFile.size(); ++n) {
        const std::string cut = kGoodFile.substr(0, n);
        SCOPED_TRACE(cut);
        WriteBytes(m_file, cut);
        // The lines before the cut count, and so does a last line that the cut left whole.
        const std::string whole = cut.substr(0, cut.rfind('\n') + 1);
        const std::string last = cut.substr(whole.size());
        const auto counts = [&](const std::string& line) {
            return whole.find(line + "\n") != std::string::npos || last == line;
        };
        AppSettings expected;
        expected.fullscreen = counts("Fullscreen=1");
        expected.soundOn = !counts("SoundEnable=0");
        expected.bgmType = counts("BGMType=2") ? BGM_WAVE : BGM_MIDI;
        expected.showFps = counts("ShowFPS=1");
        std::vector<std::string> recent;
        for (size_t i = 0; i < kGoodRecent.size(); ++i) {
            const std::string key = "File" + std::to_string(i + 1) + "=";
            if (counts(key + kGoodRecent[i]))
                recent.push_back(kGoodRecent[i]);
            else if (last.rfind(key, 0) == 0 && last.size() > key.size())
                recent.push_back(last.substr(key.size()));  // a cut path reads as far as it goes
        }
        int messages = 0;
        {
            CWxSettingsStore store(m_file.string(), [&](const std::string&) { ++messages; });
            EXPECT_EQ(ReadSettings(store), expected);
            EXPECT_EQ(ReadRecentFileList(store), recent);
        }
        EXPECT_LE(messages, 1);
        EXPECT_FALSE(ReadableSettingsText(ReadBytes(m_file)).damaged);
    }
}

TEST_F(SettingsStoreTest, UnknownLinesAndBytesAreWrittenBackAsTheyWere) {
    const std::string foreign =
        "; kept by hand\n[Settings]\nFullscreen=0\nWaveBGMDir=/srv/$HOME/\xfe\n"
        "[Other]\nName=caf\xe9\n";
    WriteBytes(m_file, foreign);
    RunRecord run;
    std::unique_ptr<CWxSettingsStore> store;
    Start(store, run);
    EXPECT_EQ(store->ReadString(kSettingsSection, "WaveBGMDir", ""), "/srv/$HOME/\xfe");
    WriteSettings(*store, run.settings);
    store.reset();
    const std::string written = ReadBytes(m_file);
    for (const char* kept :
         {"; kept by hand\n", "WaveBGMDir=/srv/$HOME/\xfe\n", "[Other]\nName=caf\xe9\n"})
        EXPECT_NE(written.find(kept), std::string::npos) << kept << " in " << written;
}

TEST_F(SettingsStoreTest, AnUnchangedValueDoesNotRewriteTheFile) {
    {
        RunRecord run;
        std::unique_ptr<CWxSettingsStore> store;
        Start(store, run);
        WriteSettings(*store, run.settings);
    }
    const auto inode = [&] {
        struct stat st {};
        stat(m_file.c_str(), &st);
        return st.st_ino;
    };
    const auto before = inode();
    RunRecord run;
    std::unique_ptr<CWxSettingsStore> store;
    Start(store, run);
    WriteSettings(*store, run.settings);
    EXPECT_EQ(inode(), before);
    run.settings.showFps = !run.settings.showFps;
    WriteSettings(*store, run.settings);
    EXPECT_NE(inode(), before);
}

TEST_F(SettingsStoreTest, StaleTemporaryFilesGoAtStartAndNothingElse) {
    WriteBytes(m_file, kGoodFile);
    const std::vector<std::string> stale = {".settings.ini.Ab12Cd", ".settings.ini.bak.Qq11Rr",
                                            "settingsXy34Zw"};
    const std::vector<std::string> others = {".settings.ini.toolong1", "settings.ini.keep",
                                             "settings-notes"};
    for (const std::string& name : stale) WriteBytes(m_dir / name, "half");
    for (const std::string& name : others) WriteBytes(m_dir / name, "mine");
    WriteBytes(m_dir / ".settings.ini.Now123", "a writer at work in another process");
    Age(m_dir);
    WriteBytes(m_dir / ".settings.ini.Now123", "a writer at work in another process");
    fs::create_directory(m_dir / ".settings.ini.Dir123");
    CWxSettingsStore store(m_file.string(), nullptr);
    std::vector<std::string> expected = others;
    expected.push_back(".settings.ini.Dir123");
    expected.push_back(".settings.ini.Now123");
    expected.push_back("settings.ini");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(), expected);
}

TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    fs::create_directory(m_file);
    WriteBytes(m_file / "inside", "x");
    const RunRecord run = WholeRun();
    EXPECT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].rfind(kSettingsUnreadableText, 0), 0u) << run.messages[0];
    EXPECT_EQ(run.settings, AppSettings{});
    EXPECT_TRUE(fs::is_directory(m_file));
    EXPECT_EQ(ReadBytes(m_file / "inside"), "x");
}

TEST_F(SettingsStoreTest, AWriterKilledAtAnyStepLeavesTheOldFileOrTheNew) {
    // The file after the first write of a run (the program folder, at start), as a run that
    // is not stopped leaves it.
    const auto afterFirstWrite = [&](const std::string& old) {
        WriteBytes(m_file, old);
        CWxSettingsStore store(m_file.string(), nullptr);
        WriteProgramFolder(store, "/opt/quillorvane/bin/");
        return ReadBytes(m_file);
    };
    const std::string damaged = kGoodFile + "[Cut";
    const struct Case {
        const char* name;
        std::string old;
        bool killInBackup;
    } cases[] = {
        {"settings", kGoodFile, false},
        {"backup of a damaged file", damaged, true},
        {"settings after the backup", damaged, false},
    };
    std::string target;
    for (const Case& c : cases) {
        const std::string renewed = afterFirstWrite(c.old);
        target = c.killInBackup ? m_file.string() + ".bak" : m_file.string();
        for (ReplaceStep step : {ReplaceStep::Created, ReplaceStep::HalfWritten,
                                 ReplaceStep::Written, ReplaceStep::Synced, ReplaceStep::Renamed}) {
            SCOPED_TRACE(std::string(c.name) + " step " + std::to_string(static_cast<int>(step)));
            fs::remove_all(m_dir);
            fs::create_directory(m_dir);
            WriteBytes(m_file, c.old);
            const int status = InChild([&] {
                SetReplaceFileHook([&](ReplaceStep at, const std::string& path) {
                    if (at == step && path == target) raise(SIGKILL);
                    return 0;
                });
                WholeRun();
                return 0;
            });
            EXPECT_EQ(status, 128 + SIGKILL);
            const bool renamed = step == ReplaceStep::Renamed;
            EXPECT_EQ(ReadBytes(m_file), renamed && !c.killInBackup ? renewed : c.old);
            if (c.killInBackup && renamed) {
                EXPECT_EQ(ReadBytes(m_file.string() + ".bak"), c.old);
            }

            // The next start clears what the kill left, finds every setting, and keeps the
            // damaged file as the backup.
            Age(m_dir);
            const RunRecord next = WholeRun();
            EXPECT_EQ(next.settings, kGoodSettings);
            EXPECT_EQ(next.recent, kGoodRecent);
            std::vector<std::string> expected = {"settings.ini"};
            if (c.old == damaged) {
                expected.push_back("settings.ini.bak");
                EXPECT_EQ(ReadBytes(m_file.string() + ".bak"), c.old);
            }
            EXPECT_EQ(FolderNames(), expected);
            EXPECT_FALSE(ReadableSettingsText(ReadBytes(m_file)).damaged);
        }
    }
}

TEST_F(SettingsStoreTest, AFolderThatCannotBeWrittenGivesOneMessageAndLeavesNothing) {
    struct Case {
        const char* name;
        std::function<void()> prepare;  // in the child, before the run
    } cases[] = {
        // As another user when the tests run as root, for whom every folder is writable.
        {"read-only folder",
         [&] {
             chmod(m_dir.c_str(), 0555);
             if (geteuid() == 0 && setuid(65534) != 0) _exit(90);
         }},
        // A disk that fills: no file may grow past a few bytes.
        {"full disk",
         [] {
             signal(SIGXFSZ, SIG_IGN);
             const rlimit limit = {16, 16};
             setrlimit(RLIMIT_FSIZE, &limit);
         }},
        // The settings folder's name taken by a file.
        {"folder is a file",
         [&] {
             fs::remove_all(m_dir);
             WriteBytes(m_dir, "not a folder");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        fs::create_directory(m_dir);
        fs::permissions(m_dir,
                        fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        const bool folder = std::string(c.name) != "folder is a file";
        if (folder) WriteBytes(m_file, kGoodFile);
        const int messages = InChild([&] {
            c.prepare();
            const RunRecord run = WholeRun();
            for (const std::string& m : run.messages)
                if (m.rfind(kSettingsNotSavedText, 0) != 0) return 100;
            return static_cast<int>(run.messages.size());
        });
        EXPECT_EQ(messages, 1);
        if (folder) {
            chmod(m_dir.c_str(), 0755);
            EXPECT_EQ(FolderNames(), std::vector<std::string>{"settings.ini"});
            EXPECT_EQ(ReadBytes(m_file), kGoodFile);
        } else {
            EXPECT_EQ(ReadBytes(m_dir), "not a folder");
        }
    }
}

TEST(ReadableSettingsTextTest, WhatTheParserRefusesIsLeftOutWithWhatFollowsIt) {
    struct Case {
        const char* bytes;
        const char* kept;
        bool damaged;
    } cases[] = {
        {"[A]\nx=1\n", "[A]\nx=1\n", false},
        {"[A]\r\nx=1\ry=2", "[A]\nx=1\ny=2\n", false},
        {"  ; note\n\n#c\n[A] ; c\n", "  ; note\n\n#c\n[A] ; c\n", false},
        {"no equals sign\n[A]\nx=1\n", "[A]\nx=1\n", true},
        // The entries of a section whose line is cut would fall into the section before.
        {"[A]\nx=1\n[B\ny=2\n; c\n[C]\nz=3\n", "[A]\nx=1\n; c\n[C]\nz=3\n", true},
        {"[A]\nx=\x01\x02\n", "[A]\nx=\x01\x02\n", false},
    };
    for (const Case& c : cases) {
        const ReadableSettings readable = ReadableSettingsText(c.bytes);
        EXPECT_EQ(readable.text, c.kept) << c.bytes;
        EXPECT_EQ(readable.damaged, c.damaged) << c.bytes;
    }
    const std::string withNul("[A]\nx=1\0y\nz=2\n", 14);
    EXPECT_EQ(ReadableSettingsText(withNul).text, "[A]\nz=2\n");
}

}  // namespace
