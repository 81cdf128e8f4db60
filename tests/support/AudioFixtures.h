#pragma once
// Sound fixtures made in the test itself: 16-bit PCM wave files holding a tone, and Standard
// MIDI Files holding a few notes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace audiotest {

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

inline void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void PutBE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A mono 16-bit PCM wave file holding a sine tone.
inline std::vector<uint8_t> MakeToneWav(double hz = 440, int milliseconds = 200, int rate = 22050,
                                        double amplitude = 0.5) {
    int frames = rate * milliseconds / 1000;
    std::vector<uint8_t> w;
    w.reserve(44 + 2 * static_cast<size_t>(frames));
    auto tag = [&w](const char* t) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    PutLE(w, 36 + 2 * frames, 4);
    tag("WAVE");
    tag("fmt ");
    PutLE(w, 16, 4);
    PutLE(w, 1, 2);  // PCM
    PutLE(w, 1, 2);  // mono
    PutLE(w, rate, 4);
    PutLE(w, rate * 2, 4);
    PutLE(w, 2, 2);
    PutLE(w, 16, 2);
    tag("data");
    PutLE(w, 2 * frames, 4);
    for (int i = 0; i < frames; ++i) {
        double s = amplitude * std::sin(2 * M_PI * hz * i / rate);
        PutLE(w, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767))), 2);
    }
    return w;
}

inline void PutVarLen(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (n--) out.push_back(static_cast<uint8_t>(bytes[n] | (n ? 0x80 : 0)));
}

struct MidiNote {
    uint32_t start;   // ticks, 96 to the quarter note
    uint32_t length;  // ticks
    uint8_t key;
    uint8_t velocity = 100;
};

// A format-0 Standard MIDI File at 120 beats a minute: a piano on channel 1 playing the notes.
inline std::vector<uint8_t> MakeSmf(const std::vector<MidiNote>& notes) {
    struct Event {
        uint32_t at;
        std::vector<uint8_t> bytes;
    };
    std::vector<Event> events;
    events.push_back({0, {0xC0, 0x00}});  // program change: acoustic grand piano
    for (const MidiNote& n : notes) {
        events.push_back({n.start, {0x90, n.key, n.velocity}});
        events.push_back({n.start + n.length, {0x80, n.key, 0x40}});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.at < b.at; });
    std::vector<uint8_t> track;
    uint32_t now = 0;
    for (const Event& e : events) {
        PutVarLen(track, e.at - now);
        now = e.at;
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});  // end of track

    std::vector<uint8_t> smf = {'M', 'T', 'h', 'd'};
    PutBE(smf, 6, 4);
    PutBE(smf, 0, 2);   // format 0
    PutBE(smf, 1, 2);   // one track
    PutBE(smf, 96, 2);  // ticks per quarter note
    smf.insert(smf.end(), {'M', 'T', 'r', 'k'});
    PutBE(smf, static_cast<uint32_t>(track.size()), 4);
    smf.insert(smf.end(), track.begin(), track.end());
    return smf;
}

// The largest sample magnitude of raw signed 16-bit samples.
inline int PeakOf16(const std::vector<uint8_t>& raw) {
    int peak = 0;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        int s = static_cast<int16_t>(raw[i] | raw[i + 1] << 8);
        peak = std::max(peak, std::abs(s));
    }
    return peak;
}

}  // namespace audiotest
