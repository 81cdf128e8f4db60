// Real output through SDL's "disk" audio driver, which writes the mixed samples to a file: each
// effect and each kind of music must come out as sound, and missing pieces as silence.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "audio/MixLevels.h"
#include "audio/MusicState.h"
#include "audio/SdlSoundBackend.h"
#include "audio/SoundBank.h"
#include "audio/YanePack.h"
#include "headless/TempFolder.h"
#include "support/AudioFixtures.h"

namespace {

using audiotest::MakeSmf;
using audiotest::MakeToneWav;
using audiotest::WriteFile;

// Anything quieter than this counts as silence (full scale is 32767).
constexpr int kAudible = 200;

class DiskAudio : public ::testing::Test {
protected:
    void SetUp() override {
        out = dir.Path() + "out.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        // Milliseconds per buffer: faster than real time, slow enough to stop close to the goal.
        setenv("SDL_DISKAUDIODELAY", "5", 1);
        bank.SetDataDirectory(dir.Path() + "data");
    }
    void TearDown() override {
        bank.Shutdown();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }

    // Effects and wave music need no soundfont, and loading one costs more than the rest of
    // such a test: they open the device with none to find.
    static SdlSoundOptions WithoutMidi() {
        SdlSoundOptions options;
        options.soundFonts = {"/nonexistent/none.sf2"};
        return options;
    }

    // Opens the device into the bank; false (with the reason in why) where no driver can open.
    bool Open(const SdlSoundOptions& options = WithoutMidi()) {
        std::remove(out.c_str());
        auto backend = CSdlSoundBackend::Open(options, &why);
        if (!backend) return false;
        sdl = backend.get();
        bank.Initialize(std::move(backend));
        return true;
    }

    size_t Written() const {
        std::error_code ec;
        size_t n = std::filesystem::file_size(out, ec);
        return ec ? 0 : n;
    }

    // Lets the mixer write about the given seconds of sound more, keeps what it wrote since
    // the device opened in heard, closes the device and gives the loudest sample heard. (The
    // device goes on writing until it is closed, and closing waits for the soundfont's loading
    // to end: what comes after the measured stretch is not the test's.)
    int Peak(double seconds = 0.3) {
        size_t want = Written() + static_cast<size_t>(seconds * sdl->GetFrequency()) * 4;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Written() < want && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        heard = audiotest::ReadFile(out);
        if (heard.size() > want) heard.resize(want);
        bank.Shutdown();
        sdl = nullptr;
        return audiotest::PeakOf16(heard);
    }

    void WriteEffects() {
        for (int id = 0; id < kSoundEffectCount; ++id)
            WriteFile(dir.Path() + "data/" + kSoundEffects[id].fileName,
                      MakeToneWav(300 + 50 * id));
    }

    static std::vector<uint8_t> Song() {
        // A chord held for two beats, starting at once.
        return MakeSmf({{0, 192, 60}, {0, 192, 64}, {0, 192, 67}});
    }

