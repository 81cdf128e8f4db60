#include "editor/TileTable.h"

#include <gtest/gtest.h>

#include "field/Ball.h"
#include "field/Player.h"
#include "field/StageObjects.h"

namespace {

// The palette shows each tile by the pattern the play field draws it with; the two must not
// drift apart when the field's drawing changes.
TEST(TileTable, PatternsAreThoseThePlayFieldDraws) {
    for (int code = 1; code <= 15; ++code) {
        const int style = code <= 5 ? 5 : code <= 10 ? 10 : 15;
        const int outline = (code - 1) % 5;
        EXPECT_EQ(TileOf(code).pattern, style + outline) << code;
    }
    const std::pair<int, int> drawn[] = {
        {16, kGoldPattern},          {25, kGoldPattern},         {17, kBallBodyLeftPattern},
        {29, kBallBodyRightPattern}, {18, kPlayerPattern},       {19, kHazardPattern},
        {24, kHazardPattern},        {30, kExtraLifePattern},    {39, kExtraLifePattern},
        {31, kLauncherIdlePattern},  {41, kLauncherIdlePattern}, {32, kFanRestPattern + 0},
        {35, kFanRestPattern + 3},
    };
    for (auto [code, pattern] : drawn) EXPECT_EQ(TileOf(code).pattern, pattern) << code;
    for (int code : {0, 20, 42, 45, 46}) EXPECT_EQ(TileOf(code).pattern, -1) << code;
    EXPECT_EQ(&TileOf(47), &TileOf(46));
    EXPECT_EQ(&TileOf(-1), &TileOf(46));
}

}  // namespace
