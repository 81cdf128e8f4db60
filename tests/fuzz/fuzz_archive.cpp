// Reads archive strings and integers from arbitrary bytes, as a document loader does, and
// stores what it read again.
#include <cstdint>

#include "base/Archive.h"
#include "base/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemFile file(data, size);
    CArchive ar(file, CArchive::load);
    CMemFile out;
    CArchive w(out, CArchive::store);
    try {
        for (int i = 0; i < 8; ++i) {
            w.WriteString(ar.ReadString());
            w.WriteU32(ar.ReadU32());
        }
    } catch (const CException&) {
    }
    w.Flush();
    return 0;
}
