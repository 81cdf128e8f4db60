// Replay files: the text form both ways, its faults located by line, the stage file's CRC-32
// check, playback into the input reader, and recording what the reader returned.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/Crc32.h"
#include "base/Exceptions.h"
#include "headless/TempFolder.h"
#include "input/GameInput.h"
#include "input/KeyTable.h"
#include "input/ReplayFile.h"

namespace {

// Binary mode keeps the bytes as given, which the CRC needs. The temporary stream closes at the
// end of the statement, so the file is complete when the function returns.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const char kHeader[] =
    "quillorvane-replay 1\n"
    "stage-file: \"std.qvl\"\n"
    "stage-crc32: 0BADF00D\n"
    "start: stage 3 lives 2\n"
    "polls:\n";

// The error's full text for a replay that must be refused.
std::string ErrorOf(const std::string& text) {
    // CReplayError alone is caught; any other exception escapes and fails the test.
    try {
        ParseReplay(text, "run.qvr");
    } catch (const CReplayError& e) {
        return e.GetErrorMessage();
    }
    // Matches none of the expected messages, so a replay that is wrongly accepted shows up as a
    // plain mismatch.
    return "(accepted)";
}

TEST(ReplayText, ReadsTheHeaderAndBothFormsOfRuns) {
    const CReplay r = ParseReplay(std::string(kHeader) +
                                      "# a comment line\n"
                                      "57 .\n"
                                      "\n"
                                      "1 R+   # the first step\n"
                                      "120 R\n"
                                      "1 RF+\n"
                                      "2 LF+C\n"
                                      "3 1c 10\n"
                                      "4 04 04\n"  // the letters' form of "L+", joined below
                                      "1 L+\n"
                                      "end\n"
                                      "# trailing comments are fine\n",
                                  "run.qvr");
    EXPECT_EQ(r.stageFileName, "std.qvl");
    EXPECT_EQ(r.stageCrc, 0x0BADF00Du);
    EXPECT_EQ(r.start, (ReplayStart{false, 3, 2}));
    // A plus marks the letter before it as pressed, a dot means no buttons, and two hex numbers
    // give held and pressed directly. Neighbouring runs with equal buttons are joined: 4 polls of
    // "04 04" and 1 of "L+" become one run of 5.
    const std::vector<ReplayRun> runs = {
        {57, {0, 0}},
        {1, {BTN_RIGHT, BTN_RIGHT}},
        {120, {BTN_RIGHT, 0}},
        {1, {BTN_RIGHT | BTN_FIRE, BTN_FIRE}},
        {2, {BTN_LEFT | BTN_FIRE | BTN_CANCEL, BTN_FIRE}},
        {3, {0x1C, 0x10}},
        {5, {BTN_LEFT, BTN_LEFT}},
    };
    EXPECT_EQ(r.GetRuns(), runs);
    // 57 + 1 + 120 + 1 + 2 + 3 + 5 = 189; comments and blank lines add nothing.
    EXPECT_EQ(r.GetPollCount(), 189);
}

TEST(ReplayText, StartsAndFileNames) {
    struct Case {
        const char* start;
        ReplayStart expected;
    };
    // Lives of -1 mean that none were given, which must stay distinct from "lives 0".
    for (const Case& c : {Case{"title", {true, 0, -1}},
                          {"stage 0", {false, 0, -1}},
                          {"stage 12 lives 0", {false, 12, 0}}}) {
        // The header keys come in another order than in kHeader, the CRC is in lower case, and the
        // # inside the quotes must not start a comment.
        const std::string text =
            std::string("quillorvane-replay 1\nstart: ") + c.start +
            "\nstage-crc32: ffffffff\nstage-file: \"a \\\"b\\\" \\\\ #c.qvl\"\n"
            "polls:\nend\n";
        const CReplay r = ParseReplay(text, "x");
        EXPECT_EQ(r.start, c.expected) << c.start;
        EXPECT_EQ(r.stageFileName, "a \"b\" \\ #c.qvl");
        EXPECT_EQ(r.stageCrc, 0xFFFFFFFFu);
        EXPECT_EQ(r.GetPollCount(), 0);
        EXPECT_EQ(r.speed, 100);  // absent: full speed, and not written either
        EXPECT_EQ(FormatReplay(r).find("speed"), std::string::npos);
        EXPECT_EQ(ParseReplay(FormatReplay(r), "y"), r);
    }
}

// A run at an assist speed says so in one header key, which survives writing and reading.
TEST(ReplayText, AssistSpeedIsOneHeaderKey) {
    const CReplay r = ParseReplay(
        "quillorvane-replay 1\nstage-file: \"a.qvl\"\nspeed: 70\nstage-crc32: 00000001\n"
        "start: stage 2\npolls:\n3 R\nend\n",
        "x");
    EXPECT_EQ(r.speed, 70);
    const std::string text = FormatReplay(r);
    // The newline in front of the key makes sure that it stands on a line of its own.
    EXPECT_NE(text.find("\nspeed: 70\n"), std::string::npos) << text;
    EXPECT_EQ(ParseReplay(text, "y"), r);
}

// Every poll the reader can return, and some it cannot, survive writing and reading.
TEST(ReplayText, RoundTripKeepsEveryPoll) {
    CReplay r;
    r.stageFileName = "日本語 stage.qmp";
    r.stageCrc = 0x00C0FFEE;
    r.start = {false, 0, -1};
    // The mask ~3 clears the two lowest bits, and pressed is cut down to what is held, so the
    // letters can express these runs. For held 5 and pressed 12 this adds {4, 4} with a count of 1
    // + 17 % 3 = 3.
    for (int held = 0; held < 64; ++held)
        for (int pressed = 0; pressed < 64; pressed += 4)
            r.Add({held & ~3, pressed & held & ~3}, 1 + (held + pressed) % 3);
    // Letters cannot say pressed without held, nor name all the bits of the next run, so both must
    // be written as hex pairs.
    r.Add({0x00, 0x10});  // pressed but not held
    r.Add({0xFF, 0xC3}, 7);
    // Fills the replay up to exactly the permitted maximum, which must still be accepted. It costs
    // a single run, since polls are stored as counts.
    r.Add({0, 0}, kMaxReplayPolls - r.GetPollCount());

    const std::string text = FormatReplay(r);
    const CReplay back = ParseReplay(text, "x");
    EXPECT_EQ(back, r);
    // Writing the parsed replay again must give the same text, so the written form is stable.
    EXPECT_EQ(FormatReplay(back), text);
    EXPECT_NE(text.find("\n1 LRF+C+\n"), std::string::npos);  // letters where they can say it
    EXPECT_NE(text.find("\n1 00 10\n"), std::string::npos);
    EXPECT_NE(text.find("\n7 FF C3\n"), std::string::npos);

    CTempFolder dir{"qv-replay"};
    CReplay small = r;
    // Polls() below gives one element per poll, which the full length would make far too large.
    // The loops add at most 1024 times 3 polls, so the cut at 5000 falls inside the last, filling
    // run.
    small.Truncate(5000);
    WriteReplayFile(dir.File("r.qvr"), small);
    const CReplay read = ReadReplayFile(dir.File("r.qvr"));
    EXPECT_EQ(read, small);
    EXPECT_EQ(read.Polls(), small.Polls());
    EXPECT_EQ(read.GetPollCount(), 5000);
}

TEST(ReplayText, TruncateKeepsTheFirstPolls) {
    CReplay r;
    r.Add({BTN_LEFT, BTN_LEFT});
    r.Add({BTN_LEFT, 0}, 9);
    r.Add({0, 0}, 5);
    CReplay cut = r;
    // The replay holds 1 + 9 + 5 = 15 polls. Cutting to 4 keeps the first run whole and shortens
    // the second from 9 to 3.
    cut.Truncate(4);
    EXPECT_EQ(cut.GetRuns(),
              (std::vector<ReplayRun>{{1, {BTN_LEFT, BTN_LEFT}}, {3, {BTN_LEFT, 0}}}));
    cut.Truncate(10);  // longer than it is: unchanged
    EXPECT_EQ(cut.GetPollCount(), 4);
    cut = r;
    // 10 is exactly the end of the second run (1 + 9), so the third must vanish and not remain as
    // a run of count 0.
    cut.Truncate(10);
    EXPECT_EQ(cut.GetRuns().size(), 2u);
    cut.Truncate(0);
    EXPECT_TRUE(cut.GetRuns().empty());
}

TEST(ReplayText, FaultsAreLocated) {
    const std::string h = kHeader;
    // Each text holds one fault, and the error gives the file name, the line and the reason. A
    // text without content has no line to name.
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "run.qvr: empty: not a replay"},
        {"\n# only a comment\n", "run.qvr: empty: not a replay"},
        {"\n\nreplay 1\n",
         "run.qvr:3: not a replay: the first line must be \"quillorvane-replay 1\""},
        {"quillorvane-replay 2\n", "run.qvr:1: format version 2; this program reads version 1"},
        {"quillorvane-replay one\n", "run.qvr:1: the format version must be a whole number"},
        {"quillorvane-replay 1\nstage-file \"a\"\n",
         "run.qvr:2: expected \"key: value\" or \"polls:\""},
        {"quillorvane-replay 1\npace: 2\n", "run.qvr:2: unknown header key \"pace\""},
        {"quillorvane-replay 1\nspeed: 0\n",
         "run.qvr:2: speed: expected a percentage from 1 to 100"},
        {"quillorvane-replay 1\nspeed: 101\n",
         "run.qvr:2: speed: expected a percentage from 1 to 100"},
        {"quillorvane-replay 1\nspeed: 70 %\n",
         "run.qvr:2: speed: expected a percentage from 1 to 100"},
        {"quillorvane-replay 1\nspeed: 70\nspeed: 70\n", "run.qvr:3: speed given twice"},
        {"quillorvane-replay 1\nstage-file: a.qvl\n",
         "run.qvr:2: stage-file: expected a quoted file name"},
        {"quillorvane-replay 1\nstage-file: \"a.qvl\n",
         "run.qvr:2: stage-file: the closing quote is missing"},
        {"quillorvane-replay 1\nstage-file: \"a\\n\"\n",
         "run.qvr:2: stage-file: only \\\" and \\\\ may follow a backslash"},
        {"quillorvane-replay 1\nstage-file: \"\"\n", "run.qvr:2: stage-file: the name is empty"},
        {"quillorvane-replay 1\nstage-file: \"a\" x\n",
         "run.qvr:2: stage-file: text after the closing quote"},
        {"quillorvane-replay 1\nstage-crc32: 1234567\n",
         "run.qvr:2: stage-crc32: expected 8 hex digits"},
        {"quillorvane-replay 1\nstage-crc32: 1234567G\n",
         "run.qvr:2: stage-crc32: expected 8 hex digits"},
        {"quillorvane-replay 1\nstart: stage -1\n",
         "run.qvr:2: start: expected \"title\", \"stage N\" or \"stage N lives L\""},
        {"quillorvane-replay 1\nstart: stage 1 lifes 2\n",
         "run.qvr:2: start: expected \"title\", \"stage N\" or \"stage N lives L\""},
        {"quillorvane-replay 1\nstart: title\nstart: title\n", "run.qvr:3: start given twice"},
        {"quillorvane-replay 1\nstart: title\nstage-crc32: 00000000\npolls:\n",
         "run.qvr:4: \"polls:\" before the header's stage-file"},
        {"quillorvane-replay 1\nstage-file: \"a\"\nstart: title\n",
         "run.qvr:3: the header never reaches \"polls:\""},
        {h + "5\n", "run.qvr:6: expected a run: \"COUNT BUTTONS\" or \"COUNT HELD PRESSED\""},
        {h + "0 L\n", "run.qvr:6: the run's count \"0\" is not a whole number from 1"},
        {h + "-3 L\n", "run.qvr:6: the run's count \"-3\" is not a whole number from 1"},
        {h + "1099511627777 .\n",
         "run.qvr:6: the run's count \"1099511627777\" is not a whole number from 1"},
        {h + "1099511627776 .\n1 .\n", "run.qvr:7: more polls than a replay may hold"},
        {h + "2 LL\n", "run.qvr:6: buttons \"LL\""},
        {h + "2 l\n", "run.qvr:6: buttons \"l\""},
        {h + "2 +L\n", "run.qvr:6: buttons \"+L\""},
        {h + "2 100 0\n", "run.qvr:6: held and pressed must be hex numbers from 0 to FF"},
        {h + "2 1 0 0\n", "run.qvr:6: expected a run"},
        {h + "3 L\n\n# nothing more\n",
         "run.qvr:6: the polls stop without \"end\": the recording was cut short"},
        {h + "end\n1 L\n", "run.qvr:7: text after \"end\""},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf(c.text);
        // Compares just the start of the message, so an expected text may stop before the detail
        // that follows, as the one for buttons "LL" can.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
    }
}

