/*
 * Runs one scene at a time through two counted references, current and pending. SetNextScene only
 * fills the pending one; Step ticks the current scene and then switches, so a request made inside
 * a tick takes effect after it. A first scene is installed by a Step that ticks nothing.
 */
#include "scene/Scene.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "scene/GameTrace.h"
#include "scene/SceneServices.h"

void CScene::Tick() {
    ++m_nFrameCount;
    ReadInput();
}

void CScene::ReadInput() {
    const ButtonState state = m_pGame ? m_pGame->ReadInput() : ButtonState{};
    m_nHeld = state.held;
    m_nPressed = state.pressed;
}

std::string SceneClassName(const CScene& scene) {
    const char* mangled = typeid(scene).name();
    int status = 0;
    // The demangled name is a malloc'd buffer, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

CSceneSwitcher::~CSceneSwitcher() {
    Clear();
}

void CSceneSwitcher::SetNextScene(CScene* scene) {
    if (m_pPending == scene) return;
    m_pPending = scene;
}

void CSceneSwitcher::Step() {
    // The scene may drop its own last reference through the switch below, so it is held for
    // the length of its tick.
    if (CRefPtr<CScene> current = m_pCurrent) current->Tick();
    if (m_pPending != m_pCurrent) {
        m_pCurrent = m_pPending;
        if (IsGameTraceOn())
            GameTrace("scene: " + (m_pCurrent ? SceneClassName(*m_pCurrent) : "none"));
    }
}

void CSceneSwitcher::Draw() {
    // The local reference keeps the scene alive until its Draw returns, even if the switcher drops
    // it meanwhile.
    if (CRefPtr<CScene> current = m_pCurrent) current->Draw();
}

void CSceneSwitcher::ErrorStop(CScene* message) {
    m_pCurrent = nullptr;
    m_pPending = message;
    GameTrace("error stop");
}

void CSceneSwitcher::Clear() {
    m_pPending = nullptr;
    m_pCurrent = nullptr;
}
