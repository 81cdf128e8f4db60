#pragma once
// A sound backend for tests: plays nothing and records every call, so a test can assert which
// effects, volumes and music a sequence of game ticks produced. Install it with
// CSoundBank::Initialize(std::make_unique<RecordingSoundBackend>()) and keep the raw pointer.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/SoundBackend.h"
#include "base/Paths.h"

class RecordingSoundBackend : public ISoundBackend {
public:
    enum class Kind { LoadSample, Play, StopChannel, WaveMusic, Midi, StopMusic };
    struct Call {
        Kind kind;
        std::string name;  // the file's name without folder (loads, plays, music)
        int channel = -1;
        int sample = 0;
        double gain = 0;
        size_t bytes = 0;  // size of what was loaded; 0 when the file was missing
    };

    int LoadSample(const std::string& name, const std::vector<uint8_t>& bytes) override {
        samples.push_back({GetFileNamePart(name), bytes});
        calls.push_back({Kind::LoadSample, GetFileNamePart(name), -1, 0, 0, bytes.size()});
        return static_cast<int>(samples.size());
    }
    void PlayOnChannel(int channel, int sample, double gain) override {
        std::string name = sample >= 1 && sample <= static_cast<int>(samples.size())
                               ? samples[sample - 1].name
                               : std::string();
        calls.push_back({Kind::Play, name, channel, sample, gain, 0});
    }
    void StopChannel(int channel) override {
        calls.push_back({Kind::StopChannel, {}, channel, 0, 0, 0});
    }
    void PlayWaveMusic(const std::string& name, std::vector<uint8_t> bytes) override {
        musicBytes = bytes;
        calls.push_back({Kind::WaveMusic, GetFileNamePart(name), -1, 0, 0, bytes.size()});
        musicPaths.push_back(name);
    }
    void PlayMidi(const std::string& name, std::vector<uint8_t> bytes) override {
        musicBytes = bytes;
        calls.push_back({Kind::Midi, GetFileNamePart(name), -1, 0, 0, bytes.size()});
        musicPaths.push_back(name);
    }
    void StopMusic() override { calls.push_back({Kind::StopMusic, {}, -1, 0, 0, 0}); }

    // The effects played, in order, as "File.wav@volume" with the volume in hundredths of a
    // decibel, as the game passed it ("Gold.wav@0", "Tan.wav@-750").
    std::vector<std::string> Effects() const {
        std::vector<std::string> out;
        for (const Call& c : calls)
            if (c.kind == Kind::Play)
                out.push_back(c.name + "@" + std::to_string(VolumeOf(c.gain)));
        return out;
    }
    // The music calls, in order: "wave BGMTitle.wav", "midi BGMMain.mid", "stop".
    std::vector<std::string> Music() const {
        std::vector<std::string> out;
        for (const Call& c : calls) {
            if (c.kind == Kind::WaveMusic) out.push_back("wave " + c.name);
            if (c.kind == Kind::Midi) out.push_back("midi " + c.name);
            if (c.kind == Kind::StopMusic) out.push_back("stop");
        }
        return out;
    }
    // The channels effects were played on, in order.
    std::vector<int> Channels() const {
        std::vector<int> out;
        for (const Call& c : calls)
            if (c.kind == Kind::Play) out.push_back(c.channel);
        return out;
    }
    void Clear() {
        calls.clear();
        musicPaths.clear();
    }

    static int VolumeOf(double gain) {
        return gain <= 0 ? -10000 : static_cast<int>(std::lround(2000 * std::log10(gain)));
    }

    struct Sample {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Sample> samples;  // handle h is samples[h - 1]
    std::vector<Call> calls;
    std::vector<std::string> musicPaths;  // full paths of the music asked for
    std::vector<uint8_t> musicBytes;      // what the last music call was given
};
