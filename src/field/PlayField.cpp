/*
 * Runs one attempt at a stage: the constructor builds shapes and actors from the tile map, and
 * Tick then merges, updates and times them until a ball is lost or the last gold is taken. Either
 * outcome moves m_state away from Playing once, which stops the actors and the clock, while
 * effects and overlays go on; timers among the overlays later post the event that leads onward.
 * Positions are sixteenths of a pixel, camera and screen values whole-pixel scale. The state
 * writer walks all of this for a digest or a readable dump.
 */
#include "field/PlayField.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <typeinfo>
#include <vector>

#include "field/Ball.h"
#include "field/Overlays.h"
#include "field/Path.h"
#include "field/Player.h"
#include "field/StageObjects.h"
#include "input/GameInput.h"
#include "plexa/PatDraw.h"
#include "plexa/Pattern.h"
#include "plexa/RopSet.h"
#include "plexa/SpriteRequest.h"
#include "scene/FlowEvents.h"
#include "scene/GameFrame.h"
#include "scene/SceneServices.h"
#include "stage/TileMap.h"

namespace {

constexpr int kBackgroundPattern = 0;
constexpr int kFloorPattern = 23;
constexpr const char* kTitleFace = "ＭＳ Ｐゴシック";
// The pause note is smaller than the title above it.
constexpr int kPauseNoteSize = 14;
// The balls' room ends 470 pixels down; the player's runs from 26 to 480.
constexpr int kBoundaryBottom = 7520;
constexpr int kPlayerBoxTop = 416;
constexpr int kPlayerBoxBottom = 7680;

Vec2i CellCentre(int column, int row) {
    return {384 + 768 * column, 384 + 768 * row};
}

// An outline of n points round an ellipse, starting just below the +x axis and going the way
// the collision code lists outlines.
CRefPtr<CShape> MakeRound(int n, double rx, double ry) {
    std::vector<Vec2i> points;
    const double pi = std::numbers::pi;
    for (int i = 0; i < n; ++i) {
        // Half a step above zero, then downward in equal steps, so the first edge straddles the +x
        // axis. With n = 8 and both radii 176 the angles are 22.5, -22.5, ... degrees and the
        // first point is (162, 67), as the casts cut toward zero.
        const double a = pi / n - i * (2 * pi / n);
        points.push_back(
            {static_cast<int32_t>(rx * std::cos(a)), static_cast<int32_t>(ry * std::sin(a))});
    }
    return MakePolygon(points);
}

// Remainder that is never negative for m > 0: Mod(-10, 64) is 54, where plain % would give -10.
int Mod(int a, int m) {
    return ((a % m) + m) % m;
}

}  // namespace

// ---- State digest ----

// Walks the field's state once for either of its two outputs: a hash of the values in order
// (FNV-1a over their bytes) or the same values as named text.
class CStateWriter {
public:
    explicit CStateWriter(std::string* text) : m_text(text) {}

    // The hash is taken of every item, the text only when asked for: the text's part stays
    // out of line, so that the digest's run over thousands of values is only the hashing.
    void Item(const char* what, int index = -1) {
        // The length goes in before the characters, so that two names cannot run into each other
        // in the hash. The index reaches only the text, as do the value names given to Put: the
        // hash depends on the item names, the values and their order.
        const size_t n = std::strlen(what);
        Mix(n);
        for (size_t i = 0; i < n; ++i) MixByte(static_cast<uint8_t>(what[i]));
        if (m_text) ItemText(what, index);
    }
    void Put(const char* name, int64_t v) {
        Mix(static_cast<uint64_t>(v));
        if (m_text) IntText(name, v);
    }
    // The int and bool overloads are needed: without them such an argument would convert equally
    // well to int64_t or double, and the call would be ambiguous.
    void Put(const char* name, int v) { Put(name, static_cast<int64_t>(v)); }
    void Put(const char* name, bool v) { Put(name, static_cast<int64_t>(v ? 1 : 0)); }
    void Put(const char* name, double v) {
        // The bit pattern is hashed, not the numeric value, so the smallest difference in a double
        // shows, and 0.0 and -0.0 count as different.
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Mix(bits);
        if (m_text) DoubleText(name, v);
    }
    void Put(const char* name, Vec2i p) {
        // x fills the high half and y the low half. The step through uint32_t keeps a negative y
        // from spreading its sign bits over x.
        Mix(static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32 | static_cast<uint32_t>(p.y));
        if (m_text) PointText(name, p);
    }