TEST(ReplayText, NulInsideText) {
    std::string text = std::string(kHeader) + "1 L";
    // Appended as a character because a NUL inside a string literal would end the text there.
    text.push_back('\0');
    text += "\nend\n";
    EXPECT_EQ(ErrorOf(text), "run.qvr:6: a NUL byte in the text");
}

class ReplayFiles : public ::testing::Test {
protected:
    // Runs before each test of this fixture, so the stage file exists and crc is known before
    // anything is recorded or loaded.
    void SetUp() override {
        stage = dir.File("std.qvl");
        WriteText(stage, "a stage set's bytes");
        // 19 is the length of the text without its terminating NUL, the same bytes that WriteText
        // put into the file.
        crc = Crc32(reinterpret_cast<const uint8_t*>("a stage set's bytes"), 19);
    }
    // Six polls in three runs: 2 empty, 1 with fire pressed, 3 with fire held. The CRC is a
    // parameter so that a test can make the replay fit the stage file or not.
    CReplay Replay(uint32_t stageCrc) const {
        CReplay r;
        r.stageFileName = "std.qvl";
        r.stageCrc = stageCrc;
        r.start = {false, 1, 3};
        r.Add({0, 0}, 2);
        r.Add({BTN_FIRE, BTN_FIRE});
        r.Add({BTN_FIRE, 0}, 3);
        return r;
    }
    CTempFolder dir{"qv-replay"};
    std::string stage;
    uint32_t crc = 0;
};

