/*
 * Checks that stage sets, single stages and projects come back from disk as they went in, can be
 * edited and undone without loss, and refuse to save what the game would not load. A document is
 * opened or made, changed through its editor, written into a temporary folder, then compared as
 * raw bytes or opened again. The form written follows the path, so one set can go out as a package
 * or as a folder of sources. Failure shows as a false or null return with a message in the error
 * string; a user's own refusal leaves that string empty.
 */
#include "editor/Documents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "EditorFixtures.h"
#include "StageFixtures.h"
#include "headless/RecordingHost.h"
#include "headless/TempFolder.h"
#include "stage/Package.h"

using editor_fixtures::ReadBytes;
using editor_fixtures::StandardSetPath;
using editor_fixtures::StandardSourcesPath;

namespace {

// A failed open is recorded here but null is still returned: gtest's ASSERT macros cannot be used
// in a function that returns a value.
std::unique_ptr<CStageSetDocument> OpenStandardSet() {
    std::string error;
    auto set = CStageSetDocument::Open(StandardSetPath(), &error);
    EXPECT_TRUE(set) << error;
    return set;
}

// The project text comes first, then the stage files in the order it lists them. Reading the names
// from the project itself keeps the comparison complete when stages are added to the sources.
std::vector<std::string> FilesNamedBy(const std::string& dir) {
    std::vector<std::string> files{"project.txt"};
    ProjectSource source =
        ParseProjectText(fixtures::ReadText(dir + "/project.txt"), "project.txt");
    for (const StageSource& s : source.stages) files.push_back(s.file);
    return files;
}

TEST(StageSetDocument, TheStandardSetSavesUnchangedByteForByte) {
    // Read before the set is opened, so the comparison is with the file as it stood on disk.
    const std::vector<uint8_t> original = ReadBytes(StandardSetPath());
    auto set = OpenStandardSet();
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->IsModified());
    EXPECT_EQ(set->DisplayName(), "std.qvl");
    CTempFolder dir{"qv-editor"};
    std::string error;
    ASSERT_TRUE(set->Save(dir.File("copy.qvl"), &error)) << error;
    EXPECT_EQ(ReadBytes(dir.File("copy.qvl")), original);

    // Every stage on its own, as a single-stage file, is the map the set holds.
    CMemFile image(original.data(), original.size());
    // Reads the package directly, without the document class, so the maps compared below do not
    // depend on the code under test.
    CPackageReader package;
    package.Open(&image);
    // The table of edits further down leans on this count as well: its move to place 23 needs 24
    // stages.
    ASSERT_EQ(set->StageCount(), 24);
    for (int i = 0; i < set->StageCount(); ++i) {
        // Stage entries are numbered on from kStageEntryBase, so stage 5 is entry kStageEntryBase
        // + 5. The entry is unpacked first because a single-stage file holds the plain map.
        std::vector<uint8_t> plain =
            ReadUnpackedEntry(package, kStageEntryBase + static_cast<uint32_t>(i));
        auto stage = CStageDocument::FromBytes(plain, DocumentKind::Stage, "", &error);
        ASSERT_TRUE(stage) << error;
        ASSERT_TRUE(stage->Save(dir.File("stage.qmp"), &error)) << error;
        EXPECT_EQ(ReadBytes(dir.File("stage.qmp")), plain) << "stage " << i;
    }
}

// Covers both directions: sources to package, and package to sources and back. Text is compared
// file by file, packages byte by byte.
TEST(StageSetDocument, TheStandardSourcesSaveUnchangedAndBuildTheStandardSet) {
    std::string error;
    auto set = CStageSetDocument::Open(StandardSourcesPath(), &error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->Kind(), DocumentKind::SetSource);
    // The sources build exactly the set the build made of them.
    EXPECT_EQ(set->PackageBytes(), ReadBytes(StandardSetPath()));

    CTempFolder dir{"qv-editor"};
    ASSERT_TRUE(set->Save(dir.Path(), &error)) << error;
    for (const std::string& file : FilesNamedBy(StandardSourcesPath()))
        EXPECT_EQ(fixtures::ReadText(dir.File(file)),
                  fixtures::ReadText(StandardSourcesPath() + "/" + file))
            << file;

    // The package saved as sources and opened again builds the same package.
    auto packaged = OpenStandardSet();
    // The trailing slash asks for a source folder instead of a package file. Opening it again
    // below works without the slash.
    ASSERT_TRUE(packaged->Save(dir.File("unpacked/"), &error)) << error;
    auto again = CStageSetDocument::Open(dir.File("unpacked"), &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->PackageBytes(), ReadBytes(StandardSetPath()));
}

