#include "Solver.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <random>
#include <thread>
#include <vector>

#include "Simulator.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Paths.h"
#include "base/Stream.h"
#include "field/Ball.h"
#include "field/PlayField.h"
#include "field/Player.h"
#include "field/StageObjects.h"
#include "game/StageFile.h"
#include "headless/HeadlessFrame.h"
#include "headless/HeadlessServices.h"
#include "headless/RecordingHost.h"
#include "headless/TempFolder.h"
#include "input/GameInput.h"
#include "stage/MapDoc.h"
#include "stage/StageSet.h"
#include "stage/TileMap.h"

// How the search works.
//
// The play field cannot be copied, but the whole process can: a forked child starts with the
// field exactly as it is. So at every step the search forks one child per candidate plan; each
// plays its plan for a short segment and then a default plan for a while longer, and reports
// how it went (golds taken and when, a ball lost and when, how near a ball came to a gold). The
// parent then plays the best plan's segment itself and records its polls. When no gold has been
// taken for a long time, it goes back to the last gold taken (replaying the polls up to there
// into a fresh field) and tries again with its plans jittered; after a few such returns it starts
// over with another seed. Everything the children report is gathered before choosing, so the
// result depends on the seed alone, not on the order the children finish in.

namespace {

constexpr double kUnitsPerPixel = 16.0;
constexpr double kGravity = 0.017;     // pixels per tick per tick
constexpr double kBallRadiusX = 64.0;  // the ball's oval, pixels
constexpr double kBallRadiusY = 44.8;
constexpr double kShotStartY = 426.0;  // where a shot appears, pixels
constexpr double kShotSpeed = 10.0;    // pixels per tick, upward
constexpr double kShotHalfHeight = 4.0;

// The buttons a candidate gives for a stretch of ticks.
struct Plan {
    int ball = 0;       // which alive ball, in list order
    bool steer = true;  // true: push the ball toward a gold; false: hit at a fixed offset
    int gold = -1;      // steering target, an alive gold in list order; -1 the nearest
    double offset = 0;  // fixed hits: where the shot meets the ball, -1 left edge .. 1 right edge
    bool fire = true;
    double gain = 1.0;  // steering: how hard to push sideways
    double lead = 0;    // steering: pixels to aim beside the gold
};

// What a plan did, as one child reports it.
struct Outcome {
    double score = -std::numeric_limits<double>::infinity();
    int golds = 0;  // golds taken during the evaluation
    int cleared = 0;
    int lost = 0;
    double nearest = 1e9;  // the smallest distance of a ball to a gold seen, pixels
};

struct Point {
    double x, y;
};

// Path costs from a gold's cell to every cell a ball's centre can be in, going around full
// blocks; computed once per cell and kept. A step costs 10 (14 diagonally), more where the ball,
// wider than two tiles, would rub against blocks on either side or against a half block.
class CDistanceMaps {
public:
    explicit CDistanceMaps(const CTileMap& map)
        : m_nWidth(map.GetWidth()), m_nHeight(map.GetHeight()) {
        m_kind.resize(static_cast<size_t>(m_nWidth) * m_nHeight, kOpen);
        for (int r = 0; r < m_nHeight; ++r)
            for (int c = 0; c < m_nWidth; ++c) {
                const int code = map.GetCell(c, r);
                if (code == 1 || code == 6 || code == 11)
                    m_kind[Index(c, r)] = kFull;
                else if (code >= 2 && code <= 15)
                    m_kind[Index(c, r)] = kHalf;
            }
    }

    // Pixels from a ball at (bx, by) to a gold at (gx, gy): along the cheapest path where
    // blocks are in the way, straight where they are not.
    double Distance(double bx, double by, double gx, double gy) {
        const double straight = std::hypot(gx - bx, gy - by);
        const std::vector<int>& d = Map(Cell(gx, m_nWidth), Cell(gy, m_nHeight));
        const int cost = d[Index(Cell(bx, m_nWidth), Cell(by, m_nHeight))];
        if (cost < 0) return straight + 5000;  // walled off from it
        return std::max(straight, kTilePixels * (cost - 10) / 10.0);
    }