// The same number that keys the stage set's saved progress.
TEST_F(ReplayFiles, StageCrcIsZlibsOverTheWholeFile) {
    EXPECT_EQ(StageFileCrc(stage), crc);
    // A missing file must throw and not yield the CRC of nothing.
    EXPECT_THROW(StageFileCrc(dir.File("missing.qvl")), CFileException);
}

TEST_F(ReplayFiles, LoadPlaysThePollsIntoTheInputThenNothing) {
    WriteReplayFile(dir.File("r.qvr"), Replay(crc));
    CKeyTable keys;
    keys.SetKey(0x39, true);  // the devices rest while the replay plays
    CGameInput input(&keys, nullptr);
    EXPECT_EQ(LoadReplayInto(input, dir.File("r.qvr"), stage), (ReplayStart{false, 1, 3}));
    std::vector<ButtonState> polls;
    // Two polls more than the replay's six; the last two must be empty although space is down in
    // the key table.
    for (int i = 0; i < 8; ++i) polls.push_back(input.ReadInput());
    const std::vector<ButtonState> expected = {{0, 0},    {0, 0},    {0x10, 0x10}, {0x10, 0},
                                               {0x10, 0}, {0x10, 0}, {0, 0},       {0, 0}};
    EXPECT_EQ(polls, expected);
    // GetReplay returns the general replay type, and the number of polls played is asked of
    // CReplayPlayer. The ASSERT guards the use of the pointer below.
    auto* player = dynamic_cast<CReplayPlayer*>(input.GetReplay());
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->AtEnd());
    // Counts the polls taken from the replay, so the two reads past its end are left out.
    EXPECT_EQ(player->GetPollsPlayed(), 6);
}

