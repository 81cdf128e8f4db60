#pragma once
// Stage-set packages: a 64-byte header, a directory of entries addressed by 32-bit ids, and
// the entries' bytes. Each entry the game reads is a packed stream: run-length coded and,
// by choice of the writer, scrambled byte by byte.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "base/Stream.h"

// Entry 0 holds the project document; entry kStageEntryBase + i the map of stage i.
inline constexpr uint32_t kProjectEntryId = 0;
inline constexpr uint32_t kStageEntryBase = 0x1000;

struct PackageEntry {
    uint32_t id = 0;
    uint32_t size = 0;
    uint32_t offset = 0;  // from the end of the directory
    uint32_t reserved = 0;
};

class CPackageReader {
public:
    static constexpr size_t kHeaderSize = 64;
    static constexpr size_t kEntrySize = 16;

    CPackageReader() = default;
    CPackageReader(const CPackageReader&) = delete;
    CPackageReader& operator=(const CPackageReader&) = delete;
    virtual ~CPackageReader() = default;

    // Reads the header and the directory of file (not owned; null opens nothing). Raises
    // CPackageException for a bad header, or a directory or any entry of it that runs past
    // the end of the file.
    void Open(CByteStream* file);
    // Copies the first entry with this id to the start of out, then flushes out and seeks it
    // to its start; returns the entry's size. Raises CPackageException when no package is
    // open, no entry has the id, or the entry runs past the end of the file.
    // Any failure of either call leaves the reader closed, so later reads fail too.
    uint32_t ReadEntry(uint32_t id, CByteStream* out);

    bool IsOpen() const { return m_pFile != nullptr; }
    const uint8_t* GetHeader() const { return m_header; }
    const std::vector<PackageEntry>& GetEntries() const { return m_entries; }

private:
    [[noreturn]] void Fail();
    uint8_t m_header[kHeaderSize] = {};
    std::vector<PackageEntry> m_entries;
    CByteStream* m_pFile = nullptr;
};

// Scramble modes of a packed stream.
enum ScrambleMode : uint16_t { kScrambleNone = 0, kScrambleChain = 1, kScrambleNibble = 2 };

struct PackedStreamHeader {
    uint16_t version = 1;
    int32_t length = 0;  // unpacked length
    uint8_t escape = 0;
    uint16_t mode = kScrambleNone;
};
inline constexpr size_t kPackedHeaderSize = 18;

// Decodes the packed stream in into out. in is read from its start; out is emptied first.
// Afterwards both are at their start. Raises CArchiveException: badIndex for a wrong magic,
// version or scramble mode, endOfFile when the body ends too soon.
void UnpackStream(CMemFile* out, CByteStream* in);
// Entry id of package, unpacked; raises what ReadEntry and UnpackStream raise.
std::vector<uint8_t> ReadUnpackedEntry(CPackageReader& package, uint32_t id);
// The header of a packed stream; raises as UnpackStream does.
PackedStreamHeader ReadPackedStreamHeader(const uint8_t* data, size_t size);

// The escape byte a writer picks for data: its least frequent byte value (the lowest of
// equals), so that as few plain bytes as possible need escaping.
uint8_t ChooseEscapeByte(const uint8_t* data, size_t size);
// Packs data as a stream that UnpackStream turns back into exactly data: runs of four or more
// equal bytes, and every byte equal to the escape byte, become escape triples.
std::vector<uint8_t> PackStream(const uint8_t* data, size_t size, uint8_t escape, uint16_t mode);

// A whole package holding the given entries in this order, their bytes one after another.
std::vector<uint8_t> BuildPackage(
    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& entries);
