#pragma once
// The play field's draw queue: every field actor, in the order it is drawn.
//
// Actors are kept by layer, highest layer first, and within a layer in the order they were
// inserted, which for actors built from the map is its row-major scan order. Drawing walks the
// queue from the start, so the highest layer ends up at the back and layer 0 in front. The
// queue holds one reference to each actor; dead actors stay (and are still drawn) until
// RemoveDead, which the play field calls once per tick.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "base/RefObject.h"

class CActor;

// The layers the actor kinds draw on.
namespace DrawLayer {
inline constexpr int kBlock = 10;
inline constexpr int kBall = 9;
inline constexpr int kFan = 8;
inline constexpr int kHazard = 7;
inline constexpr int kLauncher = 6;
inline constexpr int kGold = 5;  // golds and extra-life items
inline constexpr int kShot = 4;
inline constexpr int kPlayer = 3;
inline constexpr int kBallEffect = 2;  // a lost ball's burst, a clearing ball's rocket
inline constexpr int kStatusPanel = 1;
inline constexpr int kOverlay = 0;  // the stage caption and the banners
}  // namespace DrawLayer

class CDrawQueue {
public:
    CDrawQueue();
    // Releases every actor still queued.
    ~CDrawQueue();
    CDrawQueue(const CDrawQueue&) = delete;
    CDrawQueue& operator=(const CDrawQueue&) = delete;

    // Takes a reference to the actor and queues it after every actor already on its layer.
    void Insert(int layer, CActor* actor);
    // Draw() on every queued actor in queue order, alive or not.
    void DrawAll();
    // Releases and unqueues every actor that is no longer alive; the others keep their order.
    void RemoveDead();
    // Releases and unqueues everything.
    void Clear();

    size_t GetCount() const;
    // Calls f(layer, actor) for every entry in queue order.
    template <class F>
    void ForEach(F&& f) const {
        for (const auto& [layer, actors] : m_layers)
            for (const CRefPtr<CActor>& actor : actors) f(layer, actor.Get());
    }

private:
    // One array per layer keeps insertion stable and cheap; layers are few.
    std::map<int, std::vector<CRefPtr<CActor>>, std::greater<int>> m_layers;
    uint64_t m_deathsSwept = 0;  // CAliveFlag::Deaths() when the queue was last swept
    bool m_mayHoldDead = false;  // an actor came in already dead
};
