#include "audio/SdlSoundBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "audio/MidiFile.h"
#include "audio/MixLevels.h"
#include "audio/SoundBank.h"
#include "base/Paths.h"
#include "base/SharedLibrary.h"

namespace {

constexpr const char* kDebianSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

// The Roland GS reset, without the F0/F7 framing FluidSynth adds itself.
constexpr char kGsReset[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41};
// FluidSynth honours the GS reset only when it is addressed to device 16 (0x10 above).
constexpr int kGsDeviceId = 16;

// SDL_mixer is one per process.
std::atomic<bool> g_deviceTaken{false};

// ---- SDL's, the mixer's and the synthesizer's libraries, loaded when first needed ----
//
// Linked to the program, they and the libraries they bring (decoders of a dozen formats, the
// sound servers' clients, an OpenMP runtime) are loaded and bound before main, some 15 ms that
// the first frame would wait for. Loaded here, they come in on the thread that opens the device.

#define QV_SDL_CALLS(X)   \
    X(SDL_SetHint)        \
    X(SDL_InitSubSystem)  \
    X(SDL_QuitSubSystem)  \
    X(SDL_GetError)       \
    X(SDL_RWFromConstMem) \
    X(SDL_TLSCleanup)

#define QV_MIXER_CALLS(X)   \
    X(Mix_OpenAudioDevice)  \
    X(Mix_QuerySpec)        \
    X(Mix_AllocateChannels) \
    X(Mix_CloseAudio)       \
    X(Mix_HaltChannel)      \
    X(Mix_FreeChunk)        \
    X(Mix_HaltMusic)        \
    X(Mix_FreeMusic)        \
    X(Mix_HookMusic)        \
    X(Mix_SetPostMix)       \
    X(Mix_LoadWAV_RW)       \
    X(Mix_Volume)           \
    X(Mix_VolumeMusic)      \
    X(Mix_PlayChannelTimed) \
    X(Mix_LoadMUSType_RW)   \
    X(Mix_PlayMusic)

#define QV_FLUID_CALLS(X)         \
    X(new_fluid_settings)         \
    X(delete_fluid_settings)      \
    X(fluid_settings_setnum)      \
    X(fluid_settings_setint)      \
    X(fluid_settings_setstr)      \
    X(fluid_settings_dupstr)      \
    X(fluid_free)                 \
    X(new_fluid_synth)            \
    X(delete_fluid_synth)         \
    X(fluid_synth_sfload)         \
    X(fluid_synth_write_s16)      \
    X(fluid_synth_all_sounds_off) \
    X(fluid_synth_sysex)          \
    X(new_fluid_player)           \
    X(delete_fluid_player)        \
    X(fluid_player_add_mem)       \
    X(fluid_player_set_loop)      \
    X(fluid_player_play)          \
    X(fluid_player_stop)          \
    X(fluid_player_join)

struct SdlCalls {
    QV_SDL_CALLS(QV_DECLARE_SHARED_CALL)
};
struct MixerCalls {
    QV_MIXER_CALLS(QV_DECLARE_SHARED_CALL)
};
struct FluidCalls {
    QV_FLUID_CALLS(QV_DECLARE_SHARED_CALL)
};

struct Libraries {
    SdlCalls sdl;
    MixerCalls mixer;
    FluidCalls fluid;
    // The OpenMP runtime FluidSynth may be built with, when it is.
    void (*ompSetNumThreads)(int) = nullptr;
    // The mixer counts as loaded only with SDL's own calls beside it.
    bool mixerLoaded = false, fluidLoaded = false;
    std::string mixerError, fluidError;
};

const Libraries& Libs() {
    static const Libraries libs = [] {
        Libraries l;
        l.mixerLoaded =
            LoadSharedLibrary(
                QV_SDL2_SONAME, l.sdl,
                [](SdlCalls& calls, auto find) { QV_SDL_CALLS(QV_FILL_SHARED_CALL) },
                l.mixerError) &&
            LoadSharedLibrary(
                QV_SDL2_MIXER_SONAME, l.mixer,
                [](MixerCalls& calls, auto find) { QV_MIXER_CALLS(QV_FILL_SHARED_CALL) },
                l.mixerError);
        l.fluidLoaded = LoadSharedLibrary(
            QV_FLUIDSYNTH_SONAME, l.fluid,
            [](FluidCalls& calls, auto find) { QV_FLUID_CALLS(QV_FILL_SHARED_CALL) }, l.fluidError);
        if (l.fluidLoaded)
            if (void* handle = dlopen(QV_FLUIDSYNTH_SONAME, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))
                l.ompSetNumThreads =
                    reinterpret_cast<void (*)(int)>(dlsym(handle, "omp_set_num_threads"));
        return l;
    }();
    return libs;
}

// The prepared backend, until the game takes it over.
std::mutex g_preparedLock;
std::unique_ptr<CSdlSoundBackend> g_prepared;

}  // namespace

