/*
 * Runs the ending as a particle show under fixed text. Each tick may launch a shell, then updates
 * shells and sparks; a bursting shell hands its sparks back to the scene, which holds new objects
 * aside until both walks are done. Launch times, places, colours and ring angles come from the
 * shared game generator, so the order of draws shapes the show.
 */
#include "game/EndingScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/SoundBank.h"
#include "base/Paths.h"
#include "game/Game.h"
#include "game/GameRandom.h"
#include "input/GameInput.h"
#include "plexa/PatDraw.h"
#include "plexa/Pattern.h"
#include "plexa/Plexa.h"
#include "plexa/SpriteRequest.h"
#include "text/TextPattern.h"

// ---- Shells and sparks ----

void CFireworkShell::Update() {
    const int a = m_nAge++;
    if (a == 0 || a == 19) Burst();
    if (a == 9 && m_pScene->GetGame())
        m_pScene->GetGame()->PlaySound(static_cast<int>(SoundEffect::Hanabi), 0);
    if (a == 99) m_bAlive = false;
}

void CFireworkShell::Burst() {
    // Separate statements fix the order of the two draws: angle first, then colour.
    const int r1 = GameRand();
    const int r2 = GameRand();
    const int pattern = kSparkFirstPattern + r2 % 5;
    for (int i = 0; i < 12; ++i) {
        // Sparks sit 30 degrees apart, and one random turn of 0 to 0.99 radians shifts the whole
        // ring.
        const double theta = i * std::numbers::pi / 6 + (r1 % 100) * 0.01;
        m_pScene->AddSpark(new CFireworkSpark(m_pScene, m_x, m_y, 2 * std::cos(theta),
                                              2 * std::sin(theta), pattern));
    }
}

void CFireworkSpark::Update() {
    ++m_nAge;
    const double t = m_vy + m_yCarry;
    const int dy = static_cast<int>(t);
    // At speed 1.73 the first step is 1 with 0.73 carried, the next 2 with 0.46 carried. The cast
    // cuts toward zero, so negative speeds carry negative fractions and move evenly too.
    m_yCarry = t - dy;
    const double u = m_vx + m_xCarry;
    const int dx = static_cast<int>(u);
    m_xCarry = u - dx;
    m_x += dx;
    m_y += dy;
    m_vy += 0.02;
    if (m_nAge > 100) m_bAlive = false;
}

void CFireworkSpark::Draw() {
    ISceneServices* game = m_pScene->GetGame();
    if (!game) return;
    CSpriteRequest request;
    request.Place(m_x, m_y, m_nPattern).Centre(0, 0);
    // Runs from 0.98 at age 51 to 0 at age 100; older sparks are removed before they can be drawn.
    if (m_nAge > 50) request.DitherWith(FadeMask((100 - m_nAge) * 0.02));
    request.Draw(game->GetDisplay());
}

// ---- The scene ----

CEndingScene::CEndingScene(ISceneServices* game, std::string endingText)
    : CScene(game), m_strEndingText(std::move(endingText)) {
    std::vector<std::string> lines;
    SplitLines(m_strEndingText, &lines);
    m_nLineCount = static_cast<int>(std::min<size_t>(lines.size(), 4));
    // Must come before the loop, or it would drop the new lines as well.
    PatFreeAll(169);
    for (int i = 0; i < m_nLineCount; ++i)
        m_linePatterns[i] = MakeTextPattern(32, lines[i], "ＭＳ ゴシック");
}

// Has a side effect: past frame 300 each call draws a random number, so call it once per tick.
bool CEndingScene::IsShellTick() {
    static constexpr int kFixed[] = {30, 60, 100, 120, 130, 140, 200, 205, 210, 215, 250, 270, 290};
    if (std::find(std::begin(kFixed), std::end(kFixed), m_nFrameCount) != std::end(kFixed))
        return true;
    // The generator is only drawn from once the fixed moments are over.
    return m_nFrameCount > 300 && GameRand() % 20 == 0;
}

void CEndingScene::Tick() {
    CScene::Tick();
    if (m_nFrameCount > 200 && (m_nPressed & BTN_FIRE)) {
        m_pGame->PostEvent(EV_TITLE);
        // Leaves at once, so nothing of the scene is touched after the event.
        return;
    }
    if (IsShellTick()) {
        const int y = GameRand() % 480;
        const int x = GameRand() % 640;
        AddShell(new CFireworkShell(this, x, y));
    }
    for (auto& shell : m_shells)
        if (shell->IsAlive()) shell->Update();
    for (auto& spark : m_sparks)
        if (spark->IsAlive()) spark->Update();

    // Drops the dead, then appends the newcomers, which get their first update next tick.
    auto settle = [](auto& live, auto& fresh) {
        auto dead = [](const auto& p) { return !p->IsAlive(); };
        std::erase_if(live, dead);
        std::erase_if(fresh, dead);
        for (auto& p : fresh) live.push_back(std::move(p));
        fresh.clear();
    };
    settle(m_shells, m_newShells);
    settle(m_sparks, m_newSparks);
}

bool CEndingScene::IsPromptShown() const {
    return m_nFrameCount > 200 && (m_nFrameCount / 30) % 2 == 0;
}

void CEndingScene::Draw() {
    if (!m_pGame || !m_pGame->GetDisplay()) return;
    PLEXA* display = m_pGame->GetDisplay();
    PlexaClear(display, 11);
    for (auto& shell : m_shells)
        if (shell->IsAlive()) shell->Draw();
    for (auto& spark : m_sparks)
        if (spark->IsAlive()) spark->Draw();
    PatDraw(display, 112, 30 + static_cast<int>(8 * std::sin(0.1 * m_nFrameCount)),
            kEndingBannerPattern, 256, BlitTable[0], nullptr);
    if (IsPromptShown())
        PatDraw(display, 148, 430, kEndingPromptPattern, 256, BlitTable[0], nullptr);
    for (int i = 0; i < m_nLineCount; ++i) {
        CSpriteRequest request;
        // Keeps the block centred on height 300: one line sits at 300, four at 228, 276, 324 and
        // 372.
        request.Place(320, (48 - 48 * m_nLineCount) / 2 + 48 * i + 300, m_linePatterns[i])
            .Centre(0, 0);
        request.Draw(display);
    }
}
