// The music: the two General MIDI tracks the build makes, the bar-line trim that makes them
// loop cleanly, and the wave loops rendered from them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "DarcTestSupport.h"
#include "Smf.h"
#include "Wave.h"

namespace {

const char* const kTracks[] = {"BGMTitle", "BGMMain"};

TEST(Music, EachTrackIsAMinuteOfMusicThatEndsCleanlyOnABarLine) {
    for (const char* t : kTracks) {
        SCOPED_TRACE(t);
        std::vector<uint8_t> bytes = ReadBytes(BuildDir() + "/data/" + t + ".mid");
        ASSERT_FALSE(bytes.empty());
        sfx::SmfInfo i = sfx::ReadSmf(bytes);
        EXPECT_GE(i.seconds, 60.0);
        EXPECT_LE(i.seconds, 180.0);
        // The loop point: every note has ended by it, and it is a whole bar of 4/4.
        EXPECT_EQ(i.hangingNotes, 0);
        EXPECT_LE(i.lastNoteOffTick, i.endTick);
        EXPECT_EQ(i.endTick % uint32_t(4 * i.division), 0u);
        // Drums on channel 10, and at least a melody, a bass and a harmony elsewhere, each
        // with its own instrument.
        EXPECT_GE(i.notesPerChannel[9], 200);
        int voices = 0;
        for (int ch = 0; ch < 16; ++ch)
            if (ch != 9 && i.notesPerChannel[ch] >= 40) {
                ++voices;
                EXPECT_GE(i.programPerChannel[ch], 0) << "channel " << ch + 1;
            }
        EXPECT_GE(voices, 3);
    }
}

// A minimal format-0 file: a 4/4 time signature, one note of a whole bar, then the
// end-of-track `tail` ticks after the bar line.
std::vector<uint8_t> OneBarSong(uint32_t tail, bool lateNote = false) {
    std::vector<uint8_t> t = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,  // 4/4
                              0x00, 0x90, 60,   100,                           // note on
                              0x8F, 0x00, 0x80, 60,   0};                      // off after 1920
    if (lateNote) t.insert(t.end(), {0x20, 0x90, 62, 100, 0x10, 0x80, 62, 0});
    t.push_back(uint8_t(tail));
    t.insert(t.end(), {0xFF, 0x2F, 0x00});
    const uint8_t head[] = {'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
                            1,   0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0};
    std::vector<uint8_t> f(std::begin(head), std::end(head));
    f.push_back(uint8_t(t.size()));
    for (uint8_t b : t) f.push_back(b);
    return f;
}

TEST(Music, EndOnBarLineTrimsTheTailAndRefusesEventsPastTheBar) {
    sfx::SmfInfo before = sfx::ReadSmf(OneBarSong(26));
    EXPECT_EQ(before.endTick, 1946u);
    sfx::SmfInfo after = sfx::ReadSmf(sfx::EndOnBarLine(OneBarSong(26)));
    EXPECT_EQ(after.endTick, 1920u);
    EXPECT_EQ(after.notesPerChannel[0], 1);
    EXPECT_EQ(after.hangingNotes, 0);
    EXPECT_NEAR(after.seconds, 2.0, 1e-9);  // one bar at the default 120 crotchets a minute
    // Already on the bar line: unchanged.
    EXPECT_EQ(sfx::EndOnBarLine(OneBarSong(0)), OneBarSong(0));
    // A note that starts after the last whole bar cannot be kept.
    EXPECT_THROW(sfx::EndOnBarLine(OneBarSong(0, true)), std::runtime_error);
}

TEST(Music, ReadSmfRefusesDamagedFiles) {
    const std::vector<uint8_t> good = OneBarSong(0);
    std::vector<std::vector<uint8_t>> bad = {
        {}, {good.begin(), good.begin() + 13}, {good.begin(), good.end() - 2}};
    auto mutate = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = good;
        b[at] = v;
        bad.push_back(b);
    };
    mutate(0, 'X');    // not a MIDI file
    mutate(12, 0x80);  // SMPTE timing
    mutate(14, 'X');   // no track
    mutate(21, 0xF0);  // track longer than the file
    mutate(25, 0x7F);  // meta event longer than the track
    mutate(31, 0x3C);  // a data byte where the first status must be
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_ANY_THROW(sfx::ReadSmf(bad[i])) << "case " << i;
}

TEST(Music, LoopFromRenderKeepsOnePassAndJoinsItsEndToItsStart) {
    // A stand-in render: a tone that keeps its phase across passes, 1.5 passes of tail.
    const int rate = 8000;
    const double seconds = 1.3;
    sfx::PcmWave r{rate, 1, {}};
    size_t n = size_t(3.2 * seconds * rate);
    for (size_t i = 0; i < n; ++i)
        r.samples.push_back(int16_t(12000 * std::sin(2 * M_PI * 523.0 * double(i) / rate)));
    sfx::PcmWave loop = sfx::LoopFromRender(r, seconds);
    ASSERT_EQ(loop.Frames(), size_t(seconds * rate));
    // Going round: the last sample and the first follow each other like any two neighbours.
    double maxStep = 2 * M_PI * 523.0 / rate * 12000 * 1.05;
    EXPECT_LE(std::abs(double(loop.samples.front()) - loop.samples.back()), maxStep);
    // Past the short fade it is the second pass exactly.
    size_t L = size_t(seconds * rate);
    for (size_t i = size_t(rate / 50); i < L; i += 97)
        ASSERT_EQ(loop.samples[i], r.samples[L + i]) << i;
    // A render too short to hold two passes and the fade is refused.
    r.samples.resize(size_t(2 * seconds * rate));
    EXPECT_THROW(sfx::LoopFromRender(r, seconds), std::runtime_error);
}

// The wave loops are made by a separate target (`wave-music`); check them when they exist.
TEST(Music, WaveRendersLoopOnePassAtFullLevelWithoutClipping) {
    for (const char* t : kTracks) {
        SCOPED_TRACE(t);
        std::string path = BuildDir() + "/wavebgm/" + t + ".wav";
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "run the wave-music target to render " << path;
        sfx::PcmWave w = sfx::ParseWav(ReadBytes(path));
        sfx::SmfInfo song = sfx::ReadSmf(ReadBytes(BuildDir() + "/data/" + t + ".mid"));
        EXPECT_NEAR(w.Seconds(), song.seconds, 0.001);
        sfx::Levels lv = sfx::Measure(w);
        EXPECT_EQ(lv.clipped, 0u);
        EXPECT_LT(lv.peak, 0.95);
        EXPECT_GT(lv.peak, 0.25);
        EXPECT_GT(lv.rms, 0.04);
        EXPECT_LT(lv.longestQuiet, 0.5);  // music all the way through
    }
}

}  // namespace
