// qvsim: the game core run headless, for stage makers and tests. "run" plays a stage file with a
// replay (or no buttons at all for a number of ticks) and reports what happened as JSON; "solve"
// searches for a replay that clears a stage.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Simulator.h"
#include "Solver.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Paths.h"

namespace {

// Printed whole by --help. The defaults and limits named here are plain text, repeated from
// SolveOptions and from the checks in Run and Solve, so a change there has to be made here too.
constexpr const char* kUsage =
    R"(usage: qvsim run STAGEFILE [options]      play a stage file headless, report JSON
       qvsim solve STAGEFILE -o REPLAY [options]  search for a replay that clears a stage
       qvsim solve STAGEFILE --all -o FOLDER      ... for every stage, as FOLDER/NAME-NN.qvr
       qvsim --help

STAGEFILE is a stage set (.qvl) or a single stage (.qmp).

run:
  --replay FILE       the buttons of every poll (.qvr, see docs/replay-format.md); the run
                      starts where the replay says and lasts until its last poll is read
  --title             without a replay: start a stage set at its title
  --stage N           without a replay: start a stage set at stage index N (from 0; default)
  --lives L           with --stage: the lives right after the start (default: the set's)
  --ticks N           run exactly N ticks (without a replay no button is ever down)
  --digest-every N    the play field's state digest every N ticks (default 100; 0: none)
  --frames T,T,...    draw the picture after these ticks and write it as PNG ...
  --png-dir DIR       ... into DIR/frame-NNNNNN.png
  --require-clear     exit with 3 unless every stage played was cleared with every gold taken
  --timing            add the wall-clock time and the speed against real time to the report
  --data-dir DIR      the folder holding data/bmps.dar (default: found beside the program or
                      in the build tree)
  --rop-cache DIR     where the colour tables are cached (frames need them)
  --data-home DIR     keep the saved progress and the records in DIR (as XDG_DATA_HOME), to
                      look at or to carry into the next run (default: a temporary folder)
  --quiet             keep the game's message boxes off standard error (they stay in the JSON)

solve:
  --stage N           the stage of a stage set to clear (default 0)
  --all               every stage in turn (NN counts from 01); after changing any stage of a
                      set, its replays must be made again: they are bound to the file's CRC-32
  -o FILE             where the replay goes (written only when one is found)
  --max-ticks N       the longest replay to look for (default: the stage's time limit, else 12000)
  --effort N          how hard to look: 1 quick .. 10 thorough (default 4)
  --seed S            the search's starting point (default 1); other seeds find other replays
  --partial FILE      when nothing clears, write the try that took the most golds, to look at
  --data-dir DIR      as for run
  The found replay starts at the stage ("stage N", or "stage 0" for a single stage) and is
  checked with a full run before it is written. Progress goes to standard error; a JSON line
  with the result to standard output.

Exit status: 0 done, 1 a file or the run could not be used, 2 a wrong command line,
3 not cleared (run --require-clear, or solve found nothing).
)";

// Exits with status 2 instead of throwing, so a check that calls it needs no return after it.
// std::exit does not unwind the stack, so calls belong in the parsing phase, before a simulation
// or search has begun.
[[noreturn]] void UsageError(const std::string& message) {
    std::fprintf(stderr, "qvsim: %s\n(qvsim --help tells how to use it)\n", message.c_str());
    std::exit(2);
}

// Accepts a value only when strtoll has used the text up to its end, so "12x" and "1.5" are
// refused. Overflow shows in errno, which a successful call leaves alone, hence the reset
// beforehand. An option with an upper bound, such as --effort, tests it itself.
int64_t ParseNumber(const std::string& option, const std::string& text, int64_t min) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // Empty text needs its own test: strtoll then leaves end at the terminating zero and returns
    // 0, which would pass as a valid 0 where min is 0.
    if (text.empty() || *end || errno || v < min)
        UsageError(FormatString("%s wants a whole number from %lld, not \"%s\"", option.c_str(),
                                static_cast<long long>(min), text.c_str()));
    return v;
}

// A cursor over the words after the program name. main takes the command from it and hands on the
// same object, so Run and Solve continue with the word after it. Take() does not check for the
// end: More() must be true first.
struct Args {
    std::vector<std::string> items;
    size_t next = 0;
    bool More() const { return next < items.size(); }
    std::string Take() { return items[next++]; }
    // Takes the next word even if it begins with a dash, so "--ticks -5" reaches ParseNumber and
    // is refused there as a number below 0, not as an unknown option.
    std::string Value(const std::string& option) {
        if (!More()) UsageError(option + " needs a value");
        return Take();
    }
};

// Reads the options, checks how they combine, then runs and reports. The combinations are checked
// after the loop so that the options may come in any order.
int Run(Args& args) {
    SimOptions o;
    std::string replayPath;
    bool title = false, stageGiven = false, livesGiven = false, requireClear = false;
    bool timing = false;
    while (args.More()) {
        const std::string a = args.Take();
        if (a == "--replay") {
            replayPath = args.Value(a);
        } else if (a == "--title") {
            title = true;
        } else if (a == "--stage") {
            o.start.stageIndex = static_cast<int>(ParseNumber(a, args.Value(a), 0));
            // Noted apart from the value, because 0 is a valid stage index and so cannot show
            // whether the option was given.
            stageGiven = true;
        } else if (a == "--lives") {
            o.start.lives = static_cast<int>(ParseNumber(a, args.Value(a), 0));
            livesGiven = true;
        } else if (a == "--ticks") {
            o.ticks = ParseNumber(a, args.Value(a), 0);
        } else if (a == "--digest-every") {
            o.digestEvery = static_cast<int>(ParseNumber(a, args.Value(a), 0));
        } else if (a == "--frames") {
            const std::string list = args.Value(a);
            size_t pos = 0;
            // The bound is <= so that an empty piece after a last comma is still refused. "10,250"
            // gives "10" at pos 0 and "250" at pos 3, then pos is 7, past the size 6, and the loop
            // ends; "10," comes round again at pos 3 with an empty piece, which ParseNumber
            // rejects.
            while (pos <= list.size()) {
                size_t comma = list.find(',', pos);
                if (comma == std::string::npos) comma = list.size();
                o.frames.insert(ParseNumber(a, list.substr(pos, comma - pos), 0));
                pos = comma + 1;
            }
        } else if (a == "--png-dir") {
            o.pngDir = args.Value(a);
        } else if (a == "--require-clear") {
            requireClear = true;
        } else if (a == "--timing") {
            timing = true;
        } else if (a == "--data-dir") {
            o.dataRoot = args.Value(a);
        } else if (a == "--rop-cache") {
            o.ropCacheDirectory = args.Value(a);
        } else if (a == "--data-home") {
            o.dataHome = args.Value(a);
        } else if (a == "--quiet") {
            o.echoMessages = false;
        } else if (!a.empty() && a[0] == '-') {
            UsageError("unknown option " + a);
        } else if (o.stageFile.empty()) {
            o.stageFile = a;
        } else {
            UsageError("more than one stage file");
        }
    }
    if (o.stageFile.empty()) UsageError("run needs a stage file");
    if (!replayPath.empty() && (title || stageGiven || livesGiven))
        UsageError("a replay says where it starts: --title, --stage and --lives go without one");
    if (title && (stageGiven || livesGiven)) UsageError("--title goes without --stage and --lives");
    // ParseNumber lets no negative count through, so a value below 0 means that --ticks was not
    // given.
    if (replayPath.empty() && o.ticks < 0) UsageError("without --replay, give --ticks");
    if (!o.frames.empty() && o.pngDir.empty()) UsageError("--frames needs --png-dir");
    o.start.title = title;

    try {
        if (!replayPath.empty()) o.replay = ReadReplayFile(replayPath);
        const SimResult result = RunSimulation(o);
        // Printed before the clear check, so a run that ends in status 3 still leaves its full
        // report on standard output.
        std::cout << SimReport(result, timing, replayPath) << "\n";
        if (requireClear && !result.AllCleared()) {
            std::fprintf(stderr, "qvsim: %s: not every stage was cleared with every gold taken\n",
                         replayPath.empty() ? o.stageFile.c_str() : replayPath.c_str());
            return 3;
        }
        return 0;
    } catch (const CException& e) {
        std::fprintf(stderr, "qvsim: %s\n", e.GetErrorMessage().c_str());
    } catch (const CSimError& e) {
        std::fprintf(stderr, "qvsim: %s\n", e.what());
    }
    return 1;
}

// The JSON line of one solved stage; writes the replay (or the partial try) as asked.
nlohmann::json SolveOne(const SolveOptions& o, const std::string& outPath,
                        const std::string& partialPath, bool& cleared) {
    // An exception from the search or from writing a file passes through to Solve, which turns it
    // into status 1; no JSON line is printed for that stage.
    const SolveResult r = SolveStage(o);
    nlohmann::json report;
    report["stageFile"] = o.stageFile;
    report["stage"] = o.stageIndex;
    report["cleared"] = r.cleared;
    report["ticks"] = r.ticks;
    report["simulatedTicks"] = r.simulatedTicks;
    report["seconds"] = r.seconds;
    // "replay" is in the report only for a cleared stage, "partial" and "partialGolds" only for a
    // failed one with --partial given. When nothing clears, outPath is not touched.
    if (r.cleared) {
        WriteReplayFile(outPath, r.replay);
        report["replay"] = outPath;
    } else if (!partialPath.empty()) {
        WriteReplayFile(partialPath, r.partial);
        report["partial"] = partialPath;
        report["partialGolds"] = r.partialGolds;
    }
    cleared = r.cleared;
    return report;
}

// Parses like Run, then searches one stage with outPath as the file to write, or with --all goes
// through the set with outPath as the folder.
int Solve(Args& args) {
    SolveOptions o;
    std::string outPath, partialPath;
    bool all = false;
    while (args.More()) {
        const std::string a = args.Take();
        if (a == "--stage") {
            o.stageIndex = static_cast<int>(ParseNumber(a, args.Value(a), 0));
        } else if (a == "--all") {
            all = true;
        } else if (a == "-o") {
            outPath = args.Value(a);
        } else if (a == "--partial") {
            partialPath = args.Value(a);
        } else if (a == "--max-ticks") {
            o.maxTicks = ParseNumber(a, args.Value(a), 1);
        } else if (a == "--effort") {
            o.effort = static_cast<int>(ParseNumber(a, args.Value(a), 1));
            if (o.effort > 10) UsageError("--effort goes from 1 to 10");
        } else if (a == "--seed") {
            o.seed = static_cast<uint32_t>(ParseNumber(a, args.Value(a), 0));
        } else if (a == "--data-dir") {
            o.dataRoot = args.Value(a);
        } else if (!a.empty() && a[0] == '-') {
            UsageError("unknown option " + a);
        } else if (o.stageFile.empty()) {
            o.stageFile = a;
        } else {
            UsageError("more than one stage file");
        }
    }
    if (o.stageFile.empty()) UsageError("solve needs a stage file");
    if (outPath.empty()) UsageError(all ? "solve --all needs -o FOLDER" : "solve needs -o REPLAY");
    // There is one name for the partial try, and each failed stage of a set would write over the
    // one before.
    if (all && !partialPath.empty()) UsageError("--partial goes without --all");
    // Progress goes to standard error so that standard output holds nothing but JSON lines.
    o.progress = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    try {
        bool cleared = false;
        if (!all) {
            std::cout << SolveOne(o, outPath, partialPath, cleared).dump() << "\n";
            return cleared ? 0 : 3;
        }
        // How many stages: a run of no ticks opens the file as the game does.
        SimOptions count;
        count.stageFile = o.stageFile;
        count.ticks = 0;
        count.dataRoot = o.dataRoot;
        count.echoMessages = false;
        const int stages = RunSimulation(count).stageCount;
        std::string name = GetFileNamePart(o.stageFile);
        // Drops the last extension only: "set.v2.qvl" becomes "set.v2". Without a dot, rfind gives
        // npos and substr keeps the whole name.
        name = name.substr(0, name.rfind('.'));
        bool allCleared = true;
        for (int i = 0; i < stages; ++i) {
            o.stageIndex = i;
            std::fprintf(stderr, "stage %d of %d\n", i + 1, stages);
            // File names count from 1 while the index counts from 0: index 0 of "set.qvl" is
            // written as set-01.qvr. Two digits are a minimum, so index 99 gives set-100.qvr.
            const std::string path =
                AddTrailingBackslash(outPath) + FormatString("%s-%02d.qvr", name.c_str(), i + 1);
            // std::endl flushes, so each result can be read as soon as its stage is done. A stage
            // that does not clear is only remembered in allCleared and the loop goes on; an
            // exception ends it, and the replays already written stay.
            std::cout << SolveOne(o, path, {}, cleared).dump() << std::endl;
            allCleared = allCleared && cleared;
        }
        return allCleared ? 0 : 3;
    } catch (const CException& e) {
        std::fprintf(stderr, "qvsim: %s\n", e.GetErrorMessage().c_str());
    } catch (const CSimError& e) {
        std::fprintf(stderr, "qvsim: %s\n", e.what());
    }
    return 1;
}

}  // namespace

// Looks at the command word only and leaves the options to Run and Solve. UsageError does not
// return, so nothing has to follow the last line.
int main(int argc, char** argv) {
    Args args;
    for (int i = 1; i < argc; ++i) args.items.emplace_back(argv[i]);
    if (!args.More()) UsageError("no command");
    const std::string command = args.Take();
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "run") return Run(args);
    if (command == "solve") return Solve(args);
    UsageError("unknown command " + command);
}
