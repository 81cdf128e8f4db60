/*
 * Reads and builds packs, undoes the scrambling, and gives the rest of the program one way to load
 * a file. LoadKitFile tries the loose file, then has FindInYanePack search the folder's pack, and
 * passes the bytes from either source through Descramble. Both directory readers start with
 * ReadHeader, which leaves the stream at the first entry, and then take entries one after another.
 * Damaged input and stream faults become a false result, while BuildYanePack throws on names or
 * sizes that the format cannot hold.
 */
#include "audio/YanePack.h"

#include <cstring>

#include "base/Exceptions.h"
#include "base/Paths.h"
#include "base/Stream.h"

namespace {

// Assembling the number byte by byte gives the same result on any host byte order and needs no
// alignment of p.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Overwrites four bytes in place, so out must already reach at + 4.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
    out[at + 2] = static_cast<uint8_t>(v >> 16);
    out[at + 3] = static_cast<uint8_t>(v >> 24);
}

// Its own inverse, so both scrambling directions use it: 0x12 becomes 0x21 and back.
uint8_t SwapHalves(uint8_t b) {
    return static_cast<uint8_t>((b << 4) | (b >> 4));
}

// Independent of the locale. Bytes outside A-Z pass through unchanged, so non-ASCII characters in
// a name must match byte for byte.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads exactly n bytes or reports failure; a stream fault counts as a short read.
bool ReadExactly(CByteStream& s, void* buffer, size_t n) {
    try {
        return s.Read(buffer, n) == n;
    } catch (const CException&) {
        return false;
    }
}

// Positions the stream after the header and gives the entry count; false when not a pack.
bool ReadHeader(CByteStream& pack, uint32_t* count) {
    uint8_t header[kYanePackHeaderSize];
    try {
        // Rewinding first lets the same open stream be searched more than once.
        pack.Seek(0, CByteStream::begin);
    } catch (const CException&) {
        return false;
    }
    if (!ReadExactly(pack, header, sizeof header)) return false;
    if (std::memcmp(header, kYanePackMagic, sizeof kYanePackMagic) != 0) return false;
    *count = ReadU32(header + 8);
    // The count is taken as stored, without a check against the pack's length; the callers' loops
    // end at the first short read.
    return true;
}

// raw must hold a whole directory entry of kYanePackEntrySize bytes.
YanePackEntry DecodeEntry(const uint8_t* raw) {
    // The name is meant to be zero-terminated, but a damaged entry may fill all 32 bytes:
    // the name then ends with the field.
    size_t len = 0;
    while (len < kYanePackNameSize && raw[len] != 0) ++len;
    YanePackEntry e;
    e.name.assign(reinterpret_cast<const char*>(raw), len);
    e.offset = ReadU32(raw + kYanePackNameSize);
    e.size = ReadU32(raw + kYanePackNameSize + 4);
    return e;
}

}  // namespace

bool IsScrambled(const uint8_t* data, size_t size) {
    // The size test comes first so that empty or very short data is not read past its end.
    return size >= sizeof kScrambleMarker &&
           std::memcmp(data, kScrambleMarker, sizeof kScrambleMarker) == 0;
}

std::vector<uint8_t> Descramble(std::vector<uint8_t> data) {
    if (!IsScrambled(data.data(), data.size())) return data;
    data.erase(data.begin(), data.begin() + sizeof kScrambleMarker);
    // Scramble swaps and then XORs, so this XORs first and then swaps: 0x12 is stored as 0x21 ^
    // 0xA7 = 0x86, and 0x86 ^ 0xA7 = 0x21 swaps back to 0x12.
    for (uint8_t& b : data) b = SwapHalves(static_cast<uint8_t>(b ^ kScrambleKey));
    return data;
}

std::vector<uint8_t> Scramble(const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> out(kScrambleMarker, kScrambleMarker + sizeof kScrambleMarker);
    out.reserve(out.size() + plain.size());
    for (uint8_t b : plain) out.push_back(static_cast<uint8_t>(SwapHalves(b) ^ kScrambleKey));
    return out;
}

