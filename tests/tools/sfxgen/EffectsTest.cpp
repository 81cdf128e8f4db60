// The sound effects: the 13 files the build makes, and the synthesiser that makes them.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "DarcTestSupport.h"
#include "Synth.h"
#include "Wave.h"

namespace {

// Each effect with the span of lengths that fits its moment in the game.
struct EffectSpec {
    const char* name;
    double minSeconds, maxSeconds;
};
const EffectSpec kEffects[] = {
    {"Miss", 0.5, 1.5},      // a ball lost: a clear, longer sting
    {"Heko", 0.05, 0.3},     // a shot hits a ball; may repeat quickly
    {"Bakyun", 0.05, 0.25},  // every shot: short
    {"Gold", 0.2, 0.6},
    {"Clear", 1.0, 3.0},  // the jingle, inside the 3 s before the
                          // next stage
    {"Tan", 0.03, 0.2},   // wall knocks can come in bursts
    {"MenuMove", 0.02, 0.15},
    {"MenuSelect", 0.1, 0.7},
    {"Boo", 0.15, 0.5},
    {"Hanabi", 0.4, 1.2},
    {"Cancel", 0.05, 0.3},
    {"Open", 0.1, 0.4},
    {"Pipipi", 0.2, 0.3},  // ends with the 0.29 s left on the clock
};

TEST(Effects, EachBuiltEffectIsAudibleUnclippedAndFitsItsMoment) {
    for (const EffectSpec& e : kEffects) {
        SCOPED_TRACE(e.name);
        std::string path = BuildDir() + "/data/" + e.name + ".wav";
        std::vector<uint8_t> bytes = ReadBytes(path);
        ASSERT_FALSE(bytes.empty()) << path;
        sfx::PcmWave w = sfx::ParseWav(bytes);
        EXPECT_TRUE(w.rate == 22050 || w.rate == 44100);
        EXPECT_GE(w.Seconds(), e.minSeconds);
        EXPECT_LE(w.Seconds(), e.maxSeconds);
        sfx::Levels lv = sfx::Measure(w);
        EXPECT_EQ(lv.clipped, 0u);
        EXPECT_LT(lv.peak, 0.95);
        EXPECT_GT(lv.peak, 0.4);
        EXPECT_GT(lv.rms, 0.05);
        // No dead stretch inside a sound (a gap of up to 60 ms between beeps is part of it).
        EXPECT_LT(lv.longestQuiet, 0.06);
        // Starts and ends at rest, so starting or cutting it never clicks.
        EXPECT_LT(std::abs(w.samples.front()), 400);
        EXPECT_LT(std::abs(w.samples.back()), 400);
    }
}

TEST(Effects, RebuildingASourceGivesTheSameBytes) {
    for (const EffectSpec& e : kEffects) {
        SCOPED_TRACE(e.name);
        std::vector<uint8_t> src = ReadBytes(SourceDir() + "/assets/sfx/" + e.name + ".sfx");
        ASSERT_FALSE(src.empty());
        sfx::Effect fx = sfx::ParseEffect(std::string(src.begin(), src.end()), e.name);
        std::vector<uint8_t> once = sfx::EncodeWav(sfx::Render(fx), fx.rate);
        EXPECT_EQ(once, sfx::EncodeWav(sfx::Render(fx), fx.rate));
        EXPECT_EQ(once, ReadBytes(BuildDir() + "/data/" + e.name + ".wav"));
    }
}

TEST(Synth, RendersThePitchEnvelopeAndPeakAsked) {
    sfx::Effect fx = sfx::ParseEffect(
        "rate 44100\npeak 0.5\nvoice wave=sine freq=441 dur=1 attack=0.01 decay=0 sustain=1 "
        "release=0.01 vol=1\n",
        "t");
    std::vector<double> s = sfx::Render(fx);
    ASSERT_NEAR(double(s.size()) / 44100, 1.01, 0.002);
    double peak = 0;
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        peak = std::max(peak, std::fabs(s[i]));
        if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
    }
    EXPECT_NEAR(peak, 0.5, 1e-9);
    EXPECT_NEAR(crossings, 2 * 441 * 1.01, 4);  // held for 1 s, then the 10 ms release
    EXPECT_NEAR(s[0], 0.0, 1e-3);               // the attack starts from silence

