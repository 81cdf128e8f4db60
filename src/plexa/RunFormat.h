#pragma once
// Encoding rows of pixels into the run format, shared by the pattern store and the archive
// writer so that both produce the very same bytes.

#include <cstdint>
#include <cstring>

namespace plexa_runs {

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // little-endian host
}
inline void Store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
inline int Pad4(int n) {
    return (n + 3) & ~3;
}

// Calls emit(skip, opaque, firstOpaqueColumn) for each run of a keyed row: key pixels count
// into the skip, others into the opaque count; a key pixel after opaque pixels closes the run.
// The last run may have no opaque pixels.
template <class Emit>
void ForEachRun(const uint8_t* px, int width, int key, Emit&& emit) {
    int skip = 0, opaque = 0, start = 0;
    for (int i = 0; i < width; ++i) {
        if (px[i] == key) {
            if (opaque > 0) {
                emit(skip, opaque, start);
                skip = 0;
                opaque = 0;
            }
            ++skip;
        } else {
            if (opaque == 0) start = i;
            ++opaque;
        }
    }
    emit(skip, opaque, start);
}

// Encoded length of a keyed row.
inline int KeyedRowLength(const uint8_t* px, int width, int key) {
    int length = 0;
    ForEachRun(px, width, key, [&](int, int opaque, int) { length += 4 + Pad4(opaque); });
    return length;
}

// Writes a keyed row's runs (filler bytes are zero); out holds KeyedRowLength bytes.
inline void WriteKeyedRow(uint8_t* out, const uint8_t* px, int width, int key) {
    ForEachRun(px, width, key, [&](int skip, int opaque, int start) {
        Store32(out, static_cast<uint32_t>(opaque) << 16 | static_cast<uint32_t>(skip));
        std::memcpy(out + 4, px + start, opaque);
        std::memset(out + 4 + opaque, 0, Pad4(opaque) - opaque);
        out += 4 + Pad4(opaque);
    });
}

// The pitch of opaque rows: one header and the width rounded up to 4.
inline int OpaquePitch(int width) {
    return (width + 7) & ~3;
}

// Writes an opaque row: header width << 16, the pixels, zero filler up to the pitch.
inline void WriteOpaqueRow(uint8_t* out, const uint8_t* px, int width) {
    Store32(out, static_cast<uint32_t>(width) << 16);
    std::memcpy(out + 4, px, width);
    std::memset(out + 4 + width, 0, OpaquePitch(width) - 4 - width);
}

}  // namespace plexa_runs
