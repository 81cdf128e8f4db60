#pragma once
// The real audio output: SDL_mixer channels for the effects and the wave music, FluidSynth
// rendering MIDI into the mixer's music hook. This header stays free of SDL and FluidSynth so
// the game and the tests can name it.
//
// Opening the device, decoding the effects and loading the soundfont take tens of milliseconds
// (the soundfont alone some 60 ms, a large one seconds), and so does loading the mixer's and
// the synthesizer's libraries with their thirty-odd decoders and sound-server clients. All of
// it runs on threads of the backend's own, started the moment the backend is: the program starts
// one at once at start-up and the game takes it over when it sets its sound up.
// - The device: whoever uses the backend waits for it to be open (WaitForDevice; Open does so
//   itself). Started early, it is open long before that.
// - Samples are decoded on a thread of their own; an effect asked for while its sample is still
//   being decoded waits for that (the thirteen effects take a few milliseconds in all).
// - MIDI asked for while the soundfont loads starts the moment it has loaded, from the
//   beginning of the song; asked for and stopped again before that, it never starts.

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
    // Starts opening the default audio device (SDL_AUDIODRIVER chooses the driver) and loading
    // the soundfont, and returns at once. Null only when another CSdlSoundBackend has the
    // device (SDL_mixer is one per process); the reason goes to *error.
    static std::unique_ptr<CSdlSoundBackend> Start(const SdlSoundOptions& options = {},
                                                   std::string* error = nullptr);
    // Start, then WaitForDevice: null when the device cannot be opened.
    static std::unique_ptr<CSdlSoundBackend> Open(const SdlSoundOptions& options = {},
                                                  std::string* error = nullptr);
    ~CSdlSoundBackend() override;

    // Waits until the device is open (true) or could not be opened (false, the reason in
    // *error). Nothing else may be called before it has returned true.
    bool WaitForDevice(std::string* error = nullptr);

    int LoadSample(const std::string& name, const std::vector<uint8_t>& bytes) override;
    void PlayOnChannel(int channel, int sample, double gain) override;
    void StopChannel(int channel) override;
    void PlayWaveMusic(const std::string& name, std::vector<uint8_t> bytes) override;
    void PlayMidi(const std::string& name, std::vector<uint8_t> bytes) override;
    void StopMusic() override;

    // The soundfont MIDI plays with, once it has loaded (this waits for the loading to end);
    // empty when none could be loaded.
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