bool YanePackNamesEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool FindInYanePack(CByteStream& pack, const std::string& name, std::vector<uint8_t>* data) {
    uint32_t count = 0;
    if (!ReadHeader(pack, &count)) return false;
    uint64_t length = pack.GetLength();
    uint8_t raw[kYanePackEntrySize];
    for (uint32_t i = 0; i < count; ++i) {
        // A count larger than the directory ends the walk where the bytes end.
        if (!ReadExactly(pack, raw, sizeof raw)) return false;
        YanePackEntry e = DecodeEntry(raw);
        if (!YanePackNamesEqual(e.name, name)) continue;
        // An entry pointing outside the pack is damage, not a short file: the file is missing.
        if (static_cast<uint64_t>(e.offset) + e.size > length) return false;
        // Allocated only after the bounds check, so a damaged size cannot ask for more memory than
        // the pack is long.
        std::vector<uint8_t> bytes(e.size);
        try {
            pack.Seek(e.offset, CByteStream::begin);
        } catch (const CException&) {
            return false;
        }
        // The bytes go to a local buffer first; *data changes only once the whole entry has been
        // read.
        if (!ReadExactly(pack, bytes.data(), bytes.size())) return false;
        *data = std::move(bytes);
        return true;
    }
    return false;
}

bool ReadYanePackDirectory(CByteStream& pack, std::vector<YanePackEntry>* entries) {
    entries->clear();
    uint32_t count = 0;
    if (!ReadHeader(pack, &count)) return false;
    uint8_t raw[kYanePackEntrySize];
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadExactly(pack, raw, sizeof raw)) return false;
        // Entries are added as they are read, with no reservation from the count, which may be
        // damaged.
        entries->push_back(DecodeEntry(raw));
    }
    return true;
}

std::vector<uint8_t> BuildYanePack(
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    // All names are checked before any output is built. Duplicates are refused because
    // FindInYanePack stops at the first match and would never reach the second.
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& name = files[i].first;
        if (name.empty()) throw CException("a packed file needs a name");
        if (name.size() > kYanePackMaxNameLength)
            throw CException("\"" + name + "\": names in a pack are at most " +
                             std::to_string(kYanePackMaxNameLength) + " bytes long");
        if (name.find_first_of("/\\") != std::string::npos || name.find('\0') != std::string::npos)
            throw CException("\"" + name + "\": a packed name cannot hold a folder");
        for (size_t j = 0; j < i; ++j)
            if (YanePackNamesEqual(files[j].first, name))
                throw CException("\"" + name + "\" is in the pack twice (names ignore case)");
    }
    // Summed in 64 bits so the limit test sees the true total; passing it means the offsets and
    // sizes cast to 32 bits below all fit. Two files of 100 and 50 bytes give 12 + 80 + 150 = 242.
    uint64_t total = kYanePackHeaderSize + kYanePackEntrySize * static_cast<uint64_t>(files.size());
    for (const auto& f : files) total += f.second.size();
    if (total > UINT32_MAX) throw CException("a pack cannot hold more than 4 GiB");

    // The zero fill also terminates the names, since each is at most 31 bytes of its 32-byte
    // field.
    std::vector<uint8_t> out(kYanePackHeaderSize + kYanePackEntrySize * files.size(), 0);
    std::memcpy(out.data(), kYanePackMagic, sizeof kYanePackMagic);
    PutU32(out, 8, static_cast<uint32_t>(files.size()));
    out.reserve(total);
    for (size_t i = 0; i < files.size(); ++i) {
        size_t at = kYanePackHeaderSize + kYanePackEntrySize * i;
        std::memcpy(out.data() + at, files[i].first.data(), files[i].first.size());
        // The current end of out is where this file's data will start, so the offset must be
        // written before the insert. With two files the first starts at 12 + 80 = 92 and, if it is
        // 100 bytes long, the second at 192.
        PutU32(out, at + kYanePackNameSize, static_cast<uint32_t>(out.size()));
        PutU32(out, at + kYanePackNameSize + 4, static_cast<uint32_t>(files[i].second.size()));
        out.insert(out.end(), files[i].second.begin(), files[i].second.end());
    }
    return out;
}

bool LoadKitFile(const std::string& path, std::vector<uint8_t>* data) {
    std::vector<uint8_t> bytes;
    CFile file;
    // A loose file that opens decides the result: if reading it then fails, the pack is not tried.
    if (file.TryOpen(path, CFile::modeRead)) {
        try {
            for (uint8_t chunk[65536];;) {
                size_t got = file.Read(chunk, sizeof chunk);
                bytes.insert(bytes.end(), chunk, chunk + got);
                // A read shorter than the chunk marks the end of the file; a length that is an
                // exact multiple of 65536 takes one more read, which gets 0 bytes.
                if (got < sizeof chunk) break;
            }
        } catch (const CException&) {
            return false;
        }
    } else {
        size_t sep = path.find_last_of("/\\");
        // Without a folder in the path there is no pack name to derive.
        if (sep == std::string::npos) return false;
        CFile pack;
        if (!pack.TryOpen(path.substr(0, sep) + ".dat", CFile::modeRead)) return false;
        if (!FindInYanePack(pack, path.substr(sep + 1), &bytes)) return false;
    }
    *data = Descramble(std::move(bytes));
    return true;
}
