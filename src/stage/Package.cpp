/*
 * Reads and builds stage-set packages and the packed streams inside them. On the way in,
 * CPackageReader::Open checks the directory, ReadEntry copies one entry out, and UnpackStream
 * undoes first the scrambling and then the run-length coding. On the way out, PackStream codes
 * runs first and scrambles the result, and BuildPackage lays the finished streams behind a
 * directory. Scrambler and Descrambler carry state from byte to byte, so both must see the body
 * bytes in stream order, starting at the first one after the header.
 */
#include "stage/Package.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

// The closing zero is part of this magic and is compared too, which puts the version at offset 10.
// The stream magic below is a string whose terminator is left out of the stream.
constexpr char kPackageMagic[10] = {'V', 'D', 'P', 'A', 'C', 'K', 'A', 'G', 'E', '\0'};
constexpr char kStreamMagic[] = "#Q(u!$l_*";

// Format constants of the packed streams, shared by every writer and reader of stage sets:
// they must never change. Mode 1 chains each stored byte with the previous one and a key
// from this table; mode 2 swaps the nibbles and masks.
constexpr std::array<uint8_t, 251> kChainTable = {
    0x10, 0x93, 0x8D, 0x61, 0x8E, 0xE2, 0x98, 0x6F, 0x30, 0xE2, 0xA5, 0x67, 0x96, 0x19, 0x10, 0xBE,
    0x50, 0x0D, 0x52, 0x05, 0x1C, 0xD4, 0x98, 0x2C, 0x85, 0xDA, 0x64, 0x26, 0xDC, 0x27, 0x31, 0x47,
    0x4B, 0x68, 0xE0, 0xC0, 0x06, 0x86, 0x3C, 0x46, 0x5C, 0x1E, 0x06, 0x27, 0xBB, 0x23, 0xFF, 0xA7,
    0x11, 0x87, 0x10, 0xC3, 0x3C, 0xD7, 0xA3, 0x55, 0x0B, 0xDC, 0xA8, 0x1A, 0x22, 0x77, 0xF3, 0xE9,
    0x10, 0xC7, 0x45, 0xE3, 0xF3, 0x56, 0x84, 0xCD, 0x58, 0x57, 0x21, 0xF2, 0x4C, 0x01, 0x31, 0xE1,
    0x56, 0xEF, 0xEC, 0xAA, 0x7E, 0xD6, 0x3E, 0xEB, 0x0F, 0x78, 0xA0, 0x12, 0xC8, 0xAD, 0xB5, 0xFF,
    0x9C, 0x27, 0x1B, 0x15, 0xEB, 0xFC, 0xBF, 0x83, 0xE4, 0x8D, 0x8C, 0x92, 0xA8, 0x86, 0x85, 0x50,
    0x38, 0x6D, 0xEC, 0x80, 0x45, 0x8D, 0x23, 0xF0, 0x71, 0x88, 0x07, 0x3D, 0xBC, 0xF6, 0x8A, 0x95,
    0x51, 0x96, 0x7F, 0xA9, 0xA2, 0x5A, 0x4B, 0xB8, 0x00, 0x7D, 0x48, 0x42, 0xE8, 0x0C, 0x95, 0xB7,
    0x37, 0x0B, 0x80, 0xA0, 0x52, 0x29, 0xC4, 0x0A, 0x0D, 0x10, 0x7C, 0xD3, 0xC1, 0xAF, 0x18, 0xAB,
    0xB8, 0x59, 0x25, 0x4B, 0x8E, 0x2C, 0xCA, 0xC8, 0xDA, 0x91, 0xCB, 0xDF, 0x29, 0x83, 0x42, 0x8C,
    0x8C, 0x86, 0xE7, 0x1D, 0xFA, 0xB6, 0x74, 0x93, 0x6C, 0x98, 0xC4, 0xE2, 0xC6, 0xAB, 0xB0, 0x62,
    0x60, 0x24, 0xFD, 0xAB, 0xE6, 0xF0, 0x63, 0x40, 0xA0, 0xCC, 0x9A, 0xA2, 0xE2, 0x0B, 0x23, 0xD7,
    0xD9, 0xEE, 0xF6, 0x72, 0x5F, 0xC1, 0xF3, 0xDA, 0xDD, 0xD8, 0xB5, 0xCD, 0x82, 0x33, 0x34, 0x54,
    0xE2, 0xDC, 0x65, 0xF5, 0xE5, 0xB6, 0xB0, 0x83, 0x83, 0x97, 0xB9, 0x18, 0x7B, 0xB1, 0x25, 0xEE,
    0x65, 0x66, 0x2B, 0x67, 0xC4, 0x61, 0x5A, 0x47, 0xC7, 0xE2, 0xE6,
};
constexpr uint8_t kChainMask = 0xA5;
constexpr uint8_t kNibbleMask = 0x6C;

