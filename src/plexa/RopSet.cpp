// Building the game's colour-mixing tables, with their cache on disk.
#include "plexa/RopSet.h"

#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "base/Crc32.h"
#include "base/FileReplace.h"
#include "base/Paths.h"
#include "base/Translate.h"
#include "plexa/Rop.h"

namespace {

constexpr uint32_t kKeyMagic = 1000;
constexpr uint32_t kKeyTables = 8;
constexpr size_t kKeyPaletteEnd = 8 + 1024;
// After the palette, the CRC-32 of each of the six blended tables as it was written.
constexpr size_t kKeySize = kKeyPaletteEnd + 6 * 4;

void Put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t Get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t TableChecksum(const uint8_t* table) {
    return Crc32(table, kRopTableSize);
}

// The key for the palette, with the checksums of the tables in memory.
void MakeKey(uint8_t* key, const RGBQUAD* palette, uint8_t* const* tables) {
    Put32(key, kKeyMagic);
    Put32(key + 4, kKeyTables);
    std::memcpy(key + 8, palette, 1024);
    for (int k = 1; k <= 6; ++k)
        Put32(key + kKeyPaletteEnd + 4 * (k - 1), tables[k] ? TableChecksum(tables[k]) : 0);
}

// Reads up to n bytes from the start of the file; how many were read (0 when it cannot be
// opened).
size_t ReadStart(const std::string& path, void* buffer, size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    const size_t got = std::fread(buffer, 1, n, f);
    std::fclose(f);
    return got;
}

std::string WithoutTrailingSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

}  // namespace

std::string RopCacheDirectory() {
    return GetUserDataDirectory() + "rop/";
}

RopSet::RopSet() {
    for (auto*& t : tables) t = CreateRop();
    TblIdentity(grayscale);
    TblIdentity(halfDark);
}

RopSet::~RopSet() {
    Free();
}

void RopSet::Free() {
    for (auto*& t : tables) {
        if (t) DeleteRop(t);
        t = nullptr;
    }
}

void RopSet::Build(const RGBQUAD palette[256], const std::string& cacheDir,
                   const Progress& progress) {
    if (!palette) {
        PlexaError(PLEXA_ERR_HANDLE, "RopSet");
        return;
    }
    // 1. The cache folder, cleared of the temporary files of writes a kill cut short.
    const std::string dir = WithoutTrailingSlash(cacheDir);
    if (!IsExistingDirectory(dir)) EnsureDirectory(dir);
    RemoveStaleReplacements(dir, ".rop");
    RemoveStaleReplacements(dir, ".dat");

    // 2. The key: the tables on disk belong to this palette only when it matches exactly, and
    // each table only when its bytes still give the checksum the key holds for it. A build
    // stopped half-way can therefore leave the old key in place: a table written since for
    // another palette no longer matches it.
    const std::string keyPath = dir + "/keyfile.dat";
    uint8_t have[kKeySize];
    const bool keyValid = ReadStart(keyPath, have, kKeySize) == kKeySize &&
                          Get32(have) == kKeyMagic && Get32(have + 4) == kKeyTables &&
                          std::memcmp(have + 8, palette, 1024) == 0;

    // 3. The two fixed tables. A table that could not be allocated was reported already.
    for (int s = 0; s < 256; ++s) {
        if (tables[0]) TransparentRop(tables[0], s);
        if (tables[7]) VisibleRop(tables[7], s);
    }

    // 4. The blended tables, from the cache or computed. The six are independent, so those
    // that have to be computed are computed side by side on worker threads while this one
    // shows the progress and writes each table in turn; the build still returns only when
    // all are done.
    bool fromCache[8] = {};
    for (int k = 1; k <= 6; ++k)
        fromCache[k] = tables[k] && keyValid &&
                       ReadStart(dir + FormatString("/trans%02d.rop", k), tables[k],
                                 kRopTableSize) == kRopTableSize &&
                       TableChecksum(tables[k]) == Get32(have + kKeyPaletteEnd + 4 * (k - 1));
    auto compute = [&](int k) { TranslucentRop(palette, tables[k], 0, 255, 100 * k / 7); };
    struct Workers {
        std::thread t[8];
        // Should the progress callback throw, the tables are still finished before the
        // build unwinds.
        ~Workers() {
            for (auto& w : t)
                if (w.joinable()) w.join();
        }
    } workers;
    for (int k = 1; k <= 6; ++k) {
        if (!tables[k] || fromCache[k]) continue;
        try {
            workers.t[k] = std::thread(compute, k);
        } catch (const std::system_error&) {
            // No thread to be had: this one computes the table when its turn comes.
        }
    }
    bool allLoaded = true;
    bool writable = true;  // every table computed so far is on disk
    for (int k = 1; k <= 6; ++k) {
        if (!tables[k]) {
            allLoaded = false;
            writable = false;  // its file may still hold another palette's table
            continue;
        }
        if (fromCache[k]) continue;
        allLoaded = false;
        if (progress) progress(FormatString(Tr("Building ROP tables... %d/%d"), k, 6));
        if (workers.t[k].joinable())
            workers.t[k].join();
        else
            compute(k);
        // One failure means the folder cannot take the cache this time: report it once and
        // go on with the computed tables rather than ask the player six times.
        if (writable) writable = WriteRopToFile(tables[k], dir + FormatString("/trans%02d.rop", k));
    }

    // 5. The key, once every table on disk belongs to this palette. When everything came from
    // a valid cache the key on disk is already this one.
    if (writable && !allLoaded) {
        uint8_t want[kKeySize];
        MakeKey(want, palette, tables);
        if (!ReplaceFileAtomically(keyPath, want, kKeySize))
            PlexaError(PLEXA_ERR_FILE_OPEN, keyPath);
    }

    // 6. and 7. The two colour maps.
    TblGrayScale(palette, grayscale, 0, 255, 0, 255);
    TblFade(halfDark, palette, palette, 0, 50);
}

uint8_t* const* RopSet::Select(double opacity) const {
    const double scaled = opacity * 8;
    int index = 0;
    if (scaled >= 7)
        index = 7;
    else if (scaled > 0)
        index = static_cast<int>(scaled);  // truncation toward zero
    return &tables[index];
}