    uint64_t Hash() const { return m_hash; }

private:
    [[gnu::noinline]] void ItemText(const char* what, int index) {
        // Each item starts a line of its own; the values that follow are appended to that line.
        if (!m_text->empty()) m_text->push_back('\n');
        m_text->append(what);
        if (index >= 0) m_text->append("[" + std::to_string(index) + "]");
    }
    [[gnu::noinline]] void Text(const char* name, const std::string& value) {
        m_text->append(" " + std::string(name) + "=" + value);
    }
    [[gnu::noinline]] void IntText(const char* name, int64_t v) { Text(name, std::to_string(v)); }
    [[gnu::noinline]] void PointText(const char* name, Vec2i p) {
        Text(name, "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")");
    }
    [[gnu::noinline]] void DoubleText(const char* name, double v) {
        char buf[40];
        // 17 significant digits are enough to tell any two different doubles apart, so the text
        // loses nothing the hash sees.
        std::snprintf(buf, sizeof buf, "%.17g", v);
        Text(name, buf);
    }
    static constexpr uint64_t kPrime = 0x100000001b3ULL;
    void MixByte(uint8_t b) {
        m_hash ^= b;
        m_hash *= kPrime;
    }
    // The eight bytes of v, lowest first.
    void Mix(uint64_t v) {
        uint64_t h = m_hash;
#pragma GCC unroll 8
        // Works on a local copy of the hash and stores it once at the end. Taking the bytes by
        // shifting makes the result independent of the machine's byte order.
        for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xff)) * kPrime;
        m_hash = h;
    }

    // The standard 64-bit FNV offset basis; kPrime is the matching prime. Changing either makes
    // digests incomparable with those taken before.
    uint64_t m_hash = 0xcbf29ce484222325ULL;
    std::string* m_text;
};

