#pragma once
// How loud each part of the sound is in the mix, and the soft limit on the master output.
//
// Every effect file peaks close to full scale on its own, and up to 40 effect voices sound at
// once over the music. The mixer adds 16-bit samples and clips at every sum, so the headroom
// has to come before it: each part is mixed at a level of its own. Measured over replays of all
// 24 standard stages and the ending (bench/audio/mix_levels.py), the effects that start within
// one mixing buffer of each other add up to 2.3 times full scale at the busiest moment, and the
// MIDI music peaks at 0.22 of it; at the levels below that moment stays under 0.91 of full
// scale, most stages under the limiter's knee, and the music's RMS over a stage sits some 4 dB
// under the effects'. The limiter after the mixer leaves everything below its knee exactly as
// it is and bends what lies above it smoothly toward full scale, which it never reaches.

#include <cstddef>
#include <cstdint>

// Linear gain of every effect voice, on top of the voice volume the game asks for.
inline constexpr double kEffectsLevel = 0.3;
// FluidSynth's master gain for MIDI music (its own default).
inline constexpr double kMidiGain = 0.2;
// The wave music files are renders of the MIDI tracks at FluidSynth's gain 0.5: played at this
// level they match the MIDI music.
inline constexpr double kWaveMusicLevel = kMidiGain / 0.5;

// Samples whose magnitude is at most this pass the limiter unchanged.
inline constexpr int kLimiterKnee = 26000;

// One sample through the limiter: unchanged up to the knee; above it, a smooth curve that
// keeps rising with the input but stays below full scale for any input a 16-bit mix can hold.
int16_t SoftLimit(int sample);
// The limiter over interleaved signed 16-bit samples, in place.
void SoftLimitSamples(int16_t* samples, size_t count);
