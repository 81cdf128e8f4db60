#pragma once
// Helpers shared by the graphics tests: an independent reader of the run format, and a
// fixture that leaves the pattern table empty and captures error boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "plexa/Pattern.h"
#include "plexa/Plexa.h"

// One decoded row: -1 where transparent, else the colour index.
using DecodedRow = std::vector<int>;

// Decodes the run-format row of a pattern by its own reading of the format; fails the test on
// a malformed row.
inline DecodedRow DecodeRow(const uint8_t* row, int pitch, int width) {
    DecodedRow out;
    int at = 0;
    while (static_cast<int>(out.size()) < width) {
        EXPECT_LE(at + 4, pitch);
        if (at + 4 > pitch) break;
        const uint32_t h =
            row[at] | row[at + 1] << 8 | row[at + 2] << 16 | uint32_t(row[at + 3]) << 24;
        const int skip = h & 0xFFFF, n = h >> 16;
        EXPECT_LE(at + 4 + n, pitch);
        for (int i = 0; i < skip; ++i) out.push_back(-1);
        for (int i = 0; i < n; ++i) out.push_back(row[at + 4 + i]);
        at += 4 + ((n + 3) & ~3);
    }
    EXPECT_EQ(static_cast<int>(out.size()), width);
    return out;
}

// The pattern's pixels, top row first (visible rows only), -1 where transparent.
inline std::vector<DecodedRow> DecodePattern(const PatternEntry& p) {
    std::vector<DecodedRow> rows;
    const int k = p.storedHeight - p.firstVisibleRow - p.visibleHeight;
    for (int y = 0; y < p.visibleHeight; ++y) {
        const int stored = k + p.visibleHeight - 1 - y;
        rows.push_back(DecodeRow(p.rows + static_cast<size_t>(stored) * p.pitch, p.pitch, p.width));
    }
    return rows;
}

class PlexaFixture : public ::testing::Test {
protected:
    void SetUp() override {
        PatFreeAll(0);
        PlexaSetErrorHandler([this](const std::string& text) { errors.push_back(text); });
        PlexaSetDebugOutput([this](const std::string& line) { debugLines.push_back(line); });
    }
    void TearDown() override {
        PatFreeAll(0);
        PlexaSetErrorHandler(nullptr);
        PlexaSetDebugOutput(nullptr);
    }
    std::vector<std::string> errors;
    std::vector<std::string> debugLines;
};

// Builds archive images byte by byte, so that tests can make any header length, any run
// layout and any kind of damage.
class ArchiveBuilder {
public:
    explicit ArchiveBuilder(int version = 1) : m_version(version) {
        for (int i = 0; i < 256; ++i) {
            m_palette[i * 4] = static_cast<uint8_t>(i);
            m_palette[i * 4 + 1] = static_cast<uint8_t>(i ^ 0x5A);
            m_palette[i * 4 + 2] = static_cast<uint8_t>(255 - i);
        }
    }

    struct Fields {
        int width = 0, storedHeight = 0, pitch = 0, key = -1;
        int hotspotX = 0, hotspotY = 0, visibleHeight = -1;  // -1: the stored height
        std::string name;
        int bitsPerPixel = 8;
    };
    static Fields Make(int width, int storedHeight, int pitch, int key) {
        Fields f;
        f.width = width;
        f.storedHeight = storedHeight;
        f.pitch = pitch;
        f.key = key;
        return f;
    }

    // The header of an entry, cut or padded to length bytes (8, 14, 16 + name, name + 18, ...).
    static std::vector<uint8_t> Header(const Fields& f, int length) {
        std::vector<uint8_t> h;
        auto put16 = [&](int v) {
            h.push_back(static_cast<uint8_t>(v & 0xFF));
            h.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        };
        put16(f.width);
        put16(f.storedHeight);
        put16(f.pitch);
        put16(f.key);
        put16(f.hotspotX);
        put16(f.hotspotY);
        put16(f.visibleHeight < 0 ? f.storedHeight : f.visibleHeight);
        h.push_back(static_cast<uint8_t>(f.name.size() + 2));
        h.insert(h.end(), f.name.begin(), f.name.end());
        h.push_back(0);
        h.push_back(static_cast<uint8_t>(f.bitsPerPixel));
        h.insert(h.end(), {0, 0, 0});
        h.resize(length, 0);
        return h;
    }

    void Add(const std::vector<uint8_t>& header, const std::vector<uint8_t>& rows) {
        std::vector<uint8_t> e;
        if (m_version == 1) {
            e.push_back(static_cast<uint8_t>(header.size() & 0xFF));
            e.push_back(static_cast<uint8_t>(header.size() >> 8));
        }
        e.insert(e.end(), header.begin(), header.end());
        e.insert(e.end(), rows.begin(), rows.end());
        m_entries.push_back(std::move(e));
    }
    void Add(const Fields& f, int headerLength, const std::vector<uint8_t>& rows) {
        Add(Header(f, headerLength), rows);
    }

    std::vector<uint8_t> Bytes(int count = -1) const {
        if (count < 0) count = static_cast<int>(m_entries.size());
        std::vector<uint8_t> out = {'D',
                                    'A',
                                    'R',
                                    ':',
                                    '8',
                                    static_cast<uint8_t>(m_version),
                                    static_cast<uint8_t>(count & 0xFF),
                                    static_cast<uint8_t>(count >> 8),
                                    4,
                                    0,
                                    0,
                                    0};
        out.insert(out.end(), m_palette.begin(), m_palette.end());
        for (const auto& e : m_entries) out.insert(out.end(), e.begin(), e.end());
        return out;
    }

    std::vector<uint8_t>& Palette() { return m_palette; }

private:
    int m_version;
    std::vector<uint8_t> m_palette = std::vector<uint8_t>(1024);
    std::vector<std::vector<uint8_t>> m_entries;
};

// Run rows for pixels (-1 transparent) given row by row, bottom row first. Opaque runs are
// split where split(column) says so, which the format allows, so that layouts other than the
// writer's own are drawn too. Returns the rows at a common pitch.
template <class Split>
std::vector<uint8_t> EncodeRows(const std::vector<std::vector<int>>& rowsBottomFirst, int width,
                                int& pitch, Split&& split) {
    std::vector<std::vector<uint8_t>> encoded;
    for (const auto& row : rowsBottomFirst) {
        std::vector<uint8_t> out;
        int c = 0;
        auto emit = [&](int skip, int start, int n) {
            const uint32_t h = static_cast<uint32_t>(n) << 16 | static_cast<uint32_t>(skip);
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(h >> (8 * i)));
            for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(row[start + i]));
            while (out.size() % 4) out.push_back(0xEE);  // filler that must never be drawn
        };
        while (c < width) {
            int skip = 0;
            while (c < width && row[c] < 0) ++skip, ++c;
            const int start = c;
            while (c < width && row[c] >= 0 && (c == start || !split(c))) ++c;
            emit(skip, start, c - start);
        }
        if (width == 0) emit(0, 0, 0);
        encoded.push_back(std::move(out));
    }
    pitch = 4;
    for (const auto& e : encoded) pitch = std::max<int>(pitch, static_cast<int>(e.size()));
    std::vector<uint8_t> bytes;
    for (auto& e : encoded) {
        e.resize(pitch, 0xEE);
        bytes.insert(bytes.end(), e.begin(), e.end());
    }
    return bytes;
}
