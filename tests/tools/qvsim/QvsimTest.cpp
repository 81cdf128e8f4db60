// qvsim as stage makers and the test command use it: small stages written in qvltool's text
// form and built here, a replay found by the autoplayer, runs that report the same digests
// every time (and in the other build, where there is one), the outcomes of attempts, frames,
// and the refusals.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "headless/TempFolder.h"
#include "input/ReplayFile.h"

namespace {

using nlohmann::json;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Result {
    int status = -1;
    std::string out;
    std::string err;
    json report;  // stdout as JSON, when it is
};

// One ball over the player, two golds above it.
const char kClearable[] =
    "caption: \"test\"\n"
    "grid:\n"
    "................\n"
    "................\n"
    ".....G...G......\n"
    "................\n"
    "................\n"
    ".......B........\n"
    "................\n"
    "................\n"
    "################\n"
    ".......@........\n";

// The ball falls straight onto a hazard.
const char kHazard[] =
    "grid:\n"
    "............\n"
    "............\n"
    "............\n"
    "............\n"
    "......B.....\n"
    "............\n"
    "......X.....\n"
    "............\n"
    "############\n"
    "..@.........\n";

// Nothing happens until the two seconds are up.
const char kTimed[] =
    "time-limit: 2\n"
    "grid:\n"
    "............\n"
    "............\n"
    "..G.........\n"
    "............\n"
    "............\n"
    "............\n"
    "............\n"
    ".........B..\n"
    "############\n"
    "..@.........\n";

class Qvsim : public ::testing::Test {
protected:
    void SetUp() override {
        qvsim = Env("QVSIM");
        qvltool = Env("QVLTOOL");
        if (qvsim.empty() || qvltool.empty()) GTEST_SKIP() << "QVSIM and QVLTOOL name the tools";
        ASSERT_FALSE(dir.empty());
    }

    Result Tool(const std::string& program, const std::vector<std::string>& args) {
        std::string command = Quote(program);
        for (const std::string& a : args) command += " " + Quote(a);
        command += " > " + Quote(dir + "out.txt") + " 2> " + Quote(dir + "err.txt");
        const int raw = std::system(command.c_str());
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadText(dir + "out.txt");
        r.err = ReadText(dir + "err.txt");
        r.report = json::parse(r.out, nullptr, false);
        return r;
    }
    Result Sim(const std::vector<std::string>& args) { return Tool(qvsim, args); }

    std::string Map(const std::string& name, const std::string& text) {
        WriteText(dir + name + ".txt", text);
        const Result r =
            Tool(qvltool, {"build-map", dir + name + ".txt", "-o", dir + name + ".qmp"});
        EXPECT_EQ(r.status, 0) << r.err;
        return dir + name + ".qmp";
    }
    // A set of the three stages above, with one spare life.
    std::string Set() {
        std::filesystem::create_directories(dir + "set");
        WriteText(dir + "set/hazard.txt", kHazard);
        WriteText(dir + "set/timed.txt", kTimed);
        WriteText(dir + "set/clear.txt", kClearable);
        WriteText(dir + "set/project.txt",
                  "lives: 1\nending: \"done\"\nstages:\nhazard.txt\ntimed.txt\nclear.txt\n");
        const Result r = Tool(qvltool, {"build-set", dir + "set", "-o", dir + "set.qvl"});
        EXPECT_EQ(r.status, 0) << r.err;
        return dir + "set.qvl";
    }
    // A replay for stage of the stage file at path, with these runs after the header.
    std::string Replay(const std::string& name, const std::string& path, const std::string& start,
                       const std::string& runs) {
        CReplay header;
        header.stageFileName = std::filesystem::path(path).filename().string();
        header.stageCrc = StageFileCrc(path);
        std::string text = FormatReplay(header);
        text =
            text.substr(0, text.find("start:")) + "start: " + start + "\npolls:\n" + runs + "end\n";
        WriteText(dir + name, text);
        return dir + name;
    }

    static std::vector<std::string> Digests(const json& report) {
        std::vector<std::string> d;
        for (const json& e : report["digests"]) d.push_back(e["digest"].get<std::string>());
        return d;
    }