TEST_F(ReplayFiles, AnotherStageFileIsRefused) {
    // Flipping one bit is enough to make the CRC differ from that of the stage file.
    WriteReplayFile(dir.File("r.qvr"), Replay(crc ^ 1));
    CGameInput input(nullptr, nullptr);
    try {
        LoadReplayInto(input, dir.File("r.qvr"), stage);
        // FAIL returns from the test and throws nothing, so the handler below does not swallow it.
        FAIL() << "accepted";
    } catch (const CReplayError& e) {
        char expected[200];
        std::snprintf(expected, sizeof expected,
                      "%s: recorded on \"std.qvl\" with CRC-32 %08X, but %s has CRC-32 %08X: the "
                      "stage file has changed since, or it is another file",
                      (dir.File("r.qvr")).c_str(), crc ^ 1, stage.c_str(), crc);
        EXPECT_EQ(e.GetErrorMessage(), expected);
    }
    // The check comes before the replay is handed over, so a refusal leaves the input with its
    // devices.
    EXPECT_EQ(input.GetReplay(), nullptr);

    // A missing stage file or replay is refused by name, too.
    try {
        // StageFileCrc throws CFileException for a missing file; here the caller must get a
        // CReplayError with the reason in words.
        LoadReplayInto(input, dir.File("r.qvr"), dir.File("gone.qvl"));
        FAIL() << "accepted";
    } catch (const CReplayError& e) {
        EXPECT_NE(e.GetErrorMessage().find("the stage file cannot be read"), std::string::npos);
    }
    try {
        LoadReplayInto(input, dir.File("none.qvr"), stage);
        FAIL() << "accepted";
    } catch (const CReplayError& e) {
        // rfind with position 0 looks at the start of the string alone, so this is a prefix test.
        // The message text is passed through dir.File so that the full path stands in front of it.
        EXPECT_EQ(e.GetErrorMessage().rfind(dir.File("none.qvr: cannot be read"), 0), 0u);
    }
    EXPECT_EQ(input.GetReplay(), nullptr);
}

