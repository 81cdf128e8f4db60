#include "game/Game.h"

#include "audio/SoundBackend.h"
#include "audio/SoundBank.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Host.h"
#include "base/Paths.h"
#include "game/GameTrace.h"
#include "input/GameInput.h"
#include "input/Joystick.h"
#include "plexa/Pattern.h"
#include "plexa/Plexa.h"
#include "plexa/RopSet.h"
#include "plexa/Text.h"
#include "plexa/TextPattern.h"

namespace {

// What the error box says for an exception that carries no text of its own: an empty box would
// leave the player guessing.
constexpr const char* kNoErrorText = "エラーが発生しました。";

// The build's progress line, drawn over the top-left corner of the display with the drawing
// context's defaults and shown at once: the build blocks the loop, so nothing else would show
// it.
void ShowRopProgress(IGameFrame* frame, PLEXA* display, const std::string& text) {
    if (!display) return;
    if (PlexaDC* dc = PlexaGetDC(display)) {
        PlexaDCTextOut(dc, 0, 0, text);
        PlexaReleaseDC(display);
    }
    frame->PresentNow();
}

void TraceEvent(int event, int a, int b) {
    // The play field sends EV_PLAY_TICK on every tick; a hundred lines a second would bury
    // everything else.
    if (event == EV_PLAY_TICK || !IsGameTraceOn()) return;
    const char* name = GameEventName(event);
    GameTrace(name ? FormatString("event: %s %d %d", name, a, b)
                   : FormatString("event: %d %d %d", event, a, b));
}

}  // namespace

CGame::CGame() : m_pRopSet(std::make_unique<RopSet>()) {}

CGame::~CGame() {
    if (m_pSoundBank) {
        m_pSoundBank->Shutdown();
        m_pSoundBank.reset();
    }
    m_pFlow.reset();
    m_pInput.reset();
    m_pRopSet->Free();
    m_switcher.Clear();
}

void CGame::Init(IGameFrame* frame, CGameOptions options) {
    m_pFrame = frame;
    m_pDisplay = frame ? frame->GetDisplay() : nullptr;

    m_pSoundBank = std::make_unique<CSoundBank>();
    if (options.soundBackend)
        m_pSoundBank->Initialize(std::move(options.soundBackend));
    else if (options.noSound)
        m_pSoundBank->Initialize(std::make_unique<CNullSoundBackend>());
    else
        m_pSoundBank->Initialize();
    m_pSoundBank->LoadEffects();

    if (options.buildRopTables && m_pDisplay) {
        const std::string cacheDir = options.ropCacheDirectory.empty()
                                         ? RopCacheDirectory()
                                         : AddTrailingBackslash(options.ropCacheDirectory);
        m_pRopSet->Build(m_pDisplay->colours, cacheDir, [this](const std::string& text) {
            ShowRopProgress(m_pFrame, m_pDisplay, text);
        });
    }

    std::unique_ptr<IJoystickDevice> joystick;
    if (!options.noJoystick) joystick = CreateSystemJoystickDevice();
    m_pInput =
        std::make_unique<CGameInput>(frame ? frame->GetKeyTable() : nullptr, std::move(joystick));
    if (options.inputReplay) m_pInput->SetReplay(std::move(options.inputReplay));

    PatAlloc(kTextWorkPattern, kTextWorkWidth, kTextWorkHeight, 0, -1);
}

void CGame::Tick() {
    m_switcher.Step();
}

void CGame::Draw() {
    m_switcher.Draw();
}

void CGame::PostEvent(int event, int a, int b) {
    TraceEvent(event, a, b);
    if (!m_pFlow) return;
    try {
        m_pFlow->OnEvent(event, a, b);
    } catch (const CException& e) {
        std::string text = e.GetErrorMessage();
        Host().MessageBox(text.empty() ? kNoErrorText : text, kAppTitle, MessageIcon::Warning);
        ErrorStop();
    }
}

void CGame::SetFlow(std::unique_ptr<CGameFlow> flow) {
    m_pFlow.reset();
    m_pFlow = std::move(flow);
}

void CGame::ErrorStop() {
    m_switcher.ErrorStop(this);
}

int CGame::PlaySound(int id, int volume) {
    if (!m_bSoundOn || id < 0 || id >= kSoundEffectCount || !m_pSoundBank) return -1;
    return m_pSoundBank->PlaySound(id, volume);
}

void CGame::SetBgmType(int type) {
    m_music.SetBgmType(m_pSoundBank.get(), type);
}

void CGame::PlayBgm(int track) {
    m_music.PlayBgm(m_pSoundBank.get(), track);
}

void CGame::StopBgm() {
    m_music.StopBgm(m_pSoundBank.get());
}