namespace {

void WriteBody(CStateWriter& out, const CBodyActor& a) {
    out.Put("pos", a.body.Position());
    out.Put("vx", a.body.vx);
    out.Put("vy", a.body.vy);
    out.Put("mass", a.body.mass);
    // The step fractions belong to the state too: two bodies at the same whole position but with
    // different fractions must not get the same digest.
    out.Put("fx", a.step.fracX);
    out.Put("fy", a.step.fracY);
}

// dynamic_cast<const T*>, with its answer kept per class met: a digest asks the same few
// questions of every actor, and there are only a few classes.
template <class T, class Base>
const T* As(const Base* p) {
    struct Answer {
        const std::type_info* type;
        bool is;
    };
    // Each pair T, Base has its own table on each thread, so no locking is needed. Once 32 classes
    // are kept, further ones are answered by a plain dynamic_cast and not stored.
    constexpr size_t kKept = 32;
    thread_local Answer known[kKept];
    thread_local size_t count = 0;
    thread_local size_t last = 0;
    if (!p) return nullptr;
    const std::type_info* type = &typeid(*p);
    // Actors of one class tend to come in a row, so the entry used last is tried first and the
    // table is searched only when the class changes.
    if (last >= count || known[last].type != type) {
        last = 0;
        while (last < count && known[last].type != type) ++last;
        if (last == count) {
            if (count == kKept) return dynamic_cast<const T*>(p);
            known[count++] = {type, dynamic_cast<const T*>(p) != nullptr};
        }
    }
    // The static_cast is valid because the stored answer says that this exact class is a T.
    return known[last].is ? static_cast<const T*>(p) : nullptr;
}

void WritePath(CStateWriter& out, const CPath* path) {
    // An object without a path writes nothing here. For the others the counters are enough to
    // follow progress; the end points are left out.
    if (const auto* bounce = As<CBouncePath>(path)) {
        out.Put("bounce", bounce->current);
        out.Put("forward", bounce->forward);
    } else if (const auto* line = As<CLinearPath>(path)) {
        out.Put("linear", line->current);
    }
}

void WriteActor(CStateWriter& out, const CActor& actor, int index) {
    // The first match wins, and As also accepts classes derived from T. A new kind derived from
    // one listed here therefore has to be tested before its base, or it is written as the base.
    if (const auto* ball = As<CBall>(&actor)) {
        out.Item("ball", index);
        WriteBody(out, *ball);
        out.Put("facing", ball->facing);
        out.Put("fanPushed", ball->fanPushed);
    } else if (const auto* shot = As<CShot>(&actor)) {
        out.Item("shot", index);
        WriteBody(out, *shot);
        out.Put("dying", shot->dying);
        for (const Vec2i& p : shot->trail) out.Put("t", p);
    } else if (const auto* burst = As<CBallBurst>(&actor)) {
        out.Item("burst", index);
        WriteBody(out, *burst);
        out.Put("facing", burst->facing);
    } else if (const auto* rocket = As<CBallRocket>(&actor)) {
        out.Item("rocket", index);
        WriteBody(out, *rocket);
        out.Put("facing", rocket->facing);
        for (const Vec2i& p : rocket->trail) out.Put("t", p);
    } else if (const auto* block = As<CBlock>(&actor)) {
        out.Item("block", index);
        out.Put("pos", Vec2i{block->x, block->y});
        out.Put("shape", block->shapeIndex);
        out.Put("style", block->style);
    } else if (const auto* gold = As<CGold>(&actor)) {
        out.Item("gold", index);
        out.Put("id", gold->id);
        WriteBody(out, *gold);
        WritePath(out, gold->path.get());
    } else if (const auto* item = As<CExtraLife>(&actor)) {
        out.Item("extraLife", index);
        out.Put("id", item->id);
        WriteBody(out, *item);
        WritePath(out, item->path.get());
    } else if (const auto* hazard = As<CHazard>(&actor)) {
        out.Item("hazard", index);
        WriteBody(out, *hazard);
        WritePath(out, hazard->path.get());
    } else if (const auto* launcher = As<CLauncher>(&actor)) {
        out.Item("launcher", index);
        WriteBody(out, *launcher);
        out.Put("period", launcher->period);
        out.Put("charge", launcher->charge);
    } else if (const auto* fan = As<CFan>(&actor)) {
        out.Item("fan", index);
        out.Put("pos", Vec2i{fan->x, fan->y});
        out.Put("dir", fan->direction);
        out.Put("active", fan->active);
    } else if (const auto* banner = As<CBanner>(&actor)) {
        out.Item("banner", index);
        out.Put("pattern", banner->pattern);
        out.Put("lifetime", banner->lifetime);
    } else if (As<CStageCaption>(&actor)) {
        out.Item("caption", index);
    } else if (const auto* timer = As<CTimerActor>(&actor)) {
        out.Item("timer", index);
        out.Put("countdown", timer->countdown);
    } else {
        out.Item("actor", index);
    }
    // Written for every kind, including the unnamed fallback above, so an actor of an unlisted
    // class still affects the digest.
    out.Put("alive", actor.alive);
    out.Put("age", actor.age);
}

void WriteList(CStateWriter& out, const char* name, const CActorList& list) {
    out.Item(name);
    out.Put("live", static_cast<int64_t>(list.GetLive().size()));
    out.Put("spawned", static_cast<int64_t>(list.GetSpawned().size()));
    // The numbering runs on from the live actors to the spawned ones: with 3 live and 2 spawned,
    // the spawned get 3 and 4. Both sizes are written first, so an actor passing from one list to
    // the other changes the hash.
    int i = 0;
    for (const CRefPtr<CActor>& a : list.GetLive()) WriteActor(out, *a, i++);
    for (const CRefPtr<CActor>& a : list.GetSpawned()) WriteActor(out, *a, i++);
}

}  // namespace

