/*
 * Exercises the tile grid and the map document against files built in memory. The fixtures lay out
 * the bytes field by field, LoadMapDocument reads them from a CMemFile into a reference-counted
 * CQuilEditDoc, and the tests compare the fields, or the bytes StoreMapDocument writes back, with
 * what went in. Damaged input is told apart by the cause carried in CArchiveException, while a
 * recording host catches the messages shown on the way.
 */
#include <gtest/gtest.h>

#include "StageFixtures.h"
#include "headless/RecordingHost.h"
#include "stage/MapDoc.h"
#include "stage/Messages.h"

using fixtures::Bytes;
using fixtures::MapHeader;

namespace {

// Counts the calls that mark the document modified, leaving out those that clear the mark. The
// call is passed on to CDocument, so IsModified() still answers correctly.
struct Counter : CDocument {
    int changes = 0;
    void SetModifiedFlag(bool modified) override {
        changes += modified ? 1 : 0;
        CDocument::SetModifiedFlag(modified);
    }
};

// Lets archive exceptions pass through to the caller; LoadFault relies on that to learn the cause.
CRefPtr<CQuilEditDoc> Load(const std::vector<uint8_t>& bytes) {
    CMemFile file(bytes.data(), bytes.size());
    CRefPtr<CQuilEditDoc> doc;
    LoadMapDocument(file, doc);
    return doc;
}

// The cause of the archive exception loading these bytes raises (none when it loads).
CArchiveException::Cause LoadFault(const std::vector<uint8_t>& bytes) {
    try {
        Load(bytes);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return CArchiveException::none;
}

TEST(TileMap, OutsideTheGridReadsAs46) {
    CTileMap map;
    map.Resize(3, 2);
    map.SetCell(2, 0, 7);
    EXPECT_EQ(map.GetCell(2, 0), 7);
    // The pairs step just over each edge of the 3 x 2 grid. (3, 0) matters most: a check on the
    // flat index alone would take it for cell (0, 1), as both come to index 3.
    for (auto [c, r] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {3, 2}})
        EXPECT_EQ(map.GetCell(c, r), 46) << c << "," << r;
    CTileMap empty;
    EXPECT_EQ(empty.GetCell(0, 0), 46);
    // Five rows of no columns still hold no cell, so even (0, 0) counts as outside.
    empty.Resize(0, 5);
    EXPECT_EQ(empty.GetCell(0, 0), 46);
}

// The floor is the row two above the height: row 8 of 10, then row 10 of 12. Growing writes it
// just into cells that did not exist before, so the old floor stays at row 8 for columns 0 to 19
// and is not carried on into the new columns 20 to 24.
TEST(TileMap, ResizeKeepsOldCellsAndExtendsTheFloorOnlyWhereNew) {
    CTileMap map;
    map.Resize(20, 10);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 20; ++c) ASSERT_EQ(map.GetCell(c, r), r == 8 ? 1 : 0) << c << "," << r;
    map.SetCell(3, 4, 16);
    map.Resize(25, 12);
    EXPECT_EQ(map.GetCell(3, 4), 16);
    for (int c = 0; c < 25; ++c) {
        EXPECT_EQ(map.GetCell(c, 10), 1) << c;
        EXPECT_EQ(map.GetCell(c, 8), c < 20 ? 1 : 0) << c;
        EXPECT_EQ(map.GetCell(c, 11), 0) << c;
    }
}

// Resizing is silent, which lets a document set up its grid without looking edited. A cell that is
// really stored marks the owner modified, once per call.
TEST(TileMap, SetCellTellsTheOwnerButResizeDoesNot) {
    Counter owner;
    CTileMap map(&owner);
    map.Resize(4, 4);
    EXPECT_EQ(owner.changes, 0);
    map.SetCell(1, 1, 5);
    EXPECT_EQ(owner.changes, 1);
    EXPECT_TRUE(owner.IsModified());
    map.SetCell(9, 9, 5);  // outside: nothing stored, nobody told
    EXPECT_EQ(owner.changes, 1);
}

TEST(MapDocument, DefaultsAreATwentyByTenRoomWithAFloor) {
    CQuilEditDoc doc;
    EXPECT_EQ(doc.m_tileMap.GetWidth(), 20);
    EXPECT_EQ(doc.m_tileMap.GetHeight(), 10);
    EXPECT_EQ(doc.m_tileMap.GetCell(0, 8), 1);
    EXPECT_EQ(doc.m_nStageNumber, -1);
    // The document lives on the stack and no CRefPtr has taken it, hence no references. It must
    // not be handed to one, which would try to free it on release.
    EXPECT_EQ(doc.GetRefCount(), 0u);
    EXPECT_FALSE(doc.IsModified());
}

