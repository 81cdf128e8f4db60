#pragma once
// The real audio output: SDL_mixer channels for the effects and the wave music, FluidSynth
// rendering MIDI into the mixer's music hook. This header stays free of SDL and FluidSynth so
// the game and the tests can name it.

#include <memory>
#include <string>
#include <vector>

#include "audio/SoundBackend.h"

struct SdlSoundOptions {
    // Soundfonts to try for MIDI, the first that loads wins; empty means the usual search
    // (DefaultSoundFontCandidates).
    std::vector<std::string> soundFonts;
    int frequency = 44100;
    int bufferFrames = 1024;
};

class CSdlSoundBackend : public ISoundBackend {
public:
    // Opens the default audio device (SDL_AUDIODRIVER chooses the driver). Null when it cannot be
    // opened, or when another CSdlSoundBackend has it; the reason goes to *error.
    static std::unique_ptr<CSdlSoundBackend> Open(const SdlSoundOptions& options = {},
                                                  std::string* error = nullptr);
    ~CSdlSoundBackend() override;

    int LoadSample(const std::string& name, const std::vector<uint8_t>& bytes) override;
    void PlayOnChannel(int channel, int sample, double gain) override;
    void StopChannel(int channel) override;
    void PlayWaveMusic(const std::string& name, std::vector<uint8_t> bytes) override;
    void PlayMidi(const std::string& name, std::vector<uint8_t> bytes) override;
    void StopMusic() override;

    // The soundfont MIDI plays with; empty before the first song, or when none could be loaded.
    std::string GetSoundFont() const;
    // The mixer's output rate.
    int GetFrequency() const;

    struct Impl;

private:
    explicit CSdlSoundBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};

// Where MIDI looks for a General MIDI soundfont, in order: $QUILLORVANE_SOUNDFONT, FluidSynth's own
// default setting, Debian's /usr/share/sounds/sf2/default-GM.sf2.
std::vector<std::string> DefaultSoundFontCandidates();
