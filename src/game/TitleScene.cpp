#include "game/TitleScene.h"

#include <algorithm>
#include <cmath>

#include "audio/MusicState.h"
#include "audio/SoundBank.h"
#include "base/Format.h"
#include "base/Paths.h"
#include "base/Translate.h"
#include "game/Game.h"
#include "input/GameInput.h"
#include "plexa/ColorMatch.h"
#include "plexa/PatDraw.h"
#include "plexa/Pattern.h"
#include "plexa/Plexa.h"
#include "plexa/RopSet.h"
#include "plexa/SpriteRequest.h"
#include "scene/GameTrace.h"
#include "text/TextPattern.h"

namespace {

// Patterns of the title.
constexpr int kItemFirstPattern = 156;  // start, quit
constexpr int kTilePattern = 159;
constexpr int kFooterPattern = 160;
constexpr int kHeaderPattern = 155;
constexpr int kIntroBannerPattern = 164;
constexpr int kIntroLogoPattern = 165;
constexpr const char* kContinueFace = "ＭＳ Ｐゴシック";

int PatternWidth(int number) {
    const PatternEntry* p = PatGetEntry(number);
    return p ? p->width : 0;
}

void Draw1To1(PLEXA* display, int x, int y, int pattern) {
    PatDraw(display, x, y, pattern, 256, BlitTable[0], nullptr);
}

// The continue item is the start item's plate in another hue: red and green change places, so
// the start item's orange turns to a fresh green. Colours are matched back into the palette.
void MakeHueMap(const RGBQUAD* palette, uint8_t map[256]) {
    PlexaColorIndex index;
    PlexaColorMatchInit(palette, &index);
    RGBQUAD wanted[256];
    for (int i = 0; i < 256; ++i) {
        wanted[i] = palette[i];
        std::swap(wanted[i].rgbRed, wanted[i].rgbGreen);
    }
    PlexaColorMatch(map, 0, 255, palette, &index, wanted, false);
}

uint8_t& Pixel(const PlexaView& v, int x, int y) {
    return v.bits[v.firstRowOffset + y * v.rowStep + x];
}

// Takes the words off a plate: in each row the pixels between the plate's left and right edge
// become the colour the row has just inside its left edge, beyond the rim and the rounded end.
// The plate's shading runs from top to bottom, so what stays is the plate without its words.
void ClearPlate(const PlexaView& v, int key) {
    const int inset = v.height / 4 + 2;  // past the rim and the anti-aliased edge
    for (int y = 0; y < v.height; ++y) {
        int left = 0;
        while (left < v.width && Pixel(v, left, y) == key) ++left;
        int right = v.width - 1;
        while (right > left && Pixel(v, right, y) == key) --right;
        const int from = std::max(left + inset, inset);
        const int to = std::min(right - inset, v.width - 1 - inset);
        if (from > to) continue;
        const uint8_t shade = Pixel(v, from, y);
        for (int x = from; x <= to; ++x) Pixel(v, x, y) = shade;
    }
}

// Draws text at size centred on (cx, top) of the view, through a text pattern that is freed
// again. A text wider than maxWidth (a longer word in another language) is drawn smaller, so
// that it stays on the plate, and centred in the band its size would have taken.
void StampText(ISceneServices* game, const PlexaView& view, int size, const std::string& text,
               int maxWidth, int cx, int top) {
    constexpr int kSmallestSize = 6;
    int number = game->MakeTextPattern(size, text, kContinueFace);
    const PatternEntry* p = number >= 0 ? PatGetEntry(number) : nullptr;
    if (p && p->width > maxWidth && size > kSmallestSize) {
        const int fitted = std::max(kSmallestSize, size * maxWidth / p->width);
        PatFree(number);
        number = game->MakeTextPattern(fitted, text, kContinueFace);
        p = number >= 0 ? PatGetEntry(number) : nullptr;
        top += (size - fitted) / 2;
    }
    if (p) {
        PatDrawParam param;
        param.pattern = number;
        param.x = cx - p->width / 2 + p->hotspotX;
        param.y = top + p->hotspotY;
        PatDrawView(view, param);
    }
    if (number >= 0) PatFree(number);
}

}  // namespace

