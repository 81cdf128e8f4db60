/*
 * Reads a DAR:8 pattern archive into memory and prints its pattern headers as JSON. The parser
 * checks the fixed header, takes the palette, then walks the patterns one after another, since
 * each one's start is known only from the sizes of those before it. Every pattern's run-coded rows
 * are expanded to one byte a pixel. Malformed input ends in a runtime_error, to which the loader
 * adds the path.
 */
#include "DarFile.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace darc {

namespace {

// Little-endian access to a buffer it does not own, so the bytes must outlive it. At and the
// number readers check nothing; call Has first, which tests from pos onwards.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& b) : m_b(b) {}
    size_t pos = 0;
    // Comparing n with the size first keeps the subtraction from wrapping below zero.
    bool Has(size_t n) const { return n <= m_b.size() && pos <= m_b.size() - n; }
    const uint8_t* At(size_t p) const { return m_b.data() + p; }
    size_t Size() const { return m_b.size(); }
    uint16_t U16(size_t p) const { return uint16_t(m_b[p] | m_b[p + 1] << 8); }
    int16_t S16(size_t p) const { return int16_t(U16(p)); }
    uint32_t U32(size_t p) const { return U16(p) | uint32_t(U16(p + 2)) << 16; }

private:
    const std::vector<uint8_t>& m_b;
};

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    // As unsigned char, bytes from 0x80 up are not taken for control characters and pass through
    // unchanged.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

}  // namespace

DarArchive ParseDar(const std::vector<uint8_t>& bytes) {
    Reader r(bytes);
    // 12 bytes of header and 256 palette entries of 4 bytes make 1036, where the first pattern
    // starts.
    if (!r.Has(1036) || std::memcmp(r.At(0), "DAR:8", 5) != 0)
        throw std::runtime_error("not a pattern archive (no DAR:8 header)");
    DarArchive a;
    a.version = bytes[5];
    if (a.version > 1)
        throw std::runtime_error("unknown archive version " + std::to_string(a.version));
    int count = r.U16(6);
    if (r.U32(8) != 4) throw std::runtime_error("palette offset is not 4");
    a.palette = FromBgr0(r.At(12));
    r.pos = 1036;
    size_t decoded = 0;
    for (int n = 0; n < count; ++n) {
        // Always throws, so the code after a failed check never runs.
        auto fail = [&](const std::string& why) {
            throw std::runtime_error("pattern " + std::to_string(n) + ": " + why);
        };
        // Version 0 has a fixed 8-byte header with no length field; version 1 puts a 2-byte length
        // before each header, and the optional fields below depend on it.
        size_t L = 8;
        if (a.version == 1) {
            if (!r.Has(2)) fail("truncated");
            L = r.U16(r.pos);
            r.pos += 2;
            if (L < 8) fail("header shorter than 8 bytes");
        }
        if (!r.Has(L)) fail("truncated header");
        size_t h = r.pos;
        DarPattern p;
        p.number = n;
        p.width = r.S16(h);
        int stored = r.S16(h + 2);
        size_t pitch = r.U16(h + 4);
        p.key = r.S16(h + 6);
        p.height = stored;
        if (L >= 14) {
            p.hotspotX = r.S16(h + 8);
            p.hotspotY = r.S16(h + 10);
            // The visible height may be less than the stored one; without this field they are
            // equal.
            p.height = r.S16(h + 12);
        }
        if (L >= 16) {
            size_t nameSize = r.At(h + 14)[0];
            // The size byte counts itself: a value of 5 means 4 characters and needs a header of
            // at least 19 bytes. A name that does not fit is left out.
            if (nameSize > 0 && 14 + nameSize <= L) {
                const char* s = reinterpret_cast<const char*>(r.At(h + 15));
                p.name.assign(s, strnlen(s, nameSize - 1));
            }
        }
        if (p.width < 0 || stored < 0 || p.height < 0 || p.height > stored) fail("bad size");
        // A few header bytes can claim a huge pattern; no pattern of a 640 x 480 game is.
        if (size_t(p.width) * size_t(p.height) > (size_t(1) << 24)) fail("pattern too large");
        // Both limits apply before the pixels are allocated. Four patterns of 2^24 pixels just
        // reach the total of 2^26; one more pixel fails.
        decoded += size_t(p.width) * size_t(p.height);
        if (decoded > (size_t(1) << 26))
            fail("the patterns add up to far more than any game draws");
        r.pos = h + L;
        // Proves all stored rows are present, so the run checks below need only compare with the
        // pitch.
        if (!r.Has(size_t(stored) * pitch)) fail("truncated rows");
        size_t data = r.pos;
        r.pos += size_t(stored) * pitch;
        // Skipped pixels are never written, so they keep this value: the key colour, or 0 without
        // a key.
        uint8_t fill = p.key >= 0 ? uint8_t(p.key) : 0;
        p.pixels.assign(size_t(p.width) * p.height, fill);
        // Rows are stored bottom first; the visible part is the top `height` rows.
        for (int y = 0; y < p.height; ++y) {
            // With 10 rows stored and 8 visible, y = 0 reads row 9 and y = 7 reads row 2; rows 0
            // and 1 are not decoded.
            size_t row = data + size_t(stored - 1 - y) * pitch;
            size_t off = 0;
            int x = 0;
            while (x < p.width) {
                // Each run uses up at least its 4-byte header, so even a row of empty runs ends
                // here instead of looping forever.
                if (off + 4 > pitch) fail("runs overflow the row pitch");
                uint32_t hdr = r.U32(row + off);
                off += 4;
                int skip = int(hdr & 0xFFFF), opaque = int(hdr >> 16);
                // The low half is the pixels to skip, the high half those to copy. At x = 10 of
                // 32, a skip of 4 leaves room for 18.
                if (skip > p.width - x || opaque > p.width - x - skip)
                    fail("runs overflow the width");
                x += skip;
                if (off + size_t(opaque) > pitch) fail("run bytes overflow the row pitch");
                std::memcpy(&p.pixels[size_t(y) * p.width + x], r.At(row + off), size_t(opaque));
                x += opaque;
                // Run bytes are padded to a multiple of 4, so 5 take up 8.
                off += (size_t(opaque) + 3) & ~size_t(3);
            }
        }
        a.patterns.push_back(std::move(p));
    }
    return a;
}

DarArchive LoadDar(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    try {
        return ParseDar(bytes);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

// Writes one object a line, without pixels; an archive with no patterns still gives a valid empty
// array.
std::string DumpJson(const DarArchive& a) {
    std::ostringstream o;
    o << "[";
    for (size_t i = 0; i < a.patterns.size(); ++i) {
        const DarPattern& p = a.patterns[i];
        o << (i ? ",\n " : "\n ") << "{\"number\":" << p.number << ",\"width\":" << p.width
          << ",\"height\":" << p.height << ",\"key\":" << p.key << ",\"hotspotX\":" << p.hotspotX
          << ",\"hotspotY\":" << p.hotspotY << ",\"name\":" << JsonString(p.name) << "}";
    }
    o << "\n]\n";
    return o.str();
}

}  // namespace darc
