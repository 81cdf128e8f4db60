/*
 * Runs CStageSet through its whole use: a package is written to a temporary folder and opened, its
 * stages are loaded, and progress is saved and read back. Opening checks the whole package and
 * tells of a fault through the host's messages and, for a damaged set, the errorStop callback. A
 * test then moves m_nStageIndex by hand and calls SaveProgress, which raises m_nFurthest and
 * writes the save file; the next OpenStageSet or LoadProgress picks the record up. The later tests
 * damage that file, make its writes fail or kill them half-way.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <random>
#include <set>

#include "StageFixtures.h"
#include "headless/RecordingHost.h"
#include "stage/Messages.h"
#include "stage/StageSet.h"
#include "support/ReplaceSteps.h"

namespace {

// The private data home must be in place before a set is opened, because opening already creates
// the save folder and looks for a record. A test that builds its own CRecordingHost gets the
// messages there instead of in this one.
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
        // The three maps are packed in modes 0, 1 and 2, so the set holds a stream of each. Only
        // the first map names its place, 0; the others carry -1, which makes no claim.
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
    // The same pointer has been loaded twice. A count of 1 means that map is the only owner, so
    // the set keeps no reference to a document it has handed out.
    EXPECT_EQ(map->GetRefCount(), 1u);
    EXPECT_THROW(set.LoadStage(3, map), CPackageException);
}

TEST_F(StageSetTest, AMissingFileIsReportedByItsPathAlone) {
    CStageSet set;
    std::string path = sets.File("nothere.qvl");
    EXPECT_FALSE(set.OpenStageSet(path, errorStop));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], path + "が見つかりません");
    // A missing file is only reported; the callback is kept for a set that exists but is damaged.
    EXPECT_EQ(errorStops, 0);
    EXPECT_FALSE(set.m_pProject);
}

// Damage anywhere in the file is found when the set opens, before anything is played.
TEST_F(StageSetTest, ABrokenSetIsReportedAndStopsTheGame) {
    auto good = ThreeStages();
    auto cut = [&](size_t percent) {
        return std::vector<uint8_t>(good.begin(), good.begin() + good.size() * percent / 100);
    };
    auto badStream = good;
    // The header takes 64 bytes and each directory entry 16. With four entries, the project and
    // three stages, the streams begin at 64 + 4 * 16 = 128.
    badStream[64 + 4 * 16] ^= 0xFF;  // first byte of the project's packed stream
    auto badDirectory = good;
    badDirectory[64 + 3 * 16 + 4] += 1;  // the last stage's size: one byte past the end
    const auto project = fixtures::Project4({"a.qmp", "b.qmp", "c.qmp"}, 3, "The end");
    // The detail is the text expected after the general read error. It is empty where the package
    // itself is at fault, such as a directory cut off at byte 80, and filled where a stream or a
    // document inside it is refused. In the last case the second map claims place 2 but sits at
    // place 1.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string detail;
    } cases[] = {
        {"not a package", std::vector<uint8_t>(100, 'x'), ""},
        {"truncated in the directory", std::vector<uint8_t>(good.begin(), good.begin() + 80), ""},
        {"truncated at 10 %", cut(10), ""},
        {"truncated at 50 %", cut(50), ""},
        {"truncated at 90 %", cut(90), ""},
        {"an entry past the end", badDirectory, ""},
        {"damaged stream", badStream, "ファイルの形式が正しくありません。"},
        {"no project entry", fixtures::Bytes().Text("VDPACKAGE").U8(0).U16(1).U32(0).Fill(48, 0).v,
         ""},
        {"a stage missing from the package",
         fixtures::StageSet(project, {fixtures::Map4(20, 10, 0), fixtures::Map4(20, 10, 0)}), ""},
        {"a damaged last stage",
         fixtures::StageSet(project, {fixtures::Map4(20, 10, 0), fixtures::Map4(20, 10, 0),
                                      fixtures::Map4(20, 10, 50)}),
         "ファイルの形式が正しくありません。"},
        {"a stage claiming another place",
         fixtures::StageSet(project, {fixtures::Map4(20, 10, 0, "", 0, 0, 0, 0),
                                      fixtures::Map4(20, 10, 0, "", 0, 0, 0, 2),
                                      fixtures::Map4(20, 10, 0, "", 0, 0, 0, 2)}),
         kBadStageDataMessage},
    };
    for (const auto& c : cases) {
        CRecordingHost local;
        CStageSet set;
        errorStops = 0;
        EXPECT_FALSE(set.OpenStageSet(WriteSet("bad.qvl", c.bytes), errorStop)) << c.what;
        ASSERT_EQ(local.messages.size(), 1u) << c.what;
        EXPECT_EQ(local.messages[0], std::string(kReadErrorMessage) + c.detail) << c.what;
        EXPECT_EQ(errorStops, 1) << c.what;
        // A failed open must leave the set as if nothing had been opened, without a path or a
        // half-read project.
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
        // SaveProgress keeps the larger of the old furthest stage and the index: 2 after this
        // call, and still 2 when the index drops to 1, so the record ends up holding 2 and 1.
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
    // With three stages a value of 3 means that all are cleared and is still valid, while 4 is out
    // of range. One value too high discards the whole record: 4 and 1 give 0 and 0. The first row
    // leaves 3 in both members, so the second also shows that LoadProgress resets them.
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
    // The dot belongs to the folder a.b, not to an extension, so it must not cut the name.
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
    // Both sets now write to one file in turn. Each key comes from the CRC of its own package, so
    // b's record must not replace a's, and each reload must find its own furthest stage.
    a.m_nStageIndex = 2;
    a.SaveProgress();
    b.m_nStageIndex = 1;
    b.SaveProgress();
    a.LoadProgress();
    b.LoadProgress();
    EXPECT_EQ(a.m_nFurthest, 2);
    EXPECT_EQ(b.m_nFurthest, 1);
}

// Whatever the save file holds, the set opens: a record that cannot be used counts as no
// record (or, for a negative stage, as the first stage), and the rest of the file (another
// set's record, a section of someone else's) is still there after the next save.
TEST_F(StageSetTest, ADamagedSaveFileNeverStopsTheSetAndLosesNothingElse) {
    const std::string path = WriteSet("std.qvl", ThreeStages());
    const std::string save = data.SaveDataFolder() + "std.sav";
    CStageSet set;
    ASSERT_TRUE(set.OpenStageSet(path, errorStop));
    const std::string key = set.m_saveData.GetKey();
    // Another set's record, and lines of no set at all, in the same file.
    CSaveData other;
    const std::vector<uint8_t> otherBytes = {7, 7, 7};
    other.Attach(save, otherBytes.data(), otherBytes.size());
    // Makes a record with this set's own CRC, so it passes that check and only the stage numbers
    // can be the reason for refusing it.
    auto recordText = [&](int32_t furthest, int32_t current) {
        auto r = fixtures::Bytes()
                     .U32(set.m_saveData.GetCrc())
                     .U32(static_cast<uint32_t>(furthest))
                     .U32(static_cast<uint32_t>(current))
                     .v;
        return savecipher::Encipher(r.data(), r.size());
    };
    std::mt19937 rng(21);
    std::string noise(3000, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    const std::string good = recordText(2, 1);
    // A stage that is too high drops the whole record, but a negative one only becomes 0: -5 and 1
    // are read as 0 and 1.
    struct Case {
        const char* what;
        std::string value;  // this set's value in the file; the whole file when raw
        bool raw;
        int furthest, current;
    } cases[] = {
        {"random bytes for the whole file", noise, true, 0, 0},
        {"random bytes for the record", noise.substr(0, 24), false, 0, 0},
        {"the record cut short", good.substr(0, 13), false, 0, 0},
        {"a huge furthest stage", recordText(0x7FFFFFFF, 1), false, 0, 0},
        {"a huge current stage", recordText(2, 0x7FFFFFFF), false, 0, 0},
        {"a negative furthest stage", recordText(-5, 1), false, 0, 1},
        {"both negative", recordText(INT32_MIN, -1), false, 0, 0},
        {"a line a megabyte long", std::string(1 << 20, '7'), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(save);
        ASSERT_TRUE(other.Write(3, 2));
        // The file was just removed and written anew, so it holds the section header and other's
        // line alone. Cutting off the header leaves a line that can be pasted into the file under
        // test.
        const std::string otherLine =
            fixtures::ReadText(save).substr(std::string("[SaveData]\n").size());
        fixtures::WriteFile(save, c.raw ? noise + "\n[SaveData]\n" + otherLine
                                        : "[Mine]\nkept=yes\n[SaveData]\n" + otherLine + key + "=" +
                                              c.value + "\n");

        CRecordingHost local;
        CStageSet reopened;
        ASSERT_TRUE(reopened.OpenStageSet(path, errorStop));
        EXPECT_TRUE(local.messages.empty());
        EXPECT_EQ(reopened.m_nFurthest, c.furthest);
        EXPECT_EQ(reopened.m_nStageIndex, c.current);

        reopened.m_nStageIndex = 2;
        reopened.SaveProgress();
        CStageSet again;
        ASSERT_TRUE(again.OpenStageSet(path, errorStop));
        EXPECT_EQ(again.m_nFurthest, 2);
        int f = -1, cur = -1;
        EXPECT_TRUE(other.Read(f, cur));
        EXPECT_EQ(f, 3);
        const std::string after = fixtures::ReadText(save);
        if (c.raw)
            EXPECT_EQ(after.substr(0, noise.size()), noise);
        else
            EXPECT_NE(after.find("[Mine]\nkept=yes\n"), std::string::npos);
        EXPECT_TRUE(local.messages.empty());
    }
}

// Progress that cannot be written is said once in the run, and the game goes on; nothing is
// left in the save folder but what was there.
TEST_F(StageSetTest, ProgressThatCannotBeSavedIsSaidOnceAndPlayGoesOn) {
    const std::string path = WriteSet("std.qvl", ThreeStages());
    const std::string save = data.SaveDataFolder() + "std.sav";
    // Lists the names in the save folder, so that a temporary file left by a failed write shows up
    // as a difference.
    auto names = [&] {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(data.SaveDataFolder()))
            out.insert(e.path().filename());
        return out;
    };
    const bool root = geteuid() == 0;
    enum Kind { FullDisk, ReadOnlyFolder, SaveFileIsAFolder };
    for (Kind kind : {FullDisk, ReadOnlyFolder, SaveFileIsAFolder}) {
        SCOPED_TRACE(kind);
        // The failure is reported once in the whole run, not once for each set, so without this
        // reset only the first kind would give a message.
        ResetSaveFailureReport();
        CRecordingHost local;
        CStageSet set;
        ASSERT_TRUE(set.OpenStageSet(path, errorStop));
        set.m_nStageIndex = 1;
        set.SaveProgress();  // an earlier record, to be kept
        // The failing writes start with no std.sav. In the last kind a folder takes its name, and
        // a file cannot be renamed over a folder.
        std::filesystem::remove_all(save);
        if (kind == SaveFileIsAFolder) std::filesystem::create_directory(save);
        const std::set<std::string> before = names();
        {
            // A full disk fails half-way through the write. A folder that cannot be written
            // refuses the new file; root writes anyway, so it is made to fail just so.
            std::unique_ptr<replacetest::FailingWrites> failing;
            if (kind == FullDisk)
                failing =
                    std::make_unique<replacetest::FailingWrites>(ReplaceStep::HalfWritten, ENOSPC);
            if (kind == ReadOnlyFolder && root)
                failing =
                    std::make_unique<replacetest::FailingWrites>(ReplaceStep::Created, EACCES);
            if (kind == ReadOnlyFolder) chmod(data.SaveDataFolder().c_str(), 0555);
            // Two saves fail, but the list below may hold only one message. Stage 3 is the index
            // reached when all three stages are cleared.
            for (int stage = 2; stage <= 3; ++stage) {
                set.m_nStageIndex = stage;
                set.SaveProgress();
            }
            // The folder must be writable again before the clean-up and the next kind, which saves
            // a record of its own first.
            chmod(data.SaveDataFolder().c_str(), 0755);
        }
        EXPECT_EQ(local.messages, std::vector<std::string>{kSaveFailedMessage});
        EXPECT_EQ(set.m_nFurthest, 3) << "the run itself goes on as if saved";
        EXPECT_EQ(names(), before);
        EXPECT_EQ(errorStops, 0);
        std::filesystem::remove_all(save);
    }
}

// A write killed at any point leaves the save file with its old record or its new one.
TEST_F(StageSetTest, ASaveKilledAtAnyPointLeavesTheOldOrTheNewRecord) {
    const std::string path = WriteSet("std.qvl", ThreeStages());
    const std::string save = data.SaveDataFolder() + "std.sav";
    CStageSet set;
    ASSERT_TRUE(set.OpenStageSet(path, errorStop));
    set.m_nStageIndex = 1;
    set.SaveProgress();
    const std::string old = fixtures::ReadText(save);
    for (ReplaceStep step : replacetest::kAllSteps) {
        SCOPED_TRACE(replacetest::StepName(step));
        // A step that got as far as the rename has left the new record, so each round puts the old
        // text back first.
        fixtures::WriteFile(save, old);
        ASSERT_TRUE(replacetest::KilledAt(step, "/std.sav", [&] {
            set.m_nStageIndex = 2;
            set.SaveProgress();
        }));
        CStageSet after;
        ASSERT_TRUE(after.OpenStageSet(path, errorStop));
        // The new text goes to a temporary file that is renamed over std.sav at the end. Killed
        // before the rename, the save file still holds 1 and 1; killed after it, 2 and 2.
        const int expected = step == ReplaceStep::Renamed ? 2 : 1;
        EXPECT_EQ(after.m_nFurthest, expected);
        EXPECT_EQ(after.m_nStageIndex, expected);
    }
}

// The temporary files that killed writes left behind go when a set is next opened, once they
// are old enough that no write can still be under way.
TEST_F(StageSetTest, OpeningASetClearsTheSaveFolderOfKilledWrites) {
    const std::string path = WriteSet("std.qvl", ThreeStages());
    CStageSet set;
    ASSERT_TRUE(set.OpenStageSet(path, errorStop));
    const std::string stale = data.SaveDataFolder() + ".std.sav.q1W2e3";
    const std::string fresh = data.SaveDataFolder() + ".std.sav.r4T5y6";
    const std::string foreign = data.SaveDataFolder() + "notes.txt";
    for (const std::string& f : {stale, fresh, foreign}) fixtures::WriteFile(f, "x");
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, stale.c_str(), times, 0), 0);
    // The stale file and notes.txt are now equally old, while the stale and the fresh one have the
    // same form of name. So a file may go only when both its name and its age fit.
    ASSERT_EQ(utimensat(AT_FDCWD, foreign.c_str(), times, 0), 0);
    CStageSet again;
    ASSERT_TRUE(again.OpenStageSet(path, errorStop));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_TRUE(std::filesystem::exists(foreign));
}

}  // namespace
