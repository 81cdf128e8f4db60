#include <gtest/gtest.h>

#include "base/Crc32.h"

// The check value of the CRC-32 that zlib, PNG and zip share, and nothing for nothing.
TEST(Crc32, IsZlibs) {
    const char* text = "123456789";
    EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(text), 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
}
