// Loads arbitrary bytes as a map document. Whatever loads must store and load again to the
// same document: the very same bytes, unless the caption holds bytes that are not Shift_JIS
// text (those need not come back as they were), and then the same grid and settings.
#include <cstdint>
#include <cstdlib>

#include "base/Text.h"
#include "headless/RecordingHost.h"
#include "stage/MapDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Documents of unknown versions are refused by the thousand: their messages go nowhere.
    static CRecordingHost host;
    host.keep = false;
    CMemFile file(data, size);
    CRefPtr<CQuilEditDoc> doc;
    try {
        LoadMapDocument(file, doc);
    } catch (const CException&) {
        if (doc) std::abort();  // a failed load must leave no document
        return 0;
    }
    const CTileMap& map = doc->m_tileMap;
    long sum = 0;
    for (int r = -1; r <= map.GetHeight(); ++r)
        for (int c = -1; c <= map.GetWidth(); ++c) sum += map.GetCell(c, r);
    if (sum < 0) std::abort();

    std::vector<uint8_t> stored = StoreMapDocument(*doc);
    CMemFile again(stored.data(), stored.size());
    CRefPtr<CQuilEditDoc> back;
    LoadMapDocument(again, back);
    std::string bytes = Utf8ToCp932(doc->m_strCaption);
    bool stable = Utf8ToCp932(Cp932ToUtf8(bytes)) == bytes;
    if (stable && StoreMapDocument(*back) != stored) std::abort();
    const CTileMap& again2 = back->m_tileMap;
    if (again2.GetWidth() != map.GetWidth() || again2.GetHeight() != map.GetHeight() ||
        back->m_nTimeLimit != doc->m_nTimeLimit || back->m_bSpareFlag != doc->m_bSpareFlag ||
        back->m_bResetTargets != doc->m_bResetTargets ||
        back->m_nStageNumber != doc->m_nStageNumber)
        std::abort();
    for (int r = 0; r < map.GetHeight(); ++r)
        for (int c = 0; c < map.GetWidth(); ++c)
            if (again2.GetCell(c, r) != map.GetCell(c, r)) std::abort();
    return 0;
}