// 0x2D becomes 0xD2. The cast drops the bits that the left shift pushes above the low eight.
uint8_t SwapNibbles(uint8_t b) {
    return static_cast<uint8_t>((b << 4) | (b >> 4));
}

// Turns stored body bytes into plain ones; advances on every byte it is given.
class Descrambler {
public:
    explicit Descrambler(uint16_t mode) : m_mode(mode) {}
    uint8_t operator()(uint8_t s) {
        switch (m_mode) {
            case kScrambleChain: {
                // The first key is 0x10 ^ 0xA5 = 0xB5, and m_prev starts at 0, so a stored 0xF4
                // gives 0x41. The key index wraps after 251 bytes.
                uint8_t k = kChainTable[m_index] ^ kChainMask;
                m_index = (m_index + 1) % kChainTable.size();
                uint8_t plain = m_prev ^ k ^ s;
                // The stored byte is remembered, not the plain one. Scrambler does likewise, which
                // keeps the two chains in step.
                m_prev = s;
                return plain;
            }
            case kScrambleNibble:
                // Undoes the writer's steps in reverse order: 0x41 is masked to 0x2D and stored as
                // 0xD2; here 0xD2 is swapped back to 0x2D and unmasked to 0x41.
                return SwapNibbles(s) ^ kNibbleMask;
            default:
                return s;
        }
    }

private:
    uint16_t m_mode;
    size_t m_index = 0;
    uint8_t m_prev = 0;
};

// The writer's side of the same: plain bytes to stored ones.
class Scrambler {
public:
    explicit Scrambler(uint16_t mode) : m_mode(mode) {}
    uint8_t operator()(uint8_t plain) {
        switch (m_mode) {
            case kScrambleChain: {
                uint8_t k = kChainTable[m_index] ^ kChainMask;
                m_index = (m_index + 1) % kChainTable.size();
                uint8_t s = m_prev ^ k ^ plain;
                m_prev = s;
                return s;
            }
            case kScrambleNibble:
                return SwapNibbles(plain ^ kNibbleMask);
            default:
                return plain;
        }
    }

private:
    uint16_t m_mode;
    size_t m_index = 0;
    uint8_t m_prev = 0;
};

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    // Low byte first: 00 10 00 00 is 0x1000. The top byte is widened to unsigned before the shift,
    // since 0x80 or more would not fit a signed int there.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void PutU16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void PutU32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// Reads a packed stream's fields in order, raising the archive errors a stream reader would.
class StreamCursor {
public:
    // The data is borrowed, not copied, so it must outlive the cursor. The name goes into the
    // exceptions raised.
    StreamCursor(const uint8_t* data, size_t size, std::string name)
        : m_data(data), m_size(size), m_name(std::move(name)) {}
    uint8_t Byte() {
        if (m_pos >= m_size) Raise(CArchiveException::endOfFile);
        return m_data[m_pos++];
    }
    uint16_t Word() {
        // The low byte needs a statement of its own: the operands of | have no fixed order, and
        // both reads in one expression could swap the bytes. Dword does the same with its words.
        uint8_t lo = Byte();
        return static_cast<uint16_t>(lo | (Byte() << 8));
    }
    uint32_t Dword() {
        uint32_t v = Word();
        return v | (static_cast<uint32_t>(Word()) << 16);
    }
    [[noreturn]] void Raise(CArchiveException::Cause cause) const {
        throw CArchiveException(cause, m_name);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    std::string m_name;
};

// Consumes 9 + 2 + 4 + 1 + 2 = 18 bytes, none of them scrambled, and leaves the cursor on the
// first body byte.
PackedStreamHeader ReadHeader(StreamCursor& in) {
    for (size_t i = 0; i < sizeof kStreamMagic - 1; ++i) {
        if (in.Byte() != static_cast<uint8_t>(kStreamMagic[i]))
            in.Raise(CArchiveException::badIndex);
    }
    PackedStreamHeader h;
    h.version = in.Word();
    if (h.version != 1) in.Raise(CArchiveException::badIndex);
    h.length = static_cast<int32_t>(in.Dword());
    h.escape = in.Byte();
    h.mode = in.Word();
    // Modes beyond these are not defined; guessing at one would only produce garbage.
    if (h.mode > kScrambleNibble) in.Raise(CArchiveException::badIndex);
    return h;
}

}  // namespace