int MakeContinueItemPattern(ISceneServices* game, int stage) {
    const int start = kItemFirstPattern;
    const PatternEntry* plate = PatGetEntry(start);
    const RGBQUAD* palette = PatGetPalette(start);
    if (!plate || !palette) return -1;
    // An opaque plate gets the text patterns' key around it: nothing shows through.
    const int key = plate->key >= 0 ? plate->key : 249;
    PlexaView view{};
    const int number = PatAlloc2(&view, -1, plate->width, plate->visibleHeight, palette, key, key);
    if (number < 0) return -1;
    uint8_t hue[256];
    MakeHueMap(palette, hue);
    PatDrawParam param;
    param.flags = PDF_SRCMAP;
    param.pattern = start;
    param.x = plate->hotspotX;
    param.y = plate->hotspotY;
    param.table = hue;
    PatDrawView(view, param);
    ClearPlate(view, key);
    if (game) {
        // The word large in the upper part, the stage small under it, as start has them.
        // Both keep to the middle two thirds of the plate, clear of its rounded ends.
        const int w = view.width, h = view.height;
        StampText(game, view, h * 26 / 58, kContinueWord, w * 2 / 3, w / 2, h * 2 / 58);
        StampText(game, view, h * 11 / 58, FormatString(kContinueStageText, stage + 1), w * 2 / 3,
                  w / 2, h * 36 / 58);
    }
    PatUnlock(view, number);
    return number;
}

CTitleScene::CTitleScene(ISceneServices* game, const std::string& stageSetPath, int stageCount,
                         int furthest, int stageIndex)
    : CScene(game),
      m_strSetName(GetFileNamePart(stageSetPath)),
      m_nStageCount(stageCount),
      m_nSelectable(std::min(furthest, stageCount)) {
    if (m_pGame) m_pGame->StopBgm();
    m_strCaption = FormatString(Tr("%s - %d stages -"), m_strSetName, m_nStageCount);
    PatFreeAll(169);
    m_nCaptionPattern = MakeTextPattern(32, m_strCaption, "ＭＳ Ｐゴシック");
    // What the title knows of the saved progress shows nowhere on screen (start always begins at
    // the first stage), so the trace says it.
    GameTrace(FormatString("title: %s selectable %d", m_strCaption, m_nSelectable));
    // A finished set stands past its last stage, and continues at the last one.
    const int stage = stageCount > 0 ? std::clamp(stageIndex, 0, stageCount - 1) : 0;
    if (stage > 0 && stage <= m_nSelectable) {
        m_nContinueStage = stage;
        m_nContinuePattern = MakeContinueItemPattern(m_pGame, stage);
        GameTrace(FormatString("title: continue at stage %d", stage));
    }
    m_dScroll = 0.0;
    m_nCursor = ITEM_START;
    m_nFade = 0;
    m_nMenuHeld = m_nMenuPressed = 0;
    SetState(STATE_INTRO);
}

void CTitleScene::SetState(int s) {
    m_nState = s;
    m_nStateTicks = 0;
    m_nInputLock = kTitleInputLock;
    Tick();
}

void CTitleScene::Tick() {
    CScene::Tick();
    ++m_nStateTicks;
    if (m_nInputLock >= 1) {
        --m_nInputLock;
        m_nMenuHeld = m_nMenuPressed = 0;
    } else {
        m_nMenuHeld = m_nHeld;
        m_nMenuPressed = m_nPressed;
    }
    switch (m_nState) {
        case STATE_INTRO:
            if (m_nFrameCount >= kTitleIntroTicks) {
                SetState(STATE_MENU);
                if (m_pGame) m_pGame->PlayBgm(BGM_TRACK_TITLE);
            }
            break;
        case STATE_MENU:
            ++m_nFade;
            MenuTick();
            break;
        case STATE_START:
            ++m_nFade;
            StartTick();
            break;
    }
}

void CTitleScene::MenuTick() {
    if (m_nStateTicks <= 1) {
        m_dScroll = 0.0;
        m_nCursor = ITEM_START;
    }
    if (m_nMenuPressed & BTN_FIRE) {
        m_pGame->PlaySound(static_cast<int>(SoundEffect::MenuSelect), 0);
        switch (GetItemKind(m_nCursor)) {
            case KIND_START:
                m_nStartCursor = 0;
                SetState(STATE_START);
                break;
            case KIND_CONTINUE:
                m_nStartCursor = m_nContinueStage;
                SetState(STATE_START);
                break;
            case KIND_QUIT:
                m_pGame->PostEvent(EV_QUIT);
                break;
        }
        return;
    }
    if ((m_nMenuPressed & BTN_LEFT) && m_nCursor > 0) {
        --m_nCursor;
        m_pGame->PlaySound(static_cast<int>(SoundEffect::MenuMove), 0);
    }
    if ((m_nMenuPressed & BTN_RIGHT) && m_nCursor < GetItemCount() - 1) {
        ++m_nCursor;
        m_pGame->PlaySound(static_cast<int>(SoundEffect::MenuMove), 0);
    }
    m_dScroll += (m_nCursor * 160 - m_dScroll) * 0.1;
}

