// Reads the records of a stage set from arbitrary bytes. Whatever the reader accepts must come
// back unchanged through the writer, and keep its order: by stage, full speed first.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "stage/Records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CStageRecords records;
    try {
        records = ParseRecords(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    } catch (const CRecordsError&) {
        return 0;
    }
    const CStageRecords back = ParseRecords(FormatRecords(records), "fuzz-again");
    if (!(back == records)) std::abort();
    const StageRecord* last = nullptr;
    for (const StageRecord& r : records.GetEntries()) {
        if (last && (last->stage > r.stage || (last->stage == r.stage && last->speed <= r.speed)))
            std::abort();
        if (r.bestTicks > 0 && r.clears == 0) std::abort();
        last = &r;
    }
    return 0;
}
