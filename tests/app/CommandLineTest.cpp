// The command line: options, the quotes rule, and which files open as what.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/CommandLine.h"
#include "base/Translate.h"
#include "headless/TempFolder.h"

namespace {

// Both ends must be quotes and something must stand between them: the three characters of "\"x\""
// lose their quotes, while a quote on one side only is part of the name.
TEST(CommandLineTest, QuotesAreStrippedOnlyAroundALongerText) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\"/home/a b/set.qvl\"", "/home/a b/set.qvl"},
        {"\"x\"", "x"},
        {"\"\"", "\"\""},  // exactly two quotes stay, and are taken as a file name
        {"\"", "\""},
        {"\"a.qvl", "\"a.qvl"},
        {"a.qvl\"", "a.qvl\""},
        {"plain.qvl", "plain.qvl"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StripCommandLineQuotes(c.in), c.out) << c.in;
}

TEST(CommandLineTest, OptionsAndTheStageFile) {
    CommandLine a = ParseCommandLine({"--help"});
    EXPECT_TRUE(a.showHelp);
    EXPECT_TRUE(ParseCommandLine({"-h"}).showHelp);
    EXPECT_TRUE(ParseCommandLine({"--version"}).showVersion);
    // --record consumes "r.qvr" as its value, so "t.qmp" is the first free argument and becomes
    // the stage file.
    const CommandLine tryRun = ParseCommandLine({"--try", "--record", "r.qvr", "t.qmp"});
    EXPECT_TRUE(tryRun.tryRun);
    EXPECT_EQ(tryRun.stageFile, "t.qmp");
    EXPECT_FALSE(ParseCommandLine({"t.qmp"}).tryRun);
    EXPECT_EQ(ParseCommandLine({"--bogus", "x.qvl"}).unknownOption, "--bogus");
    EXPECT_EQ(ParseCommandLine({}).stageFile, "");
    // The parser applies the quotes rule itself, so callers get the bare name.
    EXPECT_EQ(ParseCommandLine({"\"my set.qvl\""}).stageFile, "my set.qvl");
    // One file at a time: a second name is never joined to the first as one path.
    const CommandLine two = ParseCommandLine({"my", "--record", "r.qvr", "set.qvl", "third.qvl"});
    EXPECT_EQ(two.stageFile, "my");
    EXPECT_EQ(two.extraArgument, "set.qvl");
    // Options after the stage file are still read as options and do not count as a second file.
    EXPECT_EQ(ParseCommandLine({"set.qvl", "--version"}).extraArgument, "");
    // Two quote characters and nothing else: a file name that is refused later.
    EXPECT_EQ(GetStageFileKind(ParseCommandLine({"\"\""}).stageFile), StageFileKind::Unsupported);
}

// An empty variable counts as not set. When both are set, the Wayland name comes before the X11
// one.
TEST(CommandLineTest, NoDisplayNamesWhatWasTried) {
    struct Case {
        const char* x11;
        const char* wayland;
        const char* english;
        const char* japanese;
    } cases[] = {
        {nullptr, nullptr, "cannot open a display (DISPLAY and WAYLAND_DISPLAY are not set)",
         "ディスプレイを開けません (DISPLAY も WAYLAND_DISPLAY も設定されていません)"},
        {"", "", "cannot open a display (DISPLAY and WAYLAND_DISPLAY are not set)",
         "ディスプレイを開けません (DISPLAY も WAYLAND_DISPLAY も設定されていません)"},
        {":99", nullptr, "cannot open display \":99\"", "ディスプレイ \":99\" を開けません"},
        {nullptr, "wayland-1", "cannot open display \"wayland-1\"",
         "ディスプレイ \"wayland-1\" を開けません"},
        {":0", "wayland-0", "cannot open display \"wayland-0\" or \":0\"",
         "ディスプレイ \"wayland-0\" または \":0\" を開けません"},
    };
    for (const Case& c : cases) {
        // Null is replaced by "-" because a std::string must not be built from a null pointer.
        const std::string tried =
            std::string(c.x11 ? c.x11 : "-") + " " + (c.wayland ? c.wayland : "-");
        // Without a translator the message is Japanese, so this check has to come before the next
        // line switches to the source text, which is English.
        EXPECT_EQ(NoDisplayMessage(c.x11, c.wayland), c.japanese) << tried;
        SetTranslator(&SourceTextTranslator());
        EXPECT_EQ(NoDisplayMessage(c.x11, c.wayland), c.english) << tried;
        // The translator is shared state outside this test: left in place, it would turn the next
        // case's Japanese check, and later tests in the process, to English.
        SetTranslator(nullptr);
    }
}

TEST(CommandLineTest, ReplayOptionsTakeAFile) {
    CommandLine a = ParseCommandLine({"--record", "run.qvr", "set.qvl"});
    EXPECT_EQ(a.recordFile, "run.qvr");
    EXPECT_EQ(a.stageFile, "set.qvl");
    // In the form with "=" everything after the sign is the value, spaces included.
    CommandLine b = ParseCommandLine({"--replay=my run.qvr", "one.qmp"});
    EXPECT_EQ(b.replayFile, "my run.qvr");
    EXPECT_EQ(b.stageFile, "one.qmp");
    // An option at the end of the line has no value to take, and an empty one after "=" counts as
    // missing too. Both are reported by the option's name without the sign.
    EXPECT_EQ(ParseCommandLine({"set.qvl", "--record"}).missingValue, "--record");
    EXPECT_EQ(ParseCommandLine({"--replay="}).missingValue, "--replay");
    EXPECT_TRUE(ParseCommandLine({"--render-interval-dialog"}).askRenderInterval);
    // The value is the file, even when it looks like an option or a stage file.
    CommandLine c = ParseCommandLine({"--record", "--help"});
    EXPECT_EQ(c.recordFile, "--help");
    EXPECT_FALSE(c.showHelp);
}

// Only the last extension of the last path part decides: "set.qvl.bak" is a .bak file, and the dot
// in "dir.qvl/file" does not count. A name that is nothing but ".qvl" still passes as a stage set.
TEST(CommandLineTest, StageFileKindByExtensionWithoutRegardToCase) {
    struct Case {
        const char* path;
        StageFileKind kind;
    } cases[] = {
        {"stages/std.qvl", StageFileKind::StageSet},
        {"/a/B.QVL", StageFileKind::StageSet},
        {"x.Qvl", StageFileKind::StageSet},
        {"one.qmp", StageFileKind::SingleStage},
        {"ONE.QMP", StageFileKind::SingleStage},
        {"set.qvl.bak", StageFileKind::Unsupported},
        {"project.qpr", StageFileKind::Unsupported},
        {"dir.qvl/file", StageFileKind::Unsupported},  // the dot belongs to a folder
        {"noext", StageFileKind::Unsupported},
        {".qvl", StageFileKind::StageSet},
        {"", StageFileKind::Unsupported},
    };
    for (const Case& c : cases) EXPECT_EQ(GetStageFileKind(c.path), c.kind) << c.path;
}

TEST(CommandLineTest, TheStandardSetIsInTheProgramsData) {
    // The object needs a name: an unnamed temporary would be destroyed at the end of this
    // statement, before the path is asked for.
    CScopedEnv data("QUILLORVANE_DATA_DIR", "/opt/qv-data");
    // The folder is given without a trailing slash, so the separator has to be added when the path
    // is put together.
    EXPECT_EQ(GetStandardStageFile(), "/opt/qv-data/stages/std.qvl");
}

}  // namespace