// The single walk behind both StateDigest and DescribeState. Adding, removing or reordering an
// entry changes every digest; a field that influences play but is left out here can differ
// unnoticed.
void CPlayField::WriteState(CStateWriter& out) const {
    out.Item("field");
    out.Put("frame", m_nFrameCount);
    out.Put("held", m_nHeld);
    out.Put("pressed", m_nPressed);
    out.Put("state", static_cast<int>(m_state));
    out.Put("timeLeft", m_nTimeLeft);
    out.Put("targetsLeft", m_nTargetsLeft);
    out.Put("targetsTotal", m_nTargetsTotal);
    out.Put("stageIndex", m_nStageIndex);
    out.Put("stageCount", m_nStageCount);
    out.Put("lives", m_nLives);
    out.Put("cameraX", m_camera.x);
    out.Put("cameraY", m_camera.y);
    out.Put("queued", static_cast<int64_t>(GetDrawQueue().GetCount()));
    out.Item("taken");
    for (int id : m_carried.takenIds) out.Put("id", id);
    out.Item("player");
    WriteBody(out, *m_pPlayer);
    out.Put("cooldown", m_pPlayer->fireCooldown);
    out.Put("latch", m_pPlayer->fireLatch);
    out.Put("age", m_pPlayer->age);
    out.Item("hud");
    out.Put("slide", m_pHudPanel->slide);
    out.Put("towardRight", m_pHudPanel->towardRight);
    WriteList(out, "shots", m_shots);
    WriteList(out, "balls", m_balls);
    WriteList(out, "hazards", m_hazards);
    WriteList(out, "blocks", m_blocks);
    WriteList(out, "effects", m_effects);
    WriteList(out, "golds", m_golds);
    WriteList(out, "extraLives", m_extraLives);
    WriteList(out, "fans", m_fans);
    WriteList(out, "launchers", m_launchers);
    WriteList(out, "overlays", m_overlays);
}

uint64_t CPlayField::StateDigest() const {
    // No text target: the same walk then only hashes and builds no strings.
    CStateWriter out(nullptr);
    WriteState(out);
    return out.Hash();
}

std::string CPlayField::DescribeState() const {
    std::string text;
    CStateWriter out(&text);
    WriteState(out);
    text.push_back('\n');
    return text;
}

// ---- Construction ----

CPlayField::CPlayField(ISceneServices* game, CQuilEditDoc* stage, const CarriedState& carried,
                       const StagePosition& position)
    : CScene(game),
      m_carried(carried),
      m_pStage(stage),
      m_nStageIndex(position.stageIndex),
      m_nStageCount(position.stageCount),
      m_nLives(position.lives),
      m_strPauseNote(position.pauseNote) {
    // The order below matters. The player must exist before ScanMap, which may move it; ScanMap
    // sets the world width that the two rooms and the camera limits use; the panel must exist
    // before PlaceCamera, which restores its slide and chooses its side.
    m_camera.field = this;
    BuildShapes();
    m_pPlayer = new CPlayer(this, {1024, kPlayerY});
    ScanMap();
    if (stage->m_nTimeLimit > 0) {
        // Held to what the clock can count: a map may ask for any number of seconds.
        const int64_t ticks = int64_t{100} * stage->m_nTimeLimit - 1;
        // A limit of 60 seconds gives 5999. Tick counts down before it compares, so time runs out
        // on the 5999th tick of play.
        m_nTimeLeft = static_cast<int>(std::min<int64_t>(ticks, INT_MAX));
    }
    m_shapes.boundary = MakeRoom({0, 0}, {16 * m_nWorldWidth, kBoundaryBottom});
    m_shapes.playerBox = MakeRoom({0, kPlayerBoxTop}, {16 * m_nWorldWidth, kPlayerBoxBottom});
    m_pHudPanel = new CHudPanel(this, 0);
    PlaceCamera();
    m_overlays.AddSpawned(new CStageCaption(this));
    MakeTitlePattern();
}

CPlayField::~CPlayField() = default;

