// Songs as the synthesizer's player gets them: merged into one plain track, or turned away when
// looping them could never get anywhere.
#include <gtest/gtest.h>

#include "audio/MidiFile.h"
#include "support/AudioFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Chunk(const char* tag, const Bytes& body) {
    Bytes c(tag, tag + 4);
    audiotest::PutBE(c, static_cast<uint32_t>(body.size()), 4);
    c.insert(c.end(), body.begin(), body.end());
    return c;
}

Bytes Smf(uint16_t division, const std::vector<Bytes>& tracks, uint16_t format = 1) {
    Bytes header;
    audiotest::PutBE(header, format, 2);
    audiotest::PutBE(header, static_cast<uint32_t>(tracks.size()), 2);
    audiotest::PutBE(header, division, 2);
    Bytes f = Chunk("MThd", header);
    for (const Bytes& t : tracks) {
        Bytes c = Chunk("MTrk", t);
        f.insert(f.end(), c.begin(), c.end());
    }
    return f;
}

std::optional<Bytes> Normalize(const Bytes& b) {
    return NormalizeMidiFile(b.data(), b.size());
}

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

Bytes Track(Bytes events) {
    events.insert(events.end(), kEnd.begin(), kEnd.end());
    return events;
}

}  // namespace

TEST(NormalizeMidiFile, MergesTracksInTimeOrderWithEveryStatusSpeltOut) {
    Bytes melody = Track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,    // tempo 500000
                          0x00, 0xFF, 0x01, 0x02, 'h',  'i',           // text: dropped
                          0x00, 0x90, 60,   100,                       // note on
                          0x60, 60,   0,                               // running status: note off
                          0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7,          // system exclusive: kept
                          0x00, 0xF7, 0x01, 0x42,                      // escape: dropped
                          0x30, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00});  // tempo zero: ignored
    Bytes bass = Track({0x30, 0xC1, 33,                                // program change
                        0x30, 0x91, 40, 90, 0x30, 0x81, 40, 0});
    Bytes got = Normalize(Smf(96, {melody, bass})).value();
    Bytes track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  //
                   0x00, 0x90, 60,   100,                     //
                   0x30, 0xC1, 33,                            // ticks 48: bass before melody's 96
                   0x30, 0x90, 60,   0,                       // tick 96, melody first
                   0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7,        //
                   0x00, 0x91, 40,   90,                      //
                   0x30, 0x81, 40,   0,                       // tick 144, the latest end
                   0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(got, Smf(96, {track}, 0));
}

TEST(NormalizeMidiFile, SkipsWhatTheFormatSaysToSkip) {
    Bytes notes = Track({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0});
    Bytes plain = Normalize(Smf(96, {notes})).value();
    // A longer header and chunks of unknown kinds.
    Bytes extended = Smf(96, {notes});
    extended[7] = 8;
    extended.insert(extended.begin() + 14, {0xAB, 0xCD});
    Bytes alien = Chunk("XFIH", {1, 2, 3});
    extended.insert(extended.begin() + 16, alien.begin(), alien.end());
    EXPECT_EQ(Normalize(extended), plain);
    // A track without its end, and bytes after the last track.
    Bytes open = Smf(96, {{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}});
    open.insert(open.end(), {0xDE, 0xAD});
    EXPECT_EQ(Normalize(open), plain);
}

TEST(NormalizeMidiFile, TurnsAwaySongsThatCannotBeLooped) {
    Bytes notes = Track({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0});
    Bytes good = Smf(96, {notes});
    ASSERT_TRUE(Normalize(good));
    Bytes noTracksDeclared = good;
    noTracksDeclared[11] = 0;
    Bytes lengthPastEnd = good;
    lengthPastEnd[21] += 1;
    struct Case {
        const char* what;
        Bytes file;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"a wave file", audiotest::MakeToneWav()},
        {"header cut short", Bytes(good.begin(), good.begin() + 12)},
        {"header chunk too short", Chunk("MThd", {0, 0, 0, 1})},
        {"SMPTE time", Smf(0xE728, {notes})},
        {"zero division", Smf(0, {notes})},
        {"no track", Smf(96, {})},
        {"no track declared", noTracksDeclared},
        {"track length past the end", lengthPastEnd},
        {"running status with none set", Smf(96, {Track({0x00, 60, 100, 0x60, 0x80, 60, 0})})},
        {"data byte with its top bit",
         Smf(96, {Track({0x00, 0x90, 0x80, 100, 0x60, 0x80, 60, 0})})},
        {"running status after a meta event",
         Smf(96, {Track({0x00, 0x90, 60, 100, 0x00, 0xFF, 0x06, 0x00, 0x60, 60, 0})})},
        {"event cut short", Smf(96, {{0x00, 0x90, 60}})},
        {"delta time of five bytes", Smf(96, {Track({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})})},
        {"system common message", Smf(96, {Track({0x00, 0xF2, 0x00, 0x00, 0x60, 0x80, 60, 0})})},
        {"meta length past the end", Smf(96, {{0x00, 0xFF, 0x01, 0x10, 'x'}})},
        {"no time passes", Smf(96, {Track({0x00, 0x90, 60, 100, 0x00, 0x80, 60, 0})})},
        // One tick at 120 beats a minute and 96 ticks a beat lasts 5.2 ms.
        {"over in 5 ms", Smf(96, {Track({0x00, 0x90, 60, 100, 0x01, 0x80, 60, 0})})},
        {"more ticks than the player counts",
         Smf(96, {Track({0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60,   1,    0xFF, 0xFF, 0xFF, 0x7F, 0x80,
                         60,   0,    0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60,   0,    0xFF, 0xFF, 0xFF,
                         0x7F, 0x80, 60,   0,    0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60,   0})})},
        // Written without the marker between them, the two deltas would need five bytes.
        {"longer than one delta time says",
         Smf(96, {Track({0x00, 0x90, 60, 1, 0x7F, 0xFF, 0x06, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x80,
                         60, 0})})},
    };
    for (const Case& c : cases) EXPECT_FALSE(Normalize(c.file)) << c.what;
}

TEST(NormalizeMidiFile, AShortSongAtASlowTempoLasts) {
    // Two ticks, but at one beat every 8 seconds and 1 tick a beat: 16 seconds.
    Bytes slow =
        Track({0x00, 0xFF, 0x51, 0x03, 0x7A, 0x12, 0x00, 0x00, 0x90, 60, 100, 0x02, 0x80, 60, 0});
    EXPECT_TRUE(Normalize(Smf(1, {slow})));
}
