#include "game/Game.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "audio/SoundBackend.h"
#include "audio/SoundBank.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Host.h"
#include "base/Paths.h"
#include "base/Translate.h"
#include "game/MessageScene.h"
#include "input/GameInput.h"
#include "input/SdlJoystick.h"
#include "plexa/Pattern.h"
#include "plexa/Plexa.h"
#include "plexa/RopSet.h"
#include "scene/GameTrace.h"
#include "text/Text.h"
#include "text/TextPattern.h"

namespace {

// What the error box says for an exception that carries no text of its own: an empty box would
// leave the player guessing.
constexpr Tr kNoErrorText = Tr("An error occurred.");

// The colour-table build's progress line. The build blocks the loop, so the line is drawn over
// the top-left corner of the display with the drawing context's defaults and shown at once.
// What it covered is put back afterwards: the line belongs to the window, not to the picture, and
// a first scene that draws only part of the screen (a message box) must not find it there.
class CRopProgress {
public:
    CRopProgress(IGameFrame* frame, PLEXA* display) : m_pFrame(frame), m_pDisplay(display) {}
    ~CRopProgress() { Restore(); }

    void Show(const std::string& text) {
        Save();
        if (PlexaDC* dc = PlexaGetDC(m_pDisplay)) {
            PlexaDCTextOut(dc, 0, 0, text);
            PlexaReleaseDC(m_pDisplay);
        }
        if (m_pFrame) m_pFrame->PresentNow();
    }

private:
    void Save() {
        if (m_bSaved) return;
        PlexaView view;
        if (!PlexaGetView(&view, m_pDisplay)) return;
        m_nWidth = view.width;
        m_nHeight = view.height;
        m_saved.resize(static_cast<size_t>(m_nWidth) * m_nHeight);
        for (int y = 0; y < m_nHeight; ++y)
            std::memcpy(&m_saved[static_cast<size_t>(y) * m_nWidth], Row(view, y), m_nWidth);
        PlexaUnlock(m_pDisplay);
        m_bSaved = true;
    }
    void Restore() {
        if (!m_bSaved) return;
        PlexaView view;
        if (!PlexaGetView(&view, m_pDisplay)) return;
        // Only when the buffer is still the one saved.
        if (view.width == m_nWidth && view.height == m_nHeight)
            for (int y = 0; y < m_nHeight; ++y)
                std::memcpy(Row(view, y), &m_saved[static_cast<size_t>(y) * m_nWidth], m_nWidth);
        PlexaUnlock(m_pDisplay);
    }
    static uint8_t* Row(const PlexaView& view, int y) {
        return view.bits + view.firstRowOffset + static_cast<ptrdiff_t>(y) * view.rowStep;
    }

    IGameFrame* m_pFrame;
    PLEXA* m_pDisplay;
    bool m_bSaved = false;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<uint8_t> m_saved;
};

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
        CRopProgress progress(m_pFrame, m_pDisplay);
        m_pRopSet->Build(m_pDisplay->colours, cacheDir,
                         [&progress](const std::string& text) { progress.Show(text); });
    }

    m_pInput = std::make_unique<CGameInput>(frame ? frame->GetKeyTable() : nullptr, nullptr);
    m_bPadsWanted = !options.noJoystick;
    if (options.inputReplay) m_pInput->SetReplay(std::move(options.inputReplay));

    PatAlloc(kTextWorkPattern, kTextWorkWidth, kTextWorkHeight, 0, -1);
}

void CGame::OpenPads() {
    if (!m_bPadsWanted || !m_pInput) return;
    m_bPadsWanted = false;
    m_pInput->SetJoystickDevice(CreateSystemJoystickDevice());
}

void CGame::Tick() {
    m_switcher.Step();
    if (m_pPollLogScene && m_switcher.GetCurrent() == m_pPollLogScene) {
        m_pollLog = CReplay{};
        m_pPollLogScene = nullptr;
    }
}

void CGame::Draw() {
    m_switcher.Draw();
}

void CGame::PostEvent(int event, int a, int b) {
    TraceEvent(event, a, b);
    if (m_eventFilter && m_eventFilter(event, a, b)) return;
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
    m_switcher.ErrorStop(
        MakeRef<CMessageScene>(this, nullptr, kErrorStopText, kErrorStopDelay).Get());
}

void CGame::RestartPollLogAt(const CScene* scene) {
    m_pollLog = CReplay{};
    m_pPollLogScene = scene;
    if (scene && m_switcher.GetCurrent() == scene) m_pPollLogScene = nullptr;
}

ButtonState CGame::ReadInput() {
    const ButtonState poll = m_pInput ? m_pInput->ReadInput() : ButtonState{};
    m_pollLog.Add(poll);
    return poll;
}

int CGame::MakeTextPattern(int size, const std::string& text, const std::string& face) {
    return ::MakeTextPattern(size, text, face);
}

int CGame::PlaySound(int id, int volume) {
    if (!m_bSoundOn || id < 0 || id >= kSoundEffectCount || !m_pSoundBank) return -1;
    return m_pSoundBank->PlaySound(id, volume);
}

// The music calls are traced as asked for, whatever the sound device makes of them: a test with
// no audio still sees when the title's music was meant to start.
void CGame::SetBgmType(int type) {
    GameTrace(FormatString("music: type %d", type));
    m_music.SetBgmType(m_pSoundBank.get(), type);
}

void CGame::PlayBgm(int track) {
    GameTrace(FormatString("music: play %d", track));
    m_music.PlayBgm(m_pSoundBank.get(), track);
}

void CGame::StopBgm() {
    GameTrace("music: stop");
    m_music.StopBgm(m_pSoundBank.get());
}
