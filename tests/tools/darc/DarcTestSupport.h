#pragma once
// Paths of the source tree and the build tree, and a way to run the tool programs.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "headless/TempFolder.h"

inline std::string SourceDir() {
    const char* s = std::getenv("QV_SOURCE_DIR");
    return s ? s : ".";
}
inline std::string BuildDir() {
    const char* s = std::getenv("QV_BUILD_DIR");
    return s ? s : ".";
}
inline std::string ToolPath(const std::string& name) {
    return BuildDir() + "/tools/bin/" + name;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

struct RunResult {
    int status = -1;
    std::string out;
};

// Runs a shell command and collects its standard output.
inline RunResult RunCommand(const std::string& command) {
    RunResult r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    r.status = pclose(p);
    return r;
}
