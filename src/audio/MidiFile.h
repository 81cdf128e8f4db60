#pragma once
// Standard MIDI Files read strictly and written back in the one plain form the synthesizer's
// player is sure to read: a single track, every status byte spelt out, only what makes sound.
// The player loops a song by starting it again the moment it ends, within the same stretch of
// rendering; a song it cannot read, or one that ends as soon as it starts, would start over
// without end on the audio thread. Such songs are turned away here and play as silence.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A song shorter than this cannot be looped.
inline constexpr double kMinLoopSeconds = 0.01;

// The song as a format-0 file: the tracks merged in time order (at equal times in track
// order), channel messages with explicit status, system-exclusive messages and tempo changes
// kept, other meta events and escapes dropped, tempo changes to zero ignored, one end of track
// at the latest end. Nothing when the bytes are not a song that can be looped: no header, SMPTE
// or zero time division, no track, a malformed event, a length running past the end, more ticks
// than the player can count or one delta time can say (2^28 - 1), or shorter
// than kMinLoopSeconds.
std::optional<std::vector<uint8_t>> NormalizeMidiFile(const uint8_t* data, size_t size);
