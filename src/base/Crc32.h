#pragma once
// The CRC-32 that names a stage file's exact bytes: its saved progress is keyed by it and a
// replay is bound to it, so both must agree on the number.

#include <cstddef>
#include <cstdint>

// CRC-32 as zlib computes it (reflected 0xEDB88320, initial and final complement), over any
// length.
uint32_t Crc32(const uint8_t* bytes, size_t n);
