// darc's readers on arbitrary bytes: the first byte picks the archive reader (and the dump of
// what it read), the manifest parser or the palette parser. None may crash or read outside.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "DarFile.h"
#include "Manifest.h"
#include "Palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    std::string text(bytes.begin(), bytes.end());
    try {
        switch (data[0] % 3) {
            case 0: {
                darc::DarArchive a = darc::ParseDar(bytes);
                (void)darc::DumpJson(a);
                break;
            }
            case 1:
                (void)darc::ParseManifest(text, "/src", "fuzz");
                break;
            default:
                (void)darc::ParseGimpPalette(text, "fuzz");
                break;
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
