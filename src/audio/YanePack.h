#pragma once
// The kit's file formats for shipped data: the "yanepack" pack (one file holding the files of a
// folder under their names) and the "YPK1" scrambling any loaded file may carry. Also the kit's
// file reader, which looks for a file on disk first and then inside the pack named after its
// folder, so data can ship either loose or packed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CByteStream;

// Pack layout, all numbers little-endian: the magic, an entry count, then the directory.
inline constexpr char kYanePackMagic[8] = {'y', 'a', 'n', 'e', 'p', 'a', 'c', 'k'};
inline constexpr size_t kYanePackHeaderSize = 12;
// Directory entry: name (32 bytes, zero-terminated), data offset from the start of the pack,
// data size.
inline constexpr size_t kYanePackEntrySize = 40;
inline constexpr size_t kYanePackNameSize = 32;
inline constexpr size_t kYanePackMaxNameLength = kYanePackNameSize - 1;

// Scrambled data begins with this marker; every payload byte is stored with its two 4-bit
// halves swapped and then XORed with the key. Shipped files depend on the key: never change it.
inline constexpr char kScrambleMarker[4] = {'Y', 'P', 'K', '1'};
inline constexpr uint8_t kScrambleKey = 0xA7;

struct YanePackEntry {
    std::string name;  // as stored, without folder
    uint32_t offset = 0;
    uint32_t size = 0;
};

// True when the bytes begin with the scrambling marker.
bool IsScrambled(const uint8_t* data, size_t size);
// The payload of scrambled bytes; bytes without the marker come back unchanged.
std::vector<uint8_t> Descramble(std::vector<uint8_t> data);
// The marker followed by the scrambled payload.
std::vector<uint8_t> Scramble(const std::vector<uint8_t>& plain);

// Pack names compare without regard to ASCII letter case.
bool YanePackNamesEqual(const std::string& a, const std::string& b);

// Walks the directory in stored order and reads the data of the first entry named name.
// False when the stream is not a pack, no entry matches, or the entry's data lies outside the
// pack. Never throws for bad bytes.
bool FindInYanePack(CByteStream& pack, const std::string& name, std::vector<uint8_t>* data);

// The whole directory. False when the stream is not a pack or the directory is cut short
// (entries then holds the complete entries read).
bool ReadYanePackDirectory(CByteStream& pack, std::vector<YanePackEntry>* entries);

// A pack holding the files in the order given, data laid out in that order after the directory.
// Raises CException for a name the readers could not find again: empty, longer than
// kYanePackMaxNameLength bytes, holding a folder separator, or equal (ignoring case) to an
// earlier one; and when the pack would outgrow the 32-bit offsets.
std::vector<uint8_t> BuildYanePack(
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files);

// The kit's file reader: the file itself when it can be opened, else the entry of the same name
// in the pack beside its folder (data/Miss.wav -> data.dat, entry "Miss.wav"); either way
// unscrambled. Accepts '/' and '\' as separators. False when neither holds the file.
bool LoadKitFile(const std::string& path, std::vector<uint8_t>* data);
