/*
 * Turns effect ids and music paths into calls on the one ISoundBackend it owns, with file bytes
 * read through LoadKitFile. LoadEffects stores the backend's sample handles, and PlaySound pairs a
 * handle with a rotating voice index to choose the channel. Handles belong to the backend that
 * gave them, so LoadEffects must run again after each Initialize. Wave music and MIDI share the
 * backend's single music, so starting either replaces the other.
 */
#include "audio/SoundBank.h"

#include <algorithm>
#include <cmath>

#include "audio/YanePack.h"
#include "base/Paths.h"

namespace {
std::vector<uint8_t> ReadOrEmpty(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!LoadKitFile(path, &bytes)) bytes.clear();
    return bytes;
}
}  // namespace

double VolumeToGain(int volume) {
    // Hundredths of a decibel: -2000 is a tenth of the amplitude.
    volume = std::clamp(volume, -10000, 0);
    // Amplitude is 10^(dB/20) and volume counts hundredths of a decibel, hence 2000: -600 gives
    // about 0.5, and the lowest value, -10000, gives 0.00001, not zero.
    return std::pow(10.0, volume / 2000.0);
}

CSoundBank::CSoundBank() : m_strDataDir(GetDataRootDirectory() + "data/") {}

CSoundBank::~CSoundBank() {
    Shutdown();
}

void CSoundBank::Initialize() {
    Initialize(CreateSystemSoundBackend());
}

void CSoundBank::Initialize(std::unique_ptr<ISoundBackend> backend) {
    Shutdown();
    m_pBackend = backend ? std::move(backend) : std::make_unique<CNullSoundBackend>();
}

void CSoundBank::SetDataDirectory(const std::string& dir) {
    m_strDataDir = AddTrailingBackslash(dir);
}

void CSoundBank::LoadEffects() {
    for (int id = 0; id < kSoundEffectCount; ++id) {
        m_samples[id] = 0;
        if (m_pBackend) {
            std::string path = m_strDataDir + kSoundEffects[id].fileName;
            m_samples[id] = m_pBackend->LoadSample(path, ReadOrEmpty(path));
        }
        m_lastVoice[id] = 0;
    }
}

int CSoundBank::PlaySound(int id, int volume) {
    if (id < 0 || id >= kSoundEffectCount) return -1;
    int voices = kSoundEffects[id].voices;
    int& last = m_lastVoice[id];
    // The index moves before it is used: after loading, a group of 4 voices plays on 1, 2, 3, then
    // 0.
    last = voices == 1 ? 0 : (last + 1) % voices;
    if (m_pBackend)
        m_pBackend->PlayOnChannel(FirstChannelOf(id) + last, m_samples[id], VolumeToGain(volume));
    return last;
}

int CSoundBank::GetLastVoice(int id) const {
    return id >= 0 && id < kSoundEffectCount ? m_lastVoice[id] : -1;
}

void CSoundBank::PlayMusicVoice(const std::string& path) {
    StopMusicVoice();
    if (!m_pBackend) return;
    m_pBackend->PlayWaveMusic(path, ReadOrEmpty(path));
}

void CSoundBank::StopMusicVoice() {
    if (m_pBackend) m_pBackend->StopMusic();
}

void CSoundBank::PlayMidi(const std::string& path) {
    if (!m_pBackend) return;
    m_pBackend->StopMusic();
    m_pBackend->PlayMidi(path, ReadOrEmpty(path));
}

void CSoundBank::StopMidi() {
    if (m_pBackend) m_pBackend->StopMusic();
}

void CSoundBank::Shutdown() {
    if (!m_pBackend) return;
    m_pBackend->StopMusic();
    for (int c = 0; c < kEffectChannelCount; ++c) m_pBackend->StopChannel(c);
    m_pBackend.reset();
    // The handles ended with the backend; 0 makes PlaySound only stop a channel until LoadEffects
    // runs again.
    m_samples.fill(0);
}
