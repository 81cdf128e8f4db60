#pragma once
// The play field keeps its actors in lists, one per kind, each in two ordered arrays:
//   live     the actors that are updated, in the order they joined;
//   spawned  actors made during the current tick (or while the stage was built), which join
//            the end of live at the next merge.
// So a list never changes while it is walked: an actor made in tick N is drawn in the frame
// after tick N (it joined the draw queue when it was built) and updated from tick N + 1 on.
// Both arrays hold one reference to each actor; dead actors leave at the next merge.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "field/Actor.h"

class CActorList {
public:
    CActorList() = default;
    // Releases every live actor, then every spawned one (spawned actors that never joined
    // are released too).
    ~CActorList();
    CActorList(const CActorList&) = delete;
    CActorList& operator=(const CActorList&) = delete;

    // The only way into a list, while building the stage as well as during play: takes a
    // reference and appends the actor to spawned.
    void AddSpawned(CActor* actor);
    // Start of a tick: drops the dead from live, then from spawned (releasing each), and moves
    // what is left of spawned to the end of live, in order. Live actors were all alive when
    // they joined, so with nothing spawned and no actor dead since the last sweep there is
    // nothing to do.
    void Merge() {
        if (!m_spawned.empty() || CAliveFlag::Deaths() != m_deathsSwept) MergeChanges();
    }
    // Update() on every alive actor of live, in order.
    void UpdateAll();

    // The first alive actor of live, or null.
    CActor* FirstAlive() const;
    // f(actor) for every alive actor of live, in order; an actor that dies on the way is skipped
    // when its turn comes.
    template <class F>
    void ForEachAlive(F&& f) const {
        for (size_t i = 0; i < m_live.size(); ++i) {
            CActor* a = m_live[i].Get();
            if (a->alive) f(*a);
        }
    }

    const std::vector<CRefPtr<CActor>>& GetLive() const { return m_live; }
    const std::vector<CRefPtr<CActor>>& GetSpawned() const { return m_spawned; }

    // Changes whenever live does (a merge that dropped or added an actor), so that what is
    // worked out from live can be kept until then.
    uint64_t Revision() const { return m_revision; }

private:
    void MergeChanges();

    std::vector<CRefPtr<CActor>> m_live;
    std::vector<CRefPtr<CActor>> m_spawned;
    uint64_t m_revision = 0;
    uint64_t m_deathsSwept = 0;  // CAliveFlag::Deaths() when live was last swept
};

// Drops the actors that are not alive, releasing each as it is met; the rest keep their order.
// Whether any was dropped.
bool RemoveDeadActors(std::vector<CRefPtr<CActor>>& actors);

// A list of one kind of actor, handing its actors out as that kind.
template <class T>
class CActorListOf : public CActorList {
public:
    void AddSpawned(T* actor) { CActorList::AddSpawned(actor); }
    T* FirstAlive() const { return static_cast<T*>(CActorList::FirstAlive()); }
    template <class F>
    void ForEachAlive(F&& f) const {
        CActorList::ForEachAlive([&f](CActor& a) { f(static_cast<T&>(a)); });
    }
    // The i-th actor of live, alive or not.
    T* LiveAt(size_t i) const { return static_cast<T*>(GetLive()[i].Get()); }
    size_t LiveCount() const { return GetLive().size(); }
};
