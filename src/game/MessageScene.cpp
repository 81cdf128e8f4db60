/*
 * Shows a message and, when a next scene is held, waits for fire before handing that scene to the
 * switcher. Input and prompt share one test, a frame count above the delay, so the prompt never
 * shows before fire is accepted.
 */
#include "game/MessageScene.h"

#include "game/Game.h"
#include "input/GameInput.h"
#include "plexa/PatDraw.h"
#include "plexa/Plexa.h"
#include "text/Text.h"

CMessageScene::CMessageScene(ISceneServices* game, CScene* next, std::string text, int delay)
    : CScene(game), m_pNextScene(next), m_strText(std::move(text)), m_nDelay(delay) {}

void CMessageScene::Tick() {
    CScene::Tick();
    if (m_pNextScene && m_nFrameCount > m_nDelay && (m_nPressed & BTN_FIRE))
        m_pGame->GetSwitcher().SetNextScene(m_pNextScene.Get());
}

bool CMessageScene::IsPromptShown() const {
    if (!m_pNextScene || m_nFrameCount <= m_nDelay) return false;
    // The prompt shows for 29 ticks and hides for 31. With a delay of 50 it shows on frames 51 to
    // 79, hides on 80 to 110 and returns on 111.
    int d = (m_nFrameCount - m_nDelay) % 60;
    return d >= 1 && d <= 29;
}

void CMessageScene::DrawFramedText() {
    PLEXA* display = m_pGame->GetDisplay();
    PlexaFillRect(display, RECT{24, 24, 616, 456}, 0);
    PlexaFillRect(display, RECT{25, 25, 615, 455}, 11);
    PlexaFillRect(display, RECT{32, 32, 608, 448}, 12);

    PlexaDC* dc = PlexaGetDC(display);
    if (!dc) return;
    PlexaDCSetFont(dc, 24, "ＭＳ ゴシック");
    PlexaDCSetBkMode(dc, PLEXA_TRANSPARENT);
    // Black first, then white two pixels up and left: the white text gets a shadow to the
    // lower right.
    const RECT box{58, 58, 584, 424};
    PlexaDCSetTextColor(dc, 0, 0, 0);
    PlexaDCDrawText(dc, m_strText, box, DT_WORDBREAK);
    PlexaDCSetTextColor(dc, 255, 255, 255);
    PlexaDCDrawText(dc, m_strText, RECT{box.left - 2, box.top - 2, box.right - 2, box.bottom - 2},
                    DT_WORDBREAK);
    PlexaReleaseDC(display);
}

void CMessageScene::Draw() {
    if (!m_pGame || !m_pGame->GetDisplay()) return;
    if (!m_bDrawn) {
        DrawFramedText();
        m_bDrawn = true;
    }
    if (m_pNextScene && m_nFrameCount > m_nDelay) {
        PLEXA* display = m_pGame->GetDisplay();
        // The box is not repainted, so this strip is refilled in the box's inner colour; otherwise
        // the last prompt would stay visible through the hidden half of the blink.
        PlexaFillRect(display, RECT{148, 405, 493, 424}, 12);
        if (IsPromptShown())
            PatDraw(display, 148, 405, kMessagePromptPattern, 256, BlitTable[0], nullptr);
    }
}
