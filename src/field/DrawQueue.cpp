#include "field/DrawQueue.h"

#include "field/Actor.h"

CDrawQueue::CDrawQueue() = default;

CDrawQueue::~CDrawQueue() {
    Clear();
}

void CDrawQueue::Insert(int layer, CActor* actor) {
    if (actor) m_layers[layer].emplace_back(actor);
}

void CDrawQueue::DrawAll() {
    for (auto& [layer, actors] : m_layers) {
        // By index: a Draw() that builds an actor must not invalidate the walk.
        for (size_t i = 0; i < actors.size(); ++i) actors[i]->Draw();
    }
}

void CDrawQueue::RemoveDead() {
    for (auto& [layer, actors] : m_layers) {
        size_t kept = 0;
        for (size_t i = 0; i < actors.size(); ++i) {
            if (actors[i]->alive) {
                if (kept != i) actors[kept] = std::move(actors[i]);
                ++kept;
            } else {
                actors[i] = nullptr;  // the queue's reference goes here
            }
        }
        actors.resize(kept);
    }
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