void CPlayField::BuildShapes() {
    // All outlines are relative to the actor's own position, in sixteenths of a pixel: the block
    // box of -384..384 covers one 48-pixel cell.
    m_shapes.shot = MakeBox({-112, -64}, {80, 64});
    m_shapes.gold = MakeBox({-288, -224}, {288, 224});
    m_shapes.ball = MakeRound(64, 1024, 716.8);
    m_shapes.hazard = MakeRound(8, 176, 176);
    m_shapes.launcher = MakeRound(8, 320, 320);
    std::vector<Vec2i> player = {{-32, 32}, {32, 32}, {8, -24}, {-8, -24}};
    // The player's outline is listed in whole pixels, unlike the others, and scaled here: (-32,
    // 32) becomes (-512, 512).
    ScalePoints(player, 16);
    m_shapes.player = MakePolygon(player);
    m_shapes.block[0] = MakeBox({-384, -384}, {384, 384});
    // Four right triangles, each the full box cut along a diagonal. With y pointing down, they
    // leave open the top right, top left, bottom right and bottom left corner, in that order.
    m_shapes.block[1] = MakePolygon({{-384, -384}, {-384, 384}, {384, 384}});
    m_shapes.block[2] = MakePolygon({{384, -384}, {-384, 384}, {384, 384}});
    m_shapes.block[3] = MakePolygon({{-384, -384}, {-384, 384}, {384, -384}});
    m_shapes.block[4] = MakePolygon({{-384, -384}, {384, 384}, {384, -384}});
}

// Creates the actors row by row, which also fixes their order within a draw layer. The counts and
// ids set here depend on that scan order, so changing it would give golds and extra lives other
// ids than those carried over from an earlier attempt.
void CPlayField::ScanMap() {
    const CTileMap& map = GetTileMap();
    m_nWorldWidth = map.GetWidth() * kTilePixels;
    m_nTargetsLeft = m_nTargetsTotal = 0;
    int idCounter = 1;  // golds and items share it; the first id is 2
    for (int r = 0; r < map.GetHeight(); ++r) {
        for (int c = 0; c < map.GetWidth(); ++c) {
            const int code = map.GetCell(c, r);
            const Vec2i at = CellCentre(c, r);
            if (code >= 1 && code <= 15) {
                // Codes 1..15 are three groups of five. Code 8 falls in group 1 and passes 8 - 1 -
                // 5 = 2 and 5 * 2 = 10.
                const int group = (code - 1) / 5;
                m_blocks.AddSpawned(new CBlock(this, at, code - 1 - 5 * group, 5 * (group + 1)));
            } else if (code == 16 || (code >= 25 && code <= 28)) {
                // A gold taken earlier still counts in the total and still uses up its id; only
                // its actor and its share of m_nTargetsLeft are skipped. Otherwise the ids after
                // it would shift and no longer match takenIds.
                ++m_nTargetsTotal;
                const int id = ++idCounter;
                if (!m_carried.takenIds.contains(id) || m_pStage->m_bResetTargets) {
                    ++m_nTargetsLeft;
                    // Code 16 stands still; 25..28 become direction index 0..3 for MakeTilePath.
                    m_golds.AddSpawned(new CGold(
                        this, at, id, code == 16 ? nullptr : MakeTilePath(this, c, r, code - 25)));
                }
            } else if (code == 17 || code == 29) {
                m_balls.AddSpawned(new CBall(this, at, code == 29));
            } else if (code == 18) {
                // Only the column counts, as the player's height is fixed. Without this mark the
                // player keeps the x of 1024 given in the constructor; with several, the last one
                // scanned wins.
                m_pPlayer->body.x = at.x;
                m_pPlayer->body.y = kPlayerY;
            } else if (code == 19 || (code >= 21 && code <= 24)) {
                m_hazards.AddSpawned(new CHazard(
                    this, at, code == 19 ? nullptr : MakeTilePath(this, c, r, code - 21)));
            } else if (code == 30 || (code >= 36 && code <= 39)) {
                // Extra lives taken once never come back, whatever the map says about golds.
                const int id = ++idCounter;
                if (!m_carried.takenIds.contains(id))
                    m_extraLives.AddSpawned(new CExtraLife(
                        this, at, id, code == 30 ? nullptr : MakeTilePath(this, c, r, code - 36)));
            } else if (code == 31 || code == 40 || code == 41) {
                m_launchers.AddSpawned(new CLauncher(this, at,
                                                     code == 31   ? 500
                                                     : code == 40 ? 300
                                                                  : 100));
            } else if (code >= 32 && code <= 35) {
                m_fans.AddSpawned(new CFan(this, at, code - 32));
            }
        }
    }
}