TEST_F(ReplayFiles, FailedWriteLeavesTheOldFile) {
    WriteReplayFile(dir.File("r.qvr"), Replay(crc));
    const std::string before = ReadText(dir.File("r.qvr"));
    // The folder does not exist, so the write cannot succeed; the replay written before must keep
    // its bytes.
    EXPECT_THROW(WriteReplayFile(dir.File("no-such-dir/r.qvr"), Replay(crc)), CFileException);
    EXPECT_EQ(ReadText(dir.File("r.qvr")), before);
    // No temporary file is left behind.
    int files = 0;
    // File("") names the folder itself. Each regular file adds 1, as the bool converts to int.
    for (const auto& e : std::filesystem::directory_iterator(dir.File("")))
        files += e.is_regular_file();
    EXPECT_EQ(files, 2);  // the stage and the replay
}

// What the keyboard gave, not what the keys were: two keys of one button, focus lost.
TEST_F(ReplayFiles, RecorderWritesWhatTheReaderReturned) {
    CKeyTable keys;
    CGameInput input(&keys, nullptr);
    const std::string path = dir.File("rec.qvr");
    // The recorder is attached as the input's poll observer and sees what ReadInput returns.
    // Finish detaches it, so the reference must not be used after that.
    CReplayRecorder& recorder = CReplayRecorder::Attach(input, path, stage);
    EXPECT_EQ(input.GetPollObserver(), &recorder);

    std::vector<ButtonState> seen;
    // Collects the returned states, 3 + 40 + 2 + 1 + 5 = 51 in all, to compare with the finished
    // file.
    auto poll = [&](int n) {
        for (int i = 0; i < n; ++i) seen.push_back(input.ReadInput());
    };
    poll(3);
    keys.SetKey(0xCD, true);  // cursor right
    // The first of the 40 polls carries the press, so they become two runs: "1 R+" and "39 R".
    poll(40);
    keys.SetKey(0x39, true);  // space: fire
    poll(2);
    keys.SetKey(0x1C, true);  // Enter: fire pressed again while held
    poll(1);
    // Losing the focus releases the keys, so the next five polls are empty though no key was let
    // go by hand.
    keys.SetFocus(false);
    poll(5);
    // The runs before the last change are on disk already, without "end".
    const std::string partial = ReadText(path);
    // A run reaches the file once a different state ends it. The last five empty polls are still
    // open here, and "end" is written when recording finishes.
    EXPECT_EQ(partial.find("end"), std::string::npos);
    EXPECT_NE(partial.find("\n1 R+\n39 R\n"), std::string::npos);
    EXPECT_NE(ErrorOf(partial).find("cut short"), std::string::npos);

    CReplayRecorder::Finish(input);
    EXPECT_EQ(input.GetPollObserver(), nullptr);
    const CReplay r = ReadReplayFile(path);
    EXPECT_EQ(r.stageFileName, "std.qvl");
    EXPECT_EQ(r.stageCrc, crc);
    EXPECT_TRUE(r.start.title);  // a stage set starts at its title
    EXPECT_EQ(r.Polls(), seen);
    // Enter's press while space holds fire gives the second "1 RF+"; a recording of held buttons
    // alone would have lost it.
    EXPECT_TRUE(ReadText(path).ends_with("polls:\n3 .\n1 R+\n39 R\n1 RF+\n1 RF\n1 RF+\n5 .\nend\n"))
        << ReadText(path);
    CReplayRecorder::Finish(input);  // nothing attached: nothing happens
}

