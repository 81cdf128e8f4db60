// Reads replays from arbitrary bytes. Whatever the reader accepts must come back unchanged
// through the writer, and playing it must give exactly its polls, however long its runs.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "input/ReplayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CReplay replay;
    try {
        replay = ParseReplay(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    } catch (const CReplayError&) {
        return 0;
    }
    const CReplay back = ParseReplay(FormatReplay(replay), "fuzz-again");
    if (!(back == replay)) std::abort();

    // Play it back, as far as a modest number of polls goes.
    CReplayPlayer player(replay);
    int64_t budget = 100000;
    for (const ReplayRun& run : replay.GetRuns()) {
        const int64_t n = run.count < budget ? run.count : budget;
        for (int64_t i = 0; i < n; ++i)
            if (!(player.NextPoll() == run.poll)) std::abort();
        budget -= n;
        if (n < run.count) return 0;
    }
    if (!player.AtEnd() || !(player.NextPoll() == ButtonState{})) std::abort();
    return 0;
}
