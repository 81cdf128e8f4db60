// The effect groups: which file each loads, which voice and channel each effect plays on, at
// which gain.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "audio/SoundBank.h"
#include "audio/YanePack.h"
#include "headless/TempFolder.h"
#include "support/AudioFixtures.h"
#include "support/RecordingSoundBackend.h"

using ::testing::ElementsAre;
using Kind = RecordingSoundBackend::Kind;

namespace {

// Checks a CSoundBank through a backend that records each call instead of making sound. SetUp
// gives the backend to the bank but loads nothing, so each test calls LoadEffects itself once its
// files are in place, and clears the record when only later calls matter. Files are looked for in
// a temporary data folder and in the pack beside it.
class SoundBankTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<RecordingSoundBackend>();
        rec = backend.get();
        bank.SetDataDirectory(dir.Path() + "data");
        bank.Initialize(std::move(backend));
    }
    // at() throws for an id that was never loaded, so a missing load can't pass for an empty
    // sample.
    std::vector<uint8_t> LoadedBytes(int id) { return rec->samples.at(id).bytes; }

    CTempFolder dir{"qv-audio"};
    CSoundBank bank;
    RecordingSoundBackend* rec = nullptr;
};

TEST_F(SoundBankTest, LoadsEachGroupsFileOnceInIdOrder) {
    bank.LoadEffects();
    std::vector<std::string> loaded;
    for (const auto& c : rec->calls) {
        ASSERT_EQ(c.kind, Kind::LoadSample);
        loaded.push_back(c.name);
    }
    // The position in this list is the effect's id, which other tests use as a bare number: Gold
    // is 3, Clear 4, Tan 5.
    EXPECT_THAT(loaded, ElementsAre("Miss.wav", "Heko.wav", "Bakyun.wav", "Gold.wav", "Clear.wav",
                                    "Tan.wav", "MenuMove.wav", "MenuSelect.wav", "Boo.wav",
                                    "Hanabi.wav", "Cancel.wav", "Open.wav", "Pipipi.wav"));
    // Nothing was there to load: every group is silent, and still plays (as silence).
    for (const auto& c : rec->calls) EXPECT_EQ(c.bytes, 0u);
}

// A group steps to its next voice before playing and wraps at its voice count. Gold has 8 voices,
// so its plays give 1 to 7, then 0, then 1 again. With one voice the step always lands on 0. Each
// group counts for itself: Gold's nine plays don't shift where Tan starts.
TEST_F(SoundBankTest, VoicesRotateWithinTheirGroup) {
    bank.LoadEffects();
    struct Case {
        SoundEffect effect;
        int plays;
        std::vector<int> voices;
    };
    std::vector<Case> cases = {
        // The first effect after loading uses voice 1; the ninth Gold restarts the first's voice.
        {SoundEffect::Gold, 9, {1, 2, 3, 4, 5, 6, 7, 0, 1}},
        {SoundEffect::Tan, 5, {1, 2, 3, 0, 1}},
        {SoundEffect::Hanabi, 2, {1, 2}},
        // A single voice restarts on every play.
        {SoundEffect::Miss, 3, {0, 0, 0}},
        {SoundEffect::Pipipi, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        rec->Clear();
        int id = static_cast<int>(c.effect);
        std::vector<int> voices, expectedChannels;
        for (int i = 0; i < c.plays; ++i) voices.push_back(bank.PlaySound(id, 0));
        for (int v : c.voices) expectedChannels.push_back(FirstChannelOf(id) + v);
        EXPECT_EQ(voices, c.voices) << kSoundEffects[id].fileName;
        EXPECT_EQ(rec->Channels(), expectedChannels) << kSoundEffects[id].fileName;
    }
}

TEST_F(SoundBankTest, GroupsHaveTheirOwnChannelsAndReloadingStartsThemAfresh) {
    std::vector<int> seen;
    for (int id = 0; id < kSoundEffectCount; ++id)
        for (int v = 0; v < kSoundEffects[id].voices; ++v) seen.push_back(FirstChannelOf(id) + v);
    // Each channel number equals its position, so the groups lie end to end with no gap and no
    // channel shared.
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int>(i));
    EXPECT_EQ(seen.size(), static_cast<size_t>(kEffectChannelCount));

    bank.LoadEffects();
    bank.PlaySound(3, 0);
    bank.PlaySound(3, 0);
    bank.LoadEffects();
    // The two plays before the reload used voices 1 and 2; had the count carried on, this would be
    // 3.
    EXPECT_EQ(bank.PlaySound(3, 0), 1);
}

