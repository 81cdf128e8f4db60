/*
 * Builds a whole pattern archive in memory: a header with the pattern count, the palette, then for
 * each image its fields followed by its rows. Each image is checked before its fields are written,
 * and its row pitch is worked out first because the fields hold it. A failed check throws, so the
 * caller never receives a partial archive.
 */
#include "plexa/DarWriter.h"

#include <algorithm>
#include <stdexcept>

#include "plexa/RunFormat.h"

using namespace plexa_runs;

namespace {

// Low byte first. Negative values come out in two's complement, so a key of -1 is written as FF
// FF.
void Put16(std::vector<uint8_t>& out, int v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void Check(const DarImage& img) {
    auto fail = [&](const char* why) {
        throw std::invalid_argument("DAR pattern \"" + img.name + "\": " + why);
    };
    if (img.width < 0 || img.width > 32767 || img.height < 0 || img.height > 32767)
        fail("width and height must be 0..32767");
    if (img.pixels.size() != static_cast<size_t>(img.width) * img.height)
        fail("pixels must hold width * height bytes");
    if (img.key < -1 || img.key > 255) fail("key must be -1 or a colour index");
    if (img.hotspotX < -32768 || img.hotspotX > 32767 || img.hotspotY < -32768 ||
        img.hotspotY > 32767)
        fail("hotspot out of range");
    // The name's size byte also counts itself and the closing zero, and 253 + 2 = 255 is the most
    // it can hold.
    if (img.name.size() > 253) fail("name longer than 253 bytes");
    if (img.name.find('\0') != std::string::npos) fail("name holds a zero byte");
}

}  // namespace

std::vector<uint8_t> WriteDarArchive(const std::vector<DarImage>& patterns,
                                     const std::array<uint8_t, 1024>& palette, int version) {
    if (version != 0 && version != 1) throw std::invalid_argument("DAR version must be 0 or 1");
    if (patterns.size() > 65535) throw std::invalid_argument("more than 65535 DAR patterns");

    std::vector<uint8_t> out = {'D', 'A', 'R', ':', '8', static_cast<uint8_t>(version)};
    Put16(out, static_cast<int>(patterns.size()));
    out.insert(out.end(), {4, 0, 0, 0});
    out.insert(out.end(), palette.begin(), palette.end());

    for (const DarImage& img : patterns) {
        Check(img);
        const int w = img.width, h = img.height;
        // Rows bottom first; the image is given top row first.
        auto row = [&](int stored) {
            // With h = 3, stored row 0 is image row 2.
            return img.pixels.data() + static_cast<size_t>(h - 1 - stored) * w;
        };

        bool keyed = img.key >= 0 &&
                     std::find(img.pixels.begin(), img.pixels.end(), img.key) != img.pixels.end();
        int pitch = OpaquePitch(w);
        // Rows share one pitch, that of the longest encoded row; shorter rows keep the zero fill
        // behind them.
        if (keyed) {
            pitch = 0;
            for (int r = 0; r < h; ++r) pitch = std::max(pitch, KeyedRowLength(row(r), w, img.key));
        }
        if (pitch > 65535)
            throw std::invalid_argument("DAR pattern \"" + img.name + "\": rows too long");

        if (version == 1) {
            const int nameField = static_cast<int>(img.name.size()) + 2;  // size byte, text, zero
            // Counts the bytes from the width up to the rows, without this field itself: 14 for
            // the seven 16-bit fields, the name field, and 4 at the end. A three-letter name gives
            // 5 + 18 = 23.
            Put16(out, nameField + 18);
        }
        Put16(out, w);
        Put16(out, h);
        Put16(out, pitch);
        Put16(out, img.key);
        if (version == 1) {
            Put16(out, img.hotspotX);
            Put16(out, img.hotspotY);
            Put16(out, h);  // visible height
            out.push_back(static_cast<uint8_t>(img.name.size() + 2));
            out.insert(out.end(), img.name.begin(), img.name.end());
            out.push_back(0);
            out.insert(out.end(), {8, 0, 0, 0});  // bits per pixel and three spare bytes
        }
        size_t at = out.size();
        // The row pointers are taken only after this, because growing the vector may move its
        // bytes.
        out.resize(at + static_cast<size_t>(pitch) * h, 0);
        for (int r = 0; r < h; ++r) {
            uint8_t* dst = out.data() + at + static_cast<size_t>(r) * pitch;
            if (keyed)
                WriteKeyedRow(dst, row(r), w, img.key);
            else
                WriteOpaqueRow(dst, row(r), w);
        }
    }
    return out;
}
