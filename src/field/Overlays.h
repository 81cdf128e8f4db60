#pragma once
// Actors drawn in screen coordinates over the stage: the stage caption that slides through at
// the start of an attempt, the status panel at the bottom edge, and the banners.

#include <string>

#include "field/Actor.h"

class CPlayField;

inline constexpr int kHudPanelPattern = 33;
inline constexpr int kHudPanelWidth = 179;
inline constexpr int kHudPanelY = 376;

// Banners and how long they stay.
inline constexpr int kBannerGold = 45;  // a gold was taken and others remain
inline constexpr int kBannerGoldTicks = 100;
inline constexpr int kBannerMiss = 46;  // a ball was lost, lives are left
inline constexpr int kBannerMissTicks = 200;
inline constexpr int kBannerGameOver = 47;  // a ball was lost, no lives are left
inline constexpr int kBannerGameOverTicks = 400;
inline constexpr int kBannerClear = 48;  // the last gold was taken
inline constexpr int kBannerClearTicks = 300;
inline constexpr int kBannerExtraLife = 49;
inline constexpr int kBannerExtraLifeTicks = 150;

class CStageCaption : public CFieldActor {
public:
    explicit CStageCaption(CPlayField* field);

    void Update() override;  // gone after 300 ticks
    void Draw() override;

    CPlayField* Field() const;
    // "Stage5" for stage index 4; "(StageUnit)" for a single stage opened on its own.
    std::string Text() const;
};

class CHudPanel : public CFieldActor {
public:
    CHudPanel(CPlayField* field, int slide);

    // Slides toward its side; changes side when the player goes more than 64 pixels past the
    // screen's centre toward it. No age.
    void Update() override;
    void Draw() override;
    // The panel with its lives and golds at any screen point (the pause scene shows it too).
    void DrawAt(int px, int py);

    // Right after the camera is placed: head for the side away from the player.
    void ChooseSide();
    // Where Draw puts the panel's left edge for the current slide.
    int PanelLeft() const { return slide > 0 ? 640 - slide : -kHudPanelWidth - slide; }

    CPlayField* Field() const;

    int slide;  // -179 flush left .. 179 flush right; near 0 hidden beyond an edge
    bool towardRight = false;
};

class CBanner : public CFieldActor {
public:
    CBanner(CPlayField* field, int pattern, int lifetime);

    void Update() override;
    void Draw() override;

    int pattern;
    int lifetime;
};