    std::string qvsim, qvltool;
    CTempFolder folder{"qv-qvsim"};
    const std::string dir = folder.Path();
    // Whatever the runs save stays in here.
    CScopedEnv dataHome{"XDG_DATA_HOME", dir + "xdg"};
};

// The autoplayer clears a small stage; its replay clears it in every run with the same digests,
// and drawing frames on the way changes none of them.
TEST_F(Qvsim, SolvedReplayClearsTheStageTheSameWayEveryTime) {
    const std::string stage = Map("clear", kClearable);
    const Result solved = Sim({"solve", stage, "-o", dir + "found.qvr", "--effort", "2"});
    ASSERT_EQ(solved.status, 0) << solved.err << solved.out;
    EXPECT_EQ(solved.report["cleared"], true);
    const CReplay replay = ReadReplayFile(dir + "found.qvr");
    EXPECT_EQ(replay.start, (ReplayStart{false, 0, -1}));
    EXPECT_EQ(replay.GetPollCount(), solved.report["ticks"].get<int64_t>());

    const Result first = Sim({"run", stage, "--replay", dir + "found.qvr", "--require-clear"});
    ASSERT_EQ(first.status, 0) << first.err;
    const json& r = first.report;
    ASSERT_EQ(r["attempts"].size(), 1u) << r.dump();
    const json& attempt = r["attempts"][0];
    EXPECT_EQ(attempt["outcome"], "cleared");
    EXPECT_EQ(attempt["goldsTotal"], 2);
    EXPECT_EQ(attempt["goldsTaken"], 2);
    EXPECT_EQ(attempt["stage"], -1);  // a single stage
    EXPECT_EQ(attempt["startTick"], 1);
    EXPECT_EQ(r["allCleared"], true);
    // The first tick only makes the field current; every later tick reads one poll.
    EXPECT_EQ(r["ticks"].get<int64_t>(), replay.GetPollCount() + 1);
    EXPECT_EQ(attempt["endTick"], r["ticks"]);
    EXPECT_EQ(r["pollsPlayed"].get<int64_t>(), replay.GetPollCount());
    const std::vector<std::string> digests = Digests(r);
    ASSERT_EQ(digests.size(), static_cast<size_t>(r["ticks"].get<int64_t>() / 100));
    EXPECT_EQ(r["digests"][0]["tick"], 100);

    const Result again = Sim({"run", stage, "--replay", dir + "found.qvr", "--frames", "0,50,120",
                              "--png-dir", dir + "png", "--rop-cache", dir + "rop"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Digests(again.report), digests);
    EXPECT_EQ(again.report["finalDigest"], r["finalDigest"]);
    ASSERT_EQ(again.report["frames"].size(), 3u);
    for (const json& f : again.report["frames"]) {
        const std::string png = ReadText(f["png"].get<std::string>());
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(png.substr(1, 3), "PNG");
        // IHDR: 640 x 480.
        EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\xe0", 8));
    }

    // A run cut before the clear says so, and --require-clear fails it.
    CReplay cut = replay;
    cut.Truncate(replay.GetPollCount() - 1);
    WriteReplayFile(dir + "cut.qvr", cut);
    const Result shorter = Sim({"run", stage, "--replay", dir + "cut.qvr", "--require-clear"});
    EXPECT_EQ(shorter.status, 3);
    EXPECT_EQ(shorter.report["attempts"][0]["outcome"], "playing");
    EXPECT_EQ(shorter.report["allCleared"], false);
    EXPECT_NE(shorter.err.find("not every stage was cleared"), std::string::npos);
}

// The other build (the ordinary one, seen from the sanitizer build) plays the same replay to
// the same digests.
TEST_F(Qvsim, OtherBuildGivesTheSameDigests) {
    const std::string peer = Env("QV_PEER_QVSIM");
    if (peer.empty() || !std::filesystem::exists(peer)) GTEST_SKIP() << "no other build here";
    const std::string stage = Map("clear", kClearable);
    ASSERT_EQ(Sim({"solve", stage, "-o", dir + "found.qvr", "--effort", "1"}).status, 0);
    const Result mine = Sim({"run", stage, "--replay", dir + "found.qvr", "--digest-every", "10"});
    const Result theirs =
        Tool(peer, {"run", stage, "--replay", dir + "found.qvr", "--digest-every", "10"});
    ASSERT_EQ(mine.status, 0) << mine.err;
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    EXPECT_FALSE(Digests(mine.report).empty());
    EXPECT_EQ(Digests(mine.report), Digests(theirs.report));
    EXPECT_EQ(mine.report["attempts"], theirs.report["attempts"]);

    // And every committed replay of the standard set, digest for digest.
    const std::filesystem::path replays = Env("QV_SOURCE_DIR") + "/assets/stages/std/replays";
    const std::string set = Env("QV_BUILD_DIR") + "/stages/std.qvl";
    if (!std::filesystem::exists(set)) return;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(replays, ec)) {
        if (e.path().extension() != ".qvr") continue;
        SCOPED_TRACE(e.path().filename().string());
        const std::vector<std::string> args = {"run", set, "--replay", e.path().string()};
        const Result a = Sim(args);
        const Result b = Tool(peer, args);
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_FALSE(Digests(a.report).empty());
        EXPECT_EQ(Digests(a.report), Digests(b.report));
        EXPECT_EQ(a.report["finalDigest"], b.report["finalDigest"]);
    }
}

// How attempts end, in a stage set with one spare life.
TEST_F(Qvsim, AttemptsAndTheirOutcomes) {
    const std::string set = Set();

    // The ball drops onto a hazard: a miss, the retry with no life left, then the title.
    Result r = Sim({"run", set, "--stage", "0", "--ticks", "1500"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.report["attempts"].size(), 2u) << r.out;
    for (int i = 0; i < 2; ++i) {
        const json& a = r.report["attempts"][i];
        EXPECT_EQ(a["outcome"], "missed");
        EXPECT_EQ(a["stage"], 0);
        EXPECT_EQ(a["lives"], 1 - i);
        EXPECT_GT(a["endTick"].get<int64_t>(), a["startTick"].get<int64_t>());
    }
    EXPECT_EQ(r.report["scenes"].back()["scene"], "CTitleScene");
    EXPECT_EQ(r.report["stages"][0]["attempts"], 2);
    EXPECT_EQ(r.report["stages"][0]["cleared"], false);
    EXPECT_EQ(r.report["stageCount"], 3);

    // The clock runs out after two seconds; the lives given are the lives used.
    r = Sim({"run", set, "--stage", "1", "--lives", "4", "--ticks", "300"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.report["attempts"].size(), 1u) << r.out;
    EXPECT_EQ(r.report["attempts"][0]["outcome"], "time up");
    EXPECT_EQ(r.report["attempts"][0]["lives"], 4);
    EXPECT_EQ(r.report["attempts"][0]["endTick"], 200);  // made current at tick 1, 199 ticks
    EXPECT_EQ(r.report["lives"], 4);                     // the retry waits for the banner

    // Cancel opens the pause menu; right, fire: give up. Then cancel again and the title item.
    const std::string giveUp =
        Replay("giveup.qvr", set, "stage 2 lives 0", "30 .\n1 C+\n20 .\n1 R+\n2 .\n1 F+\n500 .\n");
    r = Sim({"run", set, "--replay", giveUp});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.report["attempts"].size(), 1u) << r.out;
    EXPECT_EQ(r.report["attempts"][0]["outcome"], "gave up");
    EXPECT_EQ(r.report["attempts"][0]["lives"], 0);
    std::vector<std::string> scenes;
    for (const json& s : r.report["scenes"]) scenes.push_back(s["scene"]);
    EXPECT_EQ(scenes,
              (std::vector<std::string>{"CPlayField", "CPauseScene", "CPlayField", "CTitleScene"}));

    const std::string toTitle =
        Replay("title.qvr", set, "stage 2", "30 .\n1 C+\n20 .\n1 R+\n2 .\n1 R+\n2 .\n1 F+\n5 .\n");
    r = Sim({"run", set, "--replay", toTitle});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.report["attempts"][0]["outcome"], "abandoned");
    EXPECT_EQ(r.report["scenes"].back()["scene"], "CTitleScene");
    EXPECT_EQ(r.report["lives"], 1);  // the set's own count
}

// A run from the title, as the program starts a stage set: the title's polls come first.
TEST_F(Qvsim, RunsFromTheTitle) {
    const std::string set = Set();
    const std::string start = Replay("start.qvr", set, "title", "260 .\n1 F+\n60 .\n");
    Result r = Sim({"run", set, "--replay", start});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.report["scenes"].size(), 2u) << r.out;
    EXPECT_EQ(r.report["scenes"][0]["scene"], "CTitleScene");
    EXPECT_EQ(r.report["scenes"][1]["scene"], "CPlayField");
    ASSERT_EQ(r.report["attempts"].size(), 1u);
    EXPECT_EQ(r.report["attempts"][0]["stage"], 0);
    EXPECT_EQ(r.report["attempts"][0]["lives"], 1);
    EXPECT_EQ(r.report["quit"], false);

