// Loads arbitrary bytes as a map document. Whatever loads must store and load again to the
// very same bytes.
#include <cstdint>
#include <cstdlib>

#include "QuietHost.h"
#include "stage/MapDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InstallQuietHost();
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
    if (StoreMapDocument(*back) != stored) std::abort();
    return 0;
}