struct CSdlSoundBackend::Impl {
    SdlSoundOptions options;
    const SdlCalls* sdl = nullptr;
    const MixerCalls* mix = nullptr;
    const FluidCalls* fl = nullptr;

    // Everything below is shared with the loading threads and taken under this lock. The audio
    // thread's callbacks never take it.
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    enum class Stage { Working, Done, Failed };
    Stage device = Stage::Working;
    std::string deviceError;
    int frequency = 0;

    struct Sample {
        std::vector<uint8_t> bytes;  // until decoded
        Mix_Chunk* chunk = nullptr;
        bool decoded = false;
    };
    std::vector<Sample> samples;  // handle h is samples[h - 1]
    bool decoding = false;
    std::thread decoder;

    // Wave music streams from its bytes; forms the streaming decoder lacks (ADPCM) are decoded
    // whole and loop on a channel of their own.
    std::vector<uint8_t> musicBytes;
    Mix_Music* music = nullptr;
    Mix_Chunk* musicChunk = nullptr;

    Stage synthStage = Stage::Working;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    std::string soundFont;
    // What to say about the soundfont the first time MIDI is asked for.
    std::string fontNotice;
    bool fontNoticeShown = false;
    // A song asked for while the soundfont loads.
    std::optional<std::vector<uint8_t>> pendingSong;

    std::thread loader;

