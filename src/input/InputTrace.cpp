#include "input/InputTrace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
std::function<void(const std::string&)>& Sink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
}  // namespace

void InputTrace(const std::string& line) {
    if (Sink()) {
        Sink()(line);
        return;
    }
    // The same switch as the game's own trace lines, looked up on every call.
    const char* value = std::getenv("QUILLORVANE_TRACE");
    if (!value || !*value || std::strcmp(value, "0") == 0) return;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void SetInputTraceSink(std::function<void(const std::string&)> sink) {
    Sink() = std::move(sink);
}
