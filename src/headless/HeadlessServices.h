#pragma once
// What a scene reaches, without the game: the frame's display, colour tables (plain, or built
// for the display's palette), buttons from a recorded or scripted source, and a record of every
// sound, music call, event and text pattern the scene asked for. Nothing is played or decided:
// events go nowhere unless the owner handles them (onEvent), so a scene can be run and watched
// on its own, as the play-field tests and benchmarks do.

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "input/GameInput.h"
#include "plexa/RopSet.h"
#include "scene/Scene.h"
#include "scene/SceneServices.h"

class CHeadlessServices final : public ISceneServices {
public:
    // display may be null (nothing is drawn). Without input no button is ever down.
    explicit CHeadlessServices(PLEXA* display, std::unique_ptr<IInputReplay> input = nullptr);
    ~CHeadlessServices() override;
    CHeadlessServices(const CHeadlessServices&) = delete;
    CHeadlessServices& operator=(const CHeadlessServices&) = delete;

    // Builds the colour tables for the display's palette, from (and into) the cache in cacheDir.
    // Until then the tables are plain copies and both maps the identity.
    void BuildRopSet(const std::string& cacheDir);

    PLEXA* GetDisplay() const override { return m_pDisplay; }
    const RopSet& GetRopSet() const override { return m_ropSet; }
    ButtonState ReadInput() override;
    int PlaySound(int id, int volume = 0) override;
    void PlayBgm(int track) override { music.push_back(track); }
    void StopBgm() override { music.push_back(0); }
    void PostEvent(int event, int a = 0, int b = 0) override;
    CSceneSwitcher& GetSwitcher() override { return m_switcher; }
    int MakeTextPattern(int size, const std::string& text, const std::string& face) override;

    struct Sound {
        int id;
        int volume;
        friend bool operator==(const Sound&, const Sound&) = default;
    };
    struct TextRequest {
        int size;
        std::string text;
        std::string face;
        friend bool operator==(const TextRequest&, const TextRequest&) = default;
    };
    using Event = std::tuple<int, int, int>;

    std::vector<Sound> sounds;  // every effect asked for, in order
    std::vector<int> music;     // tracks asked for; 0 for a stop
    std::vector<Event> events;  // every event posted, in order
    std::vector<TextRequest> textRequests;
    // Called after an event is recorded (a test can make a scene pending from here).
    std::function<void(int event, int a, int b)> onEvent;
    // Makes the pattern for a text request; without one no text pattern is made (-1).
    std::function<int(const TextRequest&)> textMaker;

private:
    PLEXA* m_pDisplay;
    std::unique_ptr<IInputReplay> m_pInput;
    RopSet m_ropSet;
    CSceneSwitcher m_switcher;
};