TEST_F(SoundBankTest, VolumeIsHundredthsOfADecibelOfAttenuation) {
    struct Case {
        int volume;
        double gain;
    };
    // The gain is 10^(volume/2000), so -600 gives 10^-0.3, about 0.501. It is held between 1e-5
    // and 1: -20000 gives no less than -10000, and a positive volume does not amplify.
    for (Case c : {Case{0, 1.0}, Case{-2000, 0.1}, Case{-600, 0.501187}, Case{-750, 0.421697},
                   Case{-10000, 1e-5}, Case{-20000, 1e-5}, Case{300, 1.0}})
        EXPECT_NEAR(VolumeToGain(c.volume), c.gain, 1e-6) << c.volume;

    bank.LoadEffects();
    rec->Clear();
    bank.PlaySound(5, -750);
    bank.PlaySound(3, 0);
    // The backend is handed the volume as it was asked for, not the gain worked out from it.
    EXPECT_THAT(rec->Effects(), ElementsAre("Tan.wav@-750", "Gold.wav@0"));
}

TEST_F(SoundBankTest, IdsOutsideTheTableDoNothing) {
    bank.LoadEffects();
    rec->Clear();
    EXPECT_EQ(bank.PlaySound(-1, 0), -1);
    // The table has 13 groups, so 13 is the first id past its end. The result is -1 because 0 is a
    // real voice.
    EXPECT_EQ(bank.PlaySound(13, 0), -1);
    EXPECT_TRUE(rec->calls.empty());
}

TEST_F(SoundBankTest, EffectsComeFromThePackWhenTheirFileIsMissing) {
    std::vector<uint8_t> loose = audiotest::MakeToneWav(440);
    std::vector<uint8_t> packed = audiotest::MakeToneWav(660);
    std::vector<uint8_t> scrambled = audiotest::MakeToneWav(880);
    audiotest::WriteFile(dir.Path() + "data/Gold.wav", loose);
    audiotest::WriteFile(dir.Path() + "data/Clear.wav", Scramble(scrambled));
    audiotest::WriteFile(dir.Path() + "data.dat",
                         BuildYanePack({{"MISS.WAV", packed}, {"gold.wav", packed}}));
    bank.LoadEffects();
    // Found although the pack spells the name in capitals.
    EXPECT_EQ(LoadedBytes(0), packed);
    // Gold is in both places, and the loose file wins over the pack.
    EXPECT_EQ(LoadedBytes(3), loose);
    // A scrambled loose file reaches the backend already unscrambled.
    EXPECT_EQ(LoadedBytes(4), scrambled);
    EXPECT_TRUE(LoadedBytes(1).empty());
}

TEST(SoundBankShutdown, StopsMusicAndEveryVoiceThenPlaysNothingMore) {
    // Keeps the record past the backend's end, which Shutdown brings.
    struct Kept : RecordingSoundBackend {
        std::vector<Call>* out = nullptr;
        // The base class's calls are still alive here, since a base is destroyed after the derived
        // destructor has run.
        ~Kept() override { *out = calls; }
    };
    std::vector<RecordingSoundBackend::Call> calls;
    auto backend = std::make_unique<Kept>();
    // Must be set before the backend is moved into the bank, because the destructor writes through
    // it unconditionally.
    backend->out = &calls;
    CSoundBank bank;
    bank.Initialize(std::move(backend));
    bank.LoadEffects();
    bank.PlaySound(0, 0);
    bank.Shutdown();
    EXPECT_EQ(bank.GetBackend(), nullptr);
    // Gold's first play since loading, hence voice 1; the earlier Miss play belongs to another
    // group.
    EXPECT_EQ(bank.PlaySound(3, 0), 1);  // the groups still count, silently

    std::vector<int> stopped;
    bool musicStopped = false;
    for (const auto& c : calls) {
        if (c.kind == Kind::StopChannel) stopped.push_back(c.channel);
        if (c.kind == Kind::StopMusic) musicStopped = true;
    }
    EXPECT_TRUE(musicStopped);
    // Has to hold before the loop below may index stopped. Together they show every channel
    // stopped exactly once, in ascending order, though only one had played.
    ASSERT_EQ(stopped.size(), static_cast<size_t>(kEffectChannelCount));
    for (int c = 0; c < kEffectChannelCount; ++c) EXPECT_EQ(stopped[c], c);
}

}  // namespace