// Runs each edit on a fresh set and checks the same things: one history step, changed bytes, an
// exact undo, an exact redo, and a result that can still be saved.
TEST(StageSetDocument, EveryEditIsOneStepAndUndoingItGivesBackTheSameBytes) {
    // Two tiles side by side. The paste below puts them at -1, so one hangs over the room's edge
    // and is dropped while the other lands.
    const TileBlock two{2, 1, {16, 16}};
    const std::vector<std::pair<const char*, std::function<void(CStageSetDocument&)>>> edits = {
        {"pencil stroke",
         [](CStageSetDocument& d) {
             // Three StrokeTo calls between BeginStroke and EndStroke must make one step, not
             // three.
             CStageEditor e = d.Editor(3);
             e.BeginStroke(1);
             e.StrokeTo(0, 0);
             e.StrokeTo(9, 3);
             e.StrokeTo(2, 7);
             e.EndStroke();
         }},
        {"eraser",
         [](CStageSetDocument& d) {
             CStageEditor e = d.Editor(0);
             e.BeginStroke(0, "Eraser");
             e.StrokeTo(0, 8);
             e.StrokeTo(20, 8);
             e.EndStroke();
         }},
        {"rectangle",
         [](CStageSetDocument& d) {
             d.Editor(1).DrawRect({2, 1, 5, 4}, 6, true);
         }},
        {"fill", [](CStageSetDocument& d) { d.Editor(2).Fill(0, 0, 44); }},
        {"cut",
         [](CStageSetDocument& d) {
             d.Editor(4).Cut({0, 6, 30, 4});
         }},
        {"paste", [&](CStageSetDocument& d) { d.Editor(5).Paste(two, -1, 0); }},
        {"shrink the room",
         [](CStageSetDocument& d) {
             // Shrinking throws away the tiles outside 7 by 4, so undo can only match the old
             // bytes if the step kept them.
             StageProperties p = d.Editor(6).Properties();
             p.width = 7;
             p.height = 4;
             d.Editor(6).SetProperties(p);
         }},
        {"grow the room and retitle",
         [](CStageSetDocument& d) {
             // Size, caption, time limit and target flag change in a single SetProperties call,
             // and so count as one step.
             StageProperties p = d.Editor(7).Properties();
             p.width += 3;
             p.height += 2;
             p.caption = "新しい題";
             p.timeLimit = 90;
             p.resetTargets = !p.resetTargets;
             d.Editor(7).SetProperties(p);
         }},
        {"set fields",
         [](CStageSetDocument& d) {
             d.SetFields({5, "おしまい\nまた", "x"});
         }},
        {"stage entry", [](CStageSetDocument& d) { d.SetStageEntry(8, "renamed.qmp", -3); }},
        {"add stage", [](CStageSetDocument& d) { d.AddStage(0); }},
        {"remove stage", [](CStageSetDocument& d) { d.RemoveStage(10); }},
        {"duplicate stage", [](CStageSetDocument& d) { d.DuplicateStage(11); }},
        {"move stage", [](CStageSetDocument& d) { d.MoveStage(0, 23); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // Opened anew for each edit; with a shared set the depth of 1 would hold for the first
        // edit alone.
        auto set = OpenStandardSet();
        ASSERT_TRUE(set);
        const std::vector<uint8_t> before = set->PackageBytes();
        edit(*set);
        EXPECT_EQ(set->History().Depth(), 1u);
        EXPECT_TRUE(set->IsModified());
        const std::vector<uint8_t> after = set->PackageBytes();
        // Guards the checks that follow: an edit that did nothing would pass the undo comparison
        // without proving anything.
        EXPECT_NE(after, before);
        ASSERT_TRUE(set->History().Undo());
        EXPECT_EQ(set->PackageBytes(), before);
        // Being modified is judged against the saved state, so undoing back to it clears the mark.
        EXPECT_FALSE(set->IsModified());
        ASSERT_TRUE(set->History().Redo());
        EXPECT_EQ(set->PackageBytes(), after);
        // Whatever was done, the set still saves: the game accepts it.
        CTempFolder dir{"qv-editor"};
        std::string error;
        EXPECT_TRUE(set->Save(dir.File("edited.qvl"), &error)) << error;
    }
}

// A stage can carry its own place in the set as its number. Moving, copying, removing or adding
// stages shifts the places, and the numbers have to shift along, or the set would be reported as
// misplaced.
TEST(StageSetDocument, StagesBoundToTheirPlaceFollowWhenTheListChanges) {
    auto set = OpenStandardSet();
    ASSERT_TRUE(set);
    auto numbersAreIndices = [&] {
        for (int i = 0; i < set->StageCount(); ++i)
            if (set->Stage(i).map->m_nStageNumber != i) return false;
        return true;
    };
    ASSERT_TRUE(numbersAreIndices());
    // Kept as a pointer to show that the move carries the same map object to place 5 and does not
    // make a copy.
    const CQuilEditDoc* first = set->Stage(0).map.Get();
    ASSERT_TRUE(set->MoveStage(0, 5));
    EXPECT_EQ(set->Stage(5).map.Get(), first);
    EXPECT_TRUE(numbersAreIndices());
    // The copy goes right behind its source, at place 6, under a name of its own.
    ASSERT_TRUE(set->DuplicateStage(5));
    EXPECT_EQ(set->Stage(6).name, "01-first-steps-1.qmp");
    ASSERT_TRUE(set->RemoveStage(2));
    ASSERT_TRUE(set->AddStage(0));
    EXPECT_EQ(set->Stage(0).map->m_nStageNumber, -1);  // a new stage may stand anywhere
    // Starts at 1 because the new stage at 0 is bound to no place. The count is now 25: 24, plus
    // the copy, less the removed stage, plus the new one.
    for (int i = 1; i < set->StageCount(); ++i) EXPECT_EQ(set->Stage(i).map->m_nStageNumber, i);
    for (const auto& p : set->Problems()) EXPECT_NE(p.problem.kind, ProblemKind::MisplacedStage);
    // Undo returns false once no step is left, so this takes back the move, the copy, the removal
    // and the addition.
    while (set->History().Undo()) {
    }
    EXPECT_TRUE(numbersAreIndices());
    EXPECT_EQ(set->PackageBytes(), ReadBytes(StandardSetPath()));
}

// Each case makes a document with one thing wrong and saves it over an existing file. The save
// must fail with a message that tells the reason, leave the old file as it was, and keep the
// document marked as modified.
TEST(Documents, SavingRefusesWhatTheGameWouldNotLoadAndKeepsTheOldFile) {
    struct Case {
        const char* name;
        const char* file;
        std::function<std::unique_ptr<CEditDocument>()> make;
        const char* reason;  // part of the message
    };
    auto setWith = [](std::function<void(CStageSetDocument&)> f) {
        // Captures f by value: the returned function runs later, in the loop over the cases, when
        // the parameter is gone.
        return [f]() -> std::unique_ptr<CEditDocument> {
            auto set = CStageSetDocument::New();
            // Gives the set a stage at index 1, which the misplaced case needs.
            set->AddStage(1);
            f(*set);
            return set;
        };
    };
    auto stageWith = [](DocumentKind kind, std::string caption) {
        return [kind, caption]() -> std::unique_ptr<CEditDocument> {
            auto stage = CStageDocument::New(kind);
            StageProperties p = stage->Editor().Properties();
            p.caption = caption;
            stage->Editor().SetProperties(p);
            return stage;
        };
    };
    const Case cases[] = {
        {"misplaced stage", "set.qvl", setWith([](CStageSetDocument& s) {
             StageProperties p = s.Editor(1).Properties();
             // Stage 1 claims place 0; a stage's number has to be its own index or -1.
             p.stageNumber = 0;
             s.Editor(1).SetProperties(p);
         }),
         "refuses"},
        {"caption without Shift_JIS", "set.qvl", setWith([](CStageSetDocument& s) {
             StageProperties p = s.Editor(0).Properties();
             // The UTF-8 bytes of U+1F600, which Shift_JIS cannot express. The message is expected
             // to name the code point.
             p.caption = "\xF0\x9F\x98\x80";
             s.Editor(0).SetProperties(p);
         }),
         "U+1F600"},
        {"ending without Shift_JIS", "set.qvl", setWith([](CStageSetDocument& s) {
             s.SetFields({2, "\xF0\x9F\x98\x80", ""});
         }),
         "ending text"},
        {"stage name without Shift_JIS", "sources/",
         setWith([](CStageSetDocument& s) { s.SetStageEntry(0, "\xF0\x9F\x98\x80.qmp", 1); }),
         "name"},
        {"single stage", "one.qmp", stageWith(DocumentKind::Stage, "\xE2\x82\xAC\xF0\x9F\x98\x80"),
         "caption"},
        {"stage text", "one.txt", stageWith(DocumentKind::StageText, "\xF0\x9F\x98\x80"),
         "caption"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempFolder dir{"qv-editor"};
        const std::string path = dir.File(c.file);
        // The file that must survive. For "set.qvl" it is the path itself; for "sources/" it is
        // the project.txt inside the folder.
        const std::string keep = std::string(c.file).back() == '/' ? path + "project.txt" : path;
        std::filesystem::create_directories(std::filesystem::path(keep).parent_path());
        fixtures::WriteFile(keep, std::string("old contents"));
        auto doc = c.make();
        std::string error;
        EXPECT_FALSE(doc->Save(path, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(fixtures::ReadText(keep), "old contents");
        EXPECT_TRUE(doc->IsModified());
    }
}

// Every form is written once and opened through OpenDocument, which has to find the kind by
// itself. Damaged and absent files must give null and a message.
TEST(Documents, OpenTellsTheKindsApartAndRefusesDamage) {
    CTempFolder dir{"qv-editor"};
    std::string error;
    auto set = OpenStandardSet();
    ASSERT_TRUE(set->Save(dir.File("set.qvl"), &error)) << error;
    ASSERT_TRUE(set->Save(dir.File("src/"), &error)) << error;
    auto stage = CStageDocument::New();
    ASSERT_TRUE(stage->Save(dir.File("one.qmp"), &error)) << error;
    ASSERT_TRUE(stage->Save(dir.File("one.txt"), &error)) << error;
    // The kind follows the last save: the document went out as .qmp, then as .txt, and is stage
    // text from then on.
    EXPECT_EQ(stage->Kind(), DocumentKind::StageText);
    fixtures::WriteFile(dir.File("p.qpr"), fixtures::Project4({"a.qmp", "b.qmp"}));

    const std::pair<std::string, DocumentKind> kinds[] = {
        {"set.qvl", DocumentKind::StageSet},          {"src", DocumentKind::SetSource},
        {"src/project.txt", DocumentKind::SetSource}, {"one.qmp", DocumentKind::Stage},
        {"one.txt", DocumentKind::StageText},         {"p.qpr", DocumentKind::Project},
    };
    for (const auto& [file, kind] : kinds) {
        auto doc = OpenDocument(dir.File(file), &error);
        ASSERT_TRUE(doc) << file << ": " << error;
        EXPECT_EQ(doc->Kind(), kind) << file;
        EXPECT_FALSE(doc->IsModified()) << file;
    }

    // A set cut short, a map with a bad tile, a stage text with a fault: nothing opens, and
    // the reason is the loader's.
    std::vector<uint8_t> bytes = ReadBytes(dir.File("set.qvl"));
    // Without ten bytes to spare, the iterator arithmetic on the next line would be undefined.
    ASSERT_GT(bytes.size(), 10u);
    bytes.erase(bytes.end() - 10, bytes.end());
    fixtures::WriteFile(dir.File("short.qvl"), bytes);
    fixtures::WriteFile(dir.File("bad.qmp"), fixtures::Map4(1, 1, 47));
    fixtures::WriteFile(dir.File("bad.txt"), std::string("grid:\n..Q\n"));
    for (const char* file : {"short.qvl", "bad.qmp", "bad.txt", "missing.qmp"}) {
        // Cleared each time, so that a message left by the previous file cannot pass for this
        // one's.
        error.clear();
        EXPECT_FALSE(OpenDocument(dir.File(file), &error)) << file;
        EXPECT_FALSE(error.empty()) << file;
    }
    // Looks at the message of the loop's last round, so missing.qmp has to stay last in the list.
    EXPECT_NE(error.find("missing.qmp"), std::string::npos) << error;
}

// Opening is more lenient than saving: a misplaced stage is listed as a problem but still loads,
// and the save works once the number is corrected.
TEST(Documents, ASetTheGameRefusesStillOpensToBePutRight) {
    CRecordingHost host;
    // The last argument binds the map to place 4, while it is the only stage of its set and stands
    // at 0.
    auto misplaced = fixtures::Map4(3, 2, 0, "", 0, 0, 0, 4);
    auto set = fixtures::StageSet(fixtures::Project4({"a.qmp"}), {misplaced});
    std::string error;
    auto doc = CStageSetDocument::FromPackage(set, "x.qvl", &error);
    ASSERT_TRUE(doc) << error;
    auto problems = doc->Problems();
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems.back().problem.kind, ProblemKind::MisplacedStage);
    CTempFolder dir{"qv-editor"};
    EXPECT_FALSE(doc->Save(dir.File("x.qvl"), &error));
    StageProperties p = doc->Editor(0).Properties();
    p.stageNumber = 0;
    ASSERT_TRUE(doc->Editor(0).SetProperties(p));
    EXPECT_TRUE(doc->Save(dir.File("x.qvl"), &error)) << error;
}

// Entries are stored relative to the project's folder, so saving into another folder changes which
// files they mean. That is why the save asks first, and why a no must leave document and disk
// untouched.
TEST(ProjectDocument, AsksBeforeTheBaseFolderMovesAndResolvesEntriesFromIt) {
    CTempFolder dir{"qv-editor"};
    std::filesystem::create_directories(dir.File("a"));
    std::filesystem::create_directories(dir.File("b"));
    fixtures::WriteFile(dir.File("a/p.qpr"), fixtures::Project4({"s1.qmp", "sub/s2.qmp"}));
    std::string error;
    auto doc = CProjectDocument::Open(dir.File("a/p.qpr"), &error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(doc->BaseDir(), dir.File("a"));
    EXPECT_EQ(doc->EntryPath(1), dir.File("a/sub/s2.qmp"));

    int asked = 0;
    std::string question;
    // The callback holds this by reference, so the same ask says no at first and yes after the
    // assignment further down.
    bool answer = false;
    auto ask = [&](const std::string& q) {
        ++asked;
        question = q;
        return answer;
    };
    ASSERT_TRUE(doc->AddEntry(2, "s3.qmp"));
    // Saving where it came from asks nothing.
    EXPECT_TRUE(doc->Save(dir.File("a/p.qpr"), &error, ask)) << error;
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(doc->IsModified());

    // Another folder asks; no keeps everything where it was.
    ASSERT_TRUE(doc->SetFields({9, "end", ""}));
    // Declining makes Save return false with an empty error, which lets a caller tell a user's no
    // from a real failure.
    EXPECT_FALSE(doc->Save(dir.File("b/p.qpr"), &error, ask));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(question, CQuilPrjDoc::kMoveFolderQuestion);
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("b/p.qpr")));
    EXPECT_EQ(doc->BaseDir(), dir.File("a"));
    answer = true;
    EXPECT_TRUE(doc->Save(dir.File("b/p.qpr"), &error, ask)) << error;
    EXPECT_EQ(doc->BaseDir(), dir.File("b"));
    EXPECT_EQ(doc->EntryPath(0), dir.File("b/s1.qmp"));  // names stay relative

    auto back = CProjectDocument::Open(dir.File("b/p.qpr"), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->Fields(), (ProjectFields{9, "end", ""}));
    // Two entries from the fixture and the one added at index 2.
    ASSERT_EQ(back->Project().GetStageCount(), 3);
    EXPECT_EQ(back->Project().m_entries[2].name, "s3.qmp");
    EXPECT_EQ(back->Bytes(), ReadBytes(dir.File("b/p.qpr")));
}

// New asks for a path through the callback and writes the file before it returns, so a new project
// has a base folder from the start.
TEST(ProjectDocument, ANewProjectIsNamedAndSavedAtOnce) {
    CTempFolder dir{"qv-editor"};
    std::string error;
    NewProjectDialog shown;
    // An empty answer means the dialog was dismissed: no document, and no error to show.
    EXPECT_FALSE(
        CProjectDocument::New([](const NewProjectDialog&) { return std::nullopt; }, &error));
    EXPECT_TRUE(error.empty());
    auto doc = CProjectDocument::New(
        [&](const NewProjectDialog& d) -> std::optional<std::string> {
            shown = d;
            return dir.File("new.qpr");
        },
        &error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(shown.title, "新規プロジェクトファイル名を指定してください");
    EXPECT_STREQ(shown.defaultExtension, "qpr");
    // BaseDir has no slash at its end, while the temporary folder's Path does.
    EXPECT_EQ(doc->BaseDir() + "/", dir.Path());
    EXPECT_FALSE(doc->IsModified());
    // No Save was called here, so the file can only have been written by New itself.
    EXPECT_EQ(ReadBytes(dir.File("new.qpr")), doc->Bytes());
}

}  // namespace
