/*
 * Turns 16-bit PCM WAV bytes into interleaved samples and back, cuts a seamless loop out of a
 * longer render, and measures levels. ParseWav yields the PcmWave that LoopFromRender and Measure
 * work on, and EncodeWav turns one back into bytes. The functions share no state. Numbers are read
 * and written byte by byte, so the host's byte order does not matter.
 */
#include "Wave.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace sfx {

namespace {
uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
}  // namespace

PcmWave ParseWav(const std::vector<uint8_t>& b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(&b[8], "WAVE", 4) != 0)
        throw std::runtime_error("not a WAV file");
    PcmWave w;
    bool haveFormat = false, haveData = false;
    size_t pos = 12;
    while (pos + 8 <= b.size() && !haveData) {
        uint32_t len = Le32(&b[pos + 4]);
        size_t body = pos + 8;
        // The loop condition keeps body <= b.size(), so the subtraction cannot wrap; without the
        // cut, the reads below would run past the buffer.
        if (len > b.size() - body) len = uint32_t(b.size() - body);  // tolerate a short last chunk
        if (std::memcmp(&b[pos], "fmt ", 4) == 0) {
            if (len < 16) throw std::runtime_error("short format chunk");
            uint16_t format = Le16(&b[body]);
            w.channels = Le16(&b[body + 2]);
            w.rate = int(Le32(&b[body + 4]));
            uint16_t bits = Le16(&b[body + 14]);
            if ((format != 1 && format != 0xFFFE) || bits != 16 || w.channels < 1 ||
                w.channels > 2 || w.rate < 8000 || w.rate > 192000)
                throw std::runtime_error("only 16-bit PCM, mono or stereo, is read");
            haveFormat = true;
        } else if (std::memcmp(&b[pos], "data", 4) == 0) {
            if (!haveFormat) throw std::runtime_error("data before format");
            // Whole frames only: a stereo chunk of 7 bytes gives 7 / 2 = 3 samples, then 3 / 2 * 2
            // = 2, dropping the torn frame.
            size_t n = len / 2 / size_t(w.channels) * size_t(w.channels);
            w.samples.resize(n);
            for (size_t i = 0; i < n; ++i) w.samples[i] = int16_t(Le16(&b[body + 2 * i]));
            haveData = true;
        }
        // Chunks are padded to an even length that len leaves out: 5 bytes take up 6. Chunks of
        // other kinds are skipped here too.
        pos = body + len + (len & 1);
    }
    if (!haveData) throw std::runtime_error("no data chunk");
    return w;
}

std::vector<uint8_t> EncodeWav(const PcmWave& w) {
    std::vector<uint8_t> o;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        o.push_back(uint8_t(v));
        o.push_back(uint8_t(v >> 8));
    };
    uint32_t data = uint32_t(w.samples.size() * 2);
    o.insert(o.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 4 + 24 + 8 = 36 bytes precede the samples,
    // so 100 samples give 236.
    u32(36 + data);
    o.insert(o.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(uint16_t(w.channels));
    u32(uint32_t(w.rate));
    u32(uint32_t(w.rate * w.channels * 2));
    u16(uint16_t(w.channels * 2));
    u16(16);
    o.insert(o.end(), {'d', 'a', 't', 'a'});
    u32(data);
    for (int16_t s : w.samples) u16(uint16_t(s));
    return o;
}

PcmWave LoopFromRender(const PcmWave& r, double seconds) {
    size_t L = size_t(std::llround(seconds * r.rate));
    size_t fade = size_t(r.rate / 100);  // 10 ms
    // The fade reads up to frame 2 * L + fade - 1. At 44100 Hz, 2 seconds need 2 * 88200 + 441 =
    // 176841 frames.
    if (L < 2 * fade || r.Frames() < 2 * L + fade)
        throw std::runtime_error("the render must hold the song twice over and a little more");
    PcmWave out;
    out.rate = r.rate;
    out.channels = r.channels;
    size_t ch = size_t(r.channels);
    out.samples.assign(r.samples.begin() + long(L * ch), r.samples.begin() + long(2 * L * ch));
    for (size_t i = 0; i < fade; ++i) {
        // Taken mid-frame, so t stays between 0 and 1: about 0.001 to 0.999 over 441 frames. The
        // weights sum to 1, which keeps the blend within int16_t.
        double t = (double(i) + 0.5) / double(fade);
        for (size_t c = 0; c < ch; ++c) {
            double after = r.samples[(2 * L + i) * ch + c];  // what followed the end of the loop
            double start = r.samples[(L + i) * ch + c];
            out.samples[i * ch + c] = int16_t(std::lround(after * (1 - t) + start * t));
        }
    }
    return out;
}

Levels Measure(const PcmWave& w) {
    Levels lv;
    double sum = 0;
    size_t quiet = 0, longest = 0;
    const double floorLevel = 32768.0 * 0.001;
    size_t ch = size_t(std::max(w.channels, 1));
    for (size_t f = 0; f < w.Frames(); ++f) {
        double loudest = 0;
        for (size_t c = 0; c < ch; ++c) {
            double s = w.samples[f * ch + c];
            loudest = std::max(loudest, std::fabs(s));
            sum += s * s;
            if (s >= 32767 || s <= -32768) ++lv.clipped;
        }
        lv.peak = std::max(lv.peak, loudest / 32768.0);
        // The louder channel decides, so sound on one side alone ends the run. The floor is about
        // 32.8: 32 is quiet, 33 is not.
        quiet = loudest < floorLevel ? quiet + 1 : 0;
        longest = std::max(longest, quiet);
    }
    if (!w.samples.empty()) lv.rms = std::sqrt(sum / double(w.samples.size())) / 32768.0;
    lv.longestQuiet = w.rate ? double(longest) / w.rate : 0;
    return lv;
}

}  // namespace sfx