    // Where to steer a ball at (bx, by) on its way to the gold at (gx, gy): a few cells ahead
    // along the cheapest path, or the gold itself once it is near.
    Point Waypoint(double bx, double by, double gx, double gy) {
        const std::vector<int>& d = Map(Cell(gx, m_nWidth), Cell(gy, m_nHeight));
        int c = Cell(bx, m_nWidth), r = Cell(by, m_nHeight);
        if (d[Index(c, r)] < 0) return {gx, gy};
        for (int step = 0; step < 3; ++step) {
            if (d[Index(c, r)] <= 14) return {gx, gy};
            int bestC = c, bestR = r;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nc = c + dx, nr = r + dy;
                    if (nc < 0 || nr < 0 || nc >= m_nWidth || nr >= m_nHeight) continue;
                    const int v = d[Index(nc, nr)];
                    if (v >= 0 && v < d[Index(bestC, bestR)]) {
                        bestC = nc;
                        bestR = nr;
                    }
                }
            if (bestC == c && bestR == r) break;
            c = bestC;
            r = bestR;
        }
        return {(c + 0.5) * kTilePixels, (r + 0.5) * kTilePixels};
    }

private:
    enum : uint8_t { kOpen, kHalf, kFull };
    static int Clamp(int v, int n) { return v < 0 ? 0 : v >= n ? n - 1 : v; }
    static int Cell(double pixels, int n) {
        return Clamp(static_cast<int>(pixels / kTilePixels), n);
    }
    size_t Index(int c, int r) const { return static_cast<size_t>(r) * m_nWidth + c; }
    bool Full(int c, int r) const {
        return c < 0 || r < 0 || c >= m_nWidth || r >= m_nHeight || m_kind[Index(c, r)] == kFull;
    }
    // What entering a cell costs beyond the step.
    int Tightness(int c, int r) const {
        return 15 * (Full(c - 1, r) + Full(c + 1, r)) + (m_kind[Index(c, r)] == kHalf ? 10 : 0);
    }

    const std::vector<int>& Map(int c, int r) {
        const size_t key = Index(c, r);
        auto it = m_maps.find(key);
        if (it != m_maps.end()) return it->second;
        std::vector<int> d(m_kind.size(), -1);
        using Item = std::pair<int, size_t>;  // cost, cell
        std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
        d[key] = 0;
        queue.emplace(0, key);
        while (!queue.empty()) {
            const auto [cost, cell] = queue.top();
            queue.pop();
            if (cost > d[cell]) continue;
            const int x = static_cast<int>(cell % m_nWidth), y = static_cast<int>(cell / m_nWidth);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    // A diagonal step may not cut a blocked corner.
                    if ((!dx && !dy) || Full(nx, ny) || Full(x, ny) || Full(nx, y)) continue;
                    const size_t i = Index(nx, ny);
                    const int next = cost + (dx && dy ? 14 : 10) + Tightness(nx, ny);
                    if (d[i] < 0 || next < d[i]) {
                        d[i] = next;
                        queue.emplace(next, i);
                    }
                }
        }
        return m_maps.emplace(key, std::move(d)).first->second;
    }

    int m_nWidth;
    int m_nHeight;
    std::vector<uint8_t> m_kind;
    std::map<size_t, std::vector<int>> m_maps;
};

// The buttons of the next poll, set before each tick.
class CManualInput : public IInputReplay {
public:
    ButtonState NextPoll() override { return next; }
    ButtonState next;
};

template <class T>
T* NthAlive(const CActorListOf<T>& list, int n) {
    T* found = nullptr;
    int i = 0;
    list.ForEachAlive([&](T& a) {
        if (i++ == n) found = &a;
    });
    return found;
}

template <class T>
int CountAlive(const CActorListOf<T>& list) {
    int n = 0;
    list.ForEachAlive([&](T&) { ++n; });
    return n;
}

// A play field and the buttons down at its last tick.
struct Run {
    CRefPtr<CPlayField> field;
    int down = 0;
};

Point PixelsOf(const CBodyActor& a) {
    return {a.body.x / kUnitsPerPixel, a.body.y / kUnitsPerPixel};
}

// The field, the input and the stage the search plays on; one per process.
class CSearch {
public:
    // Without a data root the search runs on no display and keeps the process's host.
    CSearch(const SolveOptions& o, const std::string& dataRoot)
        : m_options(o),
          m_host(dataRoot.empty() ? nullptr : std::make_unique<CRecordingHost>()),
          m_frame(dataRoot.empty() ? nullptr : std::make_unique<CHeadlessFrame>(dataRoot)),
          m_services(m_frame ? m_frame->GetDisplay() : nullptr, MakeInput()) {
        if (m_frame && !m_frame->IsReady())
            throw CSimError(dataRoot + "data/bmps.dar: not a usable pattern archive");
        if (m_host) m_host->echo = false;
        LoadStage();
        m_pDistances = std::make_unique<CDistanceMaps>(m_pMap->m_tileMap);
        m_nTimeLimitTicks = m_pMap->m_nTimeLimit > 0 ? int64_t{100} * m_pMap->m_nTimeLimit - 1 : -1;
    }