void CPlayField::PlaceCamera() {
    if (m_carried.fresh) {
        // Centres the player, then holds the view inside the world. On a 640-pixel screen, body.x
        // 16000 asks for 1000 - 320 = 680; in a world 1200 pixels wide that is held to 560.
        const int x = m_pPlayer->body.x / 16 - kScreenWidth / 2;
        m_camera.x = x < 0 ? 0 : std::min(x, m_nWorldWidth - kScreenWidth);
        m_camera.y = 0;
    } else {
        // A further attempt takes over the view and the panel as they were left, so the picture
        // does not jump; MoveCamera then glides to the player.
        m_camera.x = m_carried.cameraX;
        m_camera.y = m_carried.cameraY;
        m_pHudPanel->slide = m_carried.hudSlide;
    }
    // Must come last: the side depends on where the player stands on the screen, and so on the
    // camera set above.
    m_pHudPanel->ChooseSide();
}

void CPlayField::MakeTitlePattern() {
    const std::string& caption = m_pStage->m_strCaption;
    if (caption.empty() && m_strPauseNote.empty()) {
        m_nTitlePattern = -1;
        return;
    }
    // Only one stage's title exists at a time: the previous one's patterns go first.
    PatFreeAll(kFirstTextPattern);
    // Both patterns are made after the freeing above, since freeing between them would take the
    // title away again. A result of -1 stands for no pattern, and the stage caption then draws no
    // title.
    m_nTitlePattern =
        m_pGame && !caption.empty() ? m_pGame->MakeTextPattern(32, caption, kTitleFace) : -1;
    m_nPauseNotePattern = m_pGame && !m_strPauseNote.empty()
                              ? m_pGame->MakeTextPattern(kPauseNoteSize, m_strPauseNote, kTitleFace)
                              : -1;
}

// ---- Tick ----

void CPlayField::Tick() {
    CScene::Tick();
    // Pausing ends the tick here: nothing is merged or updated and the clock does not count, so
    // the cancel press costs no playing time.
    if (m_nPressed & BTN_CANCEL) {
        PostEvent(EV_PAUSE);
        return;
    }
    // Settled once for the whole tick: when a ball is lost during the updates below, the actors
    // after it in this tick's order are still updated (those on paths look at the state
    // themselves and stop at once) and the clock still counts this tick down.
    const bool playing = m_state == FieldState::Playing;
    if (playing) PostEvent(EV_PLAY_TICK);

    m_shots.Merge();
    m_hazards.Merge();
    m_balls.Merge();
    m_overlays.Merge();
    // The sweep comes before the updates, so an actor that dies during them stays queued and is
    // still drawn once after this tick.
    GetDrawQueue().RemoveDead();
    m_blocks.Merge();
    m_effects.Merge();
    m_golds.Merge();
    m_extraLives.Merge();
    m_fans.Merge();
    m_launchers.Merge();

    if (playing) {
        // A mover sweeps against the others where they stand at that moment, so this order decides
        // who moves first when two actors meet. Changing it changes the course of play and with it
        // the digests.
        m_fans.UpdateAll();
        m_pPlayer->Update();
        m_balls.UpdateAll();
        m_shots.UpdateAll();
        m_hazards.UpdateAll();
        m_golds.UpdateAll();
        m_extraLives.UpdateAll();
        m_launchers.UpdateAll();
        // A negative value means no time limit, and the clock is then left alone.
        if (m_nTimeLeft >= 0) {
            --m_nTimeLeft;
            if (m_nTimeLeft == 29) PlaySound(FieldSound::kPipipi);
            // No particular ball is to blame, so all of them are lost. If an update above has
            // already ended the attempt, BallLost returns at once and that outcome stands.
            if (m_nTimeLeft == 0) BallLost(nullptr);
        }
    }
    // These two run in every state. The banners, bursts and rockets go on after the attempt is
    // decided, and so do the timers that post the retry or the next stage.
    m_effects.UpdateAll();
    m_overlays.UpdateAll();
    // On a fresh stage the panel waits until the caption has slid through; on a further attempt it
    // moves from the first tick.
    if (m_nFrameCount > 300 || !m_carried.fresh) m_pHudPanel->Update();
    // Last, so that the camera aims at where the player or effect stands after this tick's moves.
    MoveCamera();
}

