/*
 * Drives a stage editor over a 6 by 4 grid and compares the cells, printed as text, after edits.
 * The editor changes the document and records undo steps in the history it was given, so the tests
 * look at both the cells and the number of steps. Block text and the history's saved point are
 * tested without a stage.
 */
#include "editor/StageEdit.h"

#include <gtest/gtest.h>

#include "EditorFixtures.h"
#include "editor/TileTable.h"

using editor_fixtures::Stage;

namespace {

std::string Grid(const CQuilEditDoc& map) {
    std::string out;
    for (int r = 0; r < map.m_tileMap.GetHeight(); ++r) {
        for (int c = 0; c < map.m_tileMap.GetWidth(); ++c)
            out += GlyphOfCode(map.m_tileMap.GetCell(c, r));
        out += '\n';
    }
    return out;
}

// The editor is built from the map and the history, so it must be declared after them. Each test
// gets a fresh fixture and so starts with an empty history.
struct Editing : ::testing::Test {
    CRefPtr<CQuilEditDoc> map = Stage(
        "grid:\n"
        "......\n"
        "..##..\n"
        "..#...\n"
        "......\n");
    CEditHistory history;
    CStageEditor editor{map, history};
};

TEST_F(Editing, AStrokeLeavesNoGapsAndIsOneStep) {
    editor.BeginStroke(16);
    editor.StrokeTo(0, 0);
    // The line from (0,0) fills one cell in each column, with the rows rounded: 0, 0.6, 1.2, 1.8,
    // 2.4, 3 give rows 0, 1, 1, 2, 2, 3.
    editor.StrokeTo(5, 3);  // one jump of the mouse
    editor.StrokeTo(5, 3);
    editor.StrokeTo(9, 9);  // off the grid: passed over
    editor.EndStroke();
    EXPECT_EQ(Grid(*map),
              "G.....\n"
              ".GG#..\n"
              "..#GG.\n"
              ".....G\n");
    EXPECT_EQ(history.Depth(), 1u);
    EXPECT_EQ(history.UndoName(), "Pencil");
    history.Undo();
    EXPECT_EQ(Grid(*map), "......\n..##..\n..#...\n......\n");
    // A stroke over cells that already hold the code changes nothing and records nothing.
    editor.BeginStroke(0, "Eraser");
    // Row 3 is empty again after the undo, so code 0 matches each cell the stroke crosses.
    editor.StrokeTo(0, 3);
    editor.StrokeTo(5, 3);
    editor.EndStroke();
    EXPECT_FALSE(history.CanUndo());
}

TEST_F(Editing, RectangleFillAndPick) {
    // The corners may come in any order: these span columns 1 to 4 and rows 0 to 3. With true only
    // the border is drawn, so the four cells inside keep their codes.
    editor.DrawRect(CellRect::Spanning(4, 3, 1, 0), 6, true);
    EXPECT_EQ(Grid(*map),
              ".%%%%.\n"
              ".%##%.\n"
              ".%#.%.\n"
              ".%%%%.\n");
    // The fill keeps to cells of the start's code joined by their sides.
    editor.Fill(3, 2, 16);
    EXPECT_EQ(Grid(*map),
              ".%%%%.\n"
              ".%##%.\n"
              ".%#G%.\n"
              ".%%%%.\n");
    // Column 5 holds the same code as column 0 but stays empty, because the rectangle separates
    // them.
    editor.Fill(0, 0, 44);
    EXPECT_EQ(Grid(*map),
              "=%%%%.\n"
              "=%##%.\n"
              "=%#G%.\n"
              "=%%%%.\n");
    EXPECT_EQ(editor.Pick(3, 2), 16);
    // A pick outside the grid gives 46.
    EXPECT_EQ(editor.Pick(-1, 0), 46);
    EXPECT_EQ(history.Depth(), 3u);
    editor.Fill(3, 2, 16);  // already that code
    EXPECT_EQ(history.Depth(), 3u);
}

TEST_F(Editing, CutCopyAndPasteAreClippedToTheGrid) {
    // The rectangle is column, row, width, height: nine columns from column 1 are cut down to the
    // five that exist.
    TileBlock block = editor.Cut({1, 1, 9, 2});  // reaches past the right edge
    EXPECT_EQ(block.width, 5);
    EXPECT_EQ(block.height, 2);
    EXPECT_EQ(TileBlockToText(block), ".##..\n.#...\n");
    EXPECT_EQ(Grid(*map), "......\n......\n......\n......\n");
    // Only the block's first three columns fit from column 3 on. Its empty cells are pasted too.
    editor.Paste(block, 3, 0);
    EXPECT_EQ(Grid(*map), "....##\n....#.\n......\n......\n");
    EXPECT_EQ(editor.Copy({3, 0, 3, 2}), (TileBlock{3, 2, {0, 1, 1, 0, 1, 0}}));
    // The cut and the paste are one step each; the copy records none.
    EXPECT_EQ(history.Depth(), 2u);
    history.Undo();
    history.Undo();
    EXPECT_EQ(Grid(*map), "......\n..##..\n..#...\n......\n");
}

TEST(TileBlockText, ReadsWhatItWritesAndRefusesRaggedOrUnknownText) {
    auto block = TileBlockFromText("G@#\r\n.B$\n");
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, (TileBlock{3, 2, {16, 18, 1, 0, 17, 46}}));
    EXPECT_EQ(TileBlockFromText(TileBlockToText(*block)), block);
    // Refused in turn: no text, a lone blank line, rows of unequal length, an unknown glyph, and a
    // blank line between rows.
    for (const char* bad : {"", "\n", "G@#\n.B\n", "GQ\n", "G\n\nG\n"})
        EXPECT_FALSE(TileBlockFromText(bad)) << bad;
}