    int64_t TimeLimitTicks() const { return m_nTimeLimitTicks; }
    int StageCount() const { return m_nStageCount; }

    // A first attempt at the stage, as the flow makes it.
    Run NewRun() {
        Run run;
        StagePosition position;
        if (m_nStageCount >= 0) position = {m_options.stageIndex, m_nStageCount, m_nLives};
        run.field = MakeRef<CPlayField>(&m_services, m_pMap.Get(), CarriedState{}, position);
        return run;
    }

    // One tick with these buttons down, as a keyboard gives them; returns the poll the field
    // read.
    ButtonState Tick(Run& run, int down) {
        m_pInput->next = {down, down & ~run.down};
        run.down = down;
        run.field->Tick();
        ++m_nSimulated;
        return m_pInput->next;
    }
    void Replay(Run& run, const std::vector<ButtonState>& polls) {
        for (const ButtonState& p : polls) {
            m_pInput->next = p;
            run.down = p.held;
            run.field->Tick();
            ++m_nSimulated;
        }
    }

    // The buttons plan gives on this tick.
    int Control(const Run& run, const Plan& plan) {
        CPlayField& field = *run.field;
        CPlayer* player = field.GetPlayer();
        CBall* ball = NthAlive(field.Balls(), plan.ball);
        if (!ball) ball = field.Balls().FirstAlive();
        if (!ball || !player) return 0;
        const Point b = PixelsOf(*ball);
        const double vx = ball->body.vx / kUnitsPerPixel, vy = ball->body.vy / kUnitsPerPixel;
        const double px = player->body.x / kUnitsPerPixel, pvx = player->body.vx / kUnitsPerPixel;

        // When a shot fired now would meet the ball (ballistic flight, no walls).
        double t = 0;
        for (int i = 0; i < 6; ++i) {
            const double ballBottom = b.y + vy * t + 0.5 * kGravity * t * t + kBallRadiusY * 0.8;
            t = std::clamp((kShotStartY - kShotHalfHeight - ballBottom) / kShotSpeed, 0.0, 60.0);
        }
        const double meetX = b.x + vx * t;

        double offset = plan.offset;
        bool wantFire = plan.fire;
        if (plan.steer) {
            CGold* gold = plan.gold >= 0 ? NthAlive(field.Golds(), plan.gold) : nullptr;
            if (!gold) gold = Nearest(field, *ball);
            if (gold) {
                const Point gp = PixelsOf(*gold);
                const Point g = m_pDistances->Waypoint(b.x, b.y, gp.x, gp.y);
                const double aim = g.x + plan.lead;
                const double wantVx = std::clamp(plan.gain * (aim - b.x) / 90.0, -2.5, 2.5);
                // A shot left of centre pushes right, and the other way round.
                offset = std::clamp(-(wantVx - vx) * 0.9, -0.75, 0.75);
                // Lift the ball while it is below the gold, or about to sink onto the floor.
                wantFire = plan.fire && ((b.y > g.y - 10 && vy > -2.5) || vy > 1.5);
            }
        }
        const double wantX = meetX + offset * kBallRadiusX;

        int down = 0;
        const double error = wantX - (px + 4 * pvx);  // where the player coasts to
        if (error > 2)
            down |= BTN_RIGHT;
        else if (error < -2)
            down |= BTN_LEFT;
        if (wantFire && std::fabs(wantX - px) < 10 && player->fireCooldown <= 1 &&
            !(run.down & BTN_FIRE))
            down |= BTN_FIRE;
        return down;
    }

    // How near the balls are to the golds: the least grid distance from any ball to any gold.
    double Nearness(CPlayField& field) {
        double best = 1e9;
        field.Balls().ForEachAlive([&](CBall& ball) {
            const Point b = PixelsOf(ball);
            field.Golds().ForEachAlive([&](CGold& gold) {
                const Point g = PixelsOf(gold);
                best = std::min(best, m_pDistances->Distance(b.x, b.y, g.x, g.y));
            });
        });
        return best;
    }

