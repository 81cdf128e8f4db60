#include "base/Crc32.h"

#include <zlib.h>

uint32_t Crc32(const uint8_t* bytes, size_t n) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes its lengths as uInt: a longer buffer goes in pieces.
    while (n > 0) {
        const uInt chunk = n > (1u << 30) ? (1u << 30) : static_cast<uInt>(n);
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        n -= chunk;
    }
    return static_cast<uint32_t>(crc);
}
