/*
 * Checks the project document, the ordered list of stage files with lives and texts, at two
 * levels. The first tests run Serialize directly on bytes in memory, where faults arrive as
 * CArchiveException. The ProjectLocation tests go through opening, saving and creating files in a
 * temporary folder, where faults become a false result and a host message, and where the folder of
 * the project file becomes the base for the stage names.
 */
#include <gtest/gtest.h>

#include "StageFixtures.h"
#include "headless/RecordingHost.h"
#include "stage/Messages.h"
#include "stage/ProjectDoc.h"

using fixtures::Bytes;

namespace {

// Calls Serialize without the file handling of OnOpenDocument, so exceptions reach the test
// instead of being turned into a message.
CQuilPrjDoc Load(const std::vector<uint8_t>& bytes) {
    CQuilPrjDoc doc;
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(file, CArchive::load);
    doc.Serialize(ar);
    return doc;
}

// The flag is a signed byte, so 0xFF is read as -1. Version 1 ends after the entries, and lives
// then keep their default of 2.
TEST(ProjectDocument, Version1HasEntriesOnly) {
    auto doc = Load(Bytes()
                        .Text("QUILPRJ")
                        .U16(1)
                        .U16(3)
                        .Str("a.qmp")
                        .U8(1)
                        .Str("b.qmp")
                        .U8(0xFF)
                        .Str("c.qmp")
                        .U8(5)
                        .v);
    ASSERT_EQ(doc.GetStageCount(), 3);
    EXPECT_EQ(doc.m_entries[0].name, "a.qmp");
    EXPECT_EQ(doc.m_entries[1].flag, -1);
    EXPECT_EQ(doc.m_entries[2].flag, 5);
    EXPECT_EQ(doc.m_nLives, 2);
    EXPECT_EQ(doc.m_strEndingText, "");
    EXPECT_EQ(doc.m_strSpareText, "");
}

// Versions 2 to 4 share one layout. Lives are 16 bits without a sign, so 65535 must not turn into
// -1, and the line break in the text must survive as CR LF.
TEST(ProjectDocument, LaterVersionsReadLivesAndTexts) {
    for (unsigned version : {2u, 3u, 4u}) {
        auto doc = Load(Bytes()
                            .Text("QUILPRJ")
                            .U16(version)
                            .U16(0)
                            .U16(65535)
                            .Str("End\r\nline")
                            .Str("spare")
                            .v);
        EXPECT_EQ(doc.GetStageCount(), 0) << version;
        EXPECT_EQ(doc.m_nLives, 65535) << version;
        EXPECT_EQ(doc.m_strEndingText, "End\r\nline") << version;
        EXPECT_EQ(doc.m_strSpareText, "spare") << version;
    }
}

// Values too large for their field are cut and not refused: 65536 is 0x10000, whose low 16 bits
// are 0, and so the lives come back as 0. The flag -128 fits its byte as 0x80 and returns
// unchanged.
TEST(ProjectDocument, StoringWritesVersion4AndTheLowBitsOfLivesAndFlags) {
    CQuilPrjDoc doc;
    doc.m_entries = {{"x.qmp", -128}, {"y.qmp", 1}};
    doc.m_nLives = 65536;
    doc.m_strEndingText = "fin";
    auto bytes = StoreProjectDocument(doc);
    EXPECT_EQ(bytes, Bytes()
                         .Text("QUILPRJ")
                         .U16(4)
                         .U16(2)
                         .Str("x.qmp")
                         .U8(0x80)
                         .Str("y.qmp")
                         .U8(1)
                         .U16(0)
                         .Str("fin")
                         .Str("")
                         .v);
    auto back = Load(bytes);
    EXPECT_EQ(back.m_entries[0].flag, -128);
    EXPECT_EQ(back.m_nLives, 0);
}

// The fourth case promises 65535 entries and holds one, so a large count must end in an
// end-of-file fault once the data runs out. The last has its lives but neither text.
TEST(ProjectDocument, FaultsRaiseTheirCauseAndTheVersionFaultShowsTheMessageFirst) {
    struct Case {
        std::vector<uint8_t> bytes;
        CArchiveException::Cause cause;
        bool message;
    } cases[] = {
        {Bytes().Text("QUILMAP").U16(4).v, CArchiveException::badIndex, false},
        {Bytes().Text("QUILPRJ").U16(0).v, CArchiveException::badIndex, true},
        {Bytes().Text("QUILPRJ").U16(5).U16(0).v, CArchiveException::badIndex, true},
        {Bytes().Text("QUILPRJ").U16(4).U16(65535).Str("a").U8(1).v, CArchiveException::endOfFile,
         false},
        {Bytes().Text("QUILPRJ").U16(2).U16(0).U16(3).v, CArchiveException::endOfFile, false},
    };
    for (const auto& c : cases) {
        CRecordingHost host;
        try {
            Load(c.bytes);
            ADD_FAILURE() << "loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
        }
        EXPECT_EQ(host.messages.size(), c.message ? 1u : 0u);
        // The count check above does not stop the test, so an empty list has to be ruled out
        // before the first message is read.
        if (c.message && !host.messages.empty()) {
            EXPECT_EQ(host.messages[0], kUnknownFormatMessage);
        }
    }
}

// Gives each test its own folder, host and question log. The callback reads the answer when it is
// called, so a test can change its mind between two saves without building a new callback.
class ProjectLocation : public ::testing::Test {
protected:
    CTempFolder dir{"qv-stage"};
    CRecordingHost host;
    std::vector<std::string> questions;
    bool answer = true;
    CQuilPrjDoc::AskYesNo ask = [this](const std::string& q) {
        questions.push_back(q);
        return answer;
    };
};

// Stage names are relative to the base folder, so moving the project file changes which stages
// they point to; hence the question. Consent changes the base but does not rewrite the names.
TEST_F(ProjectLocation, SavingTakesTheFolderAsBaseAndAsksOnlyWhenItChanges) {
    std::filesystem::create_directories(dir.File("Stages"));
    std::filesystem::create_directories(dir.File("other"));
    CQuilPrjDoc doc;
    doc.m_entries = {{"one.qmp", 1}};
    // Never had a location: nothing to ask.
    ASSERT_TRUE(doc.OnSaveDocument(dir.File("Stages/set.qpr"), ask));
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(doc.m_strBaseDir, dir.File("Stages"));

    // The same folder spelled in other letter case: nothing to ask.
    std::filesystem::create_directories(dir.File("stages"));
    // The folder made above lets this save work where letter case matters; elsewhere it already
    // exists. The base takes the new spelling even though nothing was asked.
    ASSERT_TRUE(doc.OnSaveDocument(dir.File("stages/set.qpr"), ask));
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(doc.m_strBaseDir, dir.File("stages"));
    // Puts the base back to "Stages" without saving, which gives the refusal below a known folder
    // to be compared with.
    doc.SetLocation(dir.File("Stages/set.qpr"));

    // Another folder: asked, and "no" saves nothing.
    answer = false;
    // The answer has to be had before anything is written: after a "no" there is neither a new
    // file nor a new base.
    EXPECT_FALSE(doc.OnSaveDocument(dir.File("other/set.qpr"), ask));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], CQuilPrjDoc::kMoveFolderQuestion);
    EXPECT_FALSE(std::filesystem::exists(dir.File("other/set.qpr")));
    EXPECT_EQ(doc.m_strBaseDir, dir.File("Stages"));

    answer = true;
    EXPECT_TRUE(doc.OnSaveDocument(dir.File("other/set.qpr"), ask));
    EXPECT_EQ(doc.m_strBaseDir, dir.File("other"));
    EXPECT_EQ(doc.m_entries[0].name, "one.qmp");  // names stay relative
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ProjectLocation, OpeningReadsTheFileAndTakesItsFolder) {
    fixtures::WriteFile(dir.File("set.qpr"), fixtures::Project4({"a.qmp", "b.qmp"}, 5, "end"));
    CQuilPrjDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.File("set.qpr")));
    EXPECT_EQ(doc.GetStageCount(), 2);
    EXPECT_EQ(doc.m_nLives, 5);
    // The base folder carries no slash at its end, whereas the path of the temporary folder does.
    EXPECT_EQ(doc.m_strBaseDir + "/", dir.Path());
    EXPECT_EQ(doc.GetPathName(), dir.File("set.qpr"));

    // Seven letters and no version: the file ends too early.
    fixtures::WriteFile(dir.File("bad.qpr"), std::string("QUILPRJ"));
    EXPECT_FALSE(doc.OnOpenDocument(dir.File("bad.qpr")));
    EXPECT_EQ(doc.GetStageCount(), 2);  // a failed open leaves the document alone
    ASSERT_EQ(host.messages.size(), 1u);
    // Searching backwards from position 0 can match at the start alone, so this tests a prefix;
    // more text may follow the fixed message.
    EXPECT_EQ(host.messages[0].rfind(kReadErrorMessage, 0), 0u);
}

TEST_F(ProjectLocation, ANewProjectIsSavedWhereTheUserChooses) {
    CQuilPrjDoc doc;
    // No path means that the user cancelled, and no project is made.
    EXPECT_FALSE(doc.OnNewDocument([] { return std::nullopt; }));
    ASSERT_TRUE(
        doc.OnNewDocument([&]() -> std::optional<std::string> { return dir.File("n.qpr"); }));
    EXPECT_EQ(doc.m_strBaseDir + "/", dir.Path());
    // The file is written at once, 15 bytes: 7 of magic, version 4, no entries, 2 lives, and one
    // zero length byte for each of the two texts. The explicit size is needed because the literal
    // contains zero bytes.
    EXPECT_EQ(fixtures::ReadText(dir.File("n.qpr")),
              std::string("QUILPRJ\x04\x00\x00\x00\x02\x00\x00\x00", 15));
}

}  // namespace
