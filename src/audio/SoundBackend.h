#pragma once
// What the sound bank needs of the machine's audio: decoded samples played on numbered
// channels, one looping wave music and one looping MIDI song. The bank's rules (which voice
// plays, which file, when music restarts) sit above this, so they run the same on the real
// device, on no device and in tests.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ISoundBackend {
public:
    virtual ~ISoundBackend() = default;

    // Decodes a wave file's bytes into a sample that any number of channels may play. name is
    // the file it came from (for messages and tests); bytes are empty when the file is missing.
    // Returns a handle, or 0 when the bytes give nothing playable; a backend that decodes later
    // returns a handle at once, and one whose bytes turn out unplayable plays nothing. Samples
    // live as long as the backend.
    virtual int LoadSample(const std::string& name, const std::vector<uint8_t>& bytes) = 0;
    // Stops the channel, then plays the sample on it from the start, once, at gain (0..1).
    // Sample 0 only stops the channel.
    virtual void PlayOnChannel(int channel, int sample, double gain) = 0;
    virtual void StopChannel(int channel) = 0;

    // Each starts a looping music in place of whatever music plays; bytes that give nothing
    // playable (empty when the file is missing) leave the music silent.
    virtual void PlayWaveMusic(const std::string& name, std::vector<uint8_t> bytes) = 0;
    // A Standard MIDI File, played after a GS reset of the synthesizer.
    virtual void PlayMidi(const std::string& name, std::vector<uint8_t> bytes) = 0;
    virtual void StopMusic() = 0;
};

// Plays nothing: the stand-in when no audio device could be opened, and for tests that only
// need the game to run.
class CNullSoundBackend : public ISoundBackend {
public:
    int LoadSample(const std::string&, const std::vector<uint8_t>&) override { return 0; }
    void PlayOnChannel(int, int, double) override {}
    void StopChannel(int) override {}
    void PlayWaveMusic(const std::string&, std::vector<uint8_t>) override {}
    void PlayMidi(const std::string&, std::vector<uint8_t>) override {}
    void StopMusic() override {}
};

// The kit's voice volume, hundredths of a decibel of attenuation (0 = full, -10000 = the
// quietest), as a linear gain. Values outside that range are clamped to it.
double VolumeToGain(int volume);

// The machine's audio device through SDL_mixer, with MIDI rendered by FluidSynth. When no device
// can be opened this says so once on standard error and returns a backend that plays nothing.
// Takes over the backend PrepareSystemSoundBackend started, if any; otherwise starts one and
// waits for its device.
std::unique_ptr<ISoundBackend> CreateSystemSoundBackend();
// Starts the machine's audio backend (device, soundfont; see SdlSoundBackend.h) on threads of
// its own and keeps it for CreateSystemSoundBackend, so that none of its loading waits in the
// way of the first frames. Call it once, as early as the program knows it will play.
void PrepareSystemSoundBackend();
// Ends a prepared backend that nothing took over (the game was never set up).
void DiscardPreparedSystemSoundBackend();
