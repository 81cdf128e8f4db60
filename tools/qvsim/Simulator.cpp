/*
 * Runs the game core on a stage file without a window, from a replay or for a set number of ticks,
 * and describes the outcome. RunSimulation checks the options, sets up folders, host and display,
 * opens the stage file and then ticks the game. After each tick CRunWatcher records scenes and
 * attempts in the shared SimResult, and digests and frames are taken where they are due. Once the
 * loop ends, the watcher sums the attempts up by stage, and SimReport can turn the result into
 * JSON. A run that cannot be set up ends in a CSimError.
 */
#include "Simulator.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <typeinfo>

#include "PngFile.h"
#include "audio/SoundBackend.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Paths.h"
#include "field/PlayField.h"
#include "game/EndingScene.h"
#include "game/Game.h"
#include "game/PauseScene.h"
#include "game/StageFile.h"
#include "game/StageFlow.h"
#include "game/TitleScene.h"
#include "headless/HeadlessFrame.h"
#include "headless/RecordingHost.h"
#include "headless/TempFolder.h"
#include "input/GameInput.h"
#include "scene/Scene.h"

namespace {

// Removes the present sink again however the run ends.
struct CSinkGuard {
    // The sinks capture locals of RunSimulation by reference, so none may stay installed after it.
    ~CSinkGuard() { PlexaSetPresentSink({}); }
};

// The play field being played: the current scene, or the one the pause menu holds.
CPlayField* PlayedField(CScene* current) {
    // A null scene fails both casts and gives null. Looking through the pause menu lets digests go
    // on while the game is paused.
    if (auto* field = dynamic_cast<CPlayField*>(current)) return field;
    if (auto* pause = dynamic_cast<CPauseScene*>(current)) return pause->GetPlayScene();
    return nullptr;
}

// "a" and "b" become "a; b"; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += (s.empty() ? "" : "; ") + l;
    return s;
}

// Follows the scenes and the attempts at stages tick by tick, without holding any scene: a
// reference kept here would keep a scene alive longer than the game does.
class CRunWatcher {
public:
    explicit CRunWatcher(SimResult& result) : m_result(result) {}

    // After each tick (and once before the first, with tick 0).
    void Observe(CScene* current, int64_t tick) {
        // The same scene ticked once more, or another scene took over (a new scene has not
        // ticked yet, and one coming back from the pause menu has not ticked since).
        const bool switched =
            current != m_pLast || (current && current->GetFrameCount() != m_nLastFrameCount + 1);
        // Kept before the members change, because Update needs to know whether the pause menu was
        // up on the tick before.
        const bool wasPaused = m_bLastWasPause;
        // What kind of scene it is is looked up when it takes over, not on every tick.
        if (switched) {
            // The frame count also reveals a new scene that was given the address of a freed one:
            // if the old scene was last seen at 40, it would now show 41, while the new one shows
            // 0.
            m_pCurrentField = dynamic_cast<CPlayField*>(current);
            m_bCurrentIsPause = dynamic_cast<CPauseScene*>(current) != nullptr;
        }
        CPlayField* field = m_pCurrentField;
        if (switched && current != m_pLast) {
            m_result.scenes.push_back({tick, current ? SceneClassName(*current) : "none"});
            if (dynamic_cast<CEndingScene*>(current)) m_result.ending = true;
            if (auto* title = dynamic_cast<CTitleScene*>(current))
                m_result.continueStage = title->GetContinueStage();
        }
        if (switched) {
            // A field that comes back from the pause menu has frames behind it and is still the
            // attempt's field, so the attempt goes on. A count of 0 means a fresh field, even at
            // the same address. The pause menu itself neither ends nor starts an attempt.
            const bool sameAttempt = field && field == m_pField && field->GetFrameCount() > 0;
            if (!sameAttempt && !m_bCurrentIsPause) {
                // The old attempt has to be closed before Begin adds a new one, since both work on
                // the last entry of the list.
                Abandon(tick);
                if (field) Begin(*field, tick);
            }
        }
        if (field && field == m_pField) Update(*field, tick, wasPaused);
        // These three are set last, as everything above compares the current scene with the tick
        // before.
        m_pLast = current;
        m_nLastFrameCount = current ? current->GetFrameCount() : 0;
        m_bLastWasPause = m_bCurrentIsPause;
    }