TEST_F(ReplayFiles, RecorderFinishesWhenTheInputGoesAndRecordsReplays) {
    const std::string path = dir.File("rec.qvr");
    const CReplay original = Replay(crc);
    {
        // The block matters: the input goes at its end without a call to Finish, and that alone
        // must complete the file before it is read below.
        CGameInput input(nullptr, nullptr);
        input.SetReplay(std::make_unique<CReplayPlayer>(original));
        // The start is given explicitly to match the original; otherwise this stage set would be
        // recorded as starting at the title.
        CReplayRecorder::Attach(input, path, dir.File("std.qvl"), ReplayStart{false, 1, 3});
        // Exactly the six polls of the original. A seventh would record an empty run, and the
        // comparison would fail.
        for (int i = 0; i < 6; ++i) input.ReadInput();
    }
    EXPECT_EQ(ReadReplayFile(path), original);

    // A single stage starts at its stage; a run at an assist speed says so in the header the
    // recorder writes before the first poll.
    WriteText(dir.File("one.QMP"), "x");
    {
        CGameInput input(nullptr, nullptr);
        // With no start given, the recorder picks one from the stage file: stage 0 without lives
        // for this single stage, where the .qvl gets the title. The upper-case extension must do
        // as well.
        CReplayRecorder::Attach(input, path, dir.File("one.QMP"), std::nullopt, 70);
    }
    const CReplay single = ReadReplayFile(path);
    EXPECT_EQ(single.start, (ReplayStart{false, 0, -1}));
    EXPECT_EQ(single.speed, 70);
    // A recording without a single poll is still a complete file that can be read back.
    EXPECT_EQ(single.GetPollCount(), 0);
}

TEST_F(ReplayFiles, RecorderRefusesWhatItCannotWrite) {
    CGameInput input(nullptr, nullptr);
    // Both failures come at once, from Attach: first the replay's folder is missing, then the
    // stage file whose CRC the header needs.
    EXPECT_THROW(CReplayRecorder::Attach(input, dir.File("no-dir/r.qvr"), stage), CFileException);
    EXPECT_THROW(CReplayRecorder::Attach(input, dir.File("r.qvr"), dir.File("gone.qvl")),
                 CFileException);
    // A failed Attach must leave no half-made recorder on the input.
    EXPECT_EQ(input.GetPollObserver(), nullptr);
}

// A file that cannot grow any more mid-run stops the recording without disturbing the game;
// finishing then reports it.
TEST_F(ReplayFiles, WriteFailureStopsRecordingQuietly) {
    CGameInput input(nullptr, nullptr);
    auto replay = std::make_unique<CButtonReplay>();
    // The state changes with each poll, so each becomes a run of its own. At four bytes a line,
    // such as "1 L" and its newline, 2000 runs need about 8000 bytes, far over the limit set
    // below.
    for (int i = 0; i < 2000; ++i) replay->Add(i % 2 ? BTN_LEFT : 0, 0);
    input.SetReplay(std::move(replay));
    const std::string path = dir.File("full.qvr");
    // Attached before the limit is lowered, so that the header is written in full.
    CReplayRecorder::Attach(input, path, stage);

    // Files of this process may grow to 1000 bytes from here on: the header is there, a few
    // hundred runs fit, the rest do not.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process when a write goes over the limit. Ignored, it lets the
    // write fail with an error that the recorder can handle.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Just the soft limit is lowered; the hard one stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    // Gathered in one flag and checked after the limit is back, since the limit holds for any file
    // this process writes, a redirected test log included.
    bool allPolls = true;
    for (int i = 0; i < 2000; ++i) allPolls &= input.ReadInput().held == (i % 2 ? BTN_LEFT : 0);
    // The limit goes back before the signal handler does, so no write can raise the signal with
    // its default action in between.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(allPolls);
    try {
        // The failure during the polls was kept quiet, so this is where it must surface.
        CReplayRecorder::Finish(input);
        // ADD_FAILURE goes on where FAIL would return, so the checks after the try block still
        // run.
        ADD_FAILURE() << "no failure reported";
    } catch (const CReplayError& e) {
        EXPECT_EQ(e.GetErrorMessage().rfind(path + ": recording stopped: ", 0), 0u)
            << e.GetErrorMessage();
    }
    // Finish detaches the recorder even when it throws.
    EXPECT_EQ(input.GetPollObserver(), nullptr);
    EXPECT_LE(std::filesystem::file_size(path), 1000u);
}

}  // namespace