void CPackageReader::Fail() {
    // Dropping the pointer is what closes the reader: IsOpen and ReadEntry test nothing else.
    m_pFile = nullptr;
    throw CPackageException();
}

void CPackageReader::Open(CByteStream* file) {
    m_pFile = file;
    if (!file) return;
    file->Seek(0, CByteStream::begin);
    if (file->Read(m_header, kHeaderSize) != kHeaderSize) Fail();
    if (std::memcmp(m_header, kPackageMagic, sizeof kPackageMagic) != 0) Fail();
    if (U16(m_header + 10) != 1) Fail();
    uint32_t count = U32(m_header + 12);

    m_entries.clear();
    // The whole directory must lie inside the file before any of it is believed.
    uint64_t length = file->GetLength();
    // Dividing the space instead of multiplying the count avoids overflow, and the first test
    // keeps the subtraction from wrapping. A 96-byte file has room for (96 - 64) / 16 = 2 entries,
    // so a count of 3 fails before the directory buffer is allocated.
    if (length < kHeaderSize || (length - kHeaderSize) / kEntrySize < count) Fail();
    std::vector<uint8_t> dir(static_cast<size_t>(count) * kEntrySize);
    if (file->Read(dir.data(), dir.size()) != dir.size()) Fail();
    m_entries.reserve(count);
    // So must every entry: a file cut short is refused here, not when a stage is reached.
    const uint64_t dataStart = kHeaderSize + kEntrySize * static_cast<uint64_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = dir.data() + static_cast<size_t>(i) * kEntrySize;
        PackageEntry e{U32(p), U32(p + 4), U32(p + 8), U32(p + 12)};
        // The sum is made in 64 bits so that it cannot wrap, and the directory check above ensures
        // length is at least dataStart. With two entries in a 100-byte file, 4 data bytes remain:
        // offset 2 with size 3 is refused.
        if (uint64_t{e.offset} + e.size > length - dataStart) {
            m_entries.clear();
            Fail();
        }
        m_entries.push_back(e);
    }
}

uint32_t CPackageReader::ReadEntry(uint32_t id, CByteStream* out) {
    if (!m_pFile) Fail();
    // This rewinds out without emptying it, which is why ReadUnpackedEntry passes a new stream.
    out->Seek(0, CByteStream::begin);
    const PackageEntry* found = nullptr;
    for (const PackageEntry& e : m_entries) {
        if (e.id == id) {
            found = &e;
            break;
        }
    }
    if (!found) Fail();

    uint64_t start =
        kHeaderSize + kEntrySize * static_cast<uint64_t>(m_entries.size()) + found->offset;
    // The length is asked for again because the file may have changed since Open.
    uint64_t length = m_pFile->GetLength();
    if (start > length || length - start < found->size) Fail();
    m_pFile->Seek(static_cast<int64_t>(start), CByteStream::begin);
    uint8_t chunk[8192];
    uint32_t left = found->size;
    while (left > 0) {
        // An entry of 20000 bytes is copied as 8192, 8192 and 3616.
        size_t want = left < sizeof chunk ? left : sizeof chunk;
        size_t got = m_pFile->Read(chunk, want);
        if (got != want) Fail();
        out->Write(chunk, got);
        left -= static_cast<uint32_t>(got);
    }
    out->Flush();
    out->Seek(0, CByteStream::begin);
    return found->size;
}

PackedStreamHeader ReadPackedStreamHeader(const uint8_t* data, size_t size) {
    StreamCursor in(data, size, {});
    return ReadHeader(in);
}

