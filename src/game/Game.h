#pragma once
// The game object: everything the running game needs besides the window. It owns the input
// reader, the scene switcher, the colour-mixing tables, the sound bank with the music choice and
// the flow controller; whatever runs in a tick reaches them through it.
//
// The window is seen only through IGameFrame, which the application implements (and the headless
// backend stands in for), so nothing here knows the window toolkit. Scenes see the game through
// ISceneServices.

#include <functional>
#include <memory>
#include <string>

#include "audio/MusicState.h"
#include "game/GameFlow.h"
#include "input/ReplayFile.h"
#include "scene/GameFrame.h"
#include "scene/Scene.h"
#include "scene/SceneServices.h"

struct PLEXA;
struct RopSet;
class CKeyTable;
class CGameInput;
class CSoundBank;
class ISoundBackend;
class IInputReplay;

// How CGame::Init reaches the machine. The defaults are those of the real program.
struct CGameOptions {
    // Where sound goes. Null opens the machine's audio device, unless noSound is set, which plays
    // nothing (headless runs).
    std::unique_ptr<ISoundBackend> soundBackend;
    bool noSound = false;
    // No joystick at all (otherwise the system's pads, plugged in now or later, once OpenPads
    // has been called).
    bool noJoystick = false;
    // Recorded polls read in place of the keyboard and joystick; null reads the devices.
    std::unique_ptr<IInputReplay> inputReplay;
    // The folder of the colour-table cache; empty means the usual one (RopCacheDirectory()).
    std::string ropCacheDirectory;
    // False leaves the eight tables as plain copies and both maps as the identity, skipping the
    // build and its cache: for tests that draw nothing translucent.
    bool buildRopTables = true;
};

class CGame final : public ISceneServices {
public:
    // Allocates the eight colour tables and sets both colour maps to the identity.
    CGame();
    // Shuts the sound down first, then destroys the flow controller, the input, the colour
    // tables, and releases the pending and then the current scene.
    ~CGame() override;
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    // Sets the game up for frame: the sound bank and its 13 effects, the colour tables (from the
    // cache, or built with a progress line on screen), the input reader, and the work pattern 168
    // that text patterns are rendered into. Called once.
    void Init(IGameFrame* frame, CGameOptions options = {});
    bool IsInitialised() const { return m_pFrame != nullptr; }
    // Opens the system's pads for the input reader (unless Init was told noJoystick); until then
    // it reads none. Setting them up takes a few milliseconds that the first frame need not
    // wait for: the window calls this once that frame is out. A pad plugged in before is found
    // then. Later calls do nothing.
    void OpenPads();

    // One logic tick: the switcher's step.
    void Tick();
    // Draws the current scene into the display.
    void Draw();

    // Hands the event to the installed flow controller, if any. A CException escaping it is
    // shown with its own message and ends in the error stop; the event is lost.
    void PostEvent(int event, int a = 0, int b = 0) override;
    // Sees every posted event (after the trace) before the flow controller; an event it returns
    // true for goes no further. A stage tried from the stage editor uses it to end the run
    // where a player would leave the stage for the title. Empty: every event goes on.
    void SetEventFilter(std::function<bool(int event, int a, int b)> filter) {
        m_eventFilter = std::move(filter);
    }
    // Destroys the installed controller, if any, and installs flow (may be null).
    void SetFlow(std::unique_ptr<CGameFlow> flow);
    CGameFlow* GetFlow() const { return m_pFlow.get(); }

    // The switcher's error stop: a message scene with the error-stop text and no next scene.
    void ErrorStop();
    CSceneSwitcher& GetSwitcher() override { return m_switcher; }

    // Plays effect id (0..12) at volume (hundredths of a decibel of attenuation, 0 = full) when
    // sound is on. Returns the voice used, or -1 when nothing was played.
    int PlaySound(int id, int volume = 0) override;
    bool IsSoundOn() const { return m_bSoundOn; }
    void SetSoundOn(bool on) { m_bSoundOn = on; }

    // Background music: type BGM_NONE, BGM_MIDI or BGM_WAVE; track BGM_TRACK_MAIN or
    // BGM_TRACK_TITLE.
    void SetBgmType(int type);
    void PlayBgm(int track) override;
    void StopBgm() override;
    int GetBgmType() const { return m_music.GetBgmType(); }
    int GetBgmTrack() const { return m_music.GetBgmTrack(); }
    bool IsBgmPlaying() const { return m_music.IsBgmPlaying(); }
    // The folder of the wave renders of the music; empty when they are not installed.
    const std::string& GetWaveMusicFolder() const { return m_music.GetWaveMusicFolder(); }
    void SetWaveMusicFolder(const std::string& folder) { m_music.SetWaveMusicFolder(folder); }

    IGameFrame* GetFrame() const { return m_pFrame; }
    // Null before Init.
    PLEXA* GetDisplay() const override { return m_pDisplay; }
    CGameInput* GetInput() const { return m_pInput.get(); }
    CSoundBank* GetSoundBank() const { return m_pSoundBank.get(); }
    const RopSet& GetRopSet() const override { return *m_pRopSet; }
    // One poll of the input reader; no buttons before Init.
    ButtonState ReadInput() override;
    // The text drawing's MakeTextPattern.
    int MakeTextPattern(int size, const std::string& text, const std::string& face) override;

    // The game speed in percent: 100, or an assist speed the window runs the ticks slower at.
    // The ticks themselves are the same at every speed; the flow marks runs made slower.
    int GetGameSpeed() const { return m_nGameSpeed; }
    void SetGameSpeed(int percent) { m_nGameSpeed = percent; }

    // Every poll ReadInput returned since scene became current, as the polls of a replay: what
    // the flow keeps of an attempt that may become a best run. Until then (a scene made pending
    // takes over at the end of a tick) the polls of the scene it replaces still go in, and are
    // dropped when it takes over.
    void RestartPollLogAt(const CScene* scene);
    const CReplay& GetPollLog() const { return m_pollLog; }

private:
    IGameFrame* m_pFrame = nullptr;
    std::unique_ptr<CGameInput> m_pInput;
    CSceneSwitcher m_switcher;
    std::unique_ptr<RopSet> m_pRopSet;  // the eight tables and the two maps
    PLEXA* m_pDisplay = nullptr;
    bool m_bSoundOn = true;
    bool m_bPadsWanted = false;  // until OpenPads
    std::unique_ptr<CSoundBank> m_pSoundBank;
    std::unique_ptr<CGameFlow> m_pFlow;
    std::function<bool(int, int, int)> m_eventFilter;
    CMusicState m_music;  // type, track, playing, wave folder; the MIDI player is the bank's
    int m_nGameSpeed = kFullGameSpeed;
    CReplay m_pollLog;
    const CScene* m_pPollLogScene = nullptr;  // compared only: the log restarts when it is current
};