    // Plays plan for segment ticks and the default plan for lookahead more, from run as it is.
    Outcome Evaluate(Run& run, const Plan& plan, int segment, int lookahead) {
        CPlayField& field = *run.field;
        Outcome out;
        const int goldsBefore = field.GetTargetsLeft();
        double score = 0;
        Plan fallback;  // steer the first ball toward the nearest gold
        for (int t = 1; t <= segment + lookahead; ++t) {
            const int left = field.GetTargetsLeft();
            Tick(run, Control(run, t <= segment ? plan : fallback));
            if (field.GetTargetsLeft() < left) score += 1e6 - 100.0 * t;
            if (field.GetState() == FieldState::Cleared) {
                out.cleared = 1;
                score += 1e8 - 1000.0 * t;
                break;
            }
            if (field.GetState() == FieldState::Missed) {
                out.lost = 1;
                score -= 1e9 - 1e4 * t;
                break;
            }
            if (t % 3 == 0) out.nearest = std::min(out.nearest, Nearness(field));
        }
        out.golds = goldsBefore - field.GetTargetsLeft();
        if (!out.cleared) score -= out.nearest;
        out.score = score;
        return out;
    }

    int64_t SimulatedTicks() const { return m_nSimulated; }
    void AddSimulated(int64_t n) { m_nSimulated += n; }

private:
    CGold* Nearest(CPlayField& field, CBall& ball) {
        const Point b = PixelsOf(ball);
        CGold* best = nullptr;
        double bestD = 0;
        field.Golds().ForEachAlive([&](CGold& gold) {
            const Point g = PixelsOf(gold);
            const double d = m_pDistances->Distance(b.x, b.y, g.x, g.y);
            if (!best || d < bestD) {
                best = &gold;
                bestD = d;
            }
        });
        return best;
    }

    void LoadStage() {
        const std::string& path = m_options.stageFile;
        try {
            if (IsSingleStageFile(path)) {
                if (m_options.stageIndex != 0) throw CSimError("a single stage has only stage 0");
                CFile file(path, CFile::modeRead);
                LoadMapDocument(file, m_pMap);
            } else {
                if (!m_set.OpenStageSet(path, {})) throw CSimError(path + ": " + Joined());
                m_nStageCount = m_set.GetStageCount();
                if (m_options.stageIndex >= m_nStageCount)
                    throw CSimError(FormatString("there is no stage %d: the set has %d",
                                                 m_options.stageIndex, m_nStageCount));
                m_set.LoadStage(m_options.stageIndex, m_pMap);
                m_nLives = m_set.m_pProject->m_nLives;
            }
        } catch (const CException& e) {
            throw CSimError(path + ": " + e.GetErrorMessage());
        }
        if (!m_pMap) throw CSimError(path + ": the stage did not load");
    }
    std::string Joined() const {
        std::string s;
        if (m_host)
            for (const std::string& m : m_host->messages) s += (s.empty() ? "" : "; ") + m;
        return s.empty() ? "the stage set did not open" : s;
    }

    const SolveOptions& m_options;
    std::unique_ptr<IInputReplay> MakeInput() {
        auto input = std::make_unique<CManualInput>();
        m_pInput = input.get();
        return input;
    }

    std::unique_ptr<CRecordingHost> m_host;
    std::unique_ptr<CHeadlessFrame> m_frame;
    CManualInput* m_pInput = nullptr;
    CHeadlessServices m_services;
    CStageSet m_set;
    CRefPtr<CQuilEditDoc> m_pMap;
    std::unique_ptr<CDistanceMaps> m_pDistances;
    int m_nStageCount = -1;
    int m_nLives = -1;
    int64_t m_nTimeLimitTicks = -1;
    int64_t m_nSimulated = 0;
};

