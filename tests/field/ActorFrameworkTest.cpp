// The actor framework over whole ticks: when actors are updated, drawn and destroyed relative
// to their death and their spawning, the draw order of layers, the list merge, timers and the
// step accumulator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "field/ActorList.h"

namespace {

using Log = std::vector<std::string>;

// A stand-in for the play field: a scene-like first base (so timer callbacks have to find the
// right part of the object), the draw queue base, and two lists run in the field's tick order.
struct SceneLike {
    virtual ~SceneLike() = default;
    int frame = 0;
};

struct Field : SceneLike, CPlayFieldBase {
    // The log outlives the field: the draw queue, a base, releases its actors last.
    explicit Field(Log& log) : log(log) {}

    CActorList shots;
    CActorList overlays;
    Log& log;
    int fired = 0;

    void OnTimer() {
        ++fired;
        log.push_back("fired@" + std::to_string(frame));
    }

    // One tick: merge, drop the dead from the queue, update.
    void Tick() {
        ++frame;
        shots.Merge();
        overlays.Merge();
        GetDrawQueue().RemoveDead();
        shots.UpdateAll();
        overlays.UpdateAll();
    }
    void Frame() { GetDrawQueue().DrawAll(); }
};

// An actor that writes what happens to it into the field's log.
class Probe : public CBodyActor {
public:
    Probe(Field* f, const std::string& name, int layer = 0)
        : CBodyActor(f, layer, {384, 768}), name(name), log(&f->log) {}
    ~Probe() override { log->push_back("~" + name); }

    void Update() override {
        CBodyActor::Update();
        log->push_back("U:" + name);
        if (dieOnUpdate == age) alive = false;
        if (spawnOnUpdate == age) {
            auto* child = new Probe(GetField<Field>(), name + "'", 0);
            GetField<Field>()->shots.AddSpawned(child);
        }
    }
    void Draw() override { log->push_back("D:" + name); }

    std::string name;
    Log* log;
    int dieOnUpdate = -1;
    int spawnOnUpdate = -1;
};

class Framework : public ::testing::Test {
protected:
    Log log;
    Field f{log};
};

class Actor : public Framework {};
class ActorList : public Framework {};
class DrawQueue : public Framework {};
class PathActor : public Framework {};

// The entries of the log from the given position on.
Log Since(const Log& log, size_t from) {
    return Log(log.begin() + from, log.end());
}

TEST_F(Actor, StartsAliveInTheDrawQueueWithItsDefaults) {
    auto* p = new Probe(&f, "a", 4);
    EXPECT_EQ(p->GetRefCount(), 1u);  // the draw queue's
    EXPECT_TRUE(p->alive);
    EXPECT_EQ(p->age, 0);
    EXPECT_EQ(p->id, -1);
    EXPECT_EQ(p->field, static_cast<CPlayFieldBase*>(&f));
    EXPECT_EQ(p->GetField<Field>(), &f);
    EXPECT_EQ(p->body.Position(), (Vec2i{384, 768}));
    EXPECT_EQ(p->body.Velocity(), (Vec2d{0, 0}));
    EXPECT_EQ(p->body.mass, 1.0);
    EXPECT_EQ(p->step.fracX, 0.0);
    f.shots.AddSpawned(p);
    EXPECT_EQ(p->GetRefCount(), 2u);
}

TEST_F(Actor, DeathLeavesAtTheNextTickButIsDrawnOnceMore) {
    auto* a = new Probe(&f, "a");
    auto* b = new Probe(&f, "b");
    f.shots.AddSpawned(a);
    f.shots.AddSpawned(b);
    a->dieOnUpdate = 2;
    f.Tick();  // tick 1: both join and are updated
    f.Tick();  // tick 2: a dies during its update
    EXPECT_FALSE(a->alive);
    size_t mark = log.size();
    f.Frame();  // the frame after tick 2 still shows a
    EXPECT_EQ(Since(log, mark), (Log{"D:a", "D:b"}));
    mark = log.size();
    f.Tick();  // tick 3: a leaves its list and the queue, and is not updated
    EXPECT_EQ(Since(log, mark), (Log{"~a", "U:b"}));
    EXPECT_EQ(f.shots.GetLive().size(), 1u);
    EXPECT_EQ(f.GetDrawQueue().GetCount(), 1u);
}

TEST_F(Actor, SpawnedDuringATickIsDrawnAtOnceAndUpdatedFromTheNext) {
    auto* a = new Probe(&f, "a");
    f.shots.AddSpawned(a);
    a->spawnOnUpdate = 1;
    f.Tick();  // tick 1: a is updated and makes a'
    EXPECT_EQ(f.shots.GetSpawned().size(), 1u);
    size_t mark = log.size();
    f.Frame();
    EXPECT_EQ(Since(log, mark), (Log{"D:a", "D:a'"}));
    mark = log.size();
    f.Tick();  // tick 2: a' has joined live, behind a
    EXPECT_EQ(Since(log, mark), (Log{"U:a", "U:a'"}));
}

TEST_F(Actor, DiesWhileStillSpawned) {
    auto* a = new Probe(&f, "a");
    f.shots.AddSpawned(a);
    a->alive = false;  // killed before it ever joined
    f.Tick();
    EXPECT_EQ(log, (Log{"~a"}));
    EXPECT_TRUE(f.shots.GetLive().empty());
    EXPECT_TRUE(f.shots.GetSpawned().empty());
}

TEST_F(ActorList, MergeKeepsOrderAndDropsTheDeadOfBothArrays) {
    std::vector<Probe*> p;
    for (const char* name : {"a", "b", "c", "d", "e"}) p.push_back(new Probe(&f, name));
    for (int i = 0; i < 3; ++i) f.shots.AddSpawned(p[i]);
    f.shots.Merge();
    f.shots.AddSpawned(p[3]);
    f.shots.AddSpawned(p[4]);
    p[1]->alive = false;
    p[3]->alive = false;
    f.shots.Merge();
    std::vector<CActor*> live;
    for (const auto& a : f.shots.GetLive()) live.push_back(a.Get());
    EXPECT_EQ(live, (std::vector<CActor*>{p[0], p[2], p[4]}));
    EXPECT_TRUE(f.shots.GetSpawned().empty());
    // The dead still have the queue's reference until RemoveDead.
    EXPECT_EQ(p[1]->GetRefCount(), 1u);
    EXPECT_EQ(p[0]->GetRefCount(), 2u);
    f.GetDrawQueue().RemoveDead();
    EXPECT_EQ(log, (Log{"~b", "~d"}));
}

TEST_F(ActorList, UpdatesAndVisitsOnlyTheAlive) {
    CActorListOf<Probe> list;
    auto* a = new Probe(&f, "a");
    auto* b = new Probe(&f, "b");
    auto* c = new Probe(&f, "c");
    list.AddSpawned(a);
    list.AddSpawned(b);
    list.AddSpawned(c);
    EXPECT_EQ(list.FirstAlive(), nullptr);  // nothing has joined yet
    list.Merge();
    a->alive = false;
    list.UpdateAll();
    EXPECT_EQ(log, (Log{"U:b", "U:c"}));
    EXPECT_EQ(list.FirstAlive(), b);
    // A visit that kills the next actor skips it.
    std::vector<std::string> seen;
    list.ForEachAlive([&](Probe& p) {
        seen.push_back(p.name);
        if (&p == b) c->alive = false;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"b"}));
    EXPECT_EQ(list.FirstAlive(), b);
    b->alive = false;
    EXPECT_EQ(list.FirstAlive(), nullptr);
    EXPECT_EQ(list.LiveCount(), 3u);
    EXPECT_EQ(list.LiveAt(2), c);
}

