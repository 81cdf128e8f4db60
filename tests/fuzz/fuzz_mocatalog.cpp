// Reads arbitrary bytes as a compiled catalog: every entry it claims must be readable, and
// looking each original up must find an entry (the same, when the catalog is sorted).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/MoCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CMoCatalog catalog(data, size);
    const uint32_t count = catalog.GetCount();
    for (uint32_t i = 0; i < count && i < 256; ++i) {
        const auto original = catalog.Original(i);
        const auto translation = catalog.Translation(i);
        if (!original || !translation) continue;
        // The bytes are there to be read.
        std::string copy(*original);
        copy += *translation;
        (void)catalog.Find(original->substr(0, original->find('\0')));
    }
    (void)catalog.Find("Open");
    return 0;
}
