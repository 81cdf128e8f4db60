#include "game/StageFlow.h"

#include "audio/MusicState.h"
#include "base/Format.h"
#include "base/Paths.h"
#include "base/Stream.h"
#include "field/PlayField.h"
#include "game/EndingScene.h"
#include "game/Game.h"
#include "game/PauseScene.h"
#include "game/TitleScene.h"
#include "scene/GameTrace.h"
#include "stage/Messages.h"

// ---- Single stage ----

CSingleStageFlow::CSingleStageFlow(CGame* game) : CGameFlow(game) {}

CSingleStageFlow::~CSingleStageFlow() = default;

bool CSingleStageFlow::OpenSingleStage(const std::string& path) {
    if (!IsExistingFile(path)) {
        m_pMap = nullptr;
        ShowStageMessage(FormatString(kNotFoundMessage, path), MessageIcon::Warning);
        return false;
    }
    CFile file(path, CFile::modeRead);
    LoadMapDocument(file, m_pMap);
    return m_pMap != nullptr;
}

void CSingleStageFlow::StartPlayField(const CarriedState& carried) {
    CRefPtr<CPlayField> field = MakeRef<CPlayField>(m_pGame, m_pMap.Get(), carried, GetPosition());
    m_pGame->GetSwitcher().SetNextScene(field.Get());
    m_pPlayField = field;
}

StagePosition CSingleStageFlow::GetPosition() const {
    return {};
}

void CSingleStageFlow::OnEvent(int event, int a, int b) {
    if (!m_pMap) {
        CGameFlow::OnEvent(event, a, b);
        return;
    }
    CSceneSwitcher& switcher = m_pGame->GetSwitcher();
    switch (event) {
        case EV_START:
            m_pGame->PlayBgm(BGM_TRACK_MAIN);
            StartPlayField(CarriedState{});
            break;
        case EV_NEXT_STAGE:
        case EV_TITLE:
            StartPlayField(CarriedState{});
            break;
        case EV_RETRY:
            // What the last attempt took carries over only to another attempt at the same map.
            if (m_pPlayField && m_pPlayField->GetStage() == m_pMap.Get())
                StartPlayField(m_pPlayField->MakeCarriedState());
            else
                StartPlayField(CarriedState{});
            break;
        // The three below act on the play field in progress. Only a play field sends them, so
        // one is always held then; without one there is nothing to pause or return to, and
        // going on would leave the screen without a scene.
        case EV_PAUSE:
            if (m_pPlayField)
                switcher.SetNextScene(MakeRef<CPauseScene>(m_pGame, m_pPlayField.Get()).Get());
            break;
        case EV_RESUME:
            if (m_pPlayField) switcher.SetNextScene(m_pPlayField.Get());
            break;
        case EV_GIVE_UP:
            if (m_pPlayField) {
                m_pPlayField->BallLost(nullptr);
                switcher.SetNextScene(m_pPlayField.Get());
            }
            break;
        default:
            CGameFlow::OnEvent(event, a, b);
            break;
    }
}

// ---- Stage set ----

CStageSetFlow::CStageSetFlow(CGame* game, int startLives)
    : CSingleStageFlow(game), m_nStartLives(startLives) {}

CStageSetFlow::~CStageSetFlow() = default;

bool CStageSetFlow::OpenStageSet(const std::string& path, bool errorStop) {
    return CStageSet::OpenStageSet(path, [this, errorStop] {
        if (m_pGame && errorStop) m_pGame->ErrorStop();
    });
}

void CStageSetFlow::LoadStage(int index) {
    CStageSet::LoadStage(index, m_pMap);
}

void CStageSetFlow::OnEvent(int event, int a, int b) {
    // A set that did not load has nothing to play, not even a title to go back to.
    if (!m_pProject) return;
    CSceneSwitcher& switcher = m_pGame->GetSwitcher();
    switch (event) {
        case EV_START:
            m_nStageIndex = a;
            m_nLivesLeft = m_nStartLives >= 0 ? m_nStartLives : m_pProject->m_nLives;
            m_nStartLives = -1;
            if (EnterStage()) {
                CSingleStageFlow::OnEvent(EV_START, a, b);
                Sync();
            }
            break;
        case EV_RETRY:
            if (m_nLivesLeft == 0) {
                OnEvent(EV_TITLE, 0, 0);  // game over
                break;
            }
            --m_nLivesLeft;
            // The same stage again; nothing is reloaded.
            CSingleStageFlow::OnEvent(EV_RETRY, a, b);
            Sync();
            break;
        case EV_NEXT_STAGE:
            ++m_nStageIndex;
            if (EnterStage()) {
                CSingleStageFlow::OnEvent(EV_NEXT_STAGE, a, b);
                Sync();
            }
            break;
        case EV_TITLE:
            switcher.SetNextScene(MakeRef<CTitleScene>(m_pGame, m_strPath, GetStageCount(),
                                                       m_nFurthest, m_nStageIndex)
                                      .Get());
            break;
        case EV_ENDING:
            switcher.SetNextScene(
                MakeRef<CEndingScene>(m_pGame, m_pProject->m_strEndingText).Get());
            break;
        case EV_EXTRA_LIFE:
            ++m_nLivesLeft;
            // The play field that sent it has added the life to its own count.
            GameTrace(FormatString("lives: %d", m_nLivesLeft));
            break;
        case EV_PLAY_TICK:
            break;
        default:
            CSingleStageFlow::OnEvent(event, a, b);
            break;
    }
}

bool CStageSetFlow::EnterStage() {
    if (m_nStageIndex < 0) m_nStageIndex = 0;
    const int count = GetStageCount();
    if (m_nStageIndex >= count) {
        // Every stage cleared: the record says so before the ending shows.
        m_nStageIndex = count;
        SaveProgress();
        OnEvent(EV_ENDING, 0, 0);
        return false;
    }
    SaveProgress();
    LoadStage(m_nStageIndex);
    return true;
}

StagePosition CStageSetFlow::GetPosition() const {
    return {m_nStageIndex, GetStageCount(), m_nLivesLeft};
}

bool CStageSetFlow::Sync() {
    if (!m_pPlayField) return true;
    GameTrace(FormatString("lives: %d", m_nLivesLeft));
    const CQuilEditDoc* stage = m_pPlayField->GetStage();
    if (stage && stage->m_nStageNumber >= 0 && stage->m_nStageNumber != m_nStageIndex) {
        ShowStageMessage(kBadStageDataMessage, MessageIcon::Error);
        // The title first stops the music; the error stop then takes its place.
        OnEvent(EV_TITLE, 0, 0);
        m_pGame->ErrorStop();
        return false;
    }
    return true;
}
