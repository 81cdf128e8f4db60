#include "audio/SdlSoundBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "audio/MidiFile.h"
#include "audio/SoundBank.h"
#include "base/Paths.h"

namespace {

constexpr const char* kDebianSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

// The Roland GS reset, without the F0/F7 framing FluidSynth adds itself.
constexpr char kGsReset[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41};
// FluidSynth honours the GS reset only when it is addressed to device 16 (0x10 above).
constexpr int kGsDeviceId = 16;

// SDL_mixer is one per process.
bool g_deviceOpen = false;

}  // namespace

struct CSdlSoundBackend::Impl {
    SdlSoundOptions options;
    int frequency = 0;
    std::vector<Mix_Chunk*> samples;  // handle h is samples[h - 1]
    // Wave music streams from its bytes; forms the streaming decoder lacks (ADPCM) are decoded
    // whole and loop on a channel of their own.
    std::vector<uint8_t> musicBytes;
    Mix_Music* music = nullptr;
    Mix_Chunk* musicChunk = nullptr;

    bool synthTried = false;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    std::string soundFont;

    ~Impl() {
        StopMusic();
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
        Mix_HaltChannel(-1);
        for (Mix_Chunk* c : samples)
            if (c) Mix_FreeChunk(c);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_deviceOpen = false;
    }

    // Runs on SDL's audio thread. The player advances with the samples rendered here (timing
    // source "sample"), so MIDI never drifts from the mixer and stops the moment it is unhooked.
    static void MusicHook(void* self, Uint8* stream, int len) {
        auto* m = static_cast<Impl*>(self);
        fluid_synth_write_s16(m->synth, len / 4, stream, 0, 2, stream, 1, 2);
    }

    void StopMusic() {
        if (music) {
            Mix_HaltMusic();
            Mix_FreeMusic(music);
            music = nullptr;
        }
        musicBytes.clear();
        musicBytes.shrink_to_fit();
        Mix_HaltChannel(kMusicVoiceChannel);
        if (musicChunk) {
            Mix_FreeChunk(musicChunk);
            musicChunk = nullptr;
        }
        // Unhooking takes the mixer's lock, so once it returns the hook is not running and the
        // player can go.
        Mix_HookMusic(nullptr, nullptr);
        if (player) {
            fluid_player_stop(player);
            fluid_player_join(player);
            delete_fluid_player(player);
            player = nullptr;
        }
        if (synth) fluid_synth_all_sounds_off(synth, -1);
    }

    bool EnsureSynth() {
        if (synthTried) return synth != nullptr;
        synthTried = true;
        settings = new_fluid_settings();
        if (!settings) return false;
        fluid_settings_setnum(settings, "synth.sample-rate", frequency);
        fluid_settings_setint(settings, "synth.device-id", kGsDeviceId);
        fluid_settings_setstr(settings, "player.timing-source", "sample");
        synth = new_fluid_synth(settings);
        if (!synth) return false;

        std::vector<std::string> candidates =
            options.soundFonts.empty() ? DefaultSoundFontCandidates() : options.soundFonts;
        for (const std::string& font : candidates) {
            if (IsExistingFile(font) &&
                fluid_synth_sfload(synth, font.c_str(), 1) != FLUID_FAILED) {
                soundFont = font;
                break;
            }
        }
        const char* asked = std::getenv("QUILLORVANE_SOUNDFONT");
        if (options.soundFonts.empty() && asked && *asked && soundFont != asked &&
            !soundFont.empty())
            std::fprintf(stderr, "quillorvane: cannot load the soundfont %s; using %s\n", asked,
                         soundFont.c_str());
        if (soundFont.empty()) {
            std::fprintf(stderr,
                         "quillorvane: no General MIDI soundfont found (set QUILLORVANE_SOUNDFONT "
                         "to an .sf2 file); MIDI music stays silent\n");
            delete_fluid_synth(synth);
            synth = nullptr;
            return false;
        }
        return true;
    }
};

std::vector<std::string> DefaultSoundFontCandidates() {
    std::vector<std::string> fonts;
    auto add = [&fonts](const std::string& f) {
        if (f.empty()) return;
        for (const auto& g : fonts)
            if (g == f) return;
        fonts.push_back(f);
    };
    if (const char* env = std::getenv("QUILLORVANE_SOUNDFONT")) add(env);
    if (fluid_settings_t* s = new_fluid_settings()) {
        char* def = nullptr;
        if (fluid_settings_dupstr(s, "synth.default-soundfont", &def) == FLUID_OK && def) {
            add(def);
            fluid_free(def);
        }
        delete_fluid_settings(s);
    }
    add(kDebianSoundFont);
    return fonts;
}

