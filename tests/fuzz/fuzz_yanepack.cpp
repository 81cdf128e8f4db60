// Reads arbitrary bytes as a pack: the directory, every entry's data, the unscrambled data; what
// reads back whole must survive being packed again unchanged.
#include <cstdint>
#include <cstdlib>

#include "audio/YanePack.h"
#include "base/Exceptions.h"
#include "base/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemFile pack(data, size);
    std::vector<YanePackEntry> entries;
    bool whole = ReadYanePackDirectory(pack, &entries);
    std::vector<uint8_t> found;
    FindInYanePack(pack, "Miss.wav", &found);

    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (size_t i = 0; i < entries.size() && i < 64; ++i) {
        std::vector<uint8_t> bytes;
        if (!FindInYanePack(pack, entries[i].name, &bytes)) continue;
        // The first entry of a name wins, so its size may differ from a later one's.
        Descramble(bytes);
        files.emplace_back(entries[i].name, std::move(bytes));
    }
    if (!whole) return 0;
    try {
        std::vector<uint8_t> again = BuildYanePack(files);
        CMemFile copy(again.data(), again.size());
        for (const auto& f : files) {
            std::vector<uint8_t> bytes;
            if (!FindInYanePack(copy, f.first, &bytes) || bytes != f.second) std::abort();
        }
    } catch (const CException&) {
        // Names the writer refuses: too long, duplicated, holding a separator.
    }
    return 0;
}