CTitleScene::ItemKind CTitleScene::GetItemKind(int position) const {
    if (position <= 0) return KIND_START;
    if (position == 1 && m_nContinueStage >= 0) return KIND_CONTINUE;
    return KIND_QUIT;
}

void CTitleScene::StartTick() {
    if (m_nStateTicks <= 1) {
        m_nCursor = m_nStartCursor;
        m_dScroll = m_nCursor * 80;
    }
    if (m_nCursor > m_nSelectable) {
        m_pGame->PlaySound(static_cast<int>(SoundEffect::Boo), 0);
    } else {
        m_pGame->PlaySound(static_cast<int>(SoundEffect::MenuSelect), 0);
        m_pGame->PostEvent(EV_START, m_nCursor);
    }
}

void CTitleScene::Draw() {
    if (!m_pGame || !m_pGame->GetDisplay()) return;
    switch (m_nState) {
        case STATE_INTRO:
            DrawIntro();
            break;
        case STATE_MENU:
            DrawBackground();
            DrawMenu();
            break;
        default:
            DrawBackground();
            break;
    }
}

void CTitleScene::DrawIntro() {
    PLEXA* display = m_pGame->GetDisplay();
    const int t = m_nStateTicks * 3 / 2;
    PlexaClear(display, 16);
    if (t < 32 || t >= 300) return;

    // The banner unfolds vertically from nothing, stays, and folds away again.
    const int a = t < 80 ? (t - 32) * 256 / 48 : t <= 268 ? 256 : (300 - t) * 256 / 32;
    PatDrawZoom(display, 144, 200 - a * 29 / 256, kIntroBannerPattern, 256, a, BlitTable[0],
                nullptr);

    if (t < 80) {
        // The logo shrinks from thirteen times its size onto the middle of the screen.
        const int s = 256 + (80 - t) * 64;
        PatDrawParam logo;
        logo.flags = PDF_VSPARSE | PDF_SPARSE | PDF_XSCALE;
        logo.pattern = kIntroLogoPattern;
        logo.x = 320 - s * 178 / 256;
        logo.y = 240 - s * 67 / 512;
        logo.xScale = logo.yScale = s;
        PatDrawEx(display, logo);
    } else {
        // Then it stays, and folds up toward its top edge.
        const int ys = t <= 268 ? 256 : (300 - t) * 256 / 32;
        PatDrawZoom(display, 142, 207, kIntroLogoPattern, 256, ys, BlitTable[0], nullptr);
    }
}

void CTitleScene::DrawBackground() {
    PLEXA* display = m_pGame->GetDisplay();
    PlexaClear(display, 15);
    const int dx = m_nFrameCount % 195;
    const int dy = m_nFrameCount % 268;
    const bool fading = m_nFade < 100;
    const uint32_t mask = FadeMask(m_nFade * 0.01);
    auto tile = [&](int x, int y) {
        CSpriteRequest request;
        request.Place(x, y, kTilePattern);
        if (fading) request.DitherWith(mask);
        request.Draw(display);
    };
    // A staggered tiling drifting up and to the left.
    for (int y = -dy; y < 480; y += 268) {
        for (int x = -dx; x - 97 < 640; x += 195) {
            tile(x, y);
            tile(x - 97, y + 134);
        }
    }
    Draw1To1(display, 62, 430, kFooterPattern);
    Draw1To1(display, 39, 40, kHeaderPattern);
}

void CTitleScene::DrawMenu() {
    PLEXA* display = m_pGame->GetDisplay();
    Draw1To1(display, 320 - PatternWidth(m_nCaptionPattern) / 2, 350, m_nCaptionPattern);
    for (int i = 0; i < GetItemCount(); ++i) {
        const bool selected = i == m_nCursor;
        const int dy = selected ? static_cast<int>(5 * std::sin(0.2 * m_nFrameCount)) : 0;
        const ItemKind kind = GetItemKind(i);
        const int pattern = kind == KIND_START      ? kItemFirstPattern
                            : kind == KIND_CONTINUE ? m_nContinuePattern
                                                    : kItemFirstPattern + 1;
        if (pattern < 0) continue;
        CSpriteRequest request;
        request.Place(static_cast<int>(320.0 - m_dScroll + 160 * i), 270 + dy, pattern);
        request.Centre(0, 0);
        // The selected item bobs; the other is drawn half dark.
        if (!selected) request.DimWith(m_pGame->GetRopSet().halfDark);
        request.Draw(display);
    }
}
