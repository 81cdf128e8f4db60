#include "field/ActorList.h"

#include <iterator>

namespace {

// Drops the actors that are not alive, releasing each as it is met; the rest keep their order.
// Whether any was dropped.
bool RemoveDead(std::vector<CRefPtr<CActor>>& actors) {
    size_t kept = 0;
    for (size_t i = 0; i < actors.size(); ++i) {
        if (actors[i]->alive) {
            if (kept != i) actors[kept] = std::move(actors[i]);
            ++kept;
        } else {
            actors[i] = nullptr;
        }
    }
    const bool dropped = kept != actors.size();
    actors.resize(kept);
    return dropped;
}

void ReleaseAll(std::vector<CRefPtr<CActor>>& actors) {
    for (CRefPtr<CActor>& a : actors) a = nullptr;
    actors.clear();
}

}  // namespace

CActorList::~CActorList() {
    ReleaseAll(m_live);
    ReleaseAll(m_spawned);
}

void CActorList::AddSpawned(CActor* actor) {
    if (actor) m_spawned.emplace_back(actor);
}

void CActorList::Merge() {
    const bool dropped = RemoveDead(m_live);
    RemoveDead(m_spawned);
    if (dropped || !m_spawned.empty()) ++m_revision;
    m_live.insert(m_live.end(), std::make_move_iterator(m_spawned.begin()),
                  std::make_move_iterator(m_spawned.end()));
    m_spawned.clear();
}

void CActorList::UpdateAll() {
    for (size_t i = 0; i < m_live.size(); ++i) {
        CActor* a = m_live[i].Get();
        if (a->alive) a->Update();
    }
}

CActor* CActorList::FirstAlive() const {
    for (const CRefPtr<CActor>& a : m_live)
        if (a->alive) return a.Get();
    return nullptr;
}
