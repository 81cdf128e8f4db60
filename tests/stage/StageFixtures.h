#pragma once
// Small builders of stage files for tests: raw documents byte by byte, so a test states the
// exact bytes a file holds, and whole stage sets in temporary folders.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/Paths.h"
#include "headless/TempFolder.h"
#include "stage/Package.h"

namespace fixtures {

class Bytes {
public:
    Bytes& Raw(std::initializer_list<int> list) {
        for (int b : list) v.push_back(static_cast<uint8_t>(b));
        return *this;
    }
    Bytes& Text(const std::string& s) {
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& U8(int x) {
        v.push_back(static_cast<uint8_t>(x));
        return *this;
    }
    Bytes& U16(unsigned x) {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(x >> 8));
        return *this;
    }
    Bytes& U32(uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
        return *this;
    }
    // An archive string of up to 254 bytes (CP932 bytes as given).
    Bytes& Str(const std::string& s) { return U8(static_cast<int>(s.size())).Text(s); }
    Bytes& Fill(size_t n, int b) {
        v.insert(v.end(), n, static_cast<uint8_t>(b));
        return *this;
    }
    std::vector<uint8_t> v;
};

// A map document header: magic, version, width, height.
inline Bytes MapHeader(unsigned version, unsigned width, unsigned height) {
    Bytes b;
    b.Text("QUILMAP").U16(version).U16(width).U16(height);
    return b;
}

// A version-4 map: the cells, then caption, time limit, flags and stage number.
inline std::vector<uint8_t> Map4(unsigned width, unsigned height, int fill,
                                 const std::string& caption = {}, int32_t time = 0, int spare = 0,
                                 int reset = 0, int32_t stage = -1) {
    return MapHeader(4, width, height)
        .Fill(size_t(width) * height, fill)
        .Str(caption)
        .U32(static_cast<uint32_t>(time))
        .U8(spare)
        .U8(reset)
        .U32(static_cast<uint32_t>(stage))
        .v;
}

// A version-4 project with the given entry names (flag 1), lives and ending text.
inline std::vector<uint8_t> Project4(const std::vector<std::string>& names, unsigned lives = 2,
                                     const std::string& ending = {}) {
    Bytes b;
    b.Text("QUILPRJ").U16(4).U16(static_cast<unsigned>(names.size()));
    for (const auto& n : names) b.Str(n).U8(1);
    b.U16(lives).Str(ending).Str("");
    return b.v;
}

inline std::vector<uint8_t> Packed(const std::vector<uint8_t>& plain, uint16_t mode = 1) {
    return PackStream(plain.data(), plain.size(), ChooseEscapeByte(plain.data(), plain.size()),
                      mode);
}

// A stage set: the project and one map per stage, each packed.
inline std::vector<uint8_t> StageSet(const std::vector<uint8_t>& project,
                                     const std::vector<std::vector<uint8_t>>& maps) {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> entries;
    entries.emplace_back(kProjectEntryId, Packed(project));
    for (size_t i = 0; i < maps.size(); ++i)
        entries.emplace_back(kStageEntryBase + i, Packed(maps[i], uint16_t(i % 3)));
    return BuildPackage(entries);
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
inline void WriteFile(const std::string& path, const std::string& text) {
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace fixtures
