/*
 * Draws the play field's overlays directly in screen pixels, with no camera offset applied. The
 * caption and the banners count their age in Update and clear alive when their time is up, after
 * which the draw queue drops them; the panel stays and only slides between the two sides. Lives,
 * golds, stage index and display are read from the owning field at each call, and without a
 * display nothing is drawn.
 */
#include "field/Overlays.h"

#include <algorithm>
#include <cmath>

#include "field/DrawQueue.h"
#include "field/PlayField.h"
#include "field/Player.h"
#include "plexa/PatDraw.h"
#include "plexa/Pattern.h"
#include "plexa/SpriteRequest.h"
#include "scene/PatternText.h"

namespace {

void Plain(PLEXA* display, int x, int y, int pattern) {
    PatDraw(display, x, y, pattern, 256, BlitTable[0], nullptr);
}

// How far the player stands right of the screen's centre, in pixels.
int PlayerOffCentre(const CPlayField& f) {
    // Body positions are sixteenths of a pixel: body.x 8000 with the camera at 100 gives 500 - 100
    // - 320 = 80, right of centre.
    return f.GetPlayer()->body.x / 16 - f.CameraLeft() - 320;
}

}  // namespace

CPlayField* CStageCaption::Field() const {
    return GetField<CPlayField>();
}
CPlayField* CHudPanel::Field() const {
    return GetField<CPlayField>();
}

// ---- Stage caption ----

CStageCaption::CStageCaption(CPlayField* field) : CFieldActor(field, DrawLayer::kOverlay) {}

void CStageCaption::Update() {
    ++age;
    if (age == 300) alive = false;
}

std::string CStageCaption::Text() const {
    const int index = Field()->GetStageIndex();
    return index >= 0 ? "Stage" + std::to_string(index + 1) : "(StageUnit)";
}

void CStageCaption::Draw() {
    CPlayField& f = *Field();
    PLEXA* display = f.GetDisplay();
    if (!display) return;
    // In from the left over the first 50 ticks, at rest, out to the right after tick 250.
    const int t = f.GetFrameCount();
    // A quadratic offset: -500 at tick 0, -80 at tick 30, 0 from 50 to 250, 500 at tick 300. It
    // follows the field's frame count, not this actor's age.
    int o = 0;
    if (t < 50)
        o = -((50 - t) * (50 - t)) / 5;
    else if (t > 250)
        o = ((t - 250) * (t - 250)) / 5;
    const std::string text = Text();
    DrawPatternText(display, (640 - 18 * static_cast<int>(text.size())) / 2 + o, 200, text,
                    kPatternFontFirst, -2, PTA_LEFT);
    const int title = f.GetTitlePattern();
    if (title >= 0) {
        const PatternEntry* p = PatGetEntry(title);
        const int w = p ? p->width : 0;
        Plain(display, (640 - w) / 2 + o, 250, title);
    }
}

// ---- Status panel ----

CHudPanel::CHudPanel(CPlayField* field, int slide)
    : CFieldActor(field, DrawLayer::kStatusPanel), slide(slide) {}

void CHudPanel::ChooseSide() {
    towardRight = PlayerOffCentre(*Field()) < 0;
}

void CHudPanel::Update() {
    const CPlayField& f = *Field();
    // The slide moves before the side is judged, so a change of side shows from the next tick.
    // Between -64 and 64 pixels the side holds, which keeps the panel from flickering to and fro
    // while the player is near the centre.
    if (towardRight) {
        slide = std::min(slide + 5, kHudPanelWidth);
        if (PlayerOffCentre(f) > 64) towardRight = false;
    } else {
        slide = std::max(slide - 5, -kHudPanelWidth);
        if (PlayerOffCentre(f) < -64) towardRight = true;
    }
}

void CHudPanel::Draw() {
    DrawAt(PanelLeft(), kHudPanelY);
}

void CHudPanel::DrawAt(int px, int py) {
    const CPlayField& f = *Field();
    PLEXA* display = f.GetDisplay();
    if (!display) return;
    Plain(display, px, py, kHudPanelPattern);
    // A single stage has -1 lives and shows no count.
    if (f.GetLives() >= 0)
        DrawPatternText(display, px + 78, py + 15, "x" + std::to_string(f.GetLives()),
                        kPatternFontFirst, 0, PTA_LEFT);
    DrawPatternText(display, px + 119, py + 64, "/", kPatternFontFirst, 0, PTA_CENTRE);
    // Three digits are squeezed together to fit their box.
    auto number = [&](int x, int value) {
        const std::string text = std::to_string(value);
        DrawPatternText(display, x, py + 64, text, kPatternFontFirst, text.size() >= 3 ? -5 : 0,
                        PTA_CENTRE);
    };
    // Taken over total: 5 golds with 3 left show 2/5.
    number(px + 89, f.GetTargetsTotal() - f.GetTargetsLeft());
    number(px + 149, f.GetTargetsTotal());
}

// ---- Banner ----

CBanner::CBanner(CPlayField* field, int pattern, int lifetime)
    : CFieldActor(field, DrawLayer::kOverlay), pattern(pattern), lifetime(lifetime) {}

void CBanner::Update() {
    ++age;
    if (age == lifetime) alive = false;
}

void CBanner::Draw() {
    PLEXA* display = GetField<CPlayField>()->GetDisplay();
    if (!display) return;
    // Mid-screen, bobbing six pixels up and down.
    CSpriteRequest r;
    // In sixteenths: 3840 is y 240 and the swing of 96 is 6 pixels.
    r.Reset()
        .Place(320, (3840 + static_cast<int>(96 * std::sin(0.2 * age))) / 16, pattern)
        .Centre(0, 0)
        .Draw(display);
}