TEST_F(DrawQueue, HighestLayerFirstThenInsertionOrder) {
    // Layers as a stage build might make them: blocks (10), golds (5) and a caption (0) mixed.
    const std::pair<const char*, int> made[] = {{"block1", 10}, {"caption", 0}, {"gold1", 5},
                                                {"block2", 10}, {"gold2", 5},   {"banner", 0},
                                                {"block3", 10}};
    for (const auto& [name, layer] : made) new Probe(&f, name, layer);
    f.Frame();
    EXPECT_EQ(log, (Log{"D:block1", "D:block2", "D:block3", "D:gold1", "D:gold2", "D:caption",
                        "D:banner"}));
    std::vector<int> layers;
    f.GetDrawQueue().ForEach([&](int layer, CActor*) { layers.push_back(layer); });
    EXPECT_EQ(layers, (std::vector<int>{10, 10, 10, 5, 5, 0, 0}));
}

TEST_F(DrawQueue, RemoveDeadKeepsTheOrderOfTheRest) {
    auto* a = new Probe(&f, "a", 3);
    auto* b = new Probe(&f, "b", 3);
    new Probe(&f, "c", 3);
    new Probe(&f, "d", 1);
    a->alive = false;
    b->alive = false;
    f.Frame();  // the dead are drawn until they are removed
    EXPECT_EQ(log, (Log{"D:a", "D:b", "D:c", "D:d"}));
    f.GetDrawQueue().RemoveDead();
    const size_t mark = log.size();
    EXPECT_EQ(log, (Log{"D:a", "D:b", "D:c", "D:d", "~a", "~b"}));
    auto* e = new Probe(&f, "e", 3);  // joins behind c
    (void)e;
    f.Frame();
    EXPECT_EQ(Since(log, mark), (Log{"D:c", "D:e", "D:d"}));
}

TEST_F(DrawQueue, ActorsThatComeInDeadLeaveAtTheNextSweep) {
    // The sweeps are passed over while no actor has died since the last one. An actor that
    // died before that and only then comes into a list and the queue must still be dropped.
    CRefPtr<Probe> a = new Probe(&f, "a");
    auto* b = new Probe(&f, "b");
    f.shots.AddSpawned(b);
    a->alive = false;
    f.Tick();  // a leaves the queue (held here still); b joins
    f.Tick();  // nothing has died since
    f.GetDrawQueue().Insert(3, a.Get());
    f.shots.AddSpawned(a.Get());
    f.Tick();
    EXPECT_EQ(f.GetDrawQueue().GetCount(), 1u);
    ASSERT_EQ(f.shots.GetLive().size(), 1u);
    EXPECT_EQ(f.shots.GetLive()[0].Get(), b);
    EXPECT_EQ(a->GetRefCount(), 1u);
}