TEST_F(Editing, ANewRoomSizeKeepsTheCellsAndUndoBringsBackWhatItCut) {
    StageProperties p = editor.Properties();
    p.width = 3;
    p.height = 2;
    p.caption = "小";
    ASSERT_TRUE(editor.SetProperties(p));
    EXPECT_EQ(Grid(*map), "...\n..#\n");
    p.width = 5;
    p.height = 4;
    ASSERT_TRUE(editor.SetProperties(p));
    // New cells are empty, but for the floor line two rows above the bottom.
    EXPECT_EQ(Grid(*map), ".....\n..#..\n#####\n.....\n");
    EXPECT_FALSE(editor.SetProperties(p));  // nothing differs
    p.width = kMaxStageWidth + 1;
    EXPECT_FALSE(editor.SetProperties(p));
    // Two undos are enough, since the two refused calls recorded no step.
    history.Undo();
    history.Undo();
    EXPECT_EQ(Grid(*map), "......\n..##..\n..#...\n......\n");
    EXPECT_EQ(map->m_strCaption, "");
    history.Redo();
    EXPECT_EQ(Grid(*map), "...\n..#\n");
    EXPECT_EQ(map->m_strCaption, "小");
}

TEST(EditHistory, TheSavedPointIsWhereTheDocumentIsUnchanged) {
    CEditHistory h;
    int value = 0;
    auto step = [&](int to) {
        int from = value;
        value = to;
        // The lambdas hold from and to by value, as both are gone by the time an undo or redo
        // runs.
        h.Push({"set", [&value, from] { value = from; }, [&value, to] { value = to; }});
    };
    EXPECT_TRUE(h.IsAtSaved());
    step(1);
    step(2);
    h.MarkSaved();
    h.Undo();
    EXPECT_FALSE(h.IsAtSaved());
    h.Redo();
    EXPECT_TRUE(h.IsAtSaved());
    h.Undo();
    // This replaces the undone step to 2, which led to the saved state. The history is two steps
    // deep again, as it was when saved, so comparing depths alone would wrongly report it as
    // saved.
    step(3);  // the saved state can no longer be reached
    EXPECT_FALSE(h.IsAtSaved());
    h.Undo();
    EXPECT_FALSE(h.IsAtSaved());
    EXPECT_EQ(value, 1);
}

}  // namespace