    ~Impl() {
        if (loader.joinable()) loader.join();
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [this] { return !decoding; });
        }
        if (decoder.joinable()) decoder.join();
        if (device == Stage::Done) {
            {
                std::lock_guard<std::mutex> hold(lock);
                StopMusic();
            }
            if (synth) fl->delete_fluid_synth(synth);
            if (settings) fl->delete_fluid_settings(settings);
            mix->Mix_SetPostMix(nullptr, nullptr);
            mix->Mix_HaltChannel(-1);
            for (Sample& s : samples)
                if (s.chunk) mix->Mix_FreeChunk(s.chunk);
            mix->Mix_CloseAudio();
            sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        g_deviceTaken = false;
    }

    // ---- On the loading thread ----

    void Load() {
        OpenDevice();
        if (device == Stage::Done) LoadSynth();
    }

    void OpenDevice() {
        std::string why;
        bool open = false;
        const Libraries& libs = Libs();
        if (!libs.mixerLoaded) {
            why = libs.mixerError;
        } else {
            // A game window owns Ctrl+C and the close box; SDL must not catch the signals.
            libs.sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            if (libs.sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                why = libs.sdl.SDL_GetError();
            } else if (libs.mixer.Mix_OpenAudioDevice(options.frequency, AUDIO_S16SYS, 2,
                                                      options.bufferFrames, nullptr,
                                                      SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
                // Signed 16-bit stereo is what the MIDI hook renders and the limiter reads;
                // only the rate may follow the device.
                why = libs.sdl.SDL_GetError();
                libs.sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
            } else {
                open = true;
            }
        }
        int rate = 0;
        if (open) {
            Uint16 format = 0;
            int channels = 0;
            libs.mixer.Mix_QuerySpec(&rate, &format, &channels);
            libs.mixer.Mix_AllocateChannels(kEffectChannelCount + 1);
            libs.mixer.Mix_SetPostMix(&Impl::Master, nullptr);
        }
        std::lock_guard<std::mutex> hold(lock);
        sdl = open ? &libs.sdl : nullptr;
        mix = open ? &libs.mixer : nullptr;
        frequency = rate;
        device = open ? Stage::Done : Stage::Failed;
        deviceError = why;
        if (!open) synthStage = Stage::Failed;
        changed.notify_all();
    }

    void LoadSynth() {
        const Libraries& libs = Libs();
        fluid_settings_t* s = nullptr;
        fluid_synth_t* y = nullptr;
        std::string font, notice;
        if (!libs.fluidLoaded) {
            notice = "quillorvane: cannot load the MIDI synthesizer (" + libs.fluidError +
                     "); MIDI music stays silent\n";
        } else if ((s = libs.fluid.new_fluid_settings())) {
            libs.fluid.fluid_settings_setnum(s, "synth.sample-rate", frequency);
            libs.fluid.fluid_settings_setnum(s, "synth.gain", kMidiGain);
            libs.fluid.fluid_settings_setint(s, "synth.device-id", kGsDeviceId);
            libs.fluid.fluid_settings_setstr(s, "player.timing-source", "sample");
            y = libs.fluid.new_fluid_synth(s);
        }
        if (y) {
            // FluidSynth reads a soundfont's samples with as many threads as there are cores;
            // they spin for a while before they sleep. One thread loads TimGM6mb in less than
            // half the time (17 ms against 40 on 15 cores) at a twentieth of the processor time,
            // and leaves the cores to the frames being drawn meanwhile. Only this thread's
            // parallel work is affected.
            if (libs.ompSetNumThreads) libs.ompSetNumThreads(1);
            std::vector<std::string> candidates =
                options.soundFonts.empty() ? DefaultSoundFontCandidates() : options.soundFonts;
            for (const std::string& f : candidates) {
                if (IsExistingFile(f) &&
                    libs.fluid.fluid_synth_sfload(y, f.c_str(), 1) != FLUID_FAILED) {
                    font = f;
                    break;
                }
            }
            const char* asked = std::getenv("QUILLORVANE_SOUNDFONT");
            if (options.soundFonts.empty() && asked && *asked && font != asked && !font.empty())
                notice = std::string("quillorvane: cannot load the soundfont ") + asked +
                         "; using " + font + "\n";
            if (font.empty()) {
                notice =
                    "quillorvane: no General MIDI soundfont found (set QUILLORVANE_SOUNDFONT "
                    "to an .sf2 file); MIDI music stays silent\n";
                libs.fluid.delete_fluid_synth(y);
                y = nullptr;
            }
        }
        std::lock_guard<std::mutex> hold(lock);
        fl = libs.fluidLoaded ? &libs.fluid : nullptr;
        settings = s;
        synth = y;
        soundFont = font;
        fontNotice = notice;
        synthStage = y ? Stage::Done : Stage::Failed;
        if (pendingSong) {
            ShowFontNotice();
            if (synth) StartSong(*pendingSong);
            pendingSong.reset();
        }
        changed.notify_all();
    }

    // ---- On the decoding thread ----

    void Decode() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            auto next = std::find_if(samples.begin(), samples.end(),
                                     [](const Sample& s) { return !s.decoded; });
            if (next == samples.end()) break;
            const size_t index = static_cast<size_t>(next - samples.begin());
            std::vector<uint8_t> bytes = std::move(next->bytes);
            hold.unlock();
            Mix_Chunk* chunk = nullptr;
            if (SDL_RWops* rw =
                    sdl->SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())))
                chunk = mix->Mix_LoadWAV_RW(rw, 1);
            hold.lock();
            samples[index].chunk = chunk;
            samples[index].decoded = true;
            changed.notify_all();
        }
        decoding = false;
        changed.notify_all();
    }

    // ---- On SDL's audio thread ----

    // The player advances with the samples rendered here (timing source "sample"), so MIDI
    // never drifts from the mixer and stops the moment it is unhooked.
    static void MusicHook(void* self, Uint8* stream, int len) {
        auto* m = static_cast<Impl*>(self);
        m->fl->fluid_synth_write_s16(m->synth, len / 4, stream, 0, 2, stream, 1, 2);
    }

    // Everything mixed, just before it goes to the device.
    static void Master(void*, Uint8* stream, int len) {
        SoftLimitSamples(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 2);
    }

    // ---- Under the lock ----

    void ShowFontNotice() {
        if (fontNoticeShown || fontNotice.empty()) return;
        fontNoticeShown = true;
        std::fputs(fontNotice.c_str(), stderr);
    }

    void StartSong(const std::vector<uint8_t>& song) {
        fl->fluid_synth_sysex(synth, kGsReset, sizeof kGsReset, nullptr, nullptr, nullptr, 0);
        player = fl->new_fluid_player(synth);
        if (!player) return;
        if (fl->fluid_player_add_mem(player, song.data(), song.size()) != FLUID_OK ||
            fl->fluid_player_set_loop(player, -1) != FLUID_OK ||
            fl->fluid_player_play(player) != FLUID_OK) {
            fl->delete_fluid_player(player);
            player = nullptr;
            return;
        }
        mix->Mix_HookMusic(&Impl::MusicHook, this);
    }

    void StopMusic() {
        pendingSong.reset();
        if (music) {
            mix->Mix_HaltMusic();
            mix->Mix_FreeMusic(music);
            music = nullptr;
        }
        musicBytes.clear();
        musicBytes.shrink_to_fit();
        mix->Mix_HaltChannel(kMusicVoiceChannel);
        if (musicChunk) {
            mix->Mix_FreeChunk(musicChunk);
            musicChunk = nullptr;
        }
        // Unhooking takes the mixer's lock, so once it returns the hook is not running and the
        // player can go.
        mix->Mix_HookMusic(nullptr, nullptr);
        if (player) {
            fl->fluid_player_stop(player);
            fl->fluid_player_join(player);
            fl->delete_fluid_player(player);
            player = nullptr;
        }
        if (synth) fl->fluid_synth_all_sounds_off(synth, -1);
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
    const Libraries& libs = Libs();
    if (libs.fluidLoaded) {
        if (fluid_settings_t* s = libs.fluid.new_fluid_settings()) {
            char* def = nullptr;
            if (libs.fluid.fluid_settings_dupstr(s, "synth.default-soundfont", &def) == FLUID_OK &&
                def) {
                add(def);
                libs.fluid.fluid_free(def);
            }
            libs.fluid.delete_fluid_settings(s);
        }
    }
    add(kDebianSoundFont);
    return fonts;
}