    CTempFolder dir{"qv-audio"};
    std::string out;
    std::string why;
    CSoundBank bank;
    CSdlSoundBackend* sdl = nullptr;
    std::vector<uint8_t> heard;
};

#define OPEN_OR_SKIP(...)                                                          \
    if (!Open(__VA_ARGS__)) GTEST_SKIP() << "no audio driver could open: " << why; \
    static_assert(true)

TEST_F(DiskAudio, SilenceWhenNothingPlays) {
    WriteEffects();
    OPEN_OR_SKIP();
    bank.LoadEffects();
    EXPECT_LT(Peak(0.1), kAudible);
}

TEST_F(DiskAudio, EveryEffectSounds) {
    WriteEffects();
    for (int id = 0; id < kSoundEffectCount; ++id) {
        OPEN_OR_SKIP();
        bank.LoadEffects();
        bank.PlaySound(id, 0);
        EXPECT_GT(Peak(0.15), kAudible) << kSoundEffects[id].fileName;
    }
}

TEST_F(DiskAudio, AttenuationLowersTheLevel) {
    WriteEffects();
    OPEN_OR_SKIP();
    bank.LoadEffects();
    bank.PlaySound(5, 0);
    int full = Peak(0.15);
    OPEN_OR_SKIP();
    bank.LoadEffects();
    bank.PlaySound(5, -2000);  // a tenth of the amplitude
    int quiet = Peak(0.15);
    EXPECT_NEAR(static_cast<double>(quiet) / full, 0.1, 0.02) << full << " " << quiet;
}

TEST_F(DiskAudio, MissingAndBrokenFilesAreSilent) {
    WriteFile(dir.Path() + "data/Gold.wav", {'R', 'I', 'F', 'F', 1, 2, 3});
    OPEN_OR_SKIP();
    bank.LoadEffects();
    bank.PlaySound(0, 0);  // Miss.wav does not exist
    bank.PlaySound(3, 0);
    EXPECT_LT(Peak(0.1), kAudible);
}

TEST_F(DiskAudio, PackedAndScrambledEffectsSound) {
    WriteFile(dir.Path() + "data.dat", BuildYanePack({{"MISS.WAV", Scramble(MakeToneWav())}}));
    OPEN_OR_SKIP();
    bank.LoadEffects();
    bank.PlaySound(0, 0);
    EXPECT_GT(Peak(0.15), kAudible);
}

TEST_F(DiskAudio, CompressedWaveEffectsSound) {
    // sox writes the two ADPCM kinds of wave file the effects may come in.
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    std::filesystem::create_directories(dir.Path() + "data");
    for (const char* encoding : {"ima-adpcm", "ms-adpcm"}) {
        std::string cmd = "sox -n -r 22050 -c 1 -e " + std::string(encoding) + " '" + dir.Path() +
                          "data/Miss.wav' synth 0.3 sine 440 vol 0.5";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        OPEN_OR_SKIP();
        bank.LoadEffects();
        bank.PlaySound(0, 0);
        EXPECT_GT(Peak(0.15), kAudible) << encoding;
    }
}

TEST_F(DiskAudio, WaveMusicSoundsAndLoops) {
    WriteFile(dir.Path() + "wave/BGMTitle.wav", MakeToneWav(220, 50));
    OPEN_OR_SKIP();
    bank.LoadEffects();
    CMusicState music;
    music.SetWaveMusicFolder(dir.Path() + "wave");
    music.SetBgmType(&bank, BGM_WAVE);
    music.PlayBgm(&bank, BGM_TRACK_TITLE);
    ASSERT_TRUE(music.IsBgmPlaying());
    EXPECT_GT(Peak(0.3), kAudible);
    // A 50 ms file still sounds at the end of 0.3 s: it looped.
    ASSERT_GT(heard.size(), 40000u);
    EXPECT_GT(audiotest::PeakOf16(std::vector<uint8_t>(heard.end() - 4000, heard.end())), kAudible);
}

TEST_F(DiskAudio, CompressedWaveMusicSounds) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    std::filesystem::create_directories(dir.Path() + "wave");
    std::string cmd = "sox -n -r 22050 -c 1 -e ima-adpcm '" + dir.Path() +
                      "wave/BGMMain.wav' synth 0.3 sine 440 vol 0.5";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    OPEN_OR_SKIP();
    CMusicState music;
    music.SetWaveMusicFolder(dir.Path() + "wave");
    music.SetBgmType(&bank, BGM_WAVE);
    music.PlayBgm(&bank, BGM_TRACK_MAIN);
    EXPECT_GT(Peak(0.2), kAudible);
}

