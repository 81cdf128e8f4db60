// Reads arbitrary bytes as a stage text. Whatever parses must be written back over itself
// unchanged, and the text written afresh must read back to the same stage.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editor/StageText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CRefPtr<CQuilEditDoc> doc;
    try {
        doc = ParseStageText(text, "fuzz.txt");
    } catch (const TextError&) {
        return 0;
    }
    if (UpdateStageText(text, *doc) != text) std::abort();
    CRefPtr<CQuilEditDoc> again = ParseStageText(FormatStageText(*doc), "again.txt");
    if (StoreMapDocument(*again) != StoreMapDocument(*doc)) std::abort();
    return 0;
}