    // Call this once, after the last Observe, because it adds to the attempt counts. A stage
    // counts as cleared if any attempt cleared it, but its golds are those of its last attempt.
    // With 5 golds, a miss with 3 left followed by a clear with 0 left gives 2 attempts, cleared,
    // 0 left.
    void Finish() {
        for (AttemptResult& a : m_result.attempts) {
            StageResult* stage = nullptr;
            for (StageResult& s : m_result.stages)
                if (s.stageIndex == a.stageIndex) stage = &s;
            if (!stage) {
                // The push may move the vector's storage, so the pointer is taken from the new
                // last element afterwards.
                m_result.stages.push_back({});
                stage = &m_result.stages.back();
                stage->stageIndex = a.stageIndex;
            }
            ++stage->attempts;
            stage->cleared = stage->cleared || a.outcome == "cleared";
            stage->goldsTotal = a.goldsTotal;
            stage->goldsLeft = a.goldsLeft;
        }
    }

private:
    void Begin(CPlayField& field, int64_t tick) {
        AttemptResult a;
        a.stageIndex = field.GetStageIndex();
        a.livesAtStart = field.GetLives();
        a.startTick = tick;
        a.goldsTotal = field.GetTargetsTotal();
        // Both counts start out equal, so an attempt that ends at once shows no golds taken.
        a.goldsAtStart = a.goldsLeft = field.GetTargetsLeft();
        m_result.attempts.push_back(a);
        m_pField = &field;
    }
    void Update(CPlayField& field, int64_t tick, bool fromPause) {
        AttemptResult& a = m_result.attempts.back();
        // The golds are brought up to date even after the outcome is known. The outcome and
        // endTick are set once, on the first tick that shows the field cleared or missed.
        a.goldsLeft = field.GetTargetsLeft();
        if (a.outcome != "playing") return;
        switch (field.GetState()) {
            case FieldState::Playing:
                return;
            case FieldState::Cleared:
                a.outcome = "cleared";
                break;
            case FieldState::Missed:
                // The pause menu is asked about first: a field found missed right after it was
                // given up, whatever the clock says. Otherwise no time left means the time ran
                // out, and anything else is a plain miss.
                a.outcome = fromPause ? "gave up" : field.GetTimeLeft() == 0 ? "time up" : "missed";
                break;
        }
        a.endTick = tick;
    }
    // The attempt in progress ends without an outcome of its own.
    void Abandon(int64_t tick) {
        // A field is only set by Begin, which also adds an attempt, so back() is valid whenever
        // m_pField is not null. An outcome already decided is kept.
        if (m_pField && m_result.attempts.back().outcome == "playing") {
            m_result.attempts.back().outcome = "abandoned";
            m_result.attempts.back().endTick = tick;
        }
        m_pField = nullptr;
    }

    SimResult& m_result;
    CScene* m_pLast = nullptr;  // compared, never used: it may be gone
    int m_nLastFrameCount = 0;
    bool m_bLastWasPause = false;
    CPlayField* m_pCurrentField = nullptr;  // the current scene as a play field, or null
    bool m_bCurrentIsPause = false;
    CPlayField* m_pField = nullptr;  // the attempt's field; used only while it is current
};

}  // namespace

// Covers the stages that were attempted, not the whole set, and is false when there were none.
// Each must have been cleared at some time and have no golds left in its last attempt.
bool SimResult::AllCleared() const {
    if (stages.empty()) return false;
    for (const StageResult& s : stages)
        if (!s.cleared || s.goldsLeft != 0) return false;
    return true;
}

