#pragma once
// The background-music choice the game object keeps: which kind of music (none, MIDI, wave),
// which track, whether it plays, and the folder of the wave renders. Embedded in the game object,
// whose music operations forward here with its sound bank.

#include <string>

class CSoundBank;

enum BgmType { BGM_NONE = 0, BGM_MIDI = 1, BGM_WAVE = 2 };
enum BgmTrack { BGM_TRACK_NONE = 0, BGM_TRACK_MAIN = 1, BGM_TRACK_TITLE = 2 };

class CMusicState {
public:
    // bank may be null (no sound bank yet): the choice is kept all the same.

    // Restarts the current track in the new kind of music. With BGM_NONE the track is still
    // remembered, so a later change plays it again.
    void SetBgmType(CSoundBank* bank, int type);
    // Plays track 1 (main) or 2 (title) in the current kind; the track is remembered even when
    // nothing can be played (no music, or wave music without a folder).
    void PlayBgm(CSoundBank* bank, int track);
    // Stops the music and forgets the track.
    void StopBgm(CSoundBank* bank);

    int GetBgmType() const { return m_nBgmType; }
    int GetBgmTrack() const { return m_nBgmTrack; }
    bool IsBgmPlaying() const { return m_bBgmPlaying; }

    // The folder of BGMMain.wav and BGMTitle.wav; empty (the default) means wave music is not
    // installed and nothing plays in that mode.
    const std::string& GetWaveMusicFolder() const { return m_strWaveBgmDir; }
    void SetWaveMusicFolder(const std::string& folder) { m_strWaveBgmDir = folder; }

private:
    int m_nBgmType = BGM_NONE;
    int m_nBgmTrack = BGM_TRACK_NONE;
    bool m_bBgmPlaying = false;
    std::string m_strWaveBgmDir;
};
