// The stage editor's parts that know no window: the map view shows what the play field draws,
// a try's recording is judged by playing it back, and a proof finds, checks and files a
// replay where the set's check looks for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "EditorTasks.h"
#include "StageRenderer.h"
#include "base/Host.h"
#include "base/Paths.h"
#include "base/Stream.h"
#include "editor/StageText.h"
#include "editor/TileTable.h"
#include "field/PlayField.h"
#include "headless/HeadlessFrame.h"
#include "headless/HeadlessServices.h"
#include "headless/RecordingHost.h"
#include "headless/TempFolder.h"
#include "input/GameInput.h"
#include "input/ReplayFile.h"

namespace {

// The ball falls onto the player's column; a few shots lift it into the gold above.
constexpr const char* kLift = R"(grid:
..............
..............
....G.........
..............
....B.........
..............
..............
..............
##############
....@.........
)";

// A stage wider than a screen, with something of every kind, some across the screen's edge.
constexpr const char* kWide = R"(time-limit: 90
grid:
..........................
.G..X.....M...5.......G...
.........R.....+..........
...B..........}.......#...
..F##7.......d&&b.....#...
..........<.........!.....
......%%%.........2....-..
..........................
##########################
..........@...............
)";

std::string DataRoot() {
    const char* build = std::getenv("QV_BUILD_DIR");
    return FindDataRoot(build ? build : "");
}

std::string Write(const CTempFolder& folder, const std::string& name,
                  const std::vector<uint8_t>& bytes) {
    const std::string path = folder.File(name);
    CFile out(path, CFile::modeCreate | CFile::modeWrite);
    out.Write(bytes.data(), bytes.size());
    return path;
}

std::vector<uint8_t> StageFile(const char* text) {
    return StoreMapDocument(*ParseStageText(text, "stage.txt"));
}

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = DataRoot();
        ASSERT_FALSE(root.empty()) << "no data/bmps.dar in the build tree";
        renderer = std::make_unique<CStageRenderer>(root);
        ASSERT_TRUE(renderer->IsReady());
    }
    std::string root;
    std::unique_ptr<CStageRenderer> renderer;
};

// What the game shows of a screen: the field drawn by its own Draw, on the same display,
// without what belongs to the screen rather than the stage (the status panel, the overlays).
std::vector<uint8_t> GameScreen(CQuilEditDoc* map, int cameraX, CHeadlessFrame& frame) {
    CHeadlessServices services(&frame.display);
    auto field = MakeRef<CPlayField>(&services, map, CarriedState{});
    field->GetCamera().x = cameraX;
    field->GetCamera().y = 0;
    field->GetDrawQueue().ForEach([](int layer, CActor* actor) {
        if (layer <= DrawLayer::kStatusPanel) actor->alive = false;
    });
    field->GetDrawQueue().RemoveDead();
    field->Draw();
    return frame.Picture();
}

TEST_F(RendererTest, EveryScreenIsWhatThePlayFieldDrawsThere) {
    CRefPtr<CQuilEditDoc> map = ParseStageText(kWide, "wide.txt");
    renderer->SetStage(map);
    CRefPtr<CQuilEditDoc> bare = MakeRef<CQuilEditDoc>();
    bare->m_tileMap.Resize(map->m_tileMap.GetWidth(), map->m_tileMap.GetHeight());
    // The renderer's pieces are laid on the display the field draws on, so one frame serves.
    CHeadlessFrame frame(root);
    for (int cameraX : {0, 320, 26 * 48 - 640}) {
        SCOPED_TRACE(cameraX);
        const IndexedPicture shown = renderer->Render(cameraX, 0, 640, 480);
        const std::vector<uint8_t> game = GameScreen(map.Get(), cameraX, frame);
        ASSERT_EQ(shown.pixels.size(), game.size());
        int differ = 0;
        for (size_t i = 0; i < game.size(); ++i) differ += shown.pixels[i] != game[i];
        EXPECT_EQ(differ, 0);
        // And the screen is not the bare room: the objects are there.
        EXPECT_NE(GameScreen(bare.Get(), cameraX, frame), game);
    }
}

