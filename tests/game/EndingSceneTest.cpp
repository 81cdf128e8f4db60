// The ending: its lines, the life of a shell and its sparks, the generator they draw from, the
// prompt and the way back to the title.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/EndingScene.h"
#include "game/GameRandom.h"
#include "game/GameTestSupport.h"
#include "plexa/Pattern.h"

using namespace gametest;

namespace {

// Every test starts with the generator seeded to 1, so the random places and bursts of a run
// repeat exactly.
class EndingScene : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The first-shell test seeds with 1 again to repeat the draws made at tick 30. That works
        // only while nothing takes a number between this call and the making of that shell.
        SetGameRandState(1);
    }
    // Show spends its one step on the switch, so the scene comes back at frame count 0 and
    // TickTo(n) then stops exactly at tick n. The fixture's reference keeps the scene usable even
    // after the switcher drops it.
    CEndingScene* MakeEnding(const std::string& text) {
        ending = new CEndingScene(&game, text);
        Show(ending.Get());
        return ending.Get();
    }
    CRefPtr<CEndingScene> ending;
};

TEST(GameRandom, IsTheClassicGeneratorStartingFromOne) {
    SetGameRandState(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int e : expected) EXPECT_EQ(GameRand(), e);
    // The highest state checks that overflow inside the generator never yields a number outside 0
    // to 32767.
    SetGameRandState(0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i) {
        const int r = GameRand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

TEST_F(EndingScene, ShowsAtMostFourLinesAndNoEmptyLastOne) {
    struct Case {
        std::string text;
        int lines;
    } cases[] = {{"", 0},
                 {"おめでとう", 1},
                 {"one\ntwo\n", 2},
                 {"one\r\ntwo\r\nthree", 3},
                 {"1\n2\n3\n4\n5\n6", 4}};
    for (const Case& c : cases) {
        // The scene is never shown or ticked: its lines and their patterns must be ready as soon
        // as it is constructed.
        CRefPtr<CEndingScene> e = new CEndingScene(&game, c.text);
        EXPECT_EQ(e->GetLineCount(), c.lines) << c.text;
        for (int i = 0; i < e->GetLineCount(); ++i) {
            EXPECT_GE(e->GetLinePattern(i), 169);
            EXPECT_NE(PatGetEntry(e->GetLinePattern(i)), nullptr);
        }
    }
}

TEST_F(EndingScene, TheFirstShellLivesFromTick30To130AndBurstsTwice) {
    MakeEnding("");
    TickTo(29);
    EXPECT_TRUE(ending->GetShells().empty());
    game.Tick();  // 30: created, joins at the end of the tick, not yet updated
    ASSERT_EQ(ending->GetShells().size(), 1u);
    // This reference keeps the shell readable after the scene drops it at tick 130.
    const CRefPtr<CFireworkShell> shell = ending->GetShells()[0];
    EXPECT_EQ(shell->GetAge(), 0);
    // Drawn from the generator after the shell was made: y first, then x.
    SetGameRandState(1);
    // The first two numbers from seed 1 are 41 and 18467, so y = 41 % 480 = 41 and x = 18467 % 640
    // = 547. The declarators are evaluated left to right, which keeps the order of the draws.
    const int y = GameRand() % 480, x = GameRand() % 640;
    EXPECT_EQ(shell->GetY(), y);
    EXPECT_EQ(shell->GetX(), x);
    EXPECT_TRUE(ending->GetSparks().empty());

    game.Tick();  // 31: first update, first burst
    ASSERT_EQ(ending->GetSparks().size(), 12u);
    const int pattern = ending->GetSparks()[0]->GetPattern();
    EXPECT_GE(pattern, 146);
    EXPECT_LE(pattern, 150);
    for (const auto& spark : ending->GetSparks()) {
        EXPECT_EQ(spark->GetPattern(), pattern) << "one burst, one colour";
        EXPECT_EQ(spark->GetAge(), 0) << "made this tick, first moved on the next";
        EXPECT_EQ(spark->GetX(), x);
        // The sparks fly in their own directions, but each must start at a speed of 2 pixels a
        // tick.
        EXPECT_NEAR(std::hypot(spark->GetVx(), spark->GetVy()), 2.0, 1e-12);
    }

    sound->Clear();
    TickTo(39);
    EXPECT_TRUE(sound->Effects().empty());
    game.Tick();  // 40
    EXPECT_EQ(sound->Effects(), std::vector<std::string>{"Hanabi.wav@0"});
    TickTo(49);
    // A spark outlives 100 updates, so the first twelve are still there and the second burst
    // brings the count to 24.
    EXPECT_EQ(ending->GetSparks().size(), 12u);
    game.Tick();  // 50: second burst
    EXPECT_EQ(ending->GetSparks().size(), 24u);

    TickTo(129);
    EXPECT_TRUE(shell->IsAlive());
    game.Tick();  // 130
    EXPECT_FALSE(shell->IsAlive());
    // Shells made at later ticks are in the list by now, so it is searched for this one instead of
    // being expected empty.
    for (const auto& s : ending->GetShells()) EXPECT_NE(s.Get(), shell.Get());
    EXPECT_EQ(shell->GetRefCount(), 1u) << "only the test still holds it";
}

TEST_F(EndingScene, ShellsComeAtTheFixedTicksThenAtRandom) {
    MakeEnding("");
    const std::vector<int> fixed = {30, 60, 100, 120, 130, 140, 200, 205, 210, 215, 250, 270, 290};
    std::vector<int> made;
    while (ending->GetFrameCount() < 300) {
        game.Tick();
        // The shells that joined during this tick have not been updated yet.
        for (const auto& s : ending->GetShells())
            if (s->GetAge() == 0) made.push_back(ending->GetFrameCount());
    }
    EXPECT_EQ(made, fixed);
    // After tick 300 a shell comes whenever the generator's number is a multiple of 20.
    int random = 0;
    for (int i = 0; i < 2000; ++i) {
        game.Tick();
        for (const auto& s : ending->GetShells()) random += s->GetAge() == 0;
    }
    // One number in twenty gives about 100 shells in 2000 ticks; the bounds accept 51 to 199.
    EXPECT_GT(random, 2000 / 20 / 2);
    EXPECT_LT(random, 2000 / 20 * 2);
}

TEST_F(EndingScene, ASparkCarriesFractionsAndFallsFasterEachUpdate) {
    CRefPtr<CEndingScene> scene = new CEndingScene(&game, "");
    // Straight up at 2 pixels a tick: it stops rising after 100 updates.
    CRefPtr<CFireworkSpark> up = new CFireworkSpark(scene.Get(), 100, 300, 0.0, -2.0, 146);
    int previous = 300;
    for (int i = 1; i <= 100; ++i) {
        up->Update();
        EXPECT_NEAR(up->GetVy(), -2.0 + 0.02 * i, 1e-9);
        EXPECT_LE(up->GetY(), previous) << "still rising or level at update " << i;
        previous = up->GetY();
        EXPECT_TRUE(up->IsAlive());
    }
    EXPECT_NEAR(up->GetVy(), 0.0, 1e-9);
    EXPECT_EQ(up->GetX(), 100);
    // The speeds before the updates add up to -2 * 100 + 0.02 * (0 + ... + 99) = -101.
    EXPECT_NEAR(up->GetY(), 300 - 101, 1);
    up->Update();  // the 101st
    EXPECT_FALSE(up->IsAlive());

    // Fractions carry: 0.5 a tick sideways moves one pixel every second update.
    CRefPtr<CFireworkSpark> side = new CFireworkSpark(scene.Get(), 0, 0, 0.5, 0.0, 146);
    std::vector<int> xs;
    for (int i = 0; i < 4; ++i) {
        side->Update();
        xs.push_back(side->GetX());
    }
    // The exact positions are 0.5, 1.0, 1.5 and 2.0, and reading them drops the fraction.
    EXPECT_EQ(xs, (std::vector<int>{0, 1, 1, 2}));
}

TEST_F(EndingScene, FireReturnsToTheTitleOnlyAfterTick200AndThePromptBlinks) {
    MakeEnding("おしまい");
    for (int fc = 1; fc <= 200; ++fc) {
        // Fire goes down on odd ticks and up on even ones, giving a new press every second tick.
        // It is up at tick 200, so holding it for tick 201 counts as a new press.
        input->Hold(fc % 2 ? BTN_FIRE : 0);
        game.Tick();
    }
    EXPECT_TRUE(flow->events.empty());
    input->Hold(BTN_FIRE);
    game.Tick();  // 201
    EXPECT_EQ(flow->events, (std::vector<Event>{{EV_TITLE, 0, 0}}));

    CRefPtr<CEndingScene> e = new CEndingScene(&game, "");
    struct Case {
        int tick;
        // The cases fit a prompt shown after tick 200 while tick / 30 is even: 209 / 30 = 6 shows
        // it, 210 / 30 = 7 hides it, 240 / 30 = 8 shows it again. They must stay in rising order,
        // because TickTo cannot go back.
        bool shown;
    } cases[] = {{200, false}, {201, true}, {209, true}, {210, false},
                 {239, false}, {240, true}, {269, true}, {270, false}};
    Show(e.Get());
    for (const Case& c : cases) {
        TickTo(c.tick);
        EXPECT_EQ(e->IsPromptShown(), c.shown) << c.tick;
        game.Draw();
        EXPECT_EQ(frame.CountColour(148, 430, 160, 440, PatternColour(163)) > 0, c.shown) << c.tick;
    }
}

TEST_F(EndingScene, DrawsTheBannerTheLinesAndTheSparks) {
    MakeEnding("one\ntwo");
    TickTo(40);
    game.Draw();
    EXPECT_EQ(frame.Pixel(0, 0), 11);
    // The banner bobs around y = 30.
    int bannerTop = -1;
    for (int y = 20; y < 40 && bannerTop < 0; ++y)
        if (frame.Pixel(112, y) == PatternColour(162)) bannerTop = y;
    // At tick 40 the offset is 8 * sin(4) = -6.05, cut to -6, so the top is at 24. The rows
    // searched, 20 to 39, cover the full swing from 22 to 38.
    EXPECT_EQ(bannerTop, 30 + static_cast<int>(8 * std::sin(0.1 * 40)));
    // Two lines centred on y = 300: (48 - 96) / 2 + 300 = 276 and 324.
    for (int i = 0; i < 2; ++i) {
        const PatternEntry* p = PatGetEntry(ending->GetLinePattern(i));
        ASSERT_NE(p, nullptr);
        const int cy = 276 + 48 * i;
        EXPECT_GT(frame.CountColour(320 - p->width / 2, cy - p->visibleHeight / 2,
                                    320 + p->width / 2, cy + p->visibleHeight / 2, 255),
                  10)
            << i;
    }
    // The first burst's sparks, fully shown at age 9.
    const int pattern = ending->GetSparks()[0]->GetPattern();
    // The sparks' places are random, so the whole screen is searched for their colour.
    EXPECT_EQ(frame.CountColour(0, 0, 640, 480, PatternColour(pattern)) > 0, true);
}

}  // namespace
