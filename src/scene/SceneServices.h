#pragma once
// What a scene reaches while it runs: the display it draws into, the colour tables, one poll of
// the buttons, sound and music, text made into patterns, the flow controller (through posted
// events) and the switcher. The game object provides all of it; the headless backend provides it
// without sound or a window, for tests and tools that run scenes on their own.

#include <string>

#include "input/GameInput.h"

struct PLEXA;
struct RopSet;
class CSceneSwitcher;

class ISceneServices {
public:
    virtual ~ISceneServices() = default;

    // The display everything is drawn into; null when there is none (nothing is drawn then).
    virtual PLEXA* GetDisplay() const = 0;
    // The translucency tables and the two colour maps.
    virtual const RopSet& GetRopSet() const = 0;
    // One poll of the buttons: held now, and newly pressed since the previous poll.
    virtual ButtonState ReadInput() = 0;

    // Plays effect id (0..12) at volume (hundredths of a decibel of attenuation, 0 = full).
    // Returns the voice used, or -1 when nothing was played.
    virtual int PlaySound(int id, int volume = 0) = 0;
    // Background music: BGM_TRACK_MAIN or BGM_TRACK_TITLE; and stopping it.
    virtual void PlayBgm(int track) = 0;
    virtual void StopBgm() = 0;

    // Hands a flow event (scene/FlowEvents.h) to the flow controller.
    virtual void PostEvent(int event, int a = 0, int b = 0) = 0;
    // The switcher that holds the current scene, for scenes that pick the next one themselves.
    virtual CSceneSwitcher& GetSwitcher() = 0;

    // Makes a new pattern (after the last one) showing text in face at size pixels, as
    // MakeTextPattern of the text drawing does. Returns the pattern number, negative on failure.
    virtual int MakeTextPattern(int size, const std::string& text, const std::string& face) = 0;

protected:
    ISceneServices() = default;
    ISceneServices(const ISceneServices&) = default;
    ISceneServices& operator=(const ISceneServices&) = default;
};
