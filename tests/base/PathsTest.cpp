/*
 * Checks the path helpers, the folders taken from the environment, and the small text helpers for
 * numbers, lines and hex. The functions that return a whole folder end it with '/', so a file name
 * can be added directly, while GetDirectoryPart leaves the separator off except for the root.
 * Tests that depend on environment variables set them through scoped objects.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/Paths.h"
#include "headless/TempFolder.h"

namespace {

// The extension includes its dot, keeps its case and is "." when there is none. Only a dot after
// the last separator counts, so "a.b/std" has no extension.
TEST(Paths, PartsOfAPath) {
    struct Case {
        std::string path, directory, name, extension;
    } cases[] = {
        {"/game.qvl", "/", "game.qvl", ".qvl"},
        {"/home/u/stages/std.qvl", "/home/u/stages", "std.qvl", ".qvl"},
        {"std.qvl", "", "std.qvl", ".qvl"},
        {"stages/std", "stages", "std", "."},
        {"a.b/std", "a.b", "std", "."},
        {"std.QVL", "", "std.QVL", ".QVL"},
        {"ステージ.集/面", "ステージ.集", "面", "."},
        {"", "", "", "."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetDirectoryPart(c.path), c.directory) << c.path;
        EXPECT_EQ(GetFileNamePart(c.path), c.name) << c.path;
        EXPECT_EQ(GetExtension(c.path), c.extension) << c.path;
    }
}

TEST(Paths, ExtensionAndSeparatorEdits) {
    EXPECT_EQ(ReplaceExtension("std.qvl", ".sav"), "std.sav");
    EXPECT_EQ(ReplaceExtension("std", ".sav"), "std.sav");
    EXPECT_EQ(ReplaceExtension("a.b/std", ".sav"), "a.b/std.sav");
    // An empty path stays empty: a separator added to it would turn "no folder" into the root.
    EXPECT_EQ(AddTrailingBackslash(""), "");
    EXPECT_EQ(AddTrailingBackslash("/tmp"), "/tmp/");
    EXPECT_EQ(AddTrailingBackslash("/tmp/"), "/tmp/");
}

TEST(Paths, ModuleDirectoryAndExistence) {
    std::string dir = GetModuleDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(IsExistingDirectory(dir));
    EXPECT_FALSE(IsExistingFile(dir));
    // On Linux this link leads to the running program, so it is a file sure to exist.
    EXPECT_TRUE(IsExistingFile("/proc/self/exe"));
    EXPECT_FALSE(IsExistingDirectory("/proc/self/exe"));
    EXPECT_FALSE(IsExistingFile(""));
}

// The data folder named by the environment is made absolute: fontconfig reads a relative config
// path against its own folder, not ours.
TEST(Paths, DataRootFromTheEnvironmentIsAbsolute) {
    {
        CScopedEnv data("QUILLORVANE_DATA_DIR", "/opt/qv");
        EXPECT_EQ(GetDataRootDirectory(), "/opt/qv/");
    }
    CScopedEnv data("QUILLORVANE_DATA_DIR", "build/release");
    EXPECT_EQ(GetDataRootDirectory(),
              (std::filesystem::current_path() / "build/release").string() + "/");
}

TEST(Paths, UserDirectoriesFollowXdg) {
    CTempFolder tmp("qv-paths");
    CScopedEnv data("XDG_DATA_HOME", tmp.Path());
    // A relative path in an XDG variable is ignored, so the config folder falls back on .config
    // under HOME.
    CScopedEnv config("XDG_CONFIG_HOME", "relative/ignored");
    CScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(GetUserDataDirectory(), tmp.File("quillorvane/"));
    EXPECT_EQ(GetUserConfigDirectory(), "/home/someone/.config/quillorvane/");
    // Neither level exists in the new folder yet, so EnsureDirectory has to create "quillorvane"
    // as well as "savedata".
    EXPECT_TRUE(EnsureDirectory(GetUserDataDirectory() + "savedata/"));
    EXPECT_TRUE(IsExistingDirectory(tmp.File("quillorvane/savedata")));
}

// Leading spaces and a sign are accepted and reading stops at the first character that is not a
// digit. Text without a number gives 0, and values out of range are held at the nearest int.
TEST(Text, NumbersFromAndToText) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"42", 42},
                 {"  -7x", -7},
                 {"+3", 3},
                 {"", 0},
                 {"abc", 0},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    for (const auto& c : cases) EXPECT_EQ(StringToInt(c.text), c.value) << c.text;
    EXPECT_EQ(IntToString(-15), "-15");
}

TEST(Text, SplitLines) {
    std::vector<std::string> lines;
    // The final line break ends "bc" and starts no further line. The CR before a line feed counts
    // neither as text nor towards the longest line.
    LineStats s = SplitLines("a\r\nbc\n", &lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "bc"}));
    EXPECT_EQ(s.longest, 2u);
    EXPECT_EQ(s.count, 2u);

    lines.clear();
    s = SplitLines("a\n\nb\r", &lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b\r"}));  // the last keeps its CR
    EXPECT_EQ(s.count, 3u);

    // The list may be null when only the counts are wanted.
    s = SplitLines("", nullptr);
    EXPECT_EQ(s.count, 0u);
    EXPECT_EQ(s.longest, 0u);
}

TEST(Text, Hex) {
    const uint8_t bytes[] = {0x0A, 0xFF, 0x00};
    EXPECT_EQ(HexEncode(bytes, 3), "0AFF00");
    uint8_t out[4] = {};
    EXPECT_EQ(HexDecode("0aFf", out, 2), 2u);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0xFF);
    // Decoding is all or nothing: two bytes do not fit in one, a 'g' is no hex digit and three
    // digits make no whole bytes, so each gives 0. Empty text gives 0 as well, so the result alone
    // does not tell it from an error.
    EXPECT_EQ(HexDecode("0aFf", out, 1), 0u);
    EXPECT_EQ(HexDecode("0g", out, 4), 0u);
    EXPECT_EQ(HexDecode("abc", out, 4), 0u);
    EXPECT_EQ(HexDecode("", out, 0), 0u);
}

}  // namespace
