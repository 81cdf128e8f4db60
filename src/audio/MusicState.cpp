#include "audio/MusicState.h"

#include "audio/SoundBank.h"
#include "base/Paths.h"

void CMusicState::SetBgmType(CSoundBank* bank, int type) {
    int track = m_nBgmTrack;
    StopBgm(bank);
    m_nBgmType = type;
    PlayBgm(bank, track);
}

void CMusicState::PlayBgm(CSoundBank* bank, int track) {
    m_nBgmTrack = track;
    if (m_nBgmType == BGM_WAVE && !m_strWaveBgmDir.empty()) {
        m_strWaveBgmDir = AddTrailingBackslash(m_strWaveBgmDir);
        if (bank) bank->StopMusicVoice();
        const char* file = track == BGM_TRACK_MAIN    ? "BGMMain.wav"
                           : track == BGM_TRACK_TITLE ? "BGMTitle.wav"
                                                      : nullptr;
        if (!file) return;
        if (bank) bank->PlayMusicVoice(m_strWaveBgmDir + file);
        m_bBgmPlaying = true;
    } else if (m_nBgmType == BGM_MIDI) {
        const char* file = track == BGM_TRACK_MAIN    ? "BGMMain.mid"
                           : track == BGM_TRACK_TITLE ? "BGMTitle.mid"
                                                      : nullptr;
        if (!file) {
            if (bank) bank->StopMidi();
            return;
        }
        if (bank) bank->PlayMidi(bank->GetDataDirectory() + file);
        m_bBgmPlaying = true;
    }
}

void CMusicState::StopBgm(CSoundBank* bank) {
    m_bBgmPlaying = false;
    if (bank) {
        if (m_nBgmType == BGM_WAVE)
            bank->StopMusicVoice();
        else if (m_nBgmType == BGM_MIDI)
            bank->StopMidi();
    }
    m_nBgmTrack = BGM_TRACK_NONE;
}
