// Every committed replay of the standard stage set clears the stage it starts at, with every
// gold taken. The replays are found when the check runs (every .qvr in the folder), so adding
// one needs no change to the build; each names its stage file, which is looked for among the
// built stage files.
//
// QV_REPLAY_DIR and QV_STAGES_DIR point the check elsewhere (its own test does that).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Simulator.h"
#include "base/Exceptions.h"
#include "input/ReplayFile.h"

namespace {

std::string Env(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

std::string Describe(const SimResult& r) {
    std::string s;
    for (const AttemptResult& a : r.attempts)
        s += "\n    stage " + std::to_string(a.stageIndex) + ": " + a.outcome + ", golds " +
             std::to_string(a.goldsAtStart - a.goldsLeft) + " of " + std::to_string(a.goldsTotal) +
             " taken, ticks " + std::to_string(a.startTick) + " to " + std::to_string(a.endTick);
    return s.empty() ? "\n    no stage was played" : s;
}

TEST(StdReplays, EveryReplayClearsItsStage) {
    const std::string source = Env("QV_SOURCE_DIR", ".");
    const std::string build = Env("QV_BUILD_DIR", ".");
    const std::filesystem::path replays =
        Env("QV_REPLAY_DIR", source + "/assets/stages/std/replays");
    const std::filesystem::path stages = Env("QV_STAGES_DIR", build + "/stages");

    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(replays, ec))
        if (e.is_regular_file() && e.path().extension() == kReplayExtension)
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::printf("no replays in %s yet\n", replays.c_str());
        return;
    }

    std::map<std::string, std::vector<int>> cleared;  // stage file -> stages proven
    std::map<std::string, int> stageCount;            // stage file -> stages it holds
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        CReplay replay;
        try {
            replay = ReadReplayFile(file.string());
        } catch (const CException& e) {
            ADD_FAILURE() << e.GetErrorMessage();
            continue;
        }
        SimOptions o;
        o.stageFile = (stages / replay.stageFileName).string();
        o.replay = replay;
        o.dataRoot = build;
        o.digestEvery = 0;
        o.echoMessages = false;
        SimResult r;
        try {
            r = RunSimulation(o);
        } catch (const CSimError& e) {
            // Most often a stage of the set was changed, which changes the file's CRC-32.
            ADD_FAILURE() << file.filename().string() << ": " << e.what()
                          << "\n    (after changing a stage, make the set's replays again: "
                             "qvsim solve STAGEFILE --all -o FOLDER)";
            continue;
        }
        // The stage cleared is the one the replay starts at (a single stage counts as -1).
        const bool ownStage = !r.stages.empty() && !replay.start.title &&
                              (r.stages.front().stageIndex == replay.start.stageIndex ||
                               r.stages.front().stageIndex == -1);
        stageCount[replay.stageFileName] = r.stageCount;
        if (r.AllCleared() && ownStage) {
            std::printf("%s: %s %s cleared in %lld ticks\n", file.filename().c_str(),
                        replay.stageFileName.c_str(), FormatReplayStart(replay.start).c_str(),
                        static_cast<long long>(r.ticks));
            cleared[replay.stageFileName].push_back(replay.start.stageIndex);
        } else {
            ADD_FAILURE() << file.filename().string() << " does not clear " << replay.stageFileName
                          << " " << FormatReplayStart(replay.start)
                          << " with every gold taken:" << Describe(r);
        }
    }
    for (auto& [name, list] : cleared) {
        std::sort(list.begin(), list.end());
        std::string s;
        for (int i : list) s += " " + std::to_string(i);
        std::printf("%s: stages proven:%s\n", name.c_str(), s.c_str());
        // A stage added to a set needs its own replay too.
        std::string missing;
        for (int i = 0; i < stageCount[name]; ++i)
            if (!std::binary_search(list.begin(), list.end(), i))
                missing += " " + std::to_string(i);
        EXPECT_TRUE(missing.empty()) << name << ": no replay clears stage(s)" << missing;
    }
}

}  // namespace
