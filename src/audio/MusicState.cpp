/*
 * Turns the remembered music kind and track into calls on the sound bank, which gets a full file
 * path to play. A change of kind is a stop followed by a fresh play.
 */
#include "audio/MusicState.h"

#include "audio/SoundBank.h"
#include "base/Paths.h"

void CMusicState::SetBgmType(CSoundBank* bank, int type) {
    // StopBgm resets m_nBgmTrack, so the track is saved first. It also chooses what to stop by
    // m_nBgmType, so the new type may be stored only after it returns.
    int track = m_nBgmTrack;
    StopBgm(bank);
    m_nBgmType = type;
    PlayBgm(bank, track);
}

void CMusicState::PlayBgm(CSoundBank* bank, int track) {
    m_nBgmTrack = track;
    if (m_nBgmType == BGM_WAVE && !m_strWaveBgmDir.empty()) {
        m_strWaveBgmDir = AddTrailingBackslash(m_strWaveBgmDir);
        const char* file = track == BGM_TRACK_MAIN    ? "BGMMain.wav"
                           : track == BGM_TRACK_TITLE ? "BGMTitle.wav"
                                                      : nullptr;
        // Playing stops and releases the voice first; another track only stops it.
        if (!file) {
            if (bank) bank->StopMusicVoice();
            return;
        }
        if (bank) bank->PlayMusicVoice(m_strWaveBgmDir + file);
        // Set even when bank is null: the flag says that a track was asked for, not that sound is
        // coming out.
        m_bBgmPlaying = true;
    } else if (m_nBgmType == BGM_MIDI) {
        const char* file = track == BGM_TRACK_MAIN    ? "BGMMain.mid"
                           : track == BGM_TRACK_TITLE ? "BGMTitle.mid"
                                                      : nullptr;
        // Playing stops, closes and resets the player first; another track only stops it.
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
        // With BGM_NONE neither branch runs, and only the flag and track are reset.
        if (m_nBgmType == BGM_WAVE)
            bank->StopMusicVoice();
        else if (m_nBgmType == BGM_MIDI)
            bank->StopMidi();
    }
    m_nBgmTrack = BGM_TRACK_NONE;
}