// Evaluates every plan from field as it is, each in a forked child, at most parallel at once.
// Plans whose child could not be started are evaluated here, on a field replayed from polls.
std::vector<Outcome> EvaluateAll(CSearch& search, Run& run, const std::vector<ButtonState>& polls,
                                 const std::vector<Plan>& plans, int segment, int lookahead,
                                 int parallel) {
    std::vector<Outcome> out(plans.size());
    struct Child {
        size_t plan;
        pid_t pid;
        int fd;
    };
    std::vector<Child> running;
    auto collect = [&](Child c) {
        Outcome o;
        size_t got = 0;
        auto* p = reinterpret_cast<char*>(&o);
        while (got < sizeof o) {
            const ssize_t n = read(c.fd, p + got, sizeof o - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        close(c.fd);
        int status = 0;
        while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (got == sizeof o) {
            out[c.plan] = o;
        } else {
            // The child died: evaluate it here the slow way.
            Run copy = search.NewRun();
            search.Replay(copy, polls);
            out[c.plan] = search.Evaluate(copy, plans[c.plan], segment, lookahead);
        }
        search.AddSimulated(segment + lookahead);
    };
    std::fflush(nullptr);
    for (size_t i = 0; i < plans.size(); ++i) {
        if (static_cast<int>(running.size()) >= parallel) {
            collect(running.front());
            running.erase(running.begin());
        }
        int fds[2];
        pid_t pid = -1;
        if (pipe(fds) == 0) {
            pid = fork();
            if (pid < 0) {
                close(fds[0]);
                close(fds[1]);
            }
        }
        if (pid == 0) {
            close(fds[0]);
            const Outcome o = search.Evaluate(run, plans[i], segment, lookahead);
            const char* p = reinterpret_cast<const char*>(&o);
            size_t done = 0;
            while (done < sizeof o) {
                const ssize_t n = write(fds[1], p + done, sizeof o - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            _exit(0);  // no destructors, no exit handlers: the parent owns all of that
        }
        if (pid < 0) {
            Run copy = search.NewRun();
            search.Replay(copy, polls);
            out[i] = search.Evaluate(copy, plans[i], segment, lookahead);
            continue;
        }
        close(fds[1]);
        running.push_back({i, pid, fds[0]});
    }
    for (const Child& c : running) collect(c);
    return out;
}

// The candidate plans of one step: steering at every gold and at the nearest with a few gains
// and leads, fixed hits across the ball, and waiting, for every ball; jittered when asked.
std::vector<Plan> Candidates(CPlayField& field, std::mt19937& rng, double jitter) {
    std::vector<Plan> plans;
    const int balls = std::min(CountAlive(field.Balls()), 3);
    const int golds = std::min(CountAlive(field.Golds()), 6);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int b = 0; b < std::max(balls, 1); ++b) {
        for (int g = -1; g < golds; ++g)
            for (double gain : {0.6, 1.6}) {
                Plan p;
                p.ball = b;
                p.gold = g;
                p.gain = gain;
                plans.push_back(p);
            }
        for (double lead : {-60.0, 60.0}) {
            Plan p;
            p.ball = b;
            p.lead = lead;
            plans.push_back(p);
        }
        for (double offset : {-0.6, -0.3, 0.0, 0.3, 0.6}) {
            Plan p;
            p.ball = b;
            p.steer = false;
            p.offset = offset;
            plans.push_back(p);
        }
    }
    Plan wait;
    wait.steer = false;
    wait.fire = false;
    plans.push_back(wait);
    if (jitter > 0)
        for (Plan& p : plans) {
            p.offset = std::clamp(p.offset + 0.3 * jitter * unit(rng), -0.8, 0.8);
            p.gain *= 1 + 0.5 * jitter * unit(rng);
            p.lead += 60 * jitter * unit(rng);
        }
    return plans;
}

}  // namespace

SolveResult SolveStage(const SolveOptions& o) {
    const auto began = std::chrono::steady_clock::now();
    const std::string root = o.sharedProcess ? std::string() : FindDataRoot(o.dataRoot);
    if (root.empty() && !o.sharedProcess)
        throw CSimError(o.dataRoot.empty() ? "data/bmps.dar was not found beside the program or in "
                                             "the build tree; give the data folder"
                                           : o.dataRoot + ": no data/bmps.dar there");
    auto say = [&](const std::string& line) {
        if (o.progress) o.progress(line);
    };
    SolveResult result;
    std::vector<ButtonState> found, partial;
    auto stop = [&] {
        if (!result.cancelled && o.cancelled && o.cancelled()) result.cancelled = true;
        return result.cancelled;
    };
    {
        // The environment belongs to the whole process: a program that shares it keeps it.
        std::optional<CScopedEnv> dataDir;
        std::optional<CPrivateDataHome> home;
        if (!o.sharedProcess) {
            dataDir.emplace("QUILLORVANE_DATA_DIR", root);
            home.emplace();
        }
        CSearch search(o, root);

        int64_t maxTicks = o.maxTicks;
        if (maxTicks < 0) maxTicks = search.TimeLimitTicks() > 0 ? search.TimeLimitTicks() : 12000;
        const int effort = std::clamp(o.effort, 1, 10);
        const int segment = 20;
        const int lookahead = 100 + 30 * effort;
        // Steps without a gold before going back, goings back before starting over, starts.
        const int stallSteps = (900 + 150 * effort) / segment;
        const int returns = 2 + effort;
        const int restarts = 1 + effort;
        const int parallel =
            std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);

        for (int restart = 0; restart < restarts && !result.cleared && !stop(); ++restart) {
            std::mt19937 rng(o.seed * 7919u + static_cast<uint32_t>(restart));
            std::vector<ButtonState> polls;
            Run run = search.NewRun();
            size_t checkpoint = 0;  // polls up to the last gold taken
            int stalled = 0, goneBack = 0;
            // A step that brings a ball nearer to a gold than ever since the last gold counts
            // as progress too: long ways take longer than the patience for a gold.
            double closest = search.Nearness(*run.field);
            double jitter = restart > 0 ? 0.5 : 0.0;
            while (static_cast<int64_t>(polls.size()) < maxTicks && !stop()) {
                const std::vector<Plan> plans = Candidates(*run.field, rng, jitter);
                const std::vector<Outcome> outcomes =
                    EvaluateAll(search, run, polls, plans, segment, lookahead, parallel);
                size_t best = 0;
                for (size_t i = 1; i < plans.size(); ++i)
                    if (outcomes[i].score > outcomes[best].score) best = i;

                CPlayField& field = *run.field;
                const int goldsBefore = field.GetTargetsLeft();
                for (int t = 0; t < segment && field.GetState() == FieldState::Playing &&
                                static_cast<int64_t>(polls.size()) < maxTicks;
                     ++t)
                    polls.push_back(search.Tick(run, search.Control(run, plans[best])));
                if (o.onStep)
                    o.onStep({restart, restarts, static_cast<int64_t>(polls.size()), maxTicks,
                              field.GetTargetsTotal() - field.GetTargetsLeft(),
                              field.GetTargetsTotal()});
                if (field.GetState() == FieldState::Cleared) {
                    result.cleared = true;
                    break;
                }
                if (field.GetState() == FieldState::Missed) {
                    // Even the best plan loses a ball: go back and try otherwise.
                    stalled = stallSteps;
                } else if (field.GetTargetsLeft() < goldsBefore) {
                    checkpoint = polls.size();
                    stalled = 0;
                    goneBack = 0;
                    jitter = restart > 0 ? 0.5 : 0.0;
                    closest = search.Nearness(field);
                    say(FormatString("  tick %zu: %d of %d golds taken", polls.size(),
                                     field.GetTargetsTotal() - field.GetTargetsLeft(),
                                     field.GetTargetsTotal()));
                } else if (const double near = search.Nearness(field); near < closest - 24) {
                    closest = near;
                    stalled = 0;
                } else {
                    ++stalled;
                }
                if (stalled >= stallSteps || static_cast<int64_t>(polls.size()) >= maxTicks) {
                    const int taken = field.GetTargetsTotal() - field.GetTargetsLeft();
                    if (taken > result.partialGolds || partial.empty()) {
                        result.partialGolds = taken;
                        partial = polls;
                    }
                }
                if (stalled >= stallSteps) {
                    if (++goneBack > returns) break;
                    polls.resize(checkpoint);
                    run = search.NewRun();
                    search.Replay(run, polls);
                    stalled = 0;
                    closest = search.Nearness(*run.field);
                    jitter = std::min(1.0, 0.35 * goneBack);
                    say(FormatString("  back to tick %zu (try %d)", checkpoint, goneBack));
                }
            }
            if (result.cleared)
                found = std::move(polls);
            else if (!result.cancelled)
                say(FormatString("start %d found nothing%s", restart + 1,
                                 restart + 1 < restarts ? "; starting over" : ""));
        }
        result.simulatedTicks = search.SimulatedTicks();
    }

    CReplay header;
    header.stageFileName = GetFileNamePart(o.stageFile);
    header.stageCrc = StageFileCrc(o.stageFile);
    header.start = {false, o.stageIndex, -1};
    if (!result.cleared) {
        result.partial = header;
        for (const ButtonState& p : partial) result.partial.Add(p);
    }
    if (result.cleared) {
        result.replay = header;
        for (const ButtonState& p : found) result.replay.Add(p);
        result.ticks = result.replay.GetPollCount();
    }
    if (result.cleared && !o.sharedProcess) {
        // The proof: a full run through the flow controllers, as the program plays it.
        SimOptions check;
        check.stageFile = o.stageFile;
        check.replay = result.replay;
        check.dataRoot = root;
        check.digestEvery = 0;
        check.echoMessages = false;
        result.checked = RunSimulation(check).AllCleared();
        if (!result.checked) {
            say("the replay found does not clear the stage in a full run");
            result.cleared = false;
        }
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result;
}
