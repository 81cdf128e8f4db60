#pragma once
// Stopping and failing file replacements at chosen points, for the tests of every writer that
// replaces its file whole: a child process killed at a point, as by a crash, and a hook that
// fails a point, as a full disk or a read-only folder would.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "base/FileReplace.h"

namespace replacetest {

inline constexpr ReplaceStep kAllSteps[] = {ReplaceStep::Created, ReplaceStep::HalfWritten,
                                            ReplaceStep::Written, ReplaceStep::Synced,
                                            ReplaceStep::Renamed};

inline const char* StepName(ReplaceStep step) {
    switch (step) {
        case ReplaceStep::Created:
            return "created";
        case ReplaceStep::HalfWritten:
            return "half written";
        case ReplaceStep::Written:
            return "written";
        case ReplaceStep::Synced:
            return "synced";
        case ReplaceStep::Renamed:
            return "renamed";
    }
    return "?";
}

// Runs work in a child process that dies on the spot (no clean-up of any kind) when the
// replacement of a file whose path ends with pathEnd reaches step. True when it died there;
// false when it never got there or ended some other way.
inline bool KilledAt(ReplaceStep step, const std::string& pathEnd,
                     const std::function<void()>& work) {
    constexpr int kKilled = 77, kFinished = 78;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        SetReplaceFileHook([&](ReplaceStep s, const std::string& path) {
            if (s == step && path.size() >= pathEnd.size() &&
                path.compare(path.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0)
                _exit(kKilled);
            return 0;
        });
        work();
        _exit(kFinished);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == kKilled;
}

// Makes every replacement fail at step with err while it lives.
class FailingWrites {
public:
    FailingWrites(ReplaceStep step, int err) {
        SetReplaceFileHook(
            [step, err](ReplaceStep s, const std::string&) { return s == step ? err : 0; });
    }
    ~FailingWrites() { SetReplaceFileHook({}); }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;
};

}  // namespace replacetest