TEST_F(DiskAudio, MidiAskedForWhileTheSoundfontLoadsStartsOnceItHasLoaded) {
    WriteFile(dir.Path() + "data/BGMMain.mid", Song());
    // The soundfont starts loading with the device and takes far longer than opening it: the
    // song is asked for long before it has loaded.
    OPEN_OR_SKIP(SdlSoundOptions{});
    CMusicState music;
    music.SetBgmType(&bank, BGM_MIDI);
    music.PlayBgm(&bank, BGM_TRACK_MAIN);
    if (sdl->GetSoundFont().empty()) GTEST_SKIP() << "no General MIDI soundfont is installed";
    EXPECT_GT(Peak(0.3), kAudible);
}

TEST_F(DiskAudio, MidiStoppedBeforeTheSoundfontHasLoadedNeverStarts) {
    WriteFile(dir.Path() + "data/BGMMain.mid", Song());
    OPEN_OR_SKIP(SdlSoundOptions{});
    CMusicState music;
    music.SetBgmType(&bank, BGM_MIDI);
    music.PlayBgm(&bank, BGM_TRACK_MAIN);
    music.StopBgm(&bank);
    if (sdl->GetSoundFont().empty()) GTEST_SKIP() << "no General MIDI soundfont is installed";
    EXPECT_LT(Peak(0.3), kAudible);
}

TEST_F(DiskAudio, EffectsPiledUpStayBelowFullScale) {
    // Every voice of every group at once, each a tone at full scale: far more than the mix has
    // room for.
    for (int id = 0; id < kSoundEffectCount; ++id)
        WriteFile(dir.Path() + "data/" + kSoundEffects[id].fileName,
                  MakeToneWav(220, 300, 22050, 1.0));
    OPEN_OR_SKIP();
    bank.LoadEffects();
    for (int id = 0; id < kSoundEffectCount; ++id)
        for (int v = 0; v < kSoundEffects[id].voices; ++v) bank.PlaySound(id, 0);
    const int peak = Peak(0.2);
    EXPECT_GT(peak, kLimiterKnee);
    EXPECT_LT(peak, 32767);
}

TEST_F(DiskAudio, ThePreparedBackendIsTakenOverAndADiscardedOneFreesTheDevice) {
    WriteEffects();
    PrepareSystemSoundBackend();
    PrepareSystemSoundBackend();  // the first one stays
    // The prepared backend has the device.
    EXPECT_EQ(CSdlSoundBackend::Open({}, &why), nullptr);
    std::unique_ptr<ISoundBackend> backend = CreateSystemSoundBackend();
    sdl = dynamic_cast<CSdlSoundBackend*>(backend.get());
    if (!sdl) GTEST_SKIP() << "no audio driver could open";
    bank.Initialize(std::move(backend));
    bank.LoadEffects();
    bank.PlaySound(3, 0);
    EXPECT_GT(Peak(0.15), kAudible);

    PrepareSystemSoundBackend();
    DiscardPreparedSystemSoundBackend();
    EXPECT_TRUE(Open()) << why;
}

TEST_F(DiskAudio, StoppedMusicFallsSilent) {
    WriteFile(dir.Path() + "data/BGMMain.mid", Song());
    OPEN_OR_SKIP(SdlSoundOptions{});
    CMusicState music;
    music.SetBgmType(&bank, BGM_MIDI);
    music.PlayBgm(&bank, BGM_TRACK_MAIN);
    if (sdl->GetSoundFont().empty()) GTEST_SKIP() << "no General MIDI soundfont is installed";
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    music.StopBgm(&bank);
    size_t stoppedAt = Written();
    Peak(0.6);
    std::vector<uint8_t> raw = audiotest::ReadFile(out);
    // Allow for the buffers already mixed when the music stopped.
    size_t after = stoppedAt + 3 * 4096;
    ASSERT_GT(raw.size(), after);
    EXPECT_LT(audiotest::PeakOf16(std::vector<uint8_t>(raw.begin() + after, raw.end())), kAudible);
}

