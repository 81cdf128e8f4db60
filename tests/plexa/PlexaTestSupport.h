#pragma once
// Helpers shared by the graphics tests: an independent reader of the run format, and a
// fixture that leaves the pattern table empty and captures error boxes.

#include <gtest/gtest.h>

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
    }
    void TearDown() override {
        PatFreeAll(0);
        PlexaSetErrorHandler(nullptr);
    }
    std::vector<std::string> errors;
};
