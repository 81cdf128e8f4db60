/*
 * Runs the pause menu: ticks move a cursor and post one flow event, while drawing repaints the
 * whole screen from the frame count and cursor. The menu changes no scene itself; the flow
 * controller receiving the event decides whether to return to the held field, give it up or leave.
 * The field is only read here, for its panel, caption and patterns.
 */
#include "game/PauseScene.h"

#include <cmath>

#include "audio/SoundBank.h"
#include "base/Format.h"
#include "field/Overlays.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game/GameFlow.h"
#include "input/GameInput.h"
#include "plexa/PatDraw.h"
#include "plexa/Pattern.h"
#include "plexa/Plexa.h"
#include "plexa/RopSet.h"
#include "plexa/SpriteRequest.h"
#include "scene/PatternText.h"

namespace {

void Draw1To1(PLEXA* display, int x, int y, int pattern) {
    PatDraw(display, x, y, pattern, 256, BlitTable[0], nullptr);
}

void Play(ISceneServices* game, SoundEffect effect) {
    game->PlaySound(static_cast<int>(effect), 0);
}

}  // namespace

CPauseScene::CPauseScene(ISceneServices* game, CPlayField* playScene)
    : CScene(game), m_pPlayScene(playScene) {}

CPauseScene::~CPauseScene() = default;

// Any value outside the three named items resumes, the choice that loses nothing.
int CPauseScene::ItemEvent(int item) {
    switch (item) {
        case ITEM_GIVE_UP:
            return EV_GIVE_UP;
        case ITEM_TITLE:
            return EV_TITLE;
        case ITEM_QUIT:
            return EV_QUIT;
        default:
            return EV_RESUME;
    }
}

void CPauseScene::Tick() {
    CScene::Tick();
    if (!m_pGame) return;
    if (m_nFrameCount == 2) Play(m_pGame, SoundEffect::Open);
    // A key still down from the play field must not pick an item at once.
    if (m_nFrameCount < kPauseInputLock) return;
    // The cursor stops at both ends instead of wrapping, and the sound plays only when it moves.
    if ((m_nPressed & BTN_RIGHT) && m_nCursor < ITEM_QUIT) {
        ++m_nCursor;
        Play(m_pGame, SoundEffect::MenuMove);
    }
    if ((m_nPressed & BTN_LEFT) && m_nCursor > ITEM_RESUME) {
        --m_nCursor;
        Play(m_pGame, SoundEffect::MenuMove);
    }
    if (m_nPressed & BTN_CANCEL) {
        Play(m_pGame, SoundEffect::Cancel);
        m_pGame->PostEvent(EV_RESUME);
        // Cancel wins over fire pressed in the same tick; without this return two events would be
        // posted.
        return;
    }
    if (m_nPressed & BTN_FIRE) {
        Play(m_pGame, SoundEffect::MenuSelect);
        m_pGame->PostEvent(ItemEvent(m_nCursor));
    }
}

std::string CPauseScene::GetCaption() const {
    // Stage indices count from 0, so index 0 of 20 reads "Stage 1 / 20". A negative index marks a
    // field outside a stage set.
    if (m_pPlayScene && m_pPlayScene->GetStageIndex() >= 0)
        return FormatString("Stage %d / %d", m_pPlayScene->GetStageIndex() + 1,
                            m_pPlayScene->GetStageCount());
    return "(StageUnit)";
}

void CPauseScene::Draw() {
    if (!m_pGame || !m_pGame->GetDisplay()) return;
    PLEXA* display = m_pGame->GetDisplay();
    // The tiles cover the whole screen and wipe the previous frame, so they must be drawn before
    // everything else.
    DrawBackground();
    if (m_pPlayScene)
        if (CHudPanel* panel = m_pPlayScene->GetHudPanel()) panel->DrawAt(20, 190);
    DrawItems();
    PlexaFillRect(display, RECT{0, 22, 640, 30}, 11);
    PlexaFillRect(display, RECT{0, 136, 640, 144}, 11);
    DrawPatternText(display, 320, 40, GetCaption(), kPatternFontFirst, kPatternFontSpacing,
                    PTA_CENTRE);
    // A negative pattern number means there is no title; the lookup may also yield null, and then
    // nothing is drawn. A title 200 pixels wide starts at x = 320 - 100 = 220.
    const int title = m_pPlayScene ? m_pPlayScene->GetTitlePattern() : -1;
    if (title >= 0)
        if (const PatternEntry* p = PatGetEntry(title))
            Draw1To1(display, 320 - p->width / 2, 90, title);
    // The best time so far, just under the caption's band.
    const int note = m_pPlayScene ? m_pPlayScene->GetPauseNotePattern() : -1;
    if (note >= 0)
        if (const PatternEntry* p = PatGetEntry(note))
            Draw1To1(display, 320 - p->width / 2, kPauseNoteTop, note);
}

void CPauseScene::DrawBackground() {
    PLEXA* display = m_pGame->GetDisplay();
    // Left by a pixel every tick, up by one every second tick.
    const int left = -(m_nFrameCount % 64);
    // Both offsets stay within -63 to 0, so the grid starts at or before the screen's edge and
    // leaves no gap. On frame 70, left is -6 and top is -35.
    const int top = -((m_nFrameCount / 2) % 64);
    for (int y = top; y < 480; y += 64)
        for (int x = left; x < 640; x += 64) Draw1To1(display, x, y, kPauseTilePattern);
}

void CPauseScene::DrawItems() {
    PLEXA* display = m_pGame->GetDisplay();
    for (int i = ITEM_RESUME; i <= ITEM_QUIT; ++i) {
        const bool selected = i == m_nCursor;
        // The selected item wobbles side to side; the others are greyed.
        const int dx = selected ? static_cast<int>(5 * std::sin(0.2 * m_nFrameCount)) : 0;
        CSpriteRequest request;
        // Items stand 80 pixels apart, at x = 289, 369, 449 and 529. The pattern number follows
        // the item number, so the enum and the patterns must keep the same order.
        request.Place(289 + 80 * i + dx, 320, kPauseItemFirstPattern + i);
        request.Centre(0, 0);
        if (!selected) request.DimWith(m_pGame->GetRopSet().grayscale);
        request.Draw(display);
    }
}