// A hundred ticks make one second of play: 6000 ticks run in 2 seconds are 60 seconds of play, a
// factor of 30. Without a measured time the result is 0, which avoids the division.
double SimResult::SpeedFactor() const {
    return seconds > 0 ? static_cast<double>(ticks) / 100.0 / seconds : 0;
}

// Always 16 lower-case digits, so 255 becomes "00000000000000ff".
std::string DigestText(uint64_t digest) {
    return FormatString("%016llx", static_cast<unsigned long long>(digest));
}

SimResult RunSimulation(const SimOptions& o) {
    SimResult result;
    result.stageFile = o.stageFile;
    const bool single = IsSingleStageFile(o.stageFile);
    try {
        result.stageCrc = StageFileCrc(o.stageFile);
    } catch (const CException& e) {
        throw CSimError("the stage file cannot be read: " + e.GetErrorMessage());
    }
    ReplayStart start = o.start;
    if (o.replay) {
        // A replay holds input, not results, so it is refused on a stage file with other contents,
        // where the same input could lead elsewhere.
        if (o.replay->stageCrc != result.stageCrc)
            throw CSimError(FormatString(
                "the replay was recorded on \"%s\" with CRC-32 %08X, but %s has CRC-32 %08X: the "
                "stage file has changed since, or it is another file",
                o.replay->stageFileName.c_str(), o.replay->stageCrc, o.stageFile.c_str(),
                result.stageCrc));
        start = o.replay->start;
        result.replayPolls = o.replay->GetPollCount();
        result.speed = o.replay->speed;
    } else if (o.ticks < 0) {
        throw CSimError("without a replay, give the number of ticks to run");
    }
    // Tested once the start is settled, so a start that came from the replay is checked as well.
    if (single && (start.title || start.stageIndex != 0))
        throw CSimError("a single stage has no title and only stage 0; this run starts at " +
                        FormatReplayStart(start));
    result.start = start;
    if (!o.frames.empty() && o.pngDir.empty() && !o.frameSink)
        throw CSimError("frames need a folder for the PNGs");

    const std::string root = FindDataRoot(o.dataRoot);
    if (root.empty())
        throw CSimError(o.dataRoot.empty()
                            ? "data/bmps.dar was not found beside the program or in the build "
                              "tree; give the data folder"
                            : o.dataRoot + ": no data/bmps.dar there");
    // The game finds its fonts and effects through the same folder.
    CScopedEnv dataDir("QUILLORVANE_DATA_DIR", root);
    // Exactly one of the two is filled. They sit outside the branches because the setting must
    // last for the whole run, and being declared before the host and the frame, they are undone
    // after both are gone.
    std::optional<CPrivateDataHome> privateHome;
    std::optional<CScopedEnv> givenHome;
    if (o.dataHome.empty()) {
        privateHome.emplace();
        if (privateHome->GetPath().empty())
            throw CSimError("no temporary folder for the saved progress");
    } else {
        if (!EnsureDirectory(o.dataHome))
            throw CSimError(o.dataHome + ": the folder cannot be made");
        givenHome.emplace("XDG_DATA_HOME", o.dataHome);
    }
    CRecordingHost host;
    host.echo = o.echoMessages;
    CHeadlessFrame frame(root);
    if (!frame.IsReady()) throw CSimError(root + "data/bmps.dar: not a usable pattern archive");

    // Declared after the frame, so the sink is removed while the display still exists.
    CSinkGuard sinkGuard;
    // The sink is handed a frame but not its tick, so digestAndFrame stores the tick here before
    // it presents.
    int64_t frameTick = 0;
    std::string frameError;
    if (!o.frames.empty() && o.frameSink) {
        PlexaSetPresentSink([&](const PlexaFrame& f) {
            o.frameSink(frameTick, f);
            result.frames.push_back({frameTick, ""});
            return 1;
        });
    } else if (!o.frames.empty()) {
        // The error code is not looked at: if the folder cannot be made, writing the first PNG
        // fails and names the path.
        std::error_code ec;
        std::filesystem::create_directories(o.pngDir, ec);
        PlexaSetPresentSink([&](const PlexaFrame& f) {
            const std::string path =
                AddTrailingBackslash(o.pngDir) +
                FormatString("frame-%06lld.png", static_cast<long long>(frameTick));
            std::string why;
            if (!WritePng(path, f, &why)) {
                // The failure is only noted here and thrown by digestAndFrame after PlexaPresent
                // has returned, so no exception passes through the display code.
                frameError = path + ": " + why;
                return 0;
            }
            result.frames.push_back({frameTick, path});
            return 1;
        });
    }

    {
        CGame game;
        CGameOptions options;
        options.noSound = true;
        options.noJoystick = true;
        auto player = std::make_unique<CReplayPlayer>(o.replay ? *o.replay : CReplay{});
        // The options take over the player, so this pointer is for watching its progress only and
        // must not be used once the game is gone.
        CReplayPlayer* replay = player.get();
        options.inputReplay = std::move(player);
        options.buildRopTables = !o.frames.empty();
        options.ropCacheDirectory = o.ropCacheDirectory;
        game.Init(&frame, std::move(options));

        // The start is checked against the file before the run begins: a stage the set does
        // not have is an error here, where the program would go to the ending.
        StageFileInfo found;
        bool opened = false;
        try {
            opened = OpenStageFile(game, o.stageFile, {start.title, start.stageIndex, start.lives},
                                   [&](const StageFileInfo& info) {
                                       // The information is copied out because it explains a
                                       // refusal afterwards. A set of 5 stages accepts 0 to 4; a
                                       // start at the title is accepted whatever the index.
                                       found = info;
                                       return info.loaded &&
                                              (start.title || start.stageIndex < info.stageCount);
                                   });
        } catch (const CException& e) {
            throw CSimError(o.stageFile + ": " + e.GetErrorMessage());
        }
        if (!opened) {
            // When the file did not load, the reason is in the message boxes that the host has
            // collected.
            if (!found.loaded) throw CSimError(Joined(host.messages));
            throw CSimError(FormatString("there is no stage %d: the set has %d", start.stageIndex,
                                         found.stageCount));
        }
        const CStageSetFlow* setFlow = found.stageSet;
        if (setFlow) result.stageCount = found.stageCount;

        CSceneSwitcher& switcher = game.GetSwitcher();
        CRunWatcher watcher(result);
        auto digestAndFrame = [&](int64_t tick) {
            // With digestEvery at 50 the digests fall on ticks 50, 100 and so on, never on tick 0.
            // If no stage is being played on such a tick, that digest is left out.
            if (o.digestEvery > 0 && tick > 0 && tick % o.digestEvery == 0)
                if (CPlayField* field = PlayedField(switcher.GetCurrent()))
                    result.digests.push_back({tick, field->StateDigest()});
            if (o.frames.contains(tick)) {
                frameTick = tick;
                game.Draw();
                PlexaPresent(game.GetDisplay(), nullptr, 0, 0);
                if (!frameError.empty()) throw CSimError(frameError);
            }
        };

        const auto began = std::chrono::steady_clock::now();
        const bool untilReplayEnds = o.ticks < 0;
        int64_t tick = 0, idle = 0;
        // The scene the run starts in is recorded as tick 0, so its attempt is open before the
        // first tick changes anything.
        watcher.Observe(switcher.GetCurrent(), 0);
        digestAndFrame(0);
        // A negative tick count means running until the replay is used up. With a count given, the
        // end of the replay does not stop the run.
        while (untilReplayEnds ? !replay->AtEnd() : tick < o.ticks) {
            if (host.closeRequests > 0) break;
            // A game that has stopped reading its input would never use up the replay.
            if (untilReplayEnds && idle > 1000) break;
            const int64_t polled = replay->GetPollsPlayed();
            game.Tick();
            ++tick;
            // Counts ticks in a row that used no input although some was left; a single poll sets
            // it back to 0. The limit above therefore ends the run after 1001 such ticks.
            idle =
                replay->GetPollsPlayed() == polled && replay->GetPollsPlayed() < result.replayPolls
                    ? idle + 1
                    : 0;
            watcher.Observe(switcher.GetCurrent(), tick);
            digestAndFrame(tick);
        }
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        result.ticks = tick;
        result.pollsPlayed = replay->GetPollsPlayed();
        result.quit = host.closeRequests > 0;
        // Stays unset when the run ends outside a stage, for instance at the title, and is then
        // reported as null.
        if (CPlayField* field = PlayedField(switcher.GetCurrent()))
            result.finalDigest = field->StateDigest();
        if (setFlow) result.lives = setFlow->GetLivesLeft();
        watcher.Finish();
    }
    // Copied after the block has destroyed the game, so a message raised while it shuts down is
    // included.
    result.messages = host.messages;
    return result;
}

