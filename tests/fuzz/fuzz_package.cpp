// Opens arbitrary bytes as a stage-set package, reads and unpacks its entries and loads them
// as the game would (entry 0 as the project, the others as maps). The packer must also turn
// the same bytes into a stream that unpacks to them exactly, in every mode.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "headless/RecordingHost.h"
#include "stage/MapDoc.h"
#include "stage/Package.h"
#include "stage/ProjectDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Documents of unknown versions are refused by the thousand: their messages go nowhere.
    static CRecordingHost host;
    host.keep = false;
    CMemFile image(data, size);
    CPackageReader package;
    try {
        package.Open(&image);
        std::vector<PackageEntry> entries = package.GetEntries();
        if (entries.size() > 64) entries.resize(64);
        for (const PackageEntry& e : entries) {
            CMemFile packed, plain;
            try {
                if (!package.IsOpen()) package.Open(&image);
                package.ReadEntry(e.id, &packed);
                UnpackStream(&plain, &packed);
                if (e.id == kProjectEntryId) {
                    CQuilPrjDoc project;
                    CArchive ar(plain, CArchive::load);
                    project.Serialize(ar);
                } else {
                    CRefPtr<CQuilEditDoc> map;
                    LoadMapDocument(plain, map);
                }
            } catch (const CException&) {
            }
        }
    } catch (const CException&) {
    }

    for (uint16_t mode = 0; mode <= 2; ++mode) {
        uint8_t escape = size ? data[0] : 0;
        std::vector<uint8_t> packed = PackStream(data, size, escape, mode);
        CMemFile in(packed.data(), packed.size()), out;
        UnpackStream(&out, &in);
        if (out.Size() != size || (size && std::memcmp(out.Data(), data, size) != 0)) std::abort();
    }
    return 0;
}
