#pragma once
// The game's 13 sound effects, each a group of voices sharing one sample, and the voice that
// plays the wave music. Everything that reaches the machine goes through an ISoundBackend.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundBackend.h"

// Effect ids, as the game passes them to PlaySound.
enum class SoundEffect {
    Miss = 0,
    Heko = 1,
    Bakyun = 2,
    Gold = 3,
    Clear = 4,
    Tan = 5,
    MenuMove = 6,
    MenuSelect = 7,
    Boo = 8,
    Hanabi = 9,
    Cancel = 10,
    Open = 11,
    Pipipi = 12,
};
inline constexpr int kSoundEffectCount = 13;

struct SoundEffectInfo {
    const char* fileName;  // in the data folder
    int voices;            // how many of its effects can sound at once
};
// Indexed by effect id.
inline constexpr std::array<SoundEffectInfo, kSoundEffectCount> kSoundEffects = {{
    {"Miss.wav", 1},
    {"Heko.wav", 8},
    {"Bakyun.wav", 8},
    {"Gold.wav", 8},
    {"Clear.wav", 1},
    {"Tan.wav", 4},
    {"MenuMove.wav", 1},
    {"MenuSelect.wav", 1},
    {"Boo.wav", 1},
    {"Hanabi.wav", 4},
    {"Cancel.wav", 1},
    {"Open.wav", 1},
    {"Pipipi.wav", 1},
}};

// Every voice of every group has a channel of its own: the groups' voices in id order. The
// music voice has the channel after them.
inline constexpr int kEffectChannelCount = 40;
inline constexpr int kMusicVoiceChannel = kEffectChannelCount;
// The first channel of an effect's group; -1 for an id outside 0..12.
constexpr int FirstChannelOf(int id) {
    if (id < 0 || id >= kSoundEffectCount) return -1;
    int channel = 0;
    for (int i = 0; i < id; ++i) channel += kSoundEffects[i].voices;
    return channel;
}
static_assert(FirstChannelOf(kSoundEffectCount - 1) + 1 == kEffectChannelCount);

class CSoundBank {
public:
    CSoundBank();
    ~CSoundBank();
    CSoundBank(const CSoundBank&) = delete;
    CSoundBank& operator=(const CSoundBank&) = delete;

    // Opens the machine's audio device; without one the bank plays nothing (never an error).
    void Initialize();
    // Plays through the given backend instead (tests, headless runs). Null plays nothing.
    void Initialize(std::unique_ptr<ISoundBackend> backend);

    // Loads each group's file once, shared by all its voices, and resets every group to its
    // first voice. A missing or unreadable file leaves that group silent.
    void LoadEffects();

    // Plays effect id on the group's next voice at volume (hundredths of a decibel of
    // attenuation, 0 = full). A group of one voice restarts it; a group of N voices moves on to
    // the next voice, so the previous N - 1 effects sound on. Returns the voice index used, or
    // -1 for an id outside 0..12.
    int PlaySound(int id, int volume);

    // The music voice: stops and releases it, loads path through the kit's file reader and
    // plays it looping (silent when the file is missing or broken).
    void PlayMusicVoice(const std::string& path);
    void StopMusicVoice();

    // The MIDI player: stops and closes the song, resets the synthesizer (GS reset), opens path
    // through the kit's file reader and plays it looping. A missing file leaves it silent.
    void PlayMidi(const std::string& path);
    void StopMidi();

    // Stops every voice and the music and closes the device. Called first when the game ends;
    // the bank then plays nothing.
    void Shutdown();

    // Where the effect files and the MIDI songs are found: GetDataRootDirectory() + "data/"
    // unless set. Ends with '/'.
    const std::string& GetDataDirectory() const { return m_strDataDir; }
    void SetDataDirectory(const std::string& dir);

    ISoundBackend* GetBackend() const { return m_pBackend.get(); }
    // The voice a group will have used last (0 after loading).
    int GetLastVoice(int id) const;

private:
    std::unique_ptr<ISoundBackend> m_pBackend;
    std::array<int, kSoundEffectCount> m_samples{};
    std::array<int, kSoundEffectCount> m_lastVoice{};
    std::string m_strDataDir;
};