// Fields were added at the end of the layout: version 1 stops after the cells, version 2 adds
// caption, time limit and two flag bytes, version 3 the stage number. Whatever a version lacks
// must come out at the default of a new document.
TEST(MapDocument, EachVersionReadsItsOwnFieldsAndDefaultsTheRest) {
    std::vector<uint8_t> cells = {0, 16, 17, 18, 29, 46};
    auto v1 = MapHeader(1, 3, 2).Raw({0, 16, 17, 18, 29, 46}).v;
    auto v2 = MapHeader(2, 3, 2).Raw({0, 16, 17, 18, 29, 46}).Str("Cap").U32(90).U8(7).U8(1).v;
    auto v3 =
        MapHeader(3, 3, 2).Raw({0, 16, 17, 18, 29, 46}).Str("Cap").U32(90).U8(0).U8(1).U32(4).v;
    auto v4 = v3;
    // The magic fills bytes 0 to 6, so byte 7 is the low byte of the version. Versions 3 and 4 are
    // otherwise laid out alike.
    v4[7] = 4;

    auto d1 = Load(v1);
    EXPECT_EQ(d1->m_strCaption, "");
    EXPECT_EQ(d1->m_nTimeLimit, 0);
    EXPECT_FALSE(d1->m_bSpareFlag);
    EXPECT_FALSE(d1->m_bResetTargets);
    EXPECT_EQ(d1->m_nStageNumber, -1);
    // Cells are stored row by row: i = 4 is column 1, row 1, and holds 29.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d1->m_tileMap.GetCell(i % 3, i / 3), cells[i]);
    EXPECT_FALSE(d1->IsModified());

    auto d2 = Load(v2);
    EXPECT_EQ(d2->m_strCaption, "Cap");
    EXPECT_EQ(d2->m_nTimeLimit, 90);
    EXPECT_TRUE(d2->m_bSpareFlag);  // any non-zero byte
    EXPECT_TRUE(d2->m_bResetTargets);
    EXPECT_EQ(d2->m_nStageNumber, -1);

    for (const auto& bytes : {v3, v4}) {
        auto d = Load(bytes);
        EXPECT_EQ(d->m_nStageNumber, 4);
        // The first flag byte is 0 and the second 1 here, so swapped flags would be noticed.
        EXPECT_FALSE(d->m_bSpareFlag);
        EXPECT_EQ(d->m_tileMap.GetCell(2, 1), 46);
    }
}

// The source is a version 1 file, so saving upgrades it. The stage number it never had is written
// as -1, which is 0xFFFFFFFF in 32 bits.
TEST(MapDocument, StoringWritesVersion4WithEveryField) {
    auto doc = Load(MapHeader(1, 2, 1).Raw({16, 46}).v);
    EXPECT_EQ(StoreMapDocument(*doc),
              MapHeader(4, 2, 1).Raw({16, 46}).Str("").U32(0).U8(0).U8(0).U32(0xFFFFFFFF).v);
}

// Comparing the two stored images covers the whole layout at once; the single checks after it
// guard against a field lost alike in both directions. The negative time limit shows that the 32
// bits are read back as signed.
TEST(MapDocument, StoreLoadRoundTripKeepsEveryField) {
    CQuilEditDoc doc;
    doc.m_tileMap.Resize(30, 10);
    for (int c = 0; c < 30; ++c) doc.m_tileMap.SetCell(c, 3, c % 47);
    doc.m_strCaption = "はじめの部屋";
    doc.m_nTimeLimit = -5;
    doc.m_bSpareFlag = true;
    doc.m_nStageNumber = 12;
    auto bytes = StoreMapDocument(doc);
    auto back = Load(bytes);
    EXPECT_EQ(StoreMapDocument(*back), bytes);
    EXPECT_EQ(back->m_strCaption, "はじめの部屋");
    EXPECT_EQ(back->m_nTimeLimit, -5);
    EXPECT_TRUE(back->m_bSpareFlag);
    EXPECT_FALSE(back->m_bResetTargets);
    EXPECT_EQ(back->m_tileMap.GetCell(29, 3), 29 % 47);
}

TEST(MapDocument, AFlagByteOf7LoadsTrueAndIsStoredAs1) {
    auto doc = Load(fixtures::Map4(1, 1, 0, "", 0, 7, 7));
    auto stored = StoreMapDocument(*doc);
    // magic 7, version 2, size 4, one cell, empty caption 1, time 4: flags at 19 and 20.
    EXPECT_EQ(stored[19], 1);
    EXPECT_EQ(stored[20], 1);
}

// Zero is accepted for either side, and the largest accepted grid values are width 512 and cell
// 46. The height may use its full 16 bits, so the last row of the tall map is 65534.
TEST(MapDocument, GridSizeLimits) {
    EXPECT_EQ(LoadFault(fixtures::Map4(0, 7, 0)), CArchiveException::none);
    EXPECT_EQ(LoadFault(fixtures::Map4(7, 0, 0)), CArchiveException::none);
    EXPECT_EQ(LoadFault(fixtures::Map4(512, 2, 46)), CArchiveException::none);
    EXPECT_EQ(LoadFault(fixtures::Map4(1, 65535, 0)), CArchiveException::none);
    auto tall = Load(fixtures::Map4(1, 65535, 5));
    EXPECT_EQ(tall->m_tileMap.GetHeight(), 65535);
    EXPECT_EQ(tall->m_tileMap.GetCell(0, 65534), 5);
}

