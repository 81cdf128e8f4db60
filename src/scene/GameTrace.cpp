#include "scene/GameTrace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool IsGameTraceOn() {
    const char* value = std::getenv("QUILLORVANE_TRACE");
    return value && *value && std::strcmp(value, "0") != 0;
}

void GameTrace(const std::string& line) {
    if (!IsGameTraceOn()) return;
    // One write per line, flushed, so lines from a crashing run are not lost in a buffer.
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}
