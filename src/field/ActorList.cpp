/*
 * Keeps an actor list stable while a tick walks it: newcomers wait in a separate array until a
 * merge sweeps out the dead and appends them.
 */
#include "field/ActorList.h"

#include <iterator>

bool RemoveDeadActors(std::vector<CRefPtr<CActor>>& actors) {
    // Most sweeps find nobody dead: look first, move nothing until the first dead one.
    size_t i = 0;
    const size_t n = actors.size();
    while (i < n && actors[i]->alive) ++i;
    if (i == n) return false;
    // With flags alive, dead, alive, kept starts at 1: the dead slot is released, then the third
    // actor moves into slot 1.
    size_t kept = i;
    for (; i < n; ++i) {
        if (actors[i]->alive)
            actors[kept++] = std::move(actors[i]);
        else
            actors[i] = nullptr;
    }
    actors.resize(kept);
    return true;
}

namespace {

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

void CActorList::MergeChanges() {
    // Read before the sweep, so a death caused while releasing actors still differs from the
    // stored count and brings another sweep.
    const uint64_t deaths = CAliveFlag::Deaths();
    bool changed = false;
    if (deaths != m_deathsSwept) {
        m_deathsSwept = deaths;
        changed = RemoveDeadActors(m_live);
    }
    if (!m_spawned.empty()) {
        RemoveDeadActors(m_spawned);
        m_live.insert(m_live.end(), std::make_move_iterator(m_spawned.begin()),
                      std::make_move_iterator(m_spawned.end()));
        // Set even if every newcomer was dead, so the revision can advance with live unchanged.
        changed = true;
        m_spawned.clear();
    }
    if (changed) ++m_revision;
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
