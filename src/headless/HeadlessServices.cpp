/*
 * Takes the place of the game's services for a scene: what the scene asks for is appended to the
 * public lists, events and text requests then go to the owner's callback if one is set, and
 * buttons come from the replay.
 */
#include "headless/HeadlessServices.h"

#include <utility>

#include "plexa/Plexa.h"

CHeadlessServices::CHeadlessServices(PLEXA* display, std::unique_ptr<IInputReplay> input)
    : m_pDisplay(display), m_pInput(std::move(input)) {}

CHeadlessServices::~CHeadlessServices() {
    // Scenes still held by the switcher go before the tables they may draw with.
    m_switcher.Clear();
}

void CHeadlessServices::BuildRopSet(const std::string& cacheDir) {
    // The palette comes from the display, so without one the tables stay as they are.
    if (m_pDisplay) m_ropSet.Build(m_pDisplay->colours, cacheDir, nullptr);
}

ButtonState CHeadlessServices::ReadInput() {
    return m_pInput ? m_pInput->NextPoll() : ButtonState{};
}

int CHeadlessServices::PlaySound(int id, int volume) {
    sounds.push_back({id, volume});
    return -1;
}

void CHeadlessServices::PostEvent(int event, int a, int b) {
    // Recorded before the callback runs, so onEvent already finds the event in the list.
    events.emplace_back(event, a, b);
    if (onEvent) onEvent(event, a, b);
}

int CHeadlessServices::MakeTextPattern(int size, const std::string& text, const std::string& face) {
    textRequests.push_back({size, text, face});
    return textMaker ? textMaker(textRequests.back()) : -1;
}
