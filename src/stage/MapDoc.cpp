#include "stage/MapDoc.h"

#include <vector>

#include "stage/Messages.h"

namespace {
constexpr char kMagic[] = "QUILMAP";
}

CQuilEditDoc::CQuilEditDoc() : m_tileMap(this) {
    m_tileMap.Resize(20, 10);
}

bool CQuilEditDoc::OnNewDocument() {
    SetModifiedFlag(false);
    return true;
}

void CQuilEditDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        Store(ar);
    else
        Load(ar);
}

void CQuilEditDoc::Load(CArchive& ar) {
    uint16_t version = ReadDocumentHeader(ar, kMagic, kVersion);
    uint16_t width = ar.ReadU16();
    uint16_t height = ar.ReadU16();
    if (width > kMaxWidth) ar.ThrowArchive(CArchiveException::badIndex);

    // The cells are read row by row before the grid is sized, so a short file that claims a
    // huge grid fails at its end without first allocating that grid. The outcome is the
    // same as reading cell by cell: the first bad code wins over a later end of data.
    std::vector<uint8_t> cells;
    std::vector<uint8_t> row(width);
    for (unsigned r = 0; r < height; ++r) {
        size_t got = width ? ar.Read(row.data(), width) : 0;
        // The bytes that did arrive are checked before the shortage is reported, so a bad code in
        // a cut-off row still raises badIndex.
        for (size_t i = 0; i < got; ++i) {
            if (row[i] > CTileMap::kMaxCode) ar.ThrowArchive(CArchiveException::badIndex);
        }
        if (got < width) ar.ThrowArchive(CArchiveException::endOfFile);
        cells.insert(cells.end(), row.begin(), row.end());
    }
    // Nothing has touched the grid until now: a failure in the header or the cells leaves it as it
    // was.
    m_tileMap.Resize(width, height);
    const uint8_t* p = cells.data();
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) m_tileMap.SetCell(c, r, *p++);
    }

    // Version 1 ends after the cells, version 2 adds these four fields and version 3 the stage
    // number; version 4 reads the same fields as 3. A field the file lacks keeps its present
    // value, which in a fresh document is the default, such as -1 for the stage number.
    if (version >= 2) {
        m_strCaption = ar.ReadString();
        m_nTimeLimit = ar.ReadI32();
        m_bSpareFlag = ar.ReadU8() != 0;
        m_bResetTargets = ar.ReadU8() != 0;
    }
    if (version >= 3) m_nStageNumber = ar.ReadI32();
}

void CQuilEditDoc::Store(CArchive& ar) const {
    ar.Write(kMagic, sizeof kMagic - 1);
    ar.WriteU16(kVersion);
    int width = m_tileMap.GetWidth(), height = m_tileMap.GetHeight();
    ar.WriteU16(static_cast<uint16_t>(width));
    ar.WriteU16(static_cast<uint16_t>(height));
    std::vector<uint8_t> row(static_cast<size_t>(width));
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) row[c] = static_cast<uint8_t>(m_tileMap.GetCell(c, r));
        ar.Write(row.data(), row.size());
    }
    ar.WriteString(m_strCaption);
    ar.WriteI32(m_nTimeLimit);
    ar.WriteU8(m_bSpareFlag ? 1 : 0);
    ar.WriteU8(m_bResetTargets ? 1 : 0);
    ar.WriteI32(m_nStageNumber);
}

void LoadMapDocument(CByteStream& file, CRefPtr<CQuilEditDoc>& current) {
    try {
        CRefPtr<CQuilEditDoc> doc(new CQuilEditDoc);
        CArchive ar(file, CArchive::load, 4096);
        doc->Serialize(ar);
        doc->SetModifiedFlag(false);
        if (doc != current) current = doc;
    } catch (...) {
        current = nullptr;
        throw;
    }
}

std::vector<uint8_t> StoreMapDocument(const CQuilEditDoc& doc) {
    CMemFile mem;
    {
        CArchive ar(mem, CArchive::store);
        doc.Store(ar);
        // Bytes still buffered in the archive must reach mem before Detach takes its contents.
        ar.Flush();
    }
    return mem.Detach();
}
