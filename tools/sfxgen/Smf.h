#pragma once
// Reads a Standard MIDI File far enough to check what the music build made: how long it
// runs, which channels play how many notes, and whether every note has ended by the end
// (the loop point), so a looping player never carries a held note into the next round.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sfx {

struct SmfInfo {
    int format = 0, tracks = 0, division = 0;
    uint32_t endTick = 0;  // the latest end of any track
    uint32_t lastNoteOffTick = 0;
    double seconds = 0;  // endTick through the tempo map
    std::array<int, 16> notesPerChannel{};
    std::array<int, 16> programPerChannel{};  // -1 when none was set
    int hangingNotes = 0;                     // note-ons never switched off
};

// Throws std::runtime_error on anything that is not a well-formed file.
SmfInfo ReadSmf(const std::vector<uint8_t>& bytes);

// The same file with every track ending exactly on the last whole bar (by the first time
// signature, 4/4 without one). abc2midi leaves a few ticks after the final bar line, which a
// looping player would hear as a hiccup at the loop point. Throws when an event lies beyond
// that bar line.
std::vector<uint8_t> EndOnBarLine(const std::vector<uint8_t>& bytes);

}  // namespace sfx
