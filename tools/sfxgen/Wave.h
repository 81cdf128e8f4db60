#pragma once
// 16-bit PCM WAV files: reading them for checks, and turning a render of a song played three
// times over into one seamless loop of it.

#include <cstdint>
#include <string>
#include <vector>

namespace sfx {

struct PcmWave {
    int rate = 0, channels = 0;
    std::vector<int16_t> samples;  // interleaved
    size_t Frames() const { return channels ? samples.size() / size_t(channels) : 0; }
    double Seconds() const { return rate ? double(Frames()) / rate : 0; }
};

// Throws std::runtime_error unless the bytes are a RIFF WAVE file of 16-bit PCM.
PcmWave ParseWav(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> EncodeWav(const PcmWave& wave);

// `render` holds a song of `seconds` played at least twice in a row, from time 0, plus what
// rang on after. The result is exactly one pass, the second: it starts with the tail of the
// first ringing into it, as it would in an endless loop, and its first few milliseconds fade
// over from what followed the second pass (the start of the third), so the jump from its end
// back to its start carries on the waveform without a step.
PcmWave LoopFromRender(const PcmWave& render, double seconds);

struct Levels {
    double peak = 0;  // largest |sample| / 32768
    double rms = 0;
    size_t clipped = 0;       // samples at full scale
    double longestQuiet = 0;  // seconds of the longest run below -60 dBFS
};
Levels Measure(const PcmWave& wave);

}  // namespace sfx
