// What the standard stage set offers a player, read from the built stages/std.qvl: enough
// stages, every tile code somewhere, a caption on every stage, rooms wider than the screen,
// stages with a clock and with several balls, and an ending text. A stage edited into something
// smaller fails here before a player notices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "base/Archive.h"
#include "base/Stream.h"
#include "stage/MapDoc.h"
#include "stage/Package.h"
#include "stage/ProjectDoc.h"

namespace {

constexpr int kScreenColumns = 640 / 48 + 1;  // the narrowest room that scrolls

TEST(StdSet, OffersWhatAPlayerIsPromised) {
    const char* build = std::getenv("QV_BUILD_DIR");
    const std::string path = std::string(build && *build ? build : ".") + "/stages/std.qvl";
    const std::vector<uint8_t> image = CFile::ReadAll(path);
    CMemFile file(image.data(), image.size());
    CPackageReader package;
    package.Open(&file);

    CQuilPrjDoc project;
    {
        const std::vector<uint8_t> bytes = ReadUnpackedEntry(package, kProjectEntryId);
        CMemFile in(bytes.data(), bytes.size());
        CArchive ar(in, CArchive::load);
        project.Serialize(ar);
    }
    EXPECT_GE(project.GetStageCount(), 20);
    EXPECT_FALSE(project.m_strEndingText.empty());
    EXPECT_GE(project.m_nLives, 1);

    std::set<int> codes, timeLimits, ballCounts;
    for (int i = 0; i < project.GetStageCount(); ++i) {
        SCOPED_TRACE("stage " + std::to_string(i + 1));
        const std::vector<uint8_t> bytes = ReadUnpackedEntry(package, kStageEntryBase + i);
        CMemFile in(bytes.data(), bytes.size());
        CRefPtr<CQuilEditDoc> map;
        LoadMapDocument(in, map);
        ASSERT_TRUE(map);
        const CTileMap& grid = map->m_tileMap;
        EXPECT_FALSE(map->m_strCaption.empty());
        EXPECT_GE(grid.GetWidth(), kScreenColumns);
        int balls = 0, golds = 0, starts = 0;
        for (int r = 0; r < grid.GetHeight(); ++r) {
            for (int c = 0; c < grid.GetWidth(); ++c) {
                const int code = grid.GetCell(c, r);
                codes.insert(code);
                balls += code == 17 || code == 29;
                golds += code == 16 || (code >= 25 && code <= 28);
                starts += code == 18;
            }
        }
        EXPECT_GE(balls, 1);
        EXPECT_GE(golds, 1);
        EXPECT_EQ(starts, 1);
        ballCounts.insert(balls);
        if (map->m_nTimeLimit > 0) timeLimits.insert(map->m_nTimeLimit);
    }
    std::string missing;
    for (int code = 0; code <= 46; ++code)
        if (!codes.count(code)) missing += " " + std::to_string(code);
    EXPECT_TRUE(missing.empty()) << "tile codes used nowhere:" << missing;
    EXPECT_GE(timeLimits.size(), 3u) << "stages with a clock should not all have the same one";
    EXPECT_TRUE(ballCounts.count(2)) << "no stage with two balls";
    EXPECT_TRUE(ballCounts.count(3)) << "no stage with three balls";
}

}  // namespace