void CPlayField::MoveCamera() {
    int target = m_pPlayer->body.x / 16 - kScreenWidth / 2;
    if (m_state != FieldState::Playing) {
        // Once the attempt is decided the camera follows the first living burst or rocket. With
        // none left the target is the camera's own position, so it rests.
        CBodyActor* effect = m_effects.FirstAlive();
        target = effect ? effect->body.x / 16 - kScreenWidth / 2 : CameraLeft();
    }
    // Within 32 pixels of the target the camera stands still; beyond that it covers 4 percent of
    // the excess per tick. A target 132 pixels to the right gives (132 - 32) * 0.04 = 4 pixels.
    double d = target - m_camera.x;
    if (d < -32)
        d = (d + 32) * 0.04;
    else if (d > 32)
        d = (d - 32) * 0.04;
    else
        d = 0;
    // Drops the slow end of the glide: with less than 2.5 pixels of excess the step would be under
    // 0.1, so the camera stops.
    if (std::fabs(d) < 0.1) d = 0;
    double x = m_camera.x + d;
    if (x < 0) x = 0;
    if (x > m_nWorldWidth - kScreenWidth) x = m_nWorldWidth - kScreenWidth;
    m_camera.x = x;
}

// ---- Draw ----

void CPlayField::Draw() {
    PLEXA* display = GetDisplay();
    if (!display) return;
    const int b = CameraLeft();
    // The tiles are laid from the offset within one tile, so they scroll with the camera. At
    // CameraLeft() 100 the offset is 36 and the first column starts at x = -36, partly beyond the
    // left edge.
    const int o64 = Mod(b, 64);
    for (int y = 0; y < kScreenHeight; y += 64)
        for (int x = -o64; x < kScreenWidth; x += 64)
            PatDraw(display, x, y, kBackgroundPattern, 256, BlitTable[0], nullptr);
    const int o60 = Mod(b, 60);
    for (int x = -o60; x < kScreenWidth; x += 60)
        PatDraw(display, x, 464, kFloorPattern, 256, BlitTable[0], nullptr);
    // After the background and the floor, so that every actor lies over them.
    GetDrawQueue().DrawAll();
}

void CPlayField::DrawPatternAt(Vec2i position, int pattern) {
    PLEXA* display = GetDisplay();
    if (!display) return;
    CSpriteRequest r;
    // World to screen: the camera's pixels are brought to sixteenths, subtracted, and the
    // difference is divided back. position.x 8000 with the camera at 100 gives (8000 - 1600) / 16
    // = 400.
    r.Reset()
        .Place((position.x - 16 * CameraLeft()) / 16, (position.y - 16 * CameraTop()) / 16, pattern)
        .Centre(0, 0)
        .Draw(display);
}

void CPlayField::DrawPatternBlendedAt(Vec2i position, int pattern, double level) {
    PLEXA* display = GetDisplay();
    const RopSet* rop = GetRopSet();
    // The blend tables come from the game as the display does; lacking either, nothing is drawn.
    if (!display || !rop) return;
    CSpriteRequest r;
    r.Reset()
        .Place((position.x - 16 * CameraLeft()) / 16, (position.y - 16 * CameraTop()) / 16, pattern)
        .Centre(0, 0)
        .TranslucentWith(*rop->Select(level))
        .Draw(display);
}

// ---- Outcomes ----

void CPlayField::BallLost(CBall* ball) {
    // The first outcome of an attempt stands. A second lost ball, or a loss after the last gold in
    // the same tick, changes nothing and starts no second timer.
    if (m_state != FieldState::Playing) return;
    PlaySound(FieldSound::kMiss);
    if (ball) {
        ball->alive = false;
        // The burst goes into the effects list, where MoveCamera looks for something to follow.
        m_effects.AddSpawned(new CBallBurst(*ball));
    } else {
        // Time is up: every living ball bursts. When a single ball is lost, the others stay alive
        // but stop, since balls are updated only while playing.
        m_balls.ForEachAlive([&](CBall& b) {
            b.alive = false;
            m_effects.AddSpawned(new CBallBurst(b));
        });
    }
    const bool livesLeft = m_nLives != 0;  // -1, a single stage, counts as lives left
    const int ticks = livesLeft ? kBannerMissTicks : kBannerGameOverTicks;
    m_overlays.AddSpawned(new CBanner(this, livesLeft ? kBannerMiss : kBannerGameOver, ticks));
    // The timer runs as long as the banner stays, 200 or 400 ticks, and then posts EV_RETRY in
    // both cases. The count of lives is not lowered here.
    m_overlays.AddSpawned(new CTimerActor(this, ticks, &CPlayField::OnMissTimer));
    m_state = FieldState::Missed;
}