std::unique_ptr<CSdlSoundBackend> CSdlSoundBackend::Start(const SdlSoundOptions& options,
                                                          std::string* error) {
    if (g_deviceTaken.exchange(true)) {
        if (error) *error = "the audio device is already open";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    Impl* raw = impl.get();
    raw->loader = std::thread([raw] {
        raw->Load();
        // SDL keeps its error texts per thread and frees them only for threads of its own.
        if (Libs().mixerLoaded) Libs().sdl.SDL_TLSCleanup();
    });
    return std::unique_ptr<CSdlSoundBackend>(new CSdlSoundBackend(std::move(impl)));
}

std::unique_ptr<CSdlSoundBackend> CSdlSoundBackend::Open(const SdlSoundOptions& options,
                                                         std::string* error) {
    auto backend = Start(options, error);
    if (backend && !backend->WaitForDevice(error)) backend.reset();
    return backend;
}

CSdlSoundBackend::CSdlSoundBackend(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}

CSdlSoundBackend::~CSdlSoundBackend() = default;

bool CSdlSoundBackend::WaitForDevice(std::string* error) {
    std::unique_lock<std::mutex> hold(m->lock);
    m->changed.wait(hold, [this] { return m->device != Impl::Stage::Working; });
    if (m->device == Impl::Stage::Failed && error) *error = m->deviceError;
    return m->device == Impl::Stage::Done;
}

int CSdlSoundBackend::LoadSample(const std::string&, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return 0;
    std::lock_guard<std::mutex> hold(m->lock);
    if (m->device != Impl::Stage::Done) return 0;
    m->samples.push_back({bytes, nullptr, false});
    if (!m->decoding) {
        // A decoder that has finished is only leaving; it takes the lock no more.
        if (m->decoder.joinable()) m->decoder.join();
        m->decoding = true;
        m->decoder = std::thread([impl = m.get()] {
            impl->Decode();
            impl->sdl->SDL_TLSCleanup();
        });
    }
    return static_cast<int>(m->samples.size());
}

void CSdlSoundBackend::PlayOnChannel(int channel, int sample, double gain) {
    if (channel < 0 || channel >= kEffectChannelCount) return;
    std::unique_lock<std::mutex> hold(m->lock);
    if (m->device != Impl::Stage::Done) return;
    m->mix->Mix_HaltChannel(channel);
    if (sample < 1 || sample > static_cast<int>(m->samples.size())) return;
    Impl::Sample& s = m->samples[sample - 1];
    m->changed.wait(hold, [&s] { return s.decoded; });
    if (!s.chunk) return;
    const double level = std::clamp(gain, 0.0, 1.0) * kEffectsLevel;
    m->mix->Mix_Volume(channel, static_cast<int>(std::lround(level * MIX_MAX_VOLUME)));
    m->mix->Mix_PlayChannelTimed(channel, s.chunk, 0, -1);
}

void CSdlSoundBackend::StopChannel(int channel) {
    if (channel < 0 || channel >= kEffectChannelCount) return;
    std::lock_guard<std::mutex> hold(m->lock);
    if (m->device == Impl::Stage::Done) m->mix->Mix_HaltChannel(channel);
}

void CSdlSoundBackend::PlayWaveMusic(const std::string&, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> hold(m->lock);
    if (m->device != Impl::Stage::Done) return;
    m->StopMusic();
    if (bytes.empty()) return;
    const MixerCalls* mix = m->mix;
    const int level = static_cast<int>(std::lround(kWaveMusicLevel * MIX_MAX_VOLUME));
    m->musicBytes = std::move(bytes);
    const auto size = static_cast<int>(m->musicBytes.size());
    if (SDL_RWops* rw = m->sdl->SDL_RWFromConstMem(m->musicBytes.data(), size)) {
        m->music = mix->Mix_LoadMUSType_RW(rw, MUS_WAV, 1);
        if (m->music) {
            mix->Mix_VolumeMusic(level);
            if (mix->Mix_PlayMusic(m->music, -1) == 0) return;
            mix->Mix_FreeMusic(m->music);
        }
        m->music = nullptr;
    }
    SDL_RWops* rw = m->sdl->SDL_RWFromConstMem(m->musicBytes.data(), size);
    if (rw) m->musicChunk = mix->Mix_LoadWAV_RW(rw, 1);
    m->musicBytes.clear();
    if (!m->musicChunk) return;
    mix->Mix_Volume(kMusicVoiceChannel, level);
    mix->Mix_PlayChannelTimed(kMusicVoiceChannel, m->musicChunk, -1, -1);
}

void CSdlSoundBackend::PlayMidi(const std::string&, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> hold(m->lock);
    if (m->device != Impl::Stage::Done) return;
    m->StopMusic();
    // Only a song the player is sure to read, and that lasts, is safe to loop.
    std::optional<std::vector<uint8_t>> song = NormalizeMidiFile(bytes.data(), bytes.size());
    if (!song) return;
    switch (m->synthStage) {
        case Impl::Stage::Working:
            m->pendingSong = std::move(song);
            break;
        case Impl::Stage::Done:
            m->ShowFontNotice();
            m->StartSong(*song);
            break;
        case Impl::Stage::Failed:
            m->ShowFontNotice();
            break;
    }
}

void CSdlSoundBackend::StopMusic() {
    std::lock_guard<std::mutex> hold(m->lock);
    if (m->device == Impl::Stage::Done) m->StopMusic();
}

std::string CSdlSoundBackend::GetSoundFont() const {
    std::unique_lock<std::mutex> hold(m->lock);
    m->changed.wait(hold, [this] { return m->synthStage != Impl::Stage::Working; });
    return m->soundFont;
}

int CSdlSoundBackend::GetFrequency() const {
    std::lock_guard<std::mutex> hold(m->lock);
    return m->frequency;
}

void PrepareSystemSoundBackend() {
    std::lock_guard<std::mutex> hold(g_preparedLock);
    if (!g_prepared) g_prepared = CSdlSoundBackend::Start();
}

void DiscardPreparedSystemSoundBackend() {
    std::unique_ptr<CSdlSoundBackend> unused;
    std::lock_guard<std::mutex> hold(g_preparedLock);
    unused = std::move(g_prepared);
}

std::unique_ptr<ISoundBackend> CreateSystemSoundBackend() {
    std::unique_ptr<CSdlSoundBackend> backend;
    {
        std::lock_guard<std::mutex> hold(g_preparedLock);
        backend = std::move(g_prepared);
    }
    std::string why;
    if (!backend) backend = CSdlSoundBackend::Start({}, &why);
    if (backend && backend->WaitForDevice(&why)) return backend;
    std::fprintf(stderr, "quillorvane: no audio output (%s); playing without sound\n", why.c_str());
    return std::make_unique<CNullSoundBackend>();
}