std::unique_ptr<CSdlSoundBackend> CSdlSoundBackend::Open(const SdlSoundOptions& options,
                                                         std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return nullptr;
    };
    if (g_deviceOpen) return fail("the audio device is already open");
    // A game window owns Ctrl+C and the close box; SDL must not catch the signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(SDL_GetError());
    // Signed 16-bit stereo is what the MIDI hook renders; only the rate may follow the device.
    if (Mix_OpenAudioDevice(options.frequency, AUDIO_S16SYS, 2, options.bufferFrames, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
        std::string why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(why);
    }
    g_deviceOpen = true;
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&impl->frequency, &format, &channels);
    Mix_AllocateChannels(kEffectChannelCount + 1);
    return std::unique_ptr<CSdlSoundBackend>(new CSdlSoundBackend(std::move(impl)));
}

CSdlSoundBackend::CSdlSoundBackend(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}

CSdlSoundBackend::~CSdlSoundBackend() = default;

int CSdlSoundBackend::LoadSample(const std::string&, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return 0;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return 0;
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (!chunk) return 0;
    m->samples.push_back(chunk);
    return static_cast<int>(m->samples.size());
}

void CSdlSoundBackend::PlayOnChannel(int channel, int sample, double gain) {
    if (channel < 0 || channel >= kEffectChannelCount) return;
    Mix_HaltChannel(channel);
    if (sample < 1 || sample > static_cast<int>(m->samples.size())) return;
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(gain, 0.0, 1.0) * MIX_MAX_VOLUME)));
    Mix_PlayChannel(channel, m->samples[sample - 1], 0);
}

void CSdlSoundBackend::StopChannel(int channel) {
    if (channel >= 0 && channel < kEffectChannelCount) Mix_HaltChannel(channel);
}

void CSdlSoundBackend::PlayWaveMusic(const std::string&, std::vector<uint8_t> bytes) {
    m->StopMusic();
    if (bytes.empty()) return;
    m->musicBytes = std::move(bytes);
    const auto size = static_cast<int>(m->musicBytes.size());
    if (SDL_RWops* rw = SDL_RWFromConstMem(m->musicBytes.data(), size)) {
        m->music = Mix_LoadMUSType_RW(rw, MUS_WAV, 1);
        if (m->music && Mix_PlayMusic(m->music, -1) == 0) return;
        if (m->music) Mix_FreeMusic(m->music);
        m->music = nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(m->musicBytes.data(), size);
    if (rw) m->musicChunk = Mix_LoadWAV_RW(rw, 1);
    m->musicBytes.clear();
    if (!m->musicChunk) return;
    Mix_Volume(kMusicVoiceChannel, MIX_MAX_VOLUME);
    Mix_PlayChannel(kMusicVoiceChannel, m->musicChunk, -1);
}

void CSdlSoundBackend::PlayMidi(const std::string&, std::vector<uint8_t> bytes) {
    m->StopMusic();
    // Only a song the player is sure to read, and that lasts, is safe to loop.
    std::optional<std::vector<uint8_t>> song = NormalizeMidiFile(bytes.data(), bytes.size());
    if (!song || !m->EnsureSynth()) return;
    fluid_synth_sysex(m->synth, kGsReset, sizeof kGsReset, nullptr, nullptr, nullptr, 0);
    m->player = new_fluid_player(m->synth);
    if (!m->player) return;
    if (fluid_player_add_mem(m->player, song->data(), song->size()) != FLUID_OK ||
        fluid_player_set_loop(m->player, -1) != FLUID_OK ||
        fluid_player_play(m->player) != FLUID_OK) {
        delete_fluid_player(m->player);
        m->player = nullptr;
        return;
    }
    Mix_HookMusic(&Impl::MusicHook, m.get());
}

void CSdlSoundBackend::StopMusic() {
    m->StopMusic();
}

std::string CSdlSoundBackend::GetSoundFont() const {
    return m->soundFont;
}

int CSdlSoundBackend::GetFrequency() const {
    return m->frequency;
}

std::unique_ptr<ISoundBackend> CreateSystemSoundBackend() {
    std::string why;
    if (auto backend = CSdlSoundBackend::Open({}, &why)) return backend;
    std::fprintf(stderr, "quillorvane: no audio output (%s); playing without sound\n", why.c_str());
    return std::make_unique<CNullSoundBackend>();
}
