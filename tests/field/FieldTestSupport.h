#pragma once
// Shared by the play-field tests: stages written as a few rows of tile codes, a play field on the
// headless backend (no game: no sound library, no fonts), and helpers to find actors and run
// ticks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "audio/SoundBank.h"
#include "field/Ball.h"
#include "field/Collision.h"
#include "field/Overlays.h"
#include "field/Path.h"
#include "field/PlayField.h"
#include "field/Player.h"
#include "field/StageObjects.h"
#include "headless/HeadlessFrame.h"
#include "headless/HeadlessServices.h"
#include "scene/FlowEvents.h"
#include "stage/MapDoc.h"
#include "support/ScriptedInput.h"
#include "support/TestArchive.h"

namespace fieldtest {

// A stage from rows of whitespace-separated tile codes, "." for 0. Every row must have the
// same number of cells.
inline CRefPtr<CQuilEditDoc> MakeStage(const std::vector<std::string>& rows, int timeLimit = 0,
                                       bool resetTargets = false, std::string caption = {}) {
    std::vector<std::vector<int>> cells;
    for (const std::string& row : rows) {
        std::istringstream in(row);
        std::vector<int> codes;
        std::string token;
        while (in >> token) codes.push_back(token == "." ? 0 : std::stoi(token));
        cells.push_back(codes);
    }
    CRefPtr<CQuilEditDoc> doc = MakeRef<CQuilEditDoc>();
    const int width = cells.empty() ? 0 : static_cast<int>(cells[0].size());
    doc->m_tileMap.Resize(width, static_cast<int>(cells.size()));
    for (size_t r = 0; r < cells.size(); ++r) {
        EXPECT_EQ(static_cast<int>(cells[r].size()), width) << "row " << r;
        for (size_t c = 0; c < cells[r].size(); ++c)
            doc->m_tileMap.SetCell(static_cast<int>(c), static_cast<int>(r), cells[r][c]);
    }
    doc->m_nTimeLimit = timeLimit;
    doc->m_bResetTargets = resetTargets;
    doc->m_strCaption = std::move(caption);
    return doc;
}

// A row of n cells of one code.
inline std::string Row(int n, const std::string& code = ".") {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + code;
    return s;
}

// A row of n empty cells with codes placed at given columns.
inline std::string RowWith(int n, std::vector<std::pair<int, int>> placed) {
    std::vector<std::string> cells(n, ".");
    for (auto [column, code] : placed) cells[column] = std::to_string(code);
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + cells[i];
    return s;
}

inline Vec2i Cell(int column, int row) {
    return {384 + 768 * column, 384 + 768 * row};
}

// The i-th actor of a list, counting live then spawned (the stage's actors wait in spawned
// until the first tick).
template <class T>
T* Nth(const CActorList& list, size_t i) {
    const auto& live = list.GetLive();
    const auto& spawned = list.GetSpawned();
    CActor* a = i < live.size()
                    ? live[i].Get()
                    : (i - live.size() < spawned.size() ? spawned[i - live.size()].Get() : nullptr);
    return dynamic_cast<T*>(a);
}

inline size_t Count(const CActorList& list) {
    return list.GetLive().size() + list.GetSpawned().size();
}

template <class T>
size_t CountOf(const CActorList& list) {
    size_t n = 0;
    for (const auto& a : list.GetLive()) n += dynamic_cast<T*>(a.Get()) != nullptr;
    for (const auto& a : list.GetSpawned()) n += dynamic_cast<T*>(a.Get()) != nullptr;
    return n;
}

// Whether two convex outlines overlap with some area (touching is not overlapping): no edge
// normal of either separates them.
inline bool Overlap(const CPolygonShape& a, Vec2i pa, const CPolygonShape& b, Vec2i pb) {
    auto separated = [](const CPolygonShape& s, Vec2i ps, const CPolygonShape& o, Vec2i po) {
        for (const PolygonEdge& e : s.GetEdges()) {
            const int64_t base = int64_t{e.normal.x} * (e.vertex.x + ps.x) +
                                 int64_t{e.normal.y} * (e.vertex.y + ps.y);
            int64_t least = INT64_MAX;
            for (const PolygonEdge& v : o.GetEdges())
                least = std::min(least, int64_t{e.normal.x} * (v.vertex.x + po.x) +
                                            int64_t{e.normal.y} * (v.vertex.y + po.y));
            if (least >= base) return true;
        }
        return false;
    };
    return !separated(a, pa, b, pb) && !separated(b, pb, a, pa);
}

inline const CPolygonShape& AsPolygon(const CShape& s) {
    if (auto* box = dynamic_cast<const CBoxShape*>(&s)) return box->GetPolygon();
    return dynamic_cast<const CPolygonShape&>(s);
}

// A play field on the headless backend: the display over the test archive, scripted buttons, and
// a record of the sounds and events it asks for. Ticks go straight to the field; nothing answers
// its events, so nothing switches scenes.
class FieldFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(frame.IsReady()); }

    void Start(const std::vector<std::string>& rows, int timeLimit = 0, bool resetTargets = false,
               CarriedState carried = {}, const StagePosition& position = {}) {
        stage = MakeStage(rows, timeLimit, resetTargets);
        Start(stage.Get(), carried, position);
    }
    void Start(CQuilEditDoc* doc, CarriedState carried = {}, const StagePosition& position = {}) {
        stage = doc;
        // Every attempt starts with nothing held, so a first press counts as one.
        input->Hold(0);
        input->NextPoll();
        field = MakeRef<CPlayField>(&services, doc, carried, position);
        services.sounds.clear();
        services.events.clear();
    }

    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) field->Tick();
    }
    // Ticks until pred holds (checked after each tick); the number of ticks, or -1 after max.
    int TickUntil(const std::function<bool()>& pred, int max = 5000) {
        for (int i = 1; i <= max; ++i) {
            field->Tick();
            if (pred()) return i;
        }
        return -1;
    }

    // Effects asked for since the last Start or ClearEffects, as "File.wav@volume" (only the
    // effects' names are taken from the sound library; none of it runs).
    std::vector<std::string> Effects() const {
        std::vector<std::string> out;
        for (const CHeadlessServices::Sound& s : services.sounds)
            out.push_back(std::string(kSoundEffects.at(s.id).fileName) + "@" +
                          std::to_string(s.volume));
        return out;
    }
    void ClearEffects() { services.sounds.clear(); }
    int CountEffect(const std::string& name) const {
        const auto e = Effects();
        return static_cast<int>(std::count(e.begin(), e.end(), name));
    }
    // The events posted, EV_PLAY_TICK left out.
    std::vector<int> Events() const {
        std::vector<int> out;
        for (const auto& e : services.events)
            if (std::get<0>(e) != EV_PLAY_TICK) out.push_back(std::get<0>(e));
        return out;
    }

    CBall* Ball(size_t i = 0) const { return Nth<CBall>(field->Balls(), i); }
    CGold* Gold(size_t i = 0) const { return Nth<CGold>(field->Golds(), i); }

    CHeadlessFrame frame{MakeTestArchive()};
    ScriptedInput* input = new ScriptedInput;
    CHeadlessServices services{frame.GetDisplay(), std::unique_ptr<IInputReplay>(input)};
    CRefPtr<CQuilEditDoc> stage;
    CRefPtr<CPlayField> field;
};

}  // namespace fieldtest
