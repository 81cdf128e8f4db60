// What the play field draws, pinned frame by frame: every replay named in frames.txt is played
// headless and the frames the table asks for are condensed into digests of their 8-bit pixels
// and palette, to be compared with the table's.
//
// On a mismatch the failure names the frame and what it shows; with QV_GOLDEN_PNG_DIR set, the
// new picture of every changed frame is written there as REPLAY-TICK.png to be looked at.
// With QV_GOLDEN_RENEW=1 the table is written afresh instead (renew.sh does that) and the
// changed frames are listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "PngFile.h"
#include "Simulator.h"
#include "base/Exceptions.h"
#include "input/ReplayFile.h"

namespace {

std::string Env(const char* name, const std::string& fallback = {}) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// One row of the table.
struct GoldenFrame {
    std::string replay;
    int64_t tick = 0;
    std::string digest;  // "-": not known yet
    std::string shows;
    size_t line = 0;  // index into the table's lines
};

struct Table {
    std::vector<std::string> lines;
    std::vector<GoldenFrame> frames;
};

Table ReadTable(const std::string& path) {
    Table t;
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::string line;
    while (std::getline(in, line)) {
        t.lines.push_back(line);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        GoldenFrame f;
        row >> f.replay >> f.tick >> f.digest;
        std::getline(row >> std::ws, f.shows);
        if (f.replay.empty() || f.tick <= 0 || f.digest.empty() || f.shows.empty())
            throw std::runtime_error(path + ":" + std::to_string(t.lines.size()) +
                                     ": write REPLAY TICK DIGEST WHAT-IT-SHOWS");
        f.line = t.lines.size() - 1;
        t.frames.push_back(f);
    }
    return t;
}

// A row as the renewal writes it, in the table's columns.
std::string FormatRow(const GoldenFrame& f, const std::string& digest) {
    char head[128];
    std::snprintf(head, sizeof head, "%-40s %5lld  %-16s  ", f.replay.c_str(),
                  static_cast<long long>(f.tick), digest.c_str());
    return head + f.shows;
}

// FNV-1a over the size, the palette's colours and the pixels row by row from the top.
uint64_t FrameDigest(const PlexaFrame& f) {
    uint64_t h = 14695981039346656037ull;
    auto add = [&h](uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    for (int32_t v : {f.width, f.height})
        for (int i = 0; i < 4; ++i) add(static_cast<uint8_t>(v >> (8 * i)));
    for (int i = 0; i < 256; ++i) {
        add(f.colours[i].rgbRed);
        add(f.colours[i].rgbGreen);
        add(f.colours[i].rgbBlue);
    }
    for (int y = 0; y < f.height; ++y) {
        const uint8_t* row = f.bits + f.firstRowOffset + static_cast<ptrdiff_t>(y) * f.rowStep;
        for (int x = 0; x < f.width; ++x) add(row[x]);
    }
    return h;
}

// Where a changed frame's new picture goes.
std::string PngPath(const std::string& dir, const std::string& replay, int64_t tick) {
    return dir + "/" + std::filesystem::path(replay).stem().string() + "-" + std::to_string(tick) +
           ".png";
}

// The stage file a replay names, among the built ones.
std::string FindStage(const std::string& name) {
    std::istringstream dirs(Env("QV_GOLDEN_STAGES"));
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && std::filesystem::exists(dir + "/" + name)) return dir + "/" + name;
    return {};
}

// The texts the frames show are drawn the same whatever the desktop's language is: the
// fonts are looked up with the locale the test fixes here, before any text is made.
void FixLocale() {
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LANGUAGE");
    unsetenv("FC_LANG");
}

TEST(GoldenFrames, PlayFieldDrawsWhatTheTableHolds) {
    FixLocale();
    const std::string source = Env("QV_SOURCE_DIR", ".");
    const std::string build = Env("QV_BUILD_DIR", ".");
    const std::string tablePath = Env("QV_GOLDEN_TABLE", source + "/tests/golden/frames.txt");
    const std::string pngDir = Env("QV_GOLDEN_PNG_DIR");
    const bool renew = Env("QV_GOLDEN_RENEW") == "1";
    Table table;
    try {
        table = ReadTable(tablePath);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    ASSERT_FALSE(table.frames.empty()) << tablePath << " names no frame";

    // Each replay once, with every frame the table asks of it.
    std::map<std::string, std::vector<GoldenFrame*>> byReplay;
    for (GoldenFrame& f : table.frames) byReplay[f.replay].push_back(&f);
    std::map<const GoldenFrame*, std::string> found;
    for (auto& [replayPath, frames] : byReplay) {
        SCOPED_TRACE(replayPath);
        CReplay replay;
        try {
            replay = ReadReplayFile(source + "/" + replayPath);
        } catch (const CException& e) {
            ADD_FAILURE() << e.GetErrorMessage();
            continue;
        }
        SimOptions o;
        o.stageFile = FindStage(replay.stageFileName);
        if (o.stageFile.empty()) {
            ADD_FAILURE() << replay.stageFileName << " is not among the built stage files ("
                          << Env("QV_GOLDEN_STAGES") << ")";
            continue;
        }
        o.replay = replay;
        o.dataRoot = build;
        o.ropCacheDirectory = build + "/tests/golden-rop/";
        o.digestEvery = 0;
        o.echoMessages = false;
        std::map<int64_t, GoldenFrame*> at;
        for (GoldenFrame* f : frames) {
            o.frames.insert(f->tick);
            at[f->tick] = f;
            o.ticks = std::max(o.ticks, f->tick);
        }
        o.frameSink = [&](int64_t tick, const PlexaFrame& frame) {
            const GoldenFrame* f = at[tick];
            const std::string digest = DigestText(FrameDigest(frame));
            found[f] = digest;
            if (digest != f->digest && !pngDir.empty()) {
                std::filesystem::create_directories(pngDir);
                WritePng(PngPath(pngDir, f->replay, tick), frame);
            }
        };
        try {
            const SimResult r = RunSimulation(o);
            EXPECT_EQ(r.ticks, o.ticks) << "the run ended before its last frame";
        } catch (const CSimError& e) {
            ADD_FAILURE() << e.what();
        }
    }

    std::string changed;
    for (const GoldenFrame& f : table.frames) {
        auto it = found.find(&f);
        const std::string what =
            f.replay + " after tick " + std::to_string(f.tick) + " (" + f.shows + ")";
        if (it == found.end()) {
            ADD_FAILURE() << what << " was not drawn";
            continue;
        }
        if (it->second == f.digest) continue;
        changed += "golden: changed " + what + ": " + f.digest + " -> " + it->second + "\n";
        if (renew)
            table.lines[f.line] = FormatRow(f, it->second);
        else
            ADD_FAILURE() << what << " has changed: digest " << it->second << ", the table holds "
                          << f.digest
                          << (pngDir.empty()
                                  ? "\n    (QV_GOLDEN_PNG_DIR=DIR writes the new "
                                    "frames there as PNG files)"
                                  : "\n    the new frame: " + PngPath(pngDir, f.replay, f.tick));
    }
    // A table is only renewed from a run that drew every frame.
    if (!renew || HasFailure()) return;
    std::ofstream out(tablePath, std::ios::trunc);
    for (const std::string& line : table.lines) out << line << "\n";
    ASSERT_TRUE(out.good()) << tablePath << ": cannot be written";
    std::printf("%s", changed.empty() ? "golden: no frame changed\n" : changed.c_str());
}

}  // namespace