TEST_F(RendererTest, PiecesAreKeptUntilTheStageChanges) {
    CRefPtr<CQuilEditDoc> map = ParseStageText(kWide, "wide.txt");
    renderer->SetStage(map);
    const IndexedPicture first = renderer->Render(100, 0, 900, 480);
    const int drawn = renderer->PiecesDrawn();
    EXPECT_EQ(drawn, 2);  // world x 100..1000 lies in the pieces 0..640 and 640..1280
    EXPECT_EQ(renderer->Render(100, 0, 900, 480).pixels, first.pixels);
    EXPECT_EQ(renderer->PiecesDrawn(), drawn);

    // A gold drawn in an empty cell shows once the stage is marked changed.
    map->m_tileMap.SetCell(6, 2, 16);
    EXPECT_EQ(renderer->Render(100, 0, 900, 480).pixels, first.pixels);
    renderer->Invalidate();
    const IndexedPicture after = renderer->Render(100, 0, 900, 480);
    EXPECT_GT(renderer->PiecesDrawn(), drawn);
    int changed = 0, outside = 0;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
            if (after.At(x, y) != first.At(x, y)) {
                ++changed;
                const int wx = x + 100, wy = y;
                if (wx < 6 * 48 - 8 || wx >= 7 * 48 + 8 || wy < 2 * 48 - 8 || wy >= 3 * 48 + 8)
                    ++outside;
            }
    EXPECT_GT(changed, 300);
    EXPECT_EQ(outside, 0);
}

TEST_F(RendererTest, EveryTileHasAPictureAndOnlyTheMarksShowNothing) {
    const IndexedPicture empty = renderer->TilePicture(0, 48);
    for (int code = 1; code < kTileCount; ++code) {
        SCOPED_TRACE(code);
        const IndexedPicture picture = renderer->TilePicture(code);
        EXPECT_GE(picture.width, 48);
        EXPECT_EQ(picture.width, CStageRenderer::TilePictureSize(code));
        const IndexedPicture cell = renderer->TilePicture(code, 48);
        const bool shows = cell.pixels != empty.pixels;
        EXPECT_EQ(shows, TileOf(code).group != TileGroup::Mark);
    }
    // A ball with its wings does not fit a cell.
    EXPECT_GT(CStageRenderer::TilePictureSize(17), 48);
}

// ---- Proofs and tries ----

TEST(ProofTarget, ReplaysGoBesideTheSetWhereItsCheckLooks) {
    CTempFolder folder("qv-proof");
    std::string error;
    // A saved set and a saved single stage are proven as they are.
    {
        auto set = CStageSetDocument::New();
        ASSERT_TRUE(set->Save(folder.File("mine.qvl"), &error)) << error;
        auto target = ProofTargetFor(*set, folder.Path(), &error);
        ASSERT_TRUE(target) << error;
        EXPECT_EQ(target->stageFile, folder.File("mine.qvl"));
        EXPECT_FALSE(target->built);
        EXPECT_EQ(target->ReplayPath(0), folder.File("replays/mine-01.qvr"));
        EXPECT_EQ(target->ReplayPath(11), folder.File("replays/mine-12.qvr"));
    }
    {
        auto stage = CStageDocument::New();
        ASSERT_TRUE(stage->Save(folder.File("one.qmp"), &error)) << error;
        auto target = ProofTargetFor(*stage, folder.Path(), &error);
        ASSERT_TRUE(target) << error;
        EXPECT_EQ(target->ReplayPath(0), folder.File("replays/one.qvr"));
    }
    // Sources are built into the file the stage tool builds from them; the replays go into
    // the sources' folder.
    {
        CTempFolder built("qv-built");
        EnsureDirectory(folder.File("src/"));
        auto set = CStageSetDocument::New(DocumentKind::SetSource);
        ASSERT_TRUE(set->Save(folder.File("src/project.txt"), &error)) << error;
        auto target = ProofTargetFor(*set, built.Path(), &error);
        ASSERT_TRUE(target) << error;
        EXPECT_TRUE(target->built);
        EXPECT_EQ(target->stageFile, built.File("src.qvl"));
        EXPECT_EQ(CFile::ReadAll(target->stageFile), set->PackageBytes());
        EXPECT_EQ(target->ReplayPath(1), folder.File("src/replays/src-02.qvr"));

        auto text = CStageDocument::New(DocumentKind::StageText);
        ASSERT_TRUE(text->Save(folder.File("lift.txt"), &error)) << error;
        target = ProofTargetFor(*text, built.Path(), &error);
        ASSERT_TRUE(target) << error;
        EXPECT_EQ(target->stageFile, built.File("lift.qmp"));
        EXPECT_EQ(CFile::ReadAll(target->stageFile), text->Bytes(DocumentKind::Stage));
        EXPECT_EQ(target->ReplayPath(0), folder.File("replays/lift.qvr"));
    }
    // Nothing to prove before there is a file.
    auto unsaved = CStageDocument::New();
    EXPECT_FALSE(ProofTargetFor(*unsaved, folder.Path(), &error));
}

