/*
 * Checks the records kept for a stage set: clears, misses and best times, apart for each stage and
 * speed. The first tests work on text alone, taking a CStageRecords through FormatRecords and
 * ParseRecords, and pin the wording and place of each error. The RecordFiles tests then load and
 * save in a temporary folder, where the checksum of the set picks the file and a damaged file is
 * moved away before new records can take its place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "headless/TempFolder.h"
#include "stage/Records.h"

namespace {

// Read as binary, so that line ends and zero bytes arrive unchanged and can be compared with what
// was written.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
    // The stream is a temporary and closes at the end of the statement, so the text is in the file
    // before the next read.
    std::ofstream(path, std::ios::binary) << text;
}

// Text that parses yields "(read)", which matches none of the expected errors and so shows up as a
// failure.
std::string ErrorOf(const std::string& text) {
    try {
        ParseRecords(text, "r.records");
    } catch (const CRecordsError& e) {
        return e.GetErrorMessage();
    }
    return "(read)";
}

constexpr const char* kHeader = "quillorvane-records 1\nstage-crc32: 0000002A\n";

// NoteClear counts each clear but returns true just when it sets a new best time. Of 1500, 1600,
// 1234 and 0 the first and third do, which leaves four clears and a best of 1234.
TEST(Records, ClearsMissesAndBestTimesKeptApartBySpeed) {
    CStageRecords r;
    r.crc = 42;
    r.stageFileName = "a \"b\".qvl";
    r.NoteMiss(4, 100);
    EXPECT_TRUE(r.NoteClear(4, 100, 1500));
    EXPECT_FALSE(r.NoteClear(4, 100, 1600));  // slower: counted, not kept
    EXPECT_TRUE(r.NoteClear(4, 100, 1234));
    EXPECT_FALSE(r.NoteClear(4, 100, 0));  // a clear without a time of its own
    // An assist speed has records of its own; full-speed times are not touched by it.
    EXPECT_TRUE(r.NoteClear(4, 70, 900));
    r.NoteMiss(1, 80);
    EXPECT_EQ((StageRecord{4, 100, 4, 1, 1234}), *r.Find(4, 100));
    EXPECT_EQ((StageRecord{4, 70, 1, 0, 900}), *r.Find(4, 70));
    // A best of -1 stands for no time yet; the text form shows it as "-".
    EXPECT_EQ((StageRecord{1, 80, 0, 1, -1}), *r.Find(1, 80));
    EXPECT_EQ(r.Find(1, 100), nullptr);

    // By stage, full speed first.
    const std::string text = FormatRecords(r);
    // Full speed is the default and is left out of the line, so "stage 4:" means speed 100.
    EXPECT_EQ(text,
              "quillorvane-records 1\n"
              "stage-file: \"a \\\"b\\\".qvl\"\n"
              "stage-crc32: 0000002A\n"
              "stage 1 speed 80: clears 0 misses 1 best -\n"
              "stage 4: clears 4 misses 1 best 1234\n"
              "stage 4 speed 70: clears 1 misses 0 best 900\n"
              "end\n");
    EXPECT_EQ(ParseRecords(text, "x"), r);
    // A file name may hold anything; a line feed in it must not break the file.
    r.stageFileName = "a\nb\rc";
    // The line feed becomes a space, as it would end the line too early. A lone CR stays, so a
    // reader must drop a CR just where it comes before the line feed.
    EXPECT_EQ(ParseRecords(FormatRecords(r), "x").stageFileName, "a b\rc");
    // Comments, blank lines and CR LF are read too.
    EXPECT_EQ(ParseRecords("# mine\r\nquillorvane-records 1\r\n\r\nstage-crc32: 0000002a # key\r\n"
                           "end\r\n",
                           "x")
                  .crc,
              42u);
}

// Each expected text is the beginning of the message, so its tail can be reworded freely while the
// line number and the kind of fault stay fixed.
TEST(Records, FaultsAreLocated) {
    // A std::string, because two plain literals cannot be joined with +.
    const std::string h = kHeader;
    struct Case {
        std::string text;
        std::string error;
    };
    // Several cases sit just past a limit: stage -1 and 65536, speed 0 and 101, a best time of 0,
    // and 2147483648 clears, one more than a signed 32-bit number holds. The checksum needs eight
    // hex digits, so a sign in place of one is refused. "stage 1" and "stage 1 speed 100" name the
    // same record and clash. A missing "end" is reported at the last line, which is how a file cut
    // short is noticed.
    const Case cases[] = {
        {"", "r.records: empty: not a records file"},
        {"quillorvane-replay 1\n", "r.records:1: not a records file"},
        {"quillorvane-records 2\n", "r.records:1: format version 2"},
        {"quillorvane-records 1\nstage 1: clears 1 misses 0 best 5\n",
         "r.records:2: the header has no stage-crc32"},
        {"quillorvane-records 1\nstage-crc32: 2A\n", "r.records:2: stage-crc32: expected 8 hex"},
        {"quillorvane-records 1\nstage-crc32: -000002A\n", "r.records:2: stage-crc32: expected"},
        {h + "stage-crc32: 0000002A\n", "r.records:3: stage-crc32 given twice"},
        {"quillorvane-records 1\nstage-file: a.qvl\n", "r.records:2: stage-file: expected"},
        {h + "stage 1 clears 1\n", "r.records:3: expected \"stage N: clears"},
        {h + "stage -1: clears 1 misses 0 best 5\n", "r.records:3: expected \"stage N\""},
        {h + "stage 65536: clears 1 misses 0 best 5\n", "r.records:3: expected \"stage N\""},
        {h + "stage 1 speed 0: clears 1 misses 0 best 5\n", "r.records:3: expected \"stage N\""},
        {h + "stage 1 speed 101: clears 1 misses 0 best 5\n", "r.records:3: expected \"stage N\""},
        {h + "stage 1: clears 2147483648 misses 0 best 5\n", "r.records:3: expected \"clears"},
        {h + "stage 1: clears 1 misses 0 best 0\n", "r.records:3: expected \"clears"},
        {h + "stage 1: misses 0 clears 1 best 5\n", "r.records:3: expected \"clears"},
        {h + "stage 1: clears 0 misses 0 best 5\n", "r.records:3: a best time without a clear"},
        {h + "stage 1: clears 1 misses 0 best 5\nstage 1 speed 100: clears 1 misses 0 best -\n",
         "r.records:4: stage 1 at speed 100 given twice"},
        {h + "stage 1: clears 1 misses 0 best 5\n", "r.records:3: the records stop without"},
        {h + "end\nstage 1: clears 1 misses 0 best 5\n", "r.records:4: text after \"end\""},
        {h + std::string("end\0", 4), "r.records:3: a NUL byte"},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf(c.text);
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
    }
}

// Times are in hundredths of a second. Minutes appear from 6000 on and do not turn into hours:
// 3600000 is 36000 seconds, or 600 minutes.
TEST(Records, ClearTimesReadAsSeconds) {
    struct Case {
        int ticks;
        const char* shown;
    };
    for (const Case& c : {Case{1, "0.01"},
                          {1234, "12.34"},
                          {5999, "59.99"},
                          {6000, "1:00.00"},
                          {6234, "1:02.34"},
                          {3600000, "600:00.00"}})
        EXPECT_EQ(FormatClearTime(c.ticks), c.shown) << c.ticks;
    EXPECT_EQ(BestTimeNote(1234, 100), "ベストタイム 12.34");
    EXPECT_EQ(BestTimeNote(1234, 70), "ベストタイム 12.34 (70%)");
    // Stages count from 0 inside and from 1 in the file name, so stage 4 becomes 05. A speed below
    // 100 adds its own part, which keeps an assisted replay from replacing the full-speed one.
    EXPECT_EQ(BestReplayFileName(0xA1CE5A26, 4, 100), "A1CE5A26-05.qvr");
    EXPECT_EQ(BestReplayFileName(0xA1CE5A26, 4, 70), "A1CE5A26-05-70.qvr");
}

// File() is the place where the records of the set with checksum 42 belong.
class RecordFiles : public ::testing::Test {
protected:
    CTempFolder dir{"qv-records"};
    std::string File() const { return dir.File(RecordsFileName(42)); }
};

TEST_F(RecordFiles, WrittenRecordsAreReadBackAndOtherSetsKeepTheirOwn) {
    CStageRecords r;
    EXPECT_EQ(LoadRecords(dir.Path(), 42, "a.qvl", r).outcome, RecordsLoad::None);
    // Even with no file to load, the records take on the checksum, so the save below goes to the
    // right file.
    EXPECT_EQ(r.crc, 42u);
    r.NoteClear(0, 100, 77);
    ASSERT_TRUE(SaveRecords(dir.Path(), r));

    CStageRecords back;
    EXPECT_EQ(LoadRecords(dir.Path(), 42, "a.qvl", back).outcome, RecordsLoad::Loaded);
    EXPECT_EQ(back, r);
    // The set changed: its records start afresh, and the old set's file stays as it was.
    CStageRecords other;
    // Checksum 43 leads to another file name; the stage file name being the same does not bring
    // the old records back.
    EXPECT_EQ(LoadRecords(dir.Path(), 43, "a.qvl", other).outcome, RecordsLoad::None);
    EXPECT_TRUE(other.GetEntries().empty());
    EXPECT_EQ(ReadText(File()), FormatRecords(r));
}

// The file is moved, not deleted or overwritten, so the player's data can still be rescued by
// hand. The -2 and -3 endings keep files set aside earlier from being replaced.
TEST_F(RecordFiles, ADamagedFileIsSetAsideNeverOverwritten) {
    const std::string cases[] = {
        "quillorvane-records 1\nstage-crc32: 0000002A\nstage 1: clears x\nend\n",
        // A file under this set's name holding another set's records is damaged too.
        "quillorvane-records 1\nstage-crc32: 0000002B\nend\n",
        std::string("\xff\xfe\0garbage", 10),
    };
    std::vector<std::string> aside;
    for (const std::string& text : cases) {
        WriteText(File(), text);
        CStageRecords r;
        // Gives the load something to clear; without it the empty list below would prove nothing.
        r.NoteMiss(3, 100);  // whatever was there before is dropped
        const RecordsLoadResult result = LoadRecords(dir.Path(), 42, "a.qvl", r);
        EXPECT_EQ(result.outcome, RecordsLoad::SetAside) << text;
        EXPECT_FALSE(result.error.empty());
        EXPECT_TRUE(r.GetEntries().empty());
        // The name is free again, so a later save can start a new file.
        EXPECT_FALSE(std::filesystem::exists(File()));
        EXPECT_EQ(ReadText(result.asidePath), text);
        aside.push_back(result.asidePath);
    }
    EXPECT_EQ(aside, (std::vector<std::string>{File() + ".damaged", File() + ".damaged-2",
                                               File() + ".damaged-3"}));
}

// Damaged and unreadable are different outcomes: what could not be read may still hold good
// records, so it is neither moved aside nor written over.
TEST_F(RecordFiles, AFileThatCannotBeReadIsLeftAloneAndNotWritten) {
    // A folder where the file should be: it can be neither read nor replaced.
    std::filesystem::create_directory(File());
    CStageRecords r;
    const RecordsLoadResult result = LoadRecords(dir.Path(), 42, "a.qvl", r);
    EXPECT_EQ(result.outcome, RecordsLoad::Unusable);
    EXPECT_TRUE(std::filesystem::is_directory(File()));
    std::string error;
    // The failure comes back as false along with a text to show, and not as an exception.
    EXPECT_FALSE(SaveRecords(dir.Path(), r, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(File()));
}

}  // namespace
