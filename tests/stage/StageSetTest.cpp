#include <gtest/gtest.h>

#include <filesystem>

#include "StageFixtures.h"
#include "headless/RecordingHost.h"
#include "stage/Messages.h"
#include "stage/StageSet.h"

namespace {

class StageSetTest : public ::testing::Test {
protected:
    CPrivateDataHome data;
    CTempFolder sets{"qv-stage"};
    CRecordingHost host;
    int errorStops = 0;
    std::function<void()> errorStop = [this] { ++errorStops; };

    std::string WriteSet(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = sets.File(name);
        std::filesystem::create_directories(GetDirectoryPart(path));
        fixtures::WriteFile(path, bytes);
        return path;
    }
    std::vector<uint8_t> ThreeStages() {
        return fixtures::StageSet(
            fixtures::Project4({"a.qmp", "b.qmp", "c.qmp"}, 3, "The end"),
            {fixtures::Map4(20, 10, 0, "first", 0, 0, 0, 0), fixtures::Map4(30, 10, 1, "second"),
             fixtures::Map4(14, 10, 16, "third", 60)});
    }
};

TEST_F(StageSetTest, OpensTheProjectAndLoadsEachStage) {
    CStageSet set;
    std::string path = WriteSet("std.qvl", ThreeStages());
    ASSERT_TRUE(set.OpenStageSet(path, errorStop));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(set.m_strPath, path);
    EXPECT_EQ(set.GetStageCount(), 3);
    EXPECT_EQ(set.m_pProject->m_nLives, 3);
    EXPECT_EQ(set.m_pProject->m_strEndingText, "The end");
    EXPECT_EQ(set.m_nStageIndex, 0);
    EXPECT_EQ(set.m_nFurthest, 0);
    EXPECT_EQ(set.m_saveData.GetPath(), data.SaveDataFolder() + "std.sav");
    EXPECT_TRUE(std::filesystem::is_directory(data.SaveDataFolder()));

    CRefPtr<CQuilEditDoc> map;
    set.LoadStage(1, map);
    EXPECT_EQ(map->m_strCaption, "second");
    EXPECT_EQ(map->m_tileMap.GetWidth(), 30);
    set.LoadStage(2, map);
    EXPECT_EQ(map->m_nTimeLimit, 60);
    EXPECT_EQ(map->GetRefCount(), 1u);
    EXPECT_THROW(set.LoadStage(3, map), CPackageException);
}

TEST_F(StageSetTest, AMissingFileIsReportedByItsPathAlone) {
    CStageSet set;
    std::string path = sets.File("nothere.qvl");
    EXPECT_FALSE(set.OpenStageSet(path, errorStop));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], path + "が見つかりません");
    EXPECT_EQ(errorStops, 0);
    EXPECT_FALSE(set.m_pProject);
}

TEST_F(StageSetTest, ABrokenSetIsReportedAndStopsTheGame) {
    auto good = ThreeStages();
    auto badStream = good;
    badStream[64 + 4 * 16] ^= 0xFF;  // first byte of the project's packed stream
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string detail;
    } cases[] = {
        {"not a package", std::vector<uint8_t>(100, 'x'), ""},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + 80), ""},
        {"damaged stream", badStream, "ファイルの形式が正しくありません。"},
        {"no project entry", fixtures::Bytes().Text("VDPACKAGE").U8(0).U16(1).U32(0).Fill(48, 0).v,
         ""},
    };
    for (const auto& c : cases) {
        CRecordingHost local;
        CStageSet set;
        errorStops = 0;
        EXPECT_FALSE(set.OpenStageSet(WriteSet("bad.qvl", c.bytes), errorStop)) << c.what;
        ASSERT_EQ(local.messages.size(), 1u) << c.what;
        EXPECT_EQ(local.messages[0], std::string(kReadErrorMessage) + c.detail) << c.what;
        EXPECT_EQ(errorStops, 1) << c.what;
        EXPECT_EQ(set.m_strPath, "") << c.what;
        EXPECT_FALSE(set.m_pProject) << c.what;
    }
}