TEST_F(DiskAudio, WithoutASoundfontMidiIsSilentAndSaysSoOnce) {
    WriteFile(dir.Path() + "data/BGMMain.mid", Song());
    WriteFile(dir.Path() + "data/BGMTitle.mid", Song());
    SdlSoundOptions options;
    options.soundFonts = {dir.Path() + "none.sf2"};
    OPEN_OR_SKIP(options);
    CMusicState music;
    testing::internal::CaptureStderr();
    music.SetBgmType(&bank, BGM_MIDI);
    music.PlayBgm(&bank, BGM_TRACK_MAIN);
    music.PlayBgm(&bank, BGM_TRACK_TITLE);
    // Asked for while the soundfont was still being looked for, or after: said once either way.
    EXPECT_EQ(sdl->GetSoundFont(), "");
    music.PlayBgm(&bank, BGM_TRACK_MAIN);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(music.IsBgmPlaying());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("soundfont"), std::string::npos) << err;
    EXPECT_LT(Peak(0.2), kAudible);
}

TEST_F(DiskAudio, SongsThatCannotLoopAreSilentAndTheGameRunsOn) {
    // Left to the synthesizer's looping player, each of these would start over without end on
    // the audio thread.
    struct Case {
        const char* what;
        std::vector<uint8_t> song;
    };
    std::vector<Case> cases = {
        {"header cut short", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}},
        {"not a song", MakeToneWav()},
        {"no time passes", MakeSmf({})},
    };
    for (const Case& c : cases) {
        WriteFile(dir.Path() + "data/BGMMain.mid", c.song);
        OPEN_OR_SKIP();
        CMusicState music;
        music.SetBgmType(&bank, BGM_MIDI);
        music.PlayBgm(&bank, BGM_TRACK_MAIN);
        EXPECT_LT(Peak(0.1), kAudible) << c.what;
    }
}

TEST_F(DiskAudio, ATempoOfZeroIsIgnored) {
    // It would stop the player's clock; the song plays at the tempo it had.
    std::vector<uint8_t> song = MakeSmf({{0, 96, 60}, {96, 96, 62}});
    const uint8_t tempoZero[] = {0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00};
    song.insert(song.begin() + 22, std::begin(tempoZero), std::end(tempoZero));
    song[21] += sizeof tempoZero;  // the track's length fits in its last byte
    WriteFile(dir.Path() + "data/BGMMain.mid", song);
    OPEN_OR_SKIP(SdlSoundOptions{});
    CMusicState music;
    music.SetBgmType(&bank, BGM_MIDI);
    music.PlayBgm(&bank, BGM_TRACK_MAIN);
    if (sdl->GetSoundFont().empty()) GTEST_SKIP() << "no General MIDI soundfont is installed";
    EXPECT_GT(Peak(0.2), kAudible);
}

TEST(NoAudioDevice, TheGamePlaysOnInSilenceAndSaysSoOnce) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    CSoundBank bank;
    bank.Initialize();
    bank.LoadEffects();
    bank.PlaySound(3, 0);
    CMusicState music;
    music.SetBgmType(&bank, BGM_MIDI);
    music.PlayBgm(&bank, BGM_TRACK_TITLE);
    bank.Shutdown();
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("without sound"), std::string::npos) << err;
}

TEST(SoundFontSearch, TriesTheEnvironmentFirstAndDebiansDefaultLast) {
    setenv("QUILLORVANE_SOUNDFONT", "/somewhere/mine.sf2", 1);
    std::vector<std::string> fonts = DefaultSoundFontCandidates();
    unsetenv("QUILLORVANE_SOUNDFONT");
    ASSERT_GE(fonts.size(), 2u);
    EXPECT_EQ(fonts.front(), "/somewhere/mine.sf2");
    EXPECT_EQ(fonts.back(), "/usr/share/sounds/sf2/default-GM.sf2");
    EXPECT_EQ(DefaultSoundFontCandidates().front() == "/somewhere/mine.sf2", false);
}

}  // namespace
