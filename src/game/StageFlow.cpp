#include "game/StageFlow.h"

#include <algorithm>
#include <cstdio>

#include "audio/MusicState.h"
#include "base/Format.h"
#include "base/Paths.h"
#include "base/Stream.h"
#include "field/PlayField.h"
#include "game/EndingScene.h"
#include "game/Game.h"
#include "game/PauseScene.h"
#include "game/TitleScene.h"
#include "input/ReplayFile.h"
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
    // The polls from the field's first tick on are the new attempt's.
    m_pGame->RestartPollLogAt(field.Get());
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

CStageSetFlow::CStageSetFlow(CGame* game, int startLives, bool watching)
    : CSingleStageFlow(game), m_nStartLives(startLives), m_bWatching(watching) {}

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
    // A watched run ends with its attempt, and so does anything that leaves it.
    if (m_bWatching &&
        (event == EV_NEXT_STAGE || event == EV_RETRY || event == EV_TITLE || event == EV_ENDING)) {
        FinishWatching();
        return;
    }
    CSceneSwitcher& switcher = m_pGame->GetSwitcher();
    switch (event) {
        case EV_START:
            if (m_bWatching) {
                m_nWatchStageIndex = m_nStageIndex;
                m_nWatchFurthest = m_nFurthest;
            }
            m_nStageIndex = a;
            m_nLivesLeft = m_nStartLives >= 0 ? m_nStartLives : m_pProject->m_nLives;
            m_nStartLives = -1;
            if (EnterStage()) {
                CSingleStageFlow::OnEvent(EV_START, a, b);
                BeginAttempt(true);
                Sync();
            }
            break;
        case EV_RETRY:
            SettleAttempt(false);
            if (m_nLivesLeft == 0) {
                OnEvent(EV_TITLE, 0, 0);  // game over
                break;
            }
            --m_nLivesLeft;
            // The same stage again; nothing is reloaded.
            CSingleStageFlow::OnEvent(EV_RETRY, a, b);
            BeginAttempt(false);
            Sync();
            break;
        case EV_NEXT_STAGE:
            SettleAttempt(true);  // when the clear itself was not seen
            ++m_nStageIndex;
            if (EnterStage()) {
                CSingleStageFlow::OnEvent(EV_NEXT_STAGE, a, b);
                BeginAttempt(true);
                Sync();
            }
            break;
        case EV_TITLE:
            // Left from the pause menu: a clear or a miss already shown still counts.
            if (m_attempt.active && m_pPlayField && m_pPlayField->GetState() != FieldState::Playing)
                SettleAttempt(m_pPlayField->GetState() == FieldState::Cleared);
            m_attempt = {};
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
        case EV_STAGE_CLEARED:
            // The clear counts as it happens, whether or not the next stage is reached.
            if (m_pPlayField && m_pPlayField->GetState() == FieldState::Cleared)
                SettleAttempt(true);
            break;
        case EV_PLAY_TICK:
            // Only the attempt's own field: the scene it replaces may tick once more.
            if (m_attempt.active && m_pPlayField && switcher.GetCurrent() == m_pPlayField.Get()) {
                ++m_attempt.playTicks;
                m_attempt.speed = std::min(m_attempt.speed, m_pGame->GetGameSpeed());
                m_attempt.polls = m_pGame->GetPollLog().GetPollCount();
            }
            break;
        default:
            CSingleStageFlow::OnEvent(event, a, b);
            break;
    }
}

void CStageSetFlow::BeginAttempt(bool fresh) {
    m_attempt = {};
    if (m_bWatching) return;
    m_attempt.active = true;
    m_attempt.fresh = fresh;
    m_attempt.stage = m_nStageIndex;
    m_attempt.lives = m_nLivesLeft;
    m_attempt.speed = m_pGame->GetGameSpeed();
}

void CStageSetFlow::SettleAttempt(bool cleared) {
    if (!m_attempt.active) return;
    const Attempt attempt = m_attempt;
    m_attempt = {};
    const int stage = attempt.stage;
    if (!cleared) {
        m_records.NoteMiss(stage, attempt.speed);
        SaveRecords();
        GameTrace(FormatString("record: stage %d miss", stage));
        return;
    }
    // Only a first attempt takes every gold itself and begins as a replay of it would; a retry
    // keeps what the earlier tries took, so its time says nothing about the stage.
    int ticks = attempt.fresh ? attempt.playTicks : 0;
    const StageRecord* kept = m_records.Find(stage, attempt.speed);
    const bool better = ticks > 0 && (!kept || kept->bestTicks <= 0 || ticks < kept->bestTicks);
    // A best time stands only with its run beside it.
    if (better && (!m_bRecordsKept || !KeepBestRun(attempt))) ticks = 0;
    m_records.NoteClear(stage, attempt.speed, ticks);
    SaveRecords();
    GameTrace(ticks > 0 ? FormatString("record: stage %d clear %d ticks best", stage, ticks)
                        : FormatString("record: stage %d clear", stage));
}

bool CStageSetFlow::KeepBestRun(const Attempt& attempt) {
    CReplay run = m_pGame->GetPollLog();
    run.Truncate(attempt.polls);
    run.stageFileName = GetFileNamePart(m_strPath);
    run.stageCrc = m_saveData.GetCrc();
    run.start = {false, attempt.stage, attempt.lives};
    run.speed = attempt.speed;
    const std::string path = AddTrailingBackslash(m_strRecordsDir) +
                             BestReplayFileName(m_saveData.GetCrc(), attempt.stage, attempt.speed);
    try {
        WriteReplayFile(path, run);
    } catch (const CException& e) {
        std::fprintf(stderr, "records: %s\n", e.GetErrorMessage().c_str());
        ReportRecordsFailure();
        return false;
    }
    GameTrace("record: best run " + path);
    return true;
}

void CStageSetFlow::StopWatching() {
    if (m_bWatching && m_pProject) FinishWatching();
}

void CStageSetFlow::FinishWatching() {
    m_bWatching = false;
    m_attempt = {};
    m_nStageIndex = m_nWatchStageIndex;
    m_nFurthest = m_nWatchFurthest;
    GameTrace("watch: finished");
    OnEvent(EV_TITLE, 0, 0);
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
    // A watched run leaves the progress as it was.
    if (!m_bWatching) SaveProgress();
    LoadStage(m_nStageIndex);
    return true;
}

StagePosition CStageSetFlow::GetPosition() const {
    StagePosition position{m_nStageIndex, GetStageCount(), m_nLivesLeft};
    const int speed = m_pGame ? m_pGame->GetGameSpeed() : kRecordFullSpeed;
    if (const StageRecord* r = m_records.Find(m_nStageIndex, speed); r && r->bestTicks > 0)
        position.pauseNote = BestTimeNote(r->bestTicks, speed);
    return position;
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