TEST(ProofJob, FindsChecksAndWritesAReplayAndLeavesTheProgramsHost) {
    CTempFolder folder("qv-proof");
    const std::string stage = Write(folder, "lift.qmp", StageFile(kLift));
    CRecordingHost host;  // stands for the program's
    CProofJob job(stage, 0, 2);
    job.Start();
    while (!job.IsDone()) Sleep(10);
    std::string detail;
    const std::string replay = folder.File("replays/lift.qvr");
    EXPECT_EQ(job.Finish(replay, &detail), CProofJob::Outcome::Written) << detail;
    EXPECT_EQ(&Host(), &host);
    EXPECT_TRUE(job.Result().checked);
    EXPECT_DOUBLE_EQ(job.Fraction(), 1.0);

    // What was written clears the stage in a full run.
    SimOptions o;
    o.stageFile = stage;
    o.replay = ReadReplayFile(replay);
    o.digestEvery = 0;
    o.echoMessages = false;
    EXPECT_TRUE(RunSimulation(o).AllCleared());
}

TEST(ProofJob, ACancelledSearchWritesNothing) {
    CTempFolder folder("qv-proof");
    // No gold to take: the search would run to its end.
    const std::string stage =
        Write(folder, "open.qmp", StageFile("grid:\n....\n.B..\n####\n.@..\n"));
    CProofJob job(stage, 0, 10);
    job.Start();
    job.Cancel();
    while (!job.IsDone()) Sleep(10);
    std::string detail;
    EXPECT_EQ(job.Finish(folder.File("replays/open.qvr"), &detail), CProofJob::Outcome::Cancelled);
    EXPECT_FALSE(IsExistingFile(folder.File("replays/open.qvr")));
}

// A recording as the game writes it: every poll of the try.
CReplay Recording(const std::string& stage, bool fire) {
    CReplay r;
    r.stageFileName = GetFileNamePart(stage);
    r.stageCrc = StageFileCrc(stage);
    r.start = DefaultReplayStart(stage);
    for (int i = 0; i < 40; ++i) {
        r.Add({fire ? BTN_FIRE : 0, fire ? BTN_FIRE : 0});
        r.Add({fire ? BTN_FIRE : 0, 0}, 14);
        r.Add({0, 0}, 15);
    }
    return r;
}

TEST(ReviewTry, ARecordedTryIsJudgedByPlayingItBack) {
    CTempFolder folder("qv-try");
    const std::string stage = Write(folder, "try-1.qmp", StageFile(kLift));
    struct Case {
        bool fire;
        bool cleared;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fire);
        const std::string record = folder.File(c.fire ? "fire.qvr" : "idle.qvr");
        WriteReplayFile(record, Recording(stage, c.fire));
        const TryOutcome outcome = ReviewTry(stage, record);
        EXPECT_TRUE(outcome.error.empty()) << outcome.error;
        EXPECT_EQ(outcome.Cleared(), c.cleared);
        EXPECT_EQ(outcome.goldsTotal, 1);
        EXPECT_EQ(outcome.bestTaken, c.cleared ? 1 : 0);
        if (c.cleared) {
            EXPECT_GT(outcome.firstClearTick, 0);
        }
    }
    // A try that left no recording (the game did not start, say) says so.
    EXPECT_FALSE(ReviewTry(stage, folder.File("none.qvr")).error.empty());
}

}  // namespace