    // A sweep from 2000 Hz down to 200 Hz: many more crossings early than late.
    fx = sfx::ParseEffect("voice wave=square freq=2000 to=200 dur=0.5 vol=1\n", "sweep");
    s = sfx::Render(fx);
    auto count = [&](size_t from, size_t to) {
        int n = 0;
        for (size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
        return n;
    };
    EXPECT_GT(count(0, 2205), 3 * count(8820, 11025));

    // Noise with a seed is the same every time and differs with another seed.
    auto noise = [](int seed) {
        return sfx::Render(sfx::ParseEffect(
            "voice wave=noise freq=8000 dur=0.1 seed=" + std::to_string(seed), "n"));
    };
    EXPECT_EQ(noise(3), noise(3));
    EXPECT_NE(noise(3), noise(4));
}

TEST(Synth, NotesEchoAndLengthShapeTheSound) {
    EXPECT_NEAR(sfx::NoteFrequency("A4"), 440.0, 1e-9);
    EXPECT_NEAR(sfx::NoteFrequency("C4"), 261.6256, 1e-3);
    EXPECT_NEAR(sfx::NoteFrequency("Bb3"), sfx::NoteFrequency("A#3"), 1e-9);
    for (const char* bad : {"H4", "A", "A10", "a4", "C#", "Cx4"})
        EXPECT_THROW(sfx::NoteFrequency(bad), std::invalid_argument) << bad;

    // Three notes 0.1 s apart: three bursts with quiet between them.
    std::vector<double> s = sfx::Render(
        sfx::ParseEffect("voice wave=sine notes=A5,A5,A5 step=0.1 dur=0.04 release=0.005", "n"));
    auto loud = [&](double t) {
        return std::fabs(s[size_t(t * 22050)]) > 0.01 || std::fabs(s[size_t(t * 22050) + 5]) > 0.01;
    };
    EXPECT_TRUE(loud(0.02));
    EXPECT_FALSE(loud(0.07));
    EXPECT_TRUE(loud(0.12));
    EXPECT_TRUE(loud(0.22));

    // A fixed length cuts the sound there and fades the cut.
    s = sfx::Render(sfx::ParseEffect("length 0.2\nvoice wave=square freq=300 dur=1", "cut"));
    ASSERT_EQ(s.size(), size_t(0.2 * 22050));
    EXPECT_NEAR(s.back(), 0.0, 1e-9);

    // An echo repeats the sound after its delay.
    s = sfx::Render(
        sfx::ParseEffect("echo 0.2 0.5\nvoice wave=sine freq=500 dur=0.05 release=0.005", "echo"));
    EXPECT_GT(double(s.size()) / 22050, 0.25);
    double late = 0;
    for (size_t i = size_t(0.2 * 22050); i < size_t(0.25 * 22050); ++i)
        late = std::max(late, std::fabs(s[i]));
    EXPECT_GT(late, 0.2);
}

TEST(Synth, RefusesBadParameterFilesNamingTheLine) {
    struct Case {
        const char* text;
        const char* where;
    };
    const Case bad[] = {
        {"", "t: no voices"},           {"rate 8000\nvoice", "t:1"},
        {"voice wave=organ", "t:1"},    {"voice freq=-5", "t:1"},
        {"voice freq=abc", "t:1"},      {"voice dur", "t:1"},
        {"voice colour=red", "t:1"},    {"# fine\npeak 2\nvoice", "t:2"},
        {"voice\necho 0.1", "t:2"},     {"voice\nlength 1 2", "t:2"},
        {"voice\ntempo 120", "t:2"},    {"voice notes=C4,Q4", "t:1"},
        {"rate 2e10\nvoice", "t:1"},    {"rate -1e300\nvoice", "t:1"},
        {"rate 22050.5\nvoice", "t:1"},
    };
    for (const Case& c : bad) {
        try {
            sfx::ParseEffect(c.text, "t");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
        }
    }
}

TEST(Wave, ReadsWhatItWritesAndRefusesOtherFiles) {
    sfx::PcmWave w{22050, 2, {0, 100, -100, 32767, -32768, 5}};
    sfx::PcmWave back = sfx::ParseWav(sfx::EncodeWav(w));
    EXPECT_EQ(back.rate, 22050);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.samples, w.samples);
    sfx::Levels lv = sfx::Measure(back);
    EXPECT_EQ(lv.clipped, 2u);

    std::vector<uint8_t> good = sfx::EncodeWav(w);
    std::vector<std::vector<uint8_t>> bad = {{}, {good.begin(), good.begin() + 20}};
    auto mutate = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = good;
        b[at] = v;
        bad.push_back(b);
    };
    mutate(0, 'X');   // not RIFF
    mutate(20, 3);    // float samples
    mutate(34, 8);    // 8-bit samples
    mutate(22, 6);    // six channels
    mutate(36, 'x');  // no data chunk
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_THROW(sfx::ParseWav(bad[i]), std::runtime_error) << "case " << i;
}

}  // namespace
