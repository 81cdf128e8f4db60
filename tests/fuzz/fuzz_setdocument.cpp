// Opens arbitrary bytes as a stage set in the editor. What opens must be checked without
// harm; the package it would save must open again, and when a save would take it (its texts
// can be stored and the game opens it as the set edited), save to the very same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "editor/Documents.h"
#include "headless/RecordingHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Damaged sets are refused by the thousand: their messages go nowhere.
    static CRecordingHost host;
    host.keep = false;
    const std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    auto set = CStageSetDocument::FromPackage(bytes, "fuzz.qvl", &error);
    if (!set) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    (void)set->Problems();
    const std::vector<uint8_t> saved = set->PackageBytes();
    auto again = CStageSetDocument::FromPackage(saved, "again.qvl", &error);
    if (!again || again->StageCount() != set->StageCount()) std::abort();
    if (set->PackageProblem(saved).empty() && again->PackageBytes() != saved) std::abort();
    return 0;
}