TEST(Field, DestructionReleasesEverythingIncludingUnmergedSpawns) {
    Log log;
    {
        Field f(log);
        auto* a = new Probe(&f, "a");
        auto* b = new Probe(&f, "b");
        auto* c = new Probe(&f, "c");
        f.shots.AddSpawned(a);
        f.shots.Merge();
        f.shots.AddSpawned(b);     // never merged
        f.overlays.AddSpawned(c);  // never merged
        b->alive = false;
    }
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"~a", "~b", "~c"}));
}

class Marker : public CPath {
public:
    Marker(CPlayFieldBase* f, bool* destroyed) : CPath(f), destroyed(destroyed) {}
    ~Marker() override { *destroyed = true; }
    Vec2i NextPosition() override { return {++steps, 0}; }
    bool* destroyed;
    int steps = 0;
};

class Mover : public CPathActor {
public:
    Mover(Field* f, std::unique_ptr<CPath> p) : CPathActor(f, 5, {768, 768}, std::move(p)) {}
};

TEST_F(PathActor, OwnsItsPath) {
    bool destroyed = false;
    auto* m = new Mover(&f, std::make_unique<Marker>(&f, &destroyed));
    ASSERT_TRUE(m->path);
    EXPECT_TRUE(m->path->IsRunning());
    EXPECT_EQ(m->path->NextPosition(), (Vec2i{1, 0}));
    EXPECT_EQ(m->path->field, static_cast<CPlayFieldBase*>(&f));
    m->alive = false;
    f.GetDrawQueue().RemoveDead();  // the last reference
    EXPECT_TRUE(destroyed);
    // A still object has no path.
    auto* still = new Mover(&f, nullptr);
    EXPECT_FALSE(still->path);
}

TEST(TimerActor, FiresDuringItsNthUpdateAndThenLeaves) {
    struct Case {
        int countdown;
        int firesOnUpdate;
    };
    for (const Case c : {Case{200, 200}, Case{1, 1}, Case{0, 1}, Case{-5, 1}}) {
        SCOPED_TRACE(c.countdown);
        Log log;
        Field f(log);
        auto* t = new CTimerActor(&f, c.countdown, &Field::OnTimer);
        f.overlays.AddSpawned(t);
        EXPECT_EQ(t->GetRefCount(), 1u);  // timers are never in the draw queue
        EXPECT_EQ(f.GetDrawQueue().GetCount(), 0u);
        CRefPtr<CTimerActor> keep(t);  // to look at it after it leaves
        for (int tick = 0; tick < c.firesOnUpdate + 2; ++tick) f.Tick();
        // Made before tick 1, it is first updated in tick 1.
        EXPECT_EQ(log, (Log{"fired@" + std::to_string(c.firesOnUpdate)}));
        EXPECT_EQ(f.fired, 1);
        EXPECT_FALSE(t->alive);
        EXPECT_EQ(t->age, c.firesOnUpdate);
        EXPECT_TRUE(f.overlays.GetLive().empty());
        EXPECT_EQ(t->GetRefCount(), 1u);
    }
}

TEST(TimerActor, WithoutTargetOrCallbackItJustRunsOut) {
    Log log;
    Field f(log);
    CRefPtr<CTimerActor> noTarget(
        new CTimerActor(static_cast<Field*>(nullptr), 2, &Field::OnTimer));
    CRefPtr<CTimerActor> noCallback(new CTimerActor(&f, 2, nullptr));
    for (int i = 0; i < 2; ++i) {
        noTarget->Update();
        noCallback->Update();
    }
    EXPECT_FALSE(noTarget->alive);
    EXPECT_FALSE(noCallback->alive);
    EXPECT_EQ(f.fired, 0);
}

TEST(StepAccumulator, WholeUnitsWithoutDrift) {
    struct Case {
        double v;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {0.4, {0, 0, 1, 0, 1}}, {-0.4, {0, 0, -1, 0, -1}},
        {2.5, {2, 3, 2, 3}},    {-1.75, {-1, -2, -2, -2}},
        {0.0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        StepAccumulator acc;
        for (int expected : c.steps) {
            const Vec2i s = acc.TakeStep(c.v, -c.v);
            EXPECT_EQ(s.x, expected);
            EXPECT_EQ(s.y, -expected);  // each axis on its own
            EXPECT_LT(std::abs(acc.fracX), 1.0);
        }
    }
    StepAccumulator acc;
    for (int i = 0; i < 3; ++i) acc.TakeStep(0.4, 0);
    EXPECT_NEAR(acc.fracX, 0.2, 1e-12);
    EXPECT_EQ(acc.fracY, 0.0);
}

}  // namespace