    // Right to "quit", fire: the run ends there, polls left over.
    const std::string quit = Replay("quit.qvr", set, "title", "260 .\n1 R+\n20 .\n1 F+\n500 .\n");
    r = Sim({"run", set, "--replay", quit});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.report["quit"], true);
    EXPECT_LT(r.report["pollsPlayed"].get<int64_t>(), r.report["replayPolls"].get<int64_t>());
    EXPECT_TRUE(r.report["attempts"].empty());
}

TEST_F(Qvsim, RefusesWhatDoesNotFit) {
    const std::string set = Set();
    const std::string single = Map("clear", kClearable);
    const std::string replay = Replay("r.qvr", single, "stage 0", "5 .\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;
    };
    const Case cases[] = {
        {{"run", set, "--replay", replay}, 1, "with CRC-32"},
        {{"run", set, "--stage", "3", "--ticks", "5"}, 1, "there is no stage 3: the set has 3"},
        {{"run", single, "--title", "--ticks", "5"}, 1, "a single stage has no title"},
        {{"run", dir + "none.qvl", "--ticks", "5"}, 1, "the stage file cannot be read"},
        {{"run", set, "--replay", dir + "none.qvr"}, 1, "none.qvr: cannot be read"},
        {{"run", set}, 2, "without --replay, give --ticks"},
        {{"run", set, "--replay", replay, "--stage", "1"}, 2, "a replay says where it starts"},
        {{"run", set, "--ticks", "x"}, 2, "--ticks wants a whole number"},
        {{"run", set, "--ticks", "5", "--frames", "1"}, 2, "--frames needs --png-dir"},
        {{"solve", set}, 2, "solve needs -o REPLAY"},
        {{"fly"}, 2, "unknown command fly"},
    };
    for (const Case& c : cases) {
        const Result r = Sim(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1] << " " << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    // A faulty replay is refused with its line.
    WriteText(dir + "bad.qvr", "quillorvane-replay 1\nstage-file: \"clear.qmp\"\nbad\n");
    const Result bad = Sim({"run", single, "--replay", dir + "bad.qvr"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find(dir + "bad.qvr:3: expected \"key: value\""), std::string::npos)
        << bad.err;
    EXPECT_EQ(Sim({"--help"}).status, 0);
}

// The replay check of the test command: it passes only when every stage of the set has a
// replay and every replay clears its stage.
TEST_F(Qvsim, ReplayCheckWantsAClearingReplayForEveryStage) {
    const std::string check = Env("QV_REPLAY_CHECK");
    if (check.empty()) GTEST_SKIP() << "QV_REPLAY_CHECK names the check";
    std::filesystem::create_directories(dir + "two");
    WriteText(dir + "two/clear.txt", kClearable);
    WriteText(dir + "two/project.txt",
              "lives: 1\nending: \"done\"\nstages:\nclear.txt\nclear.txt\n");
    std::filesystem::create_directories(dir + "stages");
    const std::string set = dir + "stages/set.qvl";
    const Result built = Tool(qvltool, {"build-set", dir + "two", "-o", set});
    ASSERT_EQ(built.status, 0) << built.err;
    std::filesystem::create_directories(dir + "replays");
    auto solve = [&](const char* stage, const char* name) {
        return Sim({"solve", set, "--stage", stage, "-o", dir + "replays/" + name, "--effort", "2"})
            .status;
    };
    auto runCheck = [&] {
        const std::string command = "QV_REPLAY_DIR=" + Quote(dir + "replays") +
                                    " QV_STAGES_DIR=" + Quote(dir + "stages") + " " + Quote(check) +
                                    " > " + Quote(dir + "check.txt") + " 2>&1";
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    ASSERT_EQ(solve("0", "1-clear.qvr"), 0);
    EXPECT_NE(runCheck(), 0);
    std::string output = ReadText(dir + "check.txt");
    EXPECT_NE(output.find("no replay clears stage(s) 1"), std::string::npos) << output;

    ASSERT_EQ(solve("1", "2-clear.qvr"), 0);
    EXPECT_EQ(runCheck(), 0) << ReadText(dir + "check.txt");

    Replay("replays/0-idle.qvr", set, "stage 0", "300 .\n");
    EXPECT_NE(runCheck(), 0);
    output = ReadText(dir + "check.txt");
    EXPECT_NE(output.find("0-idle.qvr"), std::string::npos) << output;
    EXPECT_NE(output.find("does not clear set.qvl stage 0"), std::string::npos) << output;
}

}  // namespace