void CPlayField::TargetTaken(CBall* ball) {
    // A gold touched after a ball was lost in the same tick no longer counts.
    if (m_state != FieldState::Playing) return;
    PlaySound(FieldSound::kGold);
    // Holds the count before this gold is taken off, so 1 means that this was the last one.
    const int remaining = m_nTargetsLeft--;
    if (remaining != 1) {
        m_overlays.AddSpawned(new CBanner(this, kBannerGold, kBannerGoldTicks));
        return;
    }
    m_overlays.AddSpawned(new CBanner(this, kBannerClear, kBannerClearTicks));
    m_overlays.AddSpawned(new CTimerActor(this, 300, &CPlayField::OnClearTimer));
    // The clear sound starts 10 ticks after the gold sound played above.
    m_overlays.AddSpawned(new CTimerActor(this, 10, &CPlayField::OnClearJingle));
    // The camera follows the rocket of the ball that took the last gold.
    m_effects.AddSpawned(new CBallRocket(*ball));
    ball->alive = false;
    m_balls.ForEachAlive([&](CBall& other) {
        // The other balls' rockets go to the overlays, not the effects, so that the camera's
        // search among the effects finds only the rocket of the ball that took the gold. Overlays
        // are updated in every state too, so these rockets still fly.
        m_overlays.AddSpawned(new CBallRocket(other));
        other.alive = false;
    });
    m_state = FieldState::Cleared;
    // The flow keeps the time of the clear; the next stage follows on the timer.
    PostEvent(EV_STAGE_CLEARED);
}

// Unlike the two outcomes above, this leaves m_state alone and does not ask for it: play goes on,
// and the event is posted for a single stage as well.
void CPlayField::ExtraLifeTaken() {
    PlaySound(FieldSound::kGold);
    m_overlays.AddSpawned(new CBanner(this, kBannerExtraLife, kBannerExtraLifeTicks));
    // Only a stage set counts tries; its flow controller adds the life to its own count.
    if (m_nStageIndex >= 0) ++m_nLives;
    PostEvent(EV_EXTRA_LIFE);
}

CarriedState CPlayField::MakeCarriedState() const {
    CarriedState next;
    next.takenIds = m_carried.takenIds;
    next.cameraX = CameraLeft();
    next.cameraY = CameraTop();
    // Tells the next field to take over the camera and the panel's slide instead of placing them
    // anew, and to let the panel move without waiting for the caption.
    next.fresh = false;
    next.stage = m_pStage;
    next.hudSlide = m_pHudPanel->slide;
    return next;
}

void CPlayField::OnMissTimer() {
    // Posted with or without lives left; this field makes no distinction between the two.
    PostEvent(EV_RETRY);
}

void CPlayField::OnClearTimer() {
    PostEvent(EV_NEXT_STAGE);
}

void CPlayField::OnClearJingle() {
    PlaySound(FieldSound::kClear);
}

// ---- Through the game ----

void CPlayField::PlaySound(int id, int volume) {
    // The field can exist without game services: sounds and events are then dropped, and the
    // getters below return null, which makes the drawing methods return early.
    if (m_pGame) m_pGame->PlaySound(id, volume);
}

void CPlayField::PostEvent(int event) {
    if (m_pGame) m_pGame->PostEvent(event, 0, 0);
}

PLEXA* CPlayField::GetDisplay() const {
    return m_pGame ? m_pGame->GetDisplay() : nullptr;
}

const RopSet* CPlayField::GetRopSet() const {
    // Points into the game's own set, so the pointer must not be kept longer than the game
    // services live.
    return m_pGame ? &m_pGame->GetRopSet() : nullptr;
}
