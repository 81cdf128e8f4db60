// Headless runs of fixture stages with the real patterns, colour tables and fonts: frames are
// taken through the display's present sink and written as PNG files into
// <build>/tests/field-frames/, to be looked at. The checks here only make sure that something
// like a stage was drawn; the pictures are for the eye.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "field/FieldTestSupport.h"
#include "field/PngWriter.h"
#include "game/Game.h"
#include "headless/HeadlessFrame.h"
#include "headless/TempFolder.h"
#include "input/GameInput.h"
#include "plexa/Pattern.h"

using namespace fieldtest;

namespace {

class FieldFrames : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string root = FindDataRoot();
        if (root.empty()) GTEST_SKIP() << "the built pattern archive is not there";
        // Fonts, effects and the fontconfig file come from the build's data folder.
        dataDir.emplace("QUILLORVANE_DATA_DIR", root);
        outDir = root + "tests/field-frames/";
        std::filesystem::create_directories(outDir);
        frame = std::make_unique<CHeadlessFrame>(root);
        ASSERT_TRUE(frame->IsReady());
        auto replay = std::make_unique<ScriptedInput>();
        input = replay.get();
        CGameOptions options;
        options.noSound = true;
        options.noJoystick = true;
        options.inputReplay = std::move(replay);
        options.ropCacheDirectory = root + "tests/field-rop/";
        game = std::make_unique<CGame>();
        game->Init(frame.get(), std::move(options));
        PlexaSetPresentSink([this](const PlexaFrame& f) {
            lastWritten = outDir + pendingName;
            written.push_back(lastWritten);
            colours.clear();
            for (int y = 0; y < f.height; ++y)
                for (int x = 0; x < f.width; ++x)
                    colours.insert(f.bits[f.firstRowOffset + y * f.rowStep + x]);
            return WritePng(lastWritten, f) ? 1 : 0;
        });
    }
    void TearDown() override {
        PlexaSetPresentSink({});
        field = nullptr;
        game.reset();
        frame.reset();
    }

    void Start(CQuilEditDoc* doc, const CarriedState& carried = {},
               const StagePosition& position = {}) {
        field = MakeRef<CPlayField>(game.get(), doc, carried, position);
    }
    // Draws the field and presents it as name.png.
    void Shoot(const std::string& name) {
        field->Draw();
        pendingName = name + ".png";
        ASSERT_EQ(PlexaPresent(&frame->display, nullptr, 0, 0), 1);
        // A stage picture: background, blocks, sprites and text in many colours.
        EXPECT_GT(colours.size(), 24u) << name;
    }

    std::string outDir, pendingName, lastWritten;
    std::vector<std::string> written;
    std::set<int> colours;
    std::optional<CScopedEnv> dataDir;
    std::unique_ptr<CHeadlessFrame> frame;
    std::unique_ptr<CGame> game;
    ScriptedInput* input = nullptr;
    CRefPtr<CPlayField> field;
};

// A room with a ceiling and walls, platforms and slopes, golds (one travelling), an extra
// life, hazards (one travelling), a launcher and two fans: 24 columns, wider than the screen.
CRefPtr<CQuilEditDoc> ShowcaseStage() {
    return MakeStage(
        {
            Row(24, "11"),
            "6 . . . . . . . . . . . . . . . . . . . . . . 6",
            "6 . 17 . . 16 . . . . 26 44 . . . . 29 . . . 30 . . 6",
            "6 . . . . . . . . . . . . . . . . . . . . . . 6",
            "6 . . 1 1 2 . . . 19 . . . . 5 1 1 . . 16 . . . 6",
            "6 . . . . . . . 33 . . . . . . . . . . . . . 41 6",
            "6 . 16 . . . . . . . . 3 1 4 . . . . 23 . . . . 6",
            "6 . . . . . . . . . . . . . . . . . . . . 16 . 6",
            "6 . . . . 34 . . . . . . . . 12 12 . . . . . . . 6",
            ". . . . 18 . . . . . . . . . . . . . . . . . . .",
        },
        60, false, "はじまりの部屋");
}

TEST_F(FieldFrames, ShowcaseStageAsThePlayerSeesIt) {
    CRefPtr<CQuilEditDoc> stage = ShowcaseStage();
    Start(stage.Get(), {}, {.stageIndex = 0, .stageCount = 5, .lives = 3});
    ASSERT_GE(field->GetTitlePattern(), 169);
    Shoot("showcase-000");
    for (int t = 1; t <= 520; ++t) {
        int buttons = 0;
        if (t > 60 && t < 110) buttons |= BTN_RIGHT;
        if (t > 200 && t < 230) buttons |= BTN_LEFT;
        if (t % 12 == 0 && t > 20) buttons |= BTN_FIRE;
        input->Hold(buttons);
        field->Tick();
        if (t == 25 || t == 120 || t == 160 || t == 340 || t == 520) {
            char name[32];
            std::snprintf(name, sizeof name, "showcase-%03d", t);
            Shoot(name);
        }
    }
}

TEST_F(FieldFrames, ClearAndMiss) {
    // A retry with four of five golds taken: one ball drops on the last one, and both balls
    // leave as rockets, the first with the stage's golds strung along its trail. On the
    // second stage a ball drops on a hazard with no lives left.
    CRefPtr<CQuilEditDoc> clear = MakeStage(
        {RowWith(14, {{1, 16}, {3, 16}, {9, 16}, {12, 16}}), RowWith(14, {{6, 29}, {10, 17}}),
         Row(14), RowWith(14, {{6, 16}}), Row(14), Row(14), RowWith(14, {{2, 18}})});
    CarriedState retry;
    retry.takenIds = {2, 3, 4, 5};
    retry.fresh = false;
    retry.hudSlide = 150;
    Start(clear.Get(), retry, {.stageIndex = 3, .stageCount = 5, .lives = 2});
    input->Hold(0);
    int t = 0;
    while (field->GetState() == FieldState::Playing && t < 500) {
        field->Tick();
        ++t;
    }
    ASSERT_EQ(field->GetState(), FieldState::Cleared);
    for (int i = 0; i < 50; ++i) field->Tick();
    Shoot("clear-050");
    for (int i = 0; i < 15; ++i) field->Tick();
    Shoot("clear-065");

    CRefPtr<CQuilEditDoc> miss = MakeStage(
        {Row(14), RowWith(14, {{6, 17}}), Row(14), RowWith(14, {{6, 19}, {9, 16}}), Row(14)});
    Start(miss.Get(), {}, {.stageIndex = 4, .stageCount = 5, .lives = 0});
    t = 0;
    while (field->GetState() == FieldState::Playing && t < 500) {
        field->Tick();
        ++t;
    }
    ASSERT_EQ(field->GetState(), FieldState::Missed);
    for (int i = 0; i < 40; ++i) field->Tick();
    Shoot("miss-040");
}

}  // namespace
