// Loads arbitrary bytes as a project document; what loads must store and load again to the
// same bytes.
#include <cstdint>
#include <cstdlib>

#include "QuietHost.h"
#include "stage/ProjectDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InstallQuietHost();
    CQuilPrjDoc doc;
    try {
        CMemFile file(data, size);
        CArchive ar(file, CArchive::load);
        doc.Serialize(ar);
    } catch (const CException&) {
        return 0;
    }
    std::vector<uint8_t> stored = StoreProjectDocument(doc);
    CQuilPrjDoc back;
    CMemFile again(stored.data(), stored.size());
    CArchive ar(again, CArchive::load);
    back.Serialize(ar);
    if (StoreProjectDocument(back) != stored) std::abort();
    return 0;
}