// Without timing the report holds no wall-clock values, so runs that went alike can be compared as
// text. The library sorts an object's keys by name, so the order of the assignments does not show
// in the output.
std::string SimReport(const SimResult& r, bool withTiming, const std::string& replayPath) {
    using nlohmann::json;
    json out;
    out["stageFile"] = r.stageFile;
    out["stageCrc32"] = FormatString("%08X", r.stageCrc);
    out["start"] = FormatReplayStart(r.start);
    out["stageCount"] = r.stageCount;
    out["ticks"] = r.ticks;
    out["replayPolls"] = r.replayPolls;
    out["pollsPlayed"] = r.pollsPlayed;
    json attempts = json::array();
    for (const AttemptResult& a : r.attempts) {
        json j;
        j["stage"] = a.stageIndex;
        j["lives"] = a.livesAtStart;
        j["outcome"] = a.outcome;
        j["startTick"] = a.startTick;
        j["endTick"] = a.endTick >= 0 ? json(a.endTick) : json(nullptr);
        j["goldsTotal"] = a.goldsTotal;
        // An attempt counts from what was there when it began, a stage from its full number. With
        // 10 golds, 6 at the start and 2 left, the attempt took 4 and the stage shows 8.
        j["goldsTaken"] = a.goldsAtStart - a.goldsLeft;
        j["goldsLeft"] = a.goldsLeft;
        attempts.push_back(j);
    }
    out["attempts"] = attempts;
    json stages = json::array();
    for (const StageResult& s : r.stages) {
        json j;
        j["stage"] = s.stageIndex;
        j["attempts"] = s.attempts;
        j["cleared"] = s.cleared;
        j["goldsTotal"] = s.goldsTotal;
        j["goldsTaken"] = s.goldsTotal - s.goldsLeft;
        stages.push_back(j);
    }
    out["stages"] = stages;
    out["allCleared"] = r.AllCleared();
    out["lives"] = r.lives;
    json digests = json::array();
    for (const auto& d : r.digests)
        digests.push_back({{"tick", d.tick}, {"digest", DigestText(d.digest)}});
    out["digests"] = digests;
    out["finalDigest"] = r.finalDigest ? json(DigestText(*r.finalDigest)) : json(nullptr);
    json scenes = json::array();
    for (const auto& s : r.scenes) scenes.push_back({{"tick", s.tick}, {"scene", s.name}});
    out["scenes"] = scenes;
    out["messages"] = r.messages;
    json frames = json::array();
    for (const auto& f : r.frames) frames.push_back({{"tick", f.tick}, {"png", f.path}});
    out["frames"] = frames;
    out["continueStage"] = r.continueStage >= 0 ? json(r.continueStage) : json(nullptr);
    out["speed"] = r.speed;
    out["quit"] = r.quit;
    out["ending"] = r.ending;
    if (withTiming) {
        out["seconds"] = r.seconds;
        out["timesRealTime"] = r.SpeedFactor();
    }
    if (!replayPath.empty()) out["replay"] = replayPath;
    return out.dump();
}
