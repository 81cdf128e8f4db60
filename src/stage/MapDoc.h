#pragma once
// The map document: one stage's grid and settings, serialized as a QUILMAP document. A
// single-stage file (.qmp) is one such document; a stage set holds one packed per stage.

#include <cstdint>
#include <string>

#include "base/Archive.h"
#include "base/Document.h"
#include "base/RefObject.h"
#include "base/Stream.h"
#include "stage/TileMap.h"

// The reference count comes first among the bases: with it at offset 0, releasing the last
// reference deletes the object at the address it was made at, which GCC's heap-object check
// can follow (with the count second it reports a false "nonzero offset" error).
class CQuilEditDoc : public CRefObject, public CDocument {
public:
    // Widest grid a map document may hold; the newest format version it understands.
    static constexpr int kMaxWidth = 512;
    static constexpr uint16_t kVersion = 4;

    CQuilEditDoc();
    CQuilEditDoc(const CQuilEditDoc&) = delete;
    CQuilEditDoc& operator=(const CQuilEditDoc&) = delete;
    ~CQuilEditDoc() override = default;

    // Loads or stores the document, as the archive's direction says. Loading raises
    // CArchiveException: badIndex for a format fault (after the version message box for an
    // unknown version), endOfFile for truncated data. Storing always writes version 4; the
    // caller flushes the archive.
    virtual void Serialize(CArchive& ar);
    // A new document keeps its grid; only the modified flag is cleared.
    virtual bool OnNewDocument();

    // Writes the document in the newest format; what Serialize does on a storing archive.
    void Store(CArchive& ar) const;

    CTileMap m_tileMap;
    std::string m_strCaption;  // UTF-8
    int32_t m_nTimeLimit = 0;  // seconds; 0 or less: no limit
    bool m_bSpareFlag = false;
    bool m_bResetTargets = false;
    int32_t m_nStageNumber = -1;  // -1: may stand anywhere in a set

private:
    void Load(CArchive& ar);
};

// Loads a new map document from file and makes it current (holding one reference). On any
// failure current is released and left null, and the exception goes on to the caller.
void LoadMapDocument(CByteStream& file, CRefPtr<CQuilEditDoc>& current);

// Stores doc as a whole QUILMAP document.
std::vector<uint8_t> StoreMapDocument(const CQuilEditDoc& doc);