// The cause also pins down the order of the checks. A lone "X" is a wrong magic and not a short
// file, so the magic is compared as it is read. Likewise 200 after ten good cells is reported as a
// bad cell, although the file ends far short of the 512 x 65535 cells it promises.
TEST(MapDocument, FaultsRaiseTheirCauseAndOnlyTheVersionFaultShowsAMessage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        CArchiveException::Cause cause;
        bool message;
    } cases[] = {
        {"wrong magic", Bytes().Text("QUILMAX").U16(4).U16(1).U16(1).v, CArchiveException::badIndex,
         false},
        {"wrong first byte of a short file", Bytes().Text("X").v, CArchiveException::badIndex,
         false},
        {"version 0", MapHeader(0, 1, 1).U8(0).v, CArchiveException::badIndex, true},
        {"version 5", MapHeader(5, 1, 1).U8(0).v, CArchiveException::badIndex, true},
        {"width 513", fixtures::Map4(513, 1, 0), CArchiveException::badIndex, false},
        {"cell 47", fixtures::Map4(2, 2, 47), CArchiveException::badIndex, false},
        {"empty file", {}, CArchiveException::endOfFile, false},
        {"magic cut short", Bytes().Text("QUIL").v, CArchiveException::endOfFile, false},
        {"cells cut short", MapHeader(4, 512, 65535).Fill(100, 0).v, CArchiveException::endOfFile,
         false},
        {"bad cell before the end of data", MapHeader(1, 512, 65535).Fill(10, 0).U8(200).v,
         CArchiveException::badIndex, false},
        {"caption cut short", MapHeader(2, 1, 1).U8(0).U8(9).Text("abc").v,
         CArchiveException::endOfFile, false},
        {"stage number missing", MapHeader(3, 1, 1).U8(0).Str("").U32(0).U8(0).U8(0).v,
         CArchiveException::endOfFile, false},
    };
    for (const auto& c : cases) {
        // A fresh host for each case keeps the message count to this one load.
        CRecordingHost host;
        EXPECT_EQ(LoadFault(c.bytes), c.cause) << c.what;
        if (c.message) {
            ASSERT_EQ(host.messages.size(), 1u) << c.what;
            EXPECT_EQ(host.messages[0], kUnknownFormatMessage);
        } else {
            EXPECT_TRUE(host.messages.empty()) << c.what;
        }
    }
}

TEST(MapDocument, Utf16CaptionIsRead) {
    // 0xFF 0xFFFE marks UTF-16; 2 characters: "ス" U+30B9 and "A".
    auto bytes = MapHeader(2, 1, 1)
                     .U8(0)
                     .Raw({0xFF, 0xFE, 0xFF, 0x02, 0xB9, 0x30, 'A', 0})
                     .U32(3)
                     .U8(0)
                     .U8(0)
                     .v;
    // The count of 2 is in characters, so four bytes follow, low byte first: B9 30 gives U+30B9.
    EXPECT_EQ(Load(bytes)->m_strCaption, "スA");
}

TEST(LoadMapDocument, ReplacesTheCurrentDocumentAndHoldsOneReference) {
    auto good = fixtures::Map4(2, 2, 0, "one");
    CMemFile f1(good.data(), good.size());
    CRefPtr<CQuilEditDoc> current;
    LoadMapDocument(f1, current);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->GetRefCount(), 1u);

    // Both pointers now share one document, with a count of 2. The second load must let go of its
    // reference and build a new document, not refill the old one, or the map still on show would
    // change.
    CRefPtr<CQuilEditDoc> kept = current;  // someone else still shows the old map
    CMemFile f2(good.data(), good.size());
    LoadMapDocument(f2, current);
    EXPECT_NE(current.Get(), kept.Get());
    EXPECT_EQ(kept->GetRefCount(), 1u);
    EXPECT_EQ(current->GetRefCount(), 1u);
}

TEST(LoadMapDocument, AFailedLoadLeavesNoDocument) {
    auto good = fixtures::Map4(2, 2, 0);
    CMemFile f1(good.data(), good.size());
    CRefPtr<CQuilEditDoc> current;
    LoadMapDocument(f1, current);
    auto bad = fixtures::Map4(2, 2, 99);
    CMemFile f2(bad.data(), bad.size());
    // The cell value 99 is beyond 46, so the load fails after the good document was already held.
    // Whoever wants the old map back after a failure has to keep a reference of their own.
    EXPECT_THROW(LoadMapDocument(f2, current), CArchiveException);
    EXPECT_FALSE(current);
}

}  // namespace
