// Which music plays as the game changes the kind of music and the track.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "audio/MusicState.h"
#include "audio/SoundBank.h"
#include "headless/TempFolder.h"
#include "support/AudioFixtures.h"
#include "support/RecordingSoundBackend.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Drives a CMusicState against a CSoundBank whose backend only records its calls, so a test reads
// the stops and starts back as text, in order. SetUp hands the backend to the bank, loads the
// effects and empties the record. The tests then change the type or the track and compare what was
// recorded with what the state itself reports.
class MusicStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<RecordingSoundBackend>();
        // Taken before the move: the bank owns the backend afterwards, and this pointer only looks
        // at it.
        rec = backend.get();
        bank.SetDataDirectory(dir.Path() + "data");
        bank.Initialize(std::move(backend));
        bank.LoadEffects();
        rec->Clear();
    }
    // The music calls made since the last look.
    std::vector<std::string> Take() {
        std::vector<std::string> m = rec->Music();
        rec->Clear();
        return m;
    }

    CTempFolder dir{"qv-audio"};
    CSoundBank bank;
    RecordingSoundBackend* rec = nullptr;
    CMusicState music;
};

TEST_F(MusicStateTest, ChangingTheTypeOnTheTitleMenuRestartsTheTitleTrack) {
    music.SetWaveMusicFolder(dir.Path() + "wave");
    music.SetBgmType(&bank, BGM_MIDI);
    EXPECT_THAT(Take(), ElementsAre("stop"));  // nothing was playing yet
    music.PlayBgm(&bank, BGM_TRACK_TITLE);
    EXPECT_THAT(Take(), ElementsAre("stop", "midi BGMTitle.mid"));

    music.SetBgmType(&bank, BGM_WAVE);
    // The recorded stops add up as one for the old type and one for the new, with none for
    // BGM_NONE: MIDI to wave gives two, MIDI to none or none to MIDI gives one.
    EXPECT_THAT(Take(), ElementsAre("stop", "stop", "wave BGMTitle.wav"));
    EXPECT_TRUE(music.IsBgmPlaying());

    music.SetBgmType(&bank, BGM_NONE);
    EXPECT_THAT(Take(), ElementsAre("stop"));
    EXPECT_FALSE(music.IsBgmPlaying());
    EXPECT_EQ(music.GetBgmTrack(), BGM_TRACK_TITLE);  // remembered for a later change

    music.SetBgmType(&bank, BGM_MIDI);
    EXPECT_THAT(Take(), ElementsAre("stop", "midi BGMTitle.mid"));
    EXPECT_TRUE(music.IsBgmPlaying());
}

TEST_F(MusicStateTest, WaveWithoutAFolderPlaysNothingYetKeepsTheTrack) {
    music.SetBgmType(&bank, BGM_WAVE);
    rec->Clear();
    music.PlayBgm(&bank, BGM_TRACK_MAIN);
    // Not even a stop is recorded: without a folder the request never reaches the backend.
    EXPECT_THAT(Take(), IsEmpty());
    EXPECT_FALSE(music.IsBgmPlaying());
    EXPECT_EQ(music.GetBgmTrack(), BGM_TRACK_MAIN);

    music.SetBgmType(&bank, BGM_MIDI);
    EXPECT_THAT(Take(), ElementsAre("stop", "stop", "midi BGMMain.mid"));
}

TEST_F(MusicStateTest, FilesComeFromTheDataFolderAndTheWaveFolder) {
    music.SetWaveMusicFolder(dir.Path() + "wave");  // no trailing separator
    music.SetBgmType(&bank, BGM_WAVE);
    music.PlayBgm(&bank, BGM_TRACK_MAIN);
    music.SetBgmType(&bank, BGM_MIDI);
    // The second path comes from the type change alone, which restarts the remembered track
    // without another PlayBgm.
    EXPECT_THAT(rec->musicPaths,
                ElementsAre(dir.Path() + "wave/BGMMain.wav", dir.Path() + "data/BGMMain.mid"));
    EXPECT_EQ(music.GetWaveMusicFolder(), dir.Path() + "wave/");
}

TEST_F(MusicStateTest, StopForgetsTheTrack) {
    music.SetBgmType(&bank, BGM_MIDI);
    music.PlayBgm(&bank, BGM_TRACK_MAIN);
    rec->Clear();
    music.StopBgm(&bank);
    EXPECT_THAT(Take(), ElementsAre("stop"));
    EXPECT_EQ(music.GetBgmTrack(), BGM_TRACK_NONE);
    EXPECT_FALSE(music.IsBgmPlaying());
    // A type change now has no track to restart.
    music.SetBgmType(&bank, BGM_MIDI);
    EXPECT_THAT(Take(), ElementsAre("stop", "stop"));
    EXPECT_FALSE(music.IsBgmPlaying());
}

TEST_F(MusicStateTest, TypeNoneRemembersATrackItNeverPlays) {
    // No type has been set yet, so this also pins BGM_NONE as the starting type.
    music.PlayBgm(&bank, BGM_TRACK_MAIN);
    music.StopBgm(&bank);
    music.PlayBgm(&bank, BGM_TRACK_TITLE);
    EXPECT_THAT(Take(), IsEmpty());
    EXPECT_EQ(music.GetBgmTrack(), BGM_TRACK_TITLE);
    music.SetBgmType(&bank, BGM_MIDI);
    EXPECT_THAT(Take(), ElementsAre("stop", "midi BGMTitle.mid"));
}

TEST_F(MusicStateTest, AMissingSongIsAskedForAndStaysSilent) {
    music.SetBgmType(&bank, BGM_MIDI);
    music.PlayBgm(&bank, BGM_TRACK_MAIN);
    // Guards the back() below, which is undefined on an empty vector.
    ASSERT_FALSE(rec->calls.empty());
    // No song file was written, yet the play call is still made, with zero bytes.
    EXPECT_EQ(rec->calls.back().bytes, 0u);
    EXPECT_TRUE(music.IsBgmPlaying());  // as far as the game knows
}

TEST_F(MusicStateTest, WorksWithoutASoundBank) {
    // Needed for the wave case: with no folder set, PlayBgm would leave IsBgmPlaying false.
    music.SetWaveMusicFolder("/nowhere");
    music.SetBgmType(nullptr, BGM_WAVE);
    music.PlayBgm(nullptr, BGM_TRACK_TITLE);
    EXPECT_TRUE(music.IsBgmPlaying());
    music.SetBgmType(nullptr, BGM_NONE);
    EXPECT_EQ(music.GetBgmTrack(), BGM_TRACK_TITLE);
    EXPECT_FALSE(music.IsBgmPlaying());
}

}  // namespace
