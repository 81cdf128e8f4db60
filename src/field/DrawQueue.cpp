#include "field/DrawQueue.h"

#include "field/Actor.h"
#include "field/ActorList.h"

CDrawQueue::CDrawQueue() = default;

CDrawQueue::~CDrawQueue() {
    Clear();
}

void CDrawQueue::Insert(int layer, CActor* actor) {
    if (!actor) return;
    if (!actor->alive) m_mayHoldDead = true;
    m_layers[layer].emplace_back(actor);
}

void CDrawQueue::DrawAll() {
    for (auto& [layer, actors] : m_layers) {
        // By index: a Draw() that builds an actor must not invalidate the walk.
        for (size_t i = 0; i < actors.size(); ++i) actors[i]->Draw();
    }
}

void CDrawQueue::RemoveDead() {
    // Unless an actor has died since the last sweep (or came in dead), there is nobody to drop.
    const uint64_t deaths = CAliveFlag::Deaths();
    if (deaths == m_deathsSwept && !m_mayHoldDead) return;
    m_deathsSwept = deaths;
    m_mayHoldDead = false;
    for (auto& [layer, actors] : m_layers) RemoveDeadActors(actors);  // the queue's references
}

void CDrawQueue::Clear() {
    for (auto& [layer, actors] : m_layers) {
        for (CRefPtr<CActor>& actor : actors) actor = nullptr;
    }
    m_layers.clear();
}

size_t CDrawQueue::GetCount() const {
    size_t n = 0;
    for (const auto& [layer, actors] : m_layers) n += actors.size();
    return n;
}