TEST_F(StageSetTest, AProjectOfAnUnknownVersionShowsTheVersionMessageFirst) {
    auto project = fixtures::Project4({"a.qmp"});
    project[7] = 9;
    CStageSet set;
    EXPECT_FALSE(set.OpenStageSet(WriteSet("new.qvl", fixtures::StageSet(project, {})), errorStop));
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0], kUnknownFormatMessage);
    EXPECT_EQ(host.messages[1],
              std::string(kReadErrorMessage) + "ファイルの形式が正しくありません。");
    EXPECT_EQ(errorStops, 1);
}

TEST_F(StageSetTest, ProgressIsSavedOnceBeyondTheFirstStageAndReadBack) {
    std::string path = WriteSet("std.qvl", ThreeStages());
    {
        CStageSet set;
        ASSERT_TRUE(set.OpenStageSet(path, errorStop));
        set.SaveProgress();  // only the first stage reached: no file
        EXPECT_FALSE(std::filesystem::exists(set.m_saveData.GetPath()));
        set.m_nStageIndex = 2;
        set.SaveProgress();
        set.m_nStageIndex = 1;  // back to an earlier stage: furthest stays
        set.SaveProgress();
        EXPECT_EQ(set.m_nFurthest, 2);
    }
    CStageSet again;
    ASSERT_TRUE(again.OpenStageSet(path, errorStop));
    EXPECT_EQ(again.m_nFurthest, 2);
    EXPECT_EQ(again.m_nStageIndex, 1);
}

TEST_F(StageSetTest, EverythingClearedIsAcceptedButBeyondIsNot) {
    std::string path = WriteSet("std.qvl", ThreeStages());
    CStageSet set;
    ASSERT_TRUE(set.OpenStageSet(path, errorStop));
    for (auto [furthest, current, expectF, expectC] :
         {std::tuple{3, 3, 3, 3}, {4, 1, 0, 0}, {2, 4, 0, 0}}) {
        ASSERT_TRUE(set.m_saveData.Write(furthest, current));
        set.LoadProgress();
        EXPECT_EQ(set.m_nFurthest, expectF) << furthest << "," << current;
        EXPECT_EQ(set.m_nStageIndex, expectC) << furthest << "," << current;
    }
}

TEST_F(StageSetTest, SaveFileIsNamedAfterTheSetsFileName) {
    std::string dir = data.SaveDataFolder();
    EXPECT_EQ(CStageSet::SaveFilePath("/x/stages/std.qvl"), dir + "std.sav");
    EXPECT_EQ(CStageSet::SaveFilePath("/x/stages/std"), dir + "std.sav");
    EXPECT_EQ(CStageSet::SaveFilePath("/x/a.b/std"), dir + "std.sav");
    EXPECT_EQ(CStageSet::SaveFilePath("std.QVL"), dir + "std.sav");
}

TEST_F(StageSetTest, SetsWithTheSameNameShareAFileWithTheirOwnKeys) {
    std::string one = WriteSet("one/std.qvl", ThreeStages());
    auto otherBytes = fixtures::StageSet(fixtures::Project4({"a", "b"}),
                                         {fixtures::Map4(20, 10, 0), fixtures::Map4(20, 10, 0)});
    std::string two = WriteSet("two/std.qvl", otherBytes);
    CStageSet a, b;
    ASSERT_TRUE(a.OpenStageSet(one, errorStop));
    ASSERT_TRUE(b.OpenStageSet(two, errorStop));
    EXPECT_EQ(a.m_saveData.GetPath(), b.m_saveData.GetPath());
    a.m_nStageIndex = 2;
    a.SaveProgress();
    b.m_nStageIndex = 1;
    b.SaveProgress();
    a.LoadProgress();
    b.LoadProgress();
    EXPECT_EQ(a.m_nFurthest, 2);
    EXPECT_EQ(b.m_nFurthest, 1);
}

TEST_F(StageSetTest, ADamagedStageIsRaisedAndLeavesNoMap) {
    auto set = fixtures::StageSet(fixtures::Project4({"a"}), {fixtures::Map4(20, 10, 50)});
    CStageSet s;
    ASSERT_TRUE(s.OpenStageSet(WriteSet("d.qvl", set), errorStop));
    CRefPtr<CQuilEditDoc> map(new CQuilEditDoc);
    EXPECT_THROW(s.LoadStage(0, map), CArchiveException);
    EXPECT_FALSE(map);
}

}  // namespace
