/*
 * Checks that stage and project texts are updated in place: the original text is parsed, the
 * parsed result is edited, and the update takes both the old text and the result. Whatever was not
 * edited must come back byte for byte, including comments, spacing, quotes and line ends. The
 * texts are written inline, except for the standard stages, which are read from disk.
 */
#include "editor/StageText.h"

#include <gtest/gtest.h>

#include "EditorFixtures.h"
#include "editor/Documents.h"
#include "editor/StageEdit.h"

namespace {

std::string WithEnds(std::string text, const std::string& eol) {
    std::string out;
    for (char c : text) out += c == '\n' ? eol : std::string(1, c);
    return out;
}

TEST(StageText, AnEditedStageKeepsItsCommentsSpellingAndLineEnds) {
    const std::string original =
        "; a comment\n"
        "caption:   \"old\"\n"
        "stage-number:  2\n"
        "\n"
        "; just above the grid\n"
        "grid:\n"
        "..B\n"
        "@G.\n"
        "\n";
    // The changed caption line is written anew and loses its extra spaces, while the untouched
    // stage number keeps them. The time limit had no line, so it goes in just before the grid. The
    // # at the end of the second row is the floor line that resizing puts in new cells two rows
    // above the bottom, here row 1 of 3.
    const std::string edited =
        "; a comment\n"
        "caption: \"new\"\n"
        "stage-number:  2\n"
        "\n"
        "; just above the grid\n"
        "time-limit: 30\n"
        "grid:\n"
        "#.B.\n"
        "@G.#\n"
        "....\n"
        "\n";
    // Four runs: with and without a byte order mark, each with both kinds of line end. The
    // document is parsed anew in each, because the edits change it.
    for (const std::string& prefix : {std::string(), std::string("\xEF\xBB\xBF")})
        for (const char* eol : {"\n", "\r\n"}) {
            SCOPED_TRACE(std::string(eol).size() == 2 ? "CRLF" : "LF");
            const std::string text = prefix + WithEnds(original, eol);
            CRefPtr<CQuilEditDoc> doc = ParseStageText(text, "t.txt");
            // Nothing has been edited yet, so the update must be the identity.
            EXPECT_EQ(UpdateStageText(text, *doc), text);
            CEditHistory history;
            CStageEditor editor(doc, history);
            StageProperties p = editor.Properties();
            p.caption = "new";
            p.timeLimit = 30;
            p.width = 4;
            p.height = 3;
            editor.SetProperties(p);
            editor.DrawRect({0, 0, 1, 1}, 1);
            EXPECT_EQ(UpdateStageText(text, *doc), prefix + WithEnds(edited, eol));
        }
    // A text without a final line end stays without one.
    const std::string bare = "grid:\n.G";
    CRefPtr<CQuilEditDoc> doc = ParseStageText(bare, "t.txt");
    EXPECT_EQ(UpdateStageText(bare, *doc), bare);
    doc->m_tileMap.SetCell(0, 0, 18);
    EXPECT_EQ(UpdateStageText(bare, *doc), "grid:\n@G");
}

TEST(StageText, TheStandardStageTextsComeBackUnchanged) {
    ProjectSource project = ParseProjectText(
        editor_fixtures::ReadText(editor_fixtures::StandardSourcesPath() + "/project.txt"), "p");
    // With an empty list the loop would check nothing and the test would still pass.
    ASSERT_FALSE(project.stages.empty());
    for (const StageSource& s : project.stages) {
        std::string error;
        auto doc =
            CStageDocument::Open(editor_fixtures::StandardSourcesPath() + "/" + s.file, &error);
        ASSERT_TRUE(doc) << error;
        EXPECT_EQ(doc->Kind(), DocumentKind::StageText);
        std::vector<uint8_t> bytes = doc->Bytes(DocumentKind::StageText);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
                  editor_fixtures::ReadText(editor_fixtures::StandardSourcesPath() + "/" + s.file))
            << s.file;
    }
}

TEST(ProjectText, StageLinesTravelWithTheirCommentsAndKeepTheirSpelling) {
    const std::string original =
        "lives: 3\n"
        "; the end\n"
        "ending:\n"
        "| a\n"
        "|\n"
        "| b\n"
        "stages:\n"
        "; first\n"
        "one.txt\n"
        "; second\n"
        "\"two.txt\"   flag=0\n"
        "three.txt scramble=0\n"
        "; last words\n";
    ProjectSource project = ParseProjectText(original, "project.txt");
    EXPECT_EQ(UpdateProjectText(original, project), original);

    // The first swap moved each mode along with its stage. This one puts the modes back by place,
    // so neither line gains a scramble entry in the expected text.
    std::swap(project.stages[0], project.stages[1]);
    // The default scramble modes follow the places, as a set document moves them.
    std::swap(project.stages[0].mode, project.stages[1].mode);
    project.lives = 4;
    project.endingText = "a\nc";
    project.spareText = "kept";
    // This line already spells out scramble=0, and the new flag is written ahead of it.
    project.stages[2].flag = 5;
    // Each comment moves with the stage line below it. The last one has no stage after it, so it
    // stays at the end. The spare text had no block before and gets one between the ending and the
    // stages.
    EXPECT_EQ(UpdateProjectText(original, project),
              "lives: 4\n"
              "; the end\n"
              "ending:\n"
              "| a\n"
              "| c\n"
              "spare-text:\n"
              "| kept\n"
              "stages:\n"
              "; second\n"
              "\"two.txt\"   flag=0\n"
              "; first\n"
              "one.txt\n"
              "three.txt flag=5 scramble=0\n"
              "; last words\n");
}

}  // namespace