void UnpackStream(CMemFile* out, CByteStream* in) {
    in->Seek(0, CByteStream::begin);
    std::vector<uint8_t> packed;
    {
        uint8_t chunk[8192];
        for (;;) {
            size_t got = in->Read(chunk, sizeof chunk);
            packed.insert(packed.end(), chunk, chunk + got);
            // A short read marks the end; a stream of exactly 8192 bytes takes a second read that
            // returns nothing.
            if (got < sizeof chunk) break;
        }
    }
    in->Seek(0, CByteStream::begin);
    *out = CMemFile();

    StreamCursor cursor(packed.data(), packed.size(), in->GetFilePath());
    PackedStreamHeader h = ReadHeader(cursor);
    Descrambler plain(h.mode);
    std::vector<uint8_t> bytes;
    int64_t produced = 0;
    if (h.length > 0) {
        // The header's length is only a claim, so the reservation is also capped by the packed
        // size. Longer output still works, as the vector grows.
        bytes.reserve(std::min<size_t>(static_cast<size_t>(h.length), packed.size() * 4));
        while (produced < h.length) {
            uint8_t b = plain(cursor.Byte());
            if (b == h.escape) {
                // With escape 0x00, the plain bytes 00 07 05 stand for five bytes of 07. Value and
                // count are read in separate statements because the descrambler's state depends on
                // the order. A count of 0 adds nothing.
                uint8_t value = plain(cursor.Byte());
                uint8_t count = plain(cursor.Byte());
                bytes.insert(bytes.end(), count, value);
                produced += count;
            } else {
                bytes.push_back(b);
                ++produced;
            }
        }
    }
    out->Write(bytes.data(), bytes.size());
    out->Flush();
    out->Seek(0, CByteStream::begin);
}

uint8_t ChooseEscapeByte(const uint8_t* data, size_t size) {
    size_t counts[256] = {};
    for (size_t i = 0; i < size; ++i) ++counts[data[i]];
    int best = 0;
    for (int b = 1; b < 256; ++b)
        if (counts[b] < counts[best]) best = b;
    return static_cast<uint8_t>(best);
}

std::vector<uint8_t> PackStream(const uint8_t* data, size_t size, uint8_t escape, uint16_t mode) {
    std::vector<uint8_t> out(kStreamMagic, kStreamMagic + sizeof kStreamMagic - 1);
    PutU16(out, 1);
    PutU32(out, static_cast<uint32_t>(size));
    out.push_back(escape);
    PutU16(out, mode);
    Scrambler stored(mode);
    for (size_t i = 0; i < size;) {
        uint8_t b = data[i];
        size_t run = 1;
        while (i + run < size && run < 255 && data[i + run] == b) ++run;
        // A triple costs three bytes, so a run of three gains nothing. The escape byte needs one
        // even when it stands alone, or the reader would take it for the start of a triple. With
        // escape 00, the data 05 05 05 05 00 07 becomes 00 05 04, 00 00 01, 07. The count is one
        // byte, so a run of 300 is split into 255 and 45.
        if (b == escape || run >= 4) {
            out.push_back(stored(escape));
            out.push_back(stored(b));
            out.push_back(stored(static_cast<uint8_t>(run)));
            i += run;
        } else {
            out.push_back(stored(b));
            ++i;
        }
    }
    return out;
}

std::vector<uint8_t> BuildPackage(
    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& entries) {
    std::vector<uint8_t> out(kPackageMagic, kPackageMagic + sizeof kPackageMagic);
    PutU16(out, 1);
    PutU32(out, static_cast<uint32_t>(entries.size()));
    // Magic, version and count fill 16 bytes; zeros pad the header to 64, where the directory
    // starts.
    out.resize(CPackageReader::kHeaderSize, 0);
    uint32_t offset = 0;
    for (const auto& [id, bytes] : entries) {
        PutU32(out, id);
        PutU32(out, static_cast<uint32_t>(bytes.size()));
        PutU32(out, offset);
        PutU32(out, 0);
        // Offsets count from the end of the directory, as Open and ReadEntry expect: entries of 10
        // and 20 bytes get offsets 0 and 10. The bytes must therefore be appended in directory
        // order.
        offset += static_cast<uint32_t>(bytes.size());
    }
    for (const auto& e : entries) out.insert(out.end(), e.second.begin(), e.second.end());
    return out;
}

std::vector<uint8_t> ReadUnpackedEntry(CPackageReader& package, uint32_t id) {
    CMemFile packed, plain;
    package.ReadEntry(id, &packed);
    // The whole entry is held in memory in packed form before it is unpacked, and the package
    // itself stays open for further reads.
    UnpackStream(&plain, &packed);
    return plain.Detach();
}
