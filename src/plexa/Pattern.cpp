// The pattern table, its sources, the archive loader and run-time patterns.

#include "plexa/Pattern.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Stream.h"
#include "plexa/BlitForm.h"
#include "plexa/PatDraw.h"
#include "plexa/PatternTable.h"
#include "plexa/RunFormat.h"

using namespace plexa_runs;
using plexa_detail::g_patternCount;
using plexa_detail::g_patternSlots;

// A slot is in use when its header is non-null. Who owns the memory depends on the source: a
// run-time pattern (source 0) owns header and rows as malloc blocks, while an archive pattern
// points into its source's image. Once raw is set, the header is the pattern's own block even for
// an archive pattern.
PatternEntry plexa_detail::g_patternSlots[kPatternSlots] = {};
// One past the highest slot in use. Slots below it may be empty, so a number under the count still
// needs the header test in Exists.
int plexa_detail::g_patternCount = 0;

namespace {

// 8 bytes of file header, a 4-byte offset field and 256 palette entries of 4 bytes: 8 + 4 + 1024 =
// 1036.
constexpr size_t kArchiveEntries = 1036;  // after the 1024-byte palette
constexpr size_t kBitmapInfoSize = sizeof(BITMAPINFO256);

// Slot 0 is the run-time source; every other slot holds an archive whose image the rows of
// its patterns point into, whatever kind it was registered with.
struct PatternSource {
    // Number of patterns drawing on this source. When an archive's count reaches zero,
    // ReleaseSource frees the image and the source can be reused.
    int refCount = 0;
    int kind = 0;
    // Headers, rows and names of the patterns are raw pointers into this buffer, so it must not be
    // resized or replaced while refCount is above zero.
    std::vector<uint8_t> image;  // a loaded archive's bytes
};

struct Store {
    // A pattern that leaves its archive keeps its name in a copy of its own.
    std::string ownedNames[kPatternSlots];
    PatternSource sources[kPatternSources];
    // One past the highest source in use. It starts at 1 because source 0 is reserved for run-time
    // patterns and does not count as a free archive source.
    int usedSources = 1;
    Store() { sources[0].kind = PAT_SOURCE_RUNTIME; }
};

Store& S() {
    static Store store;
    return store;
}

bool Exists(int n) {
    return n >= 0 && n < g_patternCount && g_patternSlots[n].header;
}

// Little-endian and sign-extended, so a stored key of 0xFFFF reads as -1, which marks an opaque
// pattern.
int16_t Get16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | p[1] << 8);
}
uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Bytes per row of an 8-bit bitmap, rounded up to a multiple of 4: width 5 gives (40 + 31) / 32 =
// 2 words, so 8 bytes.
int RawStride(int width) {
    return ((8 * width + 31) / 32) * 4;
}

// A BITMAPINFO256 block for a w x h 8-bit bottom-up bitmap, followed by extra bytes.
uint8_t* NewBitmapBlock(int w, int h, const RGBQUAD* palette, size_t extra) {
    // Header, palette and extra pixels share one allocation, so a single std::free of the header
    // also releases the raw pixels behind it.
    uint8_t* block = static_cast<uint8_t*>(std::malloc(kBitmapInfoSize + extra));
    if (!block) return nullptr;
    BITMAPINFO256 info{};
    // PatGetPalette reads this first field as the distance to the palette, so it has to stay equal
    // to the size of the header in front of bmiColors.
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 8;
    if (palette) std::memcpy(info.bmiColors, palette, sizeof info.bmiColors);
    std::memcpy(block, &info, kBitmapInfoSize);
    return block;
}

const BITMAPINFOHEADER* BitmapHeader(const PatternEntry& p) {
    return reinterpret_cast<const BITMAPINFOHEADER*>(p.header);
}

// Frees none of the pattern's header, rows or raw pixels; the caller must have released them
// already, or their last pointers are lost here.
void MarkEmpty(int n) {
    plexa_detail::DropDrawForm(n);
    g_patternSlots[n] = PatternEntry{};
    S().ownedNames[n].clear();
}

// Lowers the count past empty slots at the end. With slots 0 and 3 used and 3 just emptied, the
// count goes from 4 to 1.
void TrimCount() {
    while (g_patternCount > 0 && !g_patternSlots[g_patternCount - 1].header) --g_patternCount;
}

// Drops one reference of the pattern to its source.
void ReleaseSource(PatternEntry& p) {
    // Leaves p.source and p.header as they are. When the last reference goes, a header or name
    // inside the image dangles, so callers must replace or clear both and copy the name
    // beforehand.
    Store& s = S();
    const int src = p.source;
    if (src < 0 || src >= kPatternSources) return;
    PatternSource& source = s.sources[src];
    if (source.refCount > 0) --source.refCount;
    if (src != 0) {
        // Clearing the pointer keeps the later std::free(p.rows) in PatFree away from memory that
        // belongs to the image vector.
        p.rows = nullptr;  // pointed into the archive
        if (source.refCount == 0) {
            source.image.clear();
            source.image.shrink_to_fit();
        }
    }
    // Gives back the end of the source list, including earlier sources that were already idle.
    // With 4 used, source 2 idle and source 3 just released, the count falls to 2.
    if (source.refCount == 0 && src != 0 && src == s.usedSources - 1) {
        --s.usedSources;
        while (s.usedSources > 1 && s.sources[s.usedSources - 1].refCount == 0) --s.usedSources;
    }
}

// One entry as read from an archive, its bounds already checked.
struct EntryInfo {
    int16_t width, storedHeight, visibleHeight, hotspotX, hotspotY;
    int32_t pitch, key;
    uint8_t bitsPerPixel;
    const char* name;
    size_t data;  // offset of the rows in the image
};

// Checks that a row's runs stay inside the row and add up to the width, so that drawing
// never reads past it. Opaque rows must be the single run that editing relies on.
bool RowIsSound(const uint8_t* row, int pitch, int width, bool opaque) {
    // The header word holds the skip in its low half and the pixel count in its high half, so one
    // full-width run without a skip is exactly width << 16.
    if (opaque) return pitch >= 4 + width && Load32(row) == static_cast<uint32_t>(width) << 16;
    // Walks the runs: a 4-byte header, then n pixels padded to a multiple of 4. For width 10, skip
    // 2 with 3 pixels brings total to 5 and at to 8; a following skip 5 with 0 pixels completes
    // the row.
    int at = 0, total = 0;
    while (total < width) {
        // Also ends the loop for runs that skip and draw nothing: they leave total unchanged, but
        // at still grows by 4 until it passes the pitch.
        if (at + 4 > pitch) return false;
        const uint32_t h = Load32(row + at);
        const int skip = h & 0xFFFF, n = h >> 16;
        if (at + 4 + n > pitch) return false;
        total += skip + n;
        at += 4 + Pad4(n);
    }
    // A last run that overshoots the width leaves total too large and is rejected here.
    return total == width;
}

// Reads and checks the entries of an archive image; false if any of them is damaged.
bool ReadEntries(const std::vector<uint8_t>& img, int version, int n, std::vector<EntryInfo>& out) {
    // Entries lie back to back, each a header followed by pitch * storedHeight bytes of rows, so
    // the position of one is known only after the one before it has been read. The names returned
    // in out point into img.
    const size_t size = img.size();
    size_t at = kArchiveEntries;
    out.clear();
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Version 0 has a fixed 8-byte header. Version 1 puts a 16-bit length in front, and the
        // fields beyond the first 8 bytes are read only as far as that length reaches.
        size_t headerLength = 8;
        if (version == 1) {
            if (at + 2 > size) return false;
            headerLength = GetU16(&img[at]);
            at += 2;
        }
        if (headerLength < 8 || at + headerLength > size) return false;
        const uint8_t* h = &img[at];
        EntryInfo e{};
        e.width = Get16(h);
        e.storedHeight = Get16(h + 2);
        e.pitch = GetU16(h + 4);
        e.key = Get16(h + 6);
        e.visibleHeight = e.storedHeight;
        e.bitsPerPixel = 8;
        if (headerLength >= 14) {
            e.hotspotX = Get16(h + 8);
            e.hotspotY = Get16(h + 10);
            e.visibleHeight = Get16(h + 12);
        }
        if (headerLength >= 16) {
            // The name field's length byte counts itself: with 5 the name occupies h[15] to h[18],
            // terminator included, and the bits per pixel follow at h[19].
            const size_t nameField = h[14];
            if (14 + nameField > headerLength) return false;
            if (nameField >= 2) {
                const char* name = reinterpret_cast<const char*>(h + 15);
                // The name is later used in place as a C string, so its terminator must lie inside
                // the field.
                if (!std::memchr(name, 0, nameField - 1)) return false;  // not terminated
                e.name = name;
            }
            if (headerLength >= nameField + 18) e.bitsPerPixel = h[14 + nameField];
        }
        // Sizes are signed 16-bit values. Negative ones must go before the conversion to size_t
        // below, where they would become huge.
        if (e.width < 0 || e.storedHeight < 0 || e.visibleHeight < 0 ||
            e.visibleHeight > e.storedHeight)
            return false;
        e.data = at + headerLength;
        const size_t bytes = static_cast<size_t>(e.pitch) * static_cast<size_t>(e.storedHeight);
        if (e.data + bytes > size) return false;
        // Every row is checked, whatever its bits per pixel: editing and decoding address the
        // rows a byte per pixel too.
        for (int r = 0; r < e.storedHeight; ++r) {
            if (!RowIsSound(&img[e.data + static_cast<size_t>(r) * e.pitch], e.pitch, e.width,
                            e.key < 0))
                return false;
        }
        out.push_back(e);
        at = e.data + bytes;
    }
    return true;
}

// Returns the number of patterns the archive declares, or -1 if the bytes are too short or do not
// start with the signature. The count is the 16-bit value at offset 6.
int HeaderCount(const uint8_t* bytes, size_t size) {
    if (size < 8 || std::memcmp(bytes, "DAR:8", 5) != 0) return -1;
    return GetU16(bytes + 6);
}

// Describes an opaque pattern's run rows, skipping each row's header.
void RowsView(const PatternEntry& p, PlexaView* view) {
    // Rows are stored bottom first, so the top row is the last one and the step is negative. With
    // height 3 and pitch 12 the rows start at 28, 16 and 4, each 4 bytes past its run header.
    view->width = p.width;
    view->height = p.storedHeight;
    view->bits = p.rows;
    view->firstRowOffset = (p.storedHeight - 1) * p.pitch + 4;
    view->rowStep = -p.pitch;
    view->clipLeft = 0;
    view->clipTop = 0;
    view->clipRight = p.width;
    view->clipBottom = p.storedHeight;
    view->bytesPerPixel = p.bytesPerPixel;
}

// Describes raw pixels as the header's bitmap header lays them out; false if unusable.
bool RawView(const PatternEntry& p, PlexaView* view) {
    const BITMAPINFOHEADER* bh = BitmapHeader(p);
    // Refused before the view is touched, so the caller's view keeps its old contents on failure.
    if (bh->biBitCount < 8 || bh->biCompression != BI_RGB) return false;
    const int stride = RawStride(bh->biWidth);
    view->width = p.width;
    view->height = p.storedHeight;
    view->bits = p.raw;
    // A positive biHeight means a bottom-up bitmap, whose top row comes last in memory; otherwise
    // the top row comes first.
    if (bh->biHeight > 0) {
        view->firstRowOffset = (p.storedHeight - 1) * stride;
        view->rowStep = -stride;
    } else {
        view->firstRowOffset = 0;
        view->rowStep = stride;
    }
    view->clipLeft = 0;
    view->clipTop = 0;
    view->clipRight = p.width;
    view->clipBottom = p.storedHeight;
    view->bytesPerPixel = bh->biBitCount / 8;
    return true;
}

}  // namespace

const PatternEntry* PatGetEntry(int number) {
    // The pointer refers to the live slot, not a copy: freeing or replacing the pattern changes
    // what it shows.
    return Exists(number) ? &g_patternSlots[number] : nullptr;
}

int PatGetCount() {
    return g_patternCount;
}

const RGBQUAD* PatGetPalette(int number) {
    if (!Exists(number)) return nullptr;
    const uint8_t* header = g_patternSlots[number].header;
    // The header's first 32-bit word is the distance to the palette: 40 in a block from
    // NewBitmapBlock, 4 in an archive, where PatEntryDAR has checked the value.
    return reinterpret_cast<const RGBQUAD*>(header + Load32(header));
}

int PatEntryDARFile(int first, int count, const std::string& path) {
    // A negative first only asks for the pattern count: the 8-byte file header is read, no slot
    // changes, and -1 reports a failure.
    if (first < 0) {
        CFile file;
        if (!file.TryOpen(path, CFile::modeRead)) return -1;
        uint8_t head[8];
        if (file.Read(head, sizeof head) < sizeof head) return -1;
        return HeaderCount(head, sizeof head);
    }
    // Too many patterns are reported, but those that still fit are loaded: the count is cut to the
    // slots left from first on.
    if (first + count > kPatternSlots) {
        PlexaError(PLEXA_ERR_TOO_MANY_PATTERNS, "PatEntryDARFile");
        count = kPatternSlots - first;
        if (count <= 0) return 0;
    }
    CFile file;
    int err = 0;
    if (!file.TryOpen(path, CFile::modeRead, &err)) {
        PlexaError(PLEXA_ERR_FILE_OPEN, FormatString("%s -> %ld", path, static_cast<long>(err)));
        return 0;
    }
    std::vector<uint8_t> block;
    size_t length = 0;
    try {
        length = static_cast<size_t>(file.GetLength());
        block.resize(length);
    } catch (const std::bad_alloc&) {
        PlexaError(PLEXA_ERR_MEMORY, path);
        return 0;
    } catch (const CException&) {
        PlexaError(PLEXA_ERR_FILE_OPEN, path);
        return 0;
    }
    // An exception while reading leaves got at 0, so it ends in the same error as a short read.
    size_t got = 0;
    try {
        got = file.Read(block.data(), length);
    } catch (const CException&) {
    }
    if (got < length) {
        PlexaError(PLEXA_ERR_FILE_OPEN, path);
        return 0;
    }
    return PatEntryDAR(first, count, PAT_SOURCE_ARCHIVE, std::move(block));
}

int PatEntryDAR(int first, int count, int kind, std::vector<uint8_t> image) {
    Store& s = S();
    // All checks of the image come before the first PatFree, so a damaged archive leaves the
    // existing patterns untouched.
    int n = HeaderCount(image.data(), image.size());
    if (n <= 0) return 0;
    n = std::min(n, count);
    if (n <= 0 || first < 0 || first >= kPatternSlots) return 0;
    n = std::min(n, kPatternSlots - first);
    const int version = image[5];
    if (version > 1) {
        PlexaError(PLEXA_ERR_DAR_VERSION, "PatEntryDAR...");
        return 0;
    }
    if (image.size() < kArchiveEntries || Load32(&image[8]) != 4) return 0;
    std::vector<EntryInfo> entries;
    try {
        if (!ReadEntries(image, version, n, entries)) return 0;
    } catch (const std::bad_alloc&) {
        PlexaError(PLEXA_ERR_MEMORY, "PatEntryDAR");
        return 0;
    }

    // Freed before a source is chosen, so an archive that loses its last pattern here can give its
    // source to the new one.
    for (int i = first; i < first + n; ++i) PatFree(i);
    // Tested after the frees because PatFree may have lowered the count. With count 5, first 8 and
    // n 3, slots 5 to 10 are marked empty and the count becomes 11.
    if (g_patternCount < first + n) {
        for (int i = g_patternCount; i < first + n; ++i) MarkEmpty(i);
        g_patternCount = first + n;
    }

    // Takes the first idle archive source, or else the one just past those in use. Source 0 is
    // left out because it belongs to run-time patterns.
    int src = s.usedSources;
    for (int i = 1; i < s.usedSources; ++i) {
        if (s.sources[i].refCount == 0) {
            src = i;
            break;
        }
    }
    if (src >= kPatternSources) {
        TrimCount();  // the slots raised above stay empty
        return 0;
    }
    PatternSource& source = s.sources[src];
    source.refCount = n;
    source.kind = kind;
    source.image = std::move(image);

    // Taken from the moved vector. The move hands over the buffer itself, so the offsets and names
    // gathered by ReadEntries stay valid.
    const uint8_t* base = source.image.data();
    for (int i = 0; i < n; ++i) {
        const EntryInfo& e = entries[i];
        PatternEntry& p = g_patternSlots[first + i];
        p = PatternEntry{};
        p.source = static_cast<uint16_t>(src);
        // The patterns of one archive share this header; it sits inside the image and must not be
        // freed on its own.
        p.header = base + 8;
        p.rows = const_cast<uint8_t*>(base) + e.data;
        p.raw = nullptr;
        p.width = e.width;
        p.storedHeight = e.storedHeight;
        p.visibleHeight = e.visibleHeight;
        p.firstVisibleRow = 0;
        p.hotspotX = e.hotspotX;
        p.hotspotY = e.hotspotY;
        p.pitch = e.pitch;
        p.key = e.key;
        p.bytesPerPixel = static_cast<uint8_t>(e.bitsPerPixel / 8);
        p.name = e.name;  // the image's bytes stayed where they were when it was moved
        plexa_detail::BuildDrawForm(first + i);
    }
    if (src == s.usedSources) ++s.usedSources;
    return n;
}

int PatAlloc2(PlexaView* view, int number, int w, int h, const RGBQUAD* palette, int fill,
              int key) {
    Store& s = S();
    // A negative number appends after the highest used slot; empty slots further down are not
    // searched.
    if (number < 0) number = g_patternCount;
    if (number >= kPatternSlots) return -1;
    // Widths and heights are stored in 16 bits; anything else would make the rows and the
    // recorded size disagree.
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) {
        PlexaError(PLEXA_ERR_MEMORY, FormatString("PatAlloc2 %dx%d", w, h));
        return -1;
    }
    // The colours are copied before anything is freed: they may belong to the very pattern
    // that this one replaces.
    RGBQUAD colours[256];
    bool haveColours = false;
    if (palette) {
        std::memcpy(colours, palette, sizeof colours);
        haveColours = true;
    } else {
        // Without a palette the new pattern inherits the one of the highest-numbered existing
        // pattern. If there is none, NewBitmapBlock leaves the colours zero.
        for (int i = g_patternCount - 1; i >= 0 && !haveColours; --i) {
            if (const RGBQUAD* pal = PatGetPalette(i)) {
                std::memcpy(colours, pal, sizeof colours);
                haveColours = true;
            }
        }
    }
    palette = haveColours ? colours : nullptr;
    if (number < g_patternCount && g_patternSlots[number].header) PatFree(number);
    // PatFree may have trimmed the count below number, so this clears each slot from the current
    // count up to the new one.
    for (int i = g_patternCount; i <= number; ++i) MarkEmpty(i);

    PatternEntry p{};
    p.source = 0;
    p.width = static_cast<int16_t>(w);
    p.storedHeight = static_cast<int16_t>(h);
    p.visibleHeight = static_cast<int16_t>(h);
    p.key = key;
    p.bytesPerPixel = 1;

    bool ok = false;
    // An opaque pattern gets run rows at once and no raw pixels, since RowsView lets callers edit
    // the rows directly. A keyed one gets raw pixels only, and its rows stay null until
    // PatRebuildDAR encodes them.
    if (key < 0) {
        const int pitch = OpaquePitch(w);
        uint8_t* header = NewBitmapBlock(w, h, palette, 0);
        uint8_t* rows = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(pitch) * h));
        if (header && rows) {
            // Fills headers and padding as well; the loop below then overwrites the first 4 bytes
            // of each row with its run header.
            std::memset(rows, fill, static_cast<size_t>(pitch) * h);
            for (int r = 0; r < h; ++r)
                Store32(rows + static_cast<size_t>(r) * pitch, static_cast<uint32_t>(w) << 16);
            p.header = header;
            p.rows = rows;
            p.pitch = pitch;
            ok = true;
        } else {
            // One of the two allocations may have succeeded; std::free accepts null for the other.
            std::free(header);
            std::free(rows);
        }
    } else {
        const size_t rawBytes = static_cast<size_t>(RawStride(w)) * h;
        uint8_t* block = NewBitmapBlock(w, h, palette, rawBytes);
        if (block) {
            std::memset(block + kBitmapInfoSize, fill, rawBytes);
            p.header = block;
            p.raw = block + kBitmapInfoSize;
            ok = true;
        }
    }
    if (!ok) {
        TrimCount();
        PlexaError(PLEXA_ERR_MEMORY, FormatString("PatAlloc2:%dx%d", w, h));
        return -1;
    }
    g_patternSlots[number] = p;
    g_patternCount = std::max(g_patternCount, number + 1);
    ++s.sources[0].refCount;
    s.sources[0].kind = PAT_SOURCE_RUNTIME;
    if (view) {
        if (key < 0)
            RowsView(g_patternSlots[number], view);
        else
            RawView(g_patternSlots[number], view);
    }
    return number;
}

int PatAlloc(int number, int w, int h, int fill, int key) {
    // Allocates and unlocks in one go: for a keyed pattern the unlock encodes the filled raw
    // pixels into rows, for an opaque one it only confirms the view.
    PlexaView view{};
    const int n = PatAlloc2(&view, number, w, h, nullptr, fill, key);
    if (n < 0) return -1;
    if (!PatUnlock(view, n)) {
        PatFree(n);
        return -1;
    }
    return n;
}

int PatLock(PlexaView* view, int number) {
    if (!view || !Exists(number)) return 0;
    PatternEntry& p = g_patternSlots[number];
    // Opaque patterns are edited in their run rows, where each row's pixels are one contiguous
    // run. Keyed rows have gaps, so they need a raw copy.
    if (p.key < 0) {
        if (!p.rows) return 0;
        RowsView(p, view);
        return 1;
    }
    // The raw pixels stay with the pattern after encoding, so a later lock reuses them and skips
    // the decoding.
    if (!p.raw) {
        // Decode: draw the pattern onto its key colour, visible part at the top left.
        const size_t rawBytes = static_cast<size_t>(RawStride(p.width)) * p.storedHeight;
        const RGBQUAD* palette = PatGetPalette(number);
        uint8_t* block = NewBitmapBlock(p.width, p.storedHeight, palette, rawBytes);
        if (!block) {
            PlexaError(PLEXA_ERR_MEMORY, "PatLock");
            return 0;
        }
        // The draw below leaves transparent pixels alone, so they keep the key colour and are
        // found again when the rows are encoded.
        std::memset(block + kBitmapInfoSize, p.key, rawBytes);
        const uint8_t* oldHeader = p.header;
        const bool ownedHeader = p.source == 0;  // archive patterns share the archive's block
        // Installed before the draw because RawView takes the layout from p.header. The old header
        // is freed only afterwards, by which time its palette has been copied into the new block.
        p.header = block;
        p.raw = block + kBitmapInfoSize;
        PlexaView target{};
        RawView(p, &target);
        PatDrawParam q;
        q.pattern = number;
        // Placing the hotspot at its own offset puts the pattern's left edge in column 0: a
        // hotspot at column 5 is drawn at x = 5.
        q.x = p.hotspotX;
        q.y = p.hotspotY;
        PatDrawView(target, q);
        if (ownedHeader) std::free(const_cast<uint8_t*>(oldHeader));
    }
    return RawView(p, view) ? 1 : 0;
}

int PatUnlock(const PlexaView& view, int number) {
    if (!Exists(number)) return 0;
    PatternEntry& p = g_patternSlots[number];
    // The view is matched to the pattern by its pixel pointer. Raw pixels must be encoded again,
    // while opaque rows were edited in place and need nothing more.
    if (p.raw && view.bits == p.raw) {
        PatRebuildDAR(number);
        return 1;
    }
    if (p.rows && view.bits == p.rows) return 1;
    return 0;
}

// Encodes the raw pixels into newly allocated rows. The old p.rows is overwritten without being
// freed, so the caller must have freed or detached it first, as PatRebuildDAR does.
int PatBuildDAR(PatternEntry* slot) {
    if (!slot || !slot->raw) return 0;
    PatternEntry& p = *slot;
    const BITMAPINFOHEADER* bh = BitmapHeader(p);
    const int stride = RawStride(bh->biWidth);
    const int w = p.width, h = p.storedHeight;
    // Rows bottom first, whichever way the raw bitmap runs.
    auto rawRow = [&](int r) {
        return p.raw + static_cast<size_t>(bh->biHeight > 0 ? r : h - 1 - r) * stride;
    };
    // A pattern with a key colour that no pixel uses is stored as single full-width runs, like an
    // opaque one.
    bool keyed = false;
    if (p.key >= 0) {
        for (int r = 0; r < h && !keyed; ++r) keyed = std::memchr(rawRow(r), p.key, w) != nullptr;
    }
    int pitch = OpaquePitch(w);
    if (keyed) {
        // All rows share one pitch, so the longest encoded row sets it: lengths of 12, 20 and 8
        // give 20, and the shorter rows are padded with zeros.
        pitch = 0;
        for (int r = 0; r < h; ++r) pitch = std::max(pitch, KeyedRowLength(rawRow(r), w, p.key));
    }
    // At least one row is requested, because malloc(0) may return null and an empty pattern would
    // then look like a failed allocation.
    uint8_t* rows = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(pitch) * std::max(h, 1)));
    if (!rows) {
        PlexaError(PLEXA_ERR_MEMORY, FormatString("PatBuildDAR:%dx%d", w, h));
        return 0;
    }
    for (int r = 0; r < h; ++r) {
        uint8_t* out = rows + static_cast<size_t>(r) * pitch;
        if (keyed) {
            const int length = KeyedRowLength(rawRow(r), w, p.key);
            WriteKeyedRow(out, rawRow(r), w, p.key);
            std::memset(out + length, 0, pitch - length);
        } else {
            WriteOpaqueRow(out, rawRow(r), w);
        }
    }
    p.pitch = pitch;
    p.rows = rows;
    // The entry may also lie outside the table. The draw form is kept by slot number, so it is
    // built only for a real slot.
    if (slot >= g_patternSlots && slot < g_patternSlots + kPatternSlots)
        plexa_detail::BuildDrawForm(static_cast<int>(slot - g_patternSlots));
    return 1;
}

int PatRebuildDAR(int number) {
    if (!Exists(number)) return 1;
    Store& s = S();
    PatternEntry& p = g_patternSlots[number];
    if (!p.raw) return 1;
    if (p.source != 0) {  // from an archive: becomes a run-time pattern
        // The name lies inside the archive image, which ReleaseSource may free, so it has to be
        // copied first.
        if (p.name) {
            s.ownedNames[number] = p.name;
            p.name = s.ownedNames[number].c_str();
        }
        // Moves the pattern's reference from the archive to source 0. This also clears p.rows, and
        // with source 0 PatFree will later treat the new rows as the pattern's own.
        ReleaseSource(p);
        ++s.sources[0].refCount;
        s.sources[0].kind = PAT_SOURCE_RUNTIME;
        p.source = 0;
    } else {
        // The old rows are a malloc block here. Clearing the pointer means a failed encode leaves
        // no dangling rows behind.
        std::free(p.rows);
        p.rows = nullptr;
    }
    if (!PatBuildDAR(&p)) {
        PlexaError(PLEXA_ERR_MEMORY, "PatRebuildDAR");
        return 0;
    }
    return 1;
}

void PatFree(int number) {
    if (!Exists(number)) return;
    PatternEntry& p = g_patternSlots[number];
    // An archive pattern that has been locked but not yet encoded still names its archive as
    // source, yet its header is already its own block; the raw test covers that case.
    const bool ownsHeader = p.raw || p.source == 0;
    ReleaseSource(p);  // drops rows that pointed into an archive
    if (ownsHeader) std::free(const_cast<uint8_t*>(p.header));
    std::free(p.rows);
    MarkEmpty(number);
    // Freeing a slot in the middle leaves a hole and keeps the count, so the numbers of other
    // patterns do not move.
    if (number == g_patternCount - 1) TrimCount();
}

void PatFreeAll(int first) {
    first = std::max(first, 0);
    // Works from the end down. PatFree trims the count itself when it frees the last slot, so the
    // decrement is needed only for slots that are already empty.
    while (g_patternCount > first) {
        const int last = g_patternCount - 1;
        if (g_patternSlots[last].header)
            PatFree(last);
        else
            --g_patternCount;
    }
}

int PatFillRect(const PlexaView& view, const RECT& rect, int c) {
    // Cuts the rectangle to the clip area. Right and bottom are exclusive, so 10 to 30 against a
    // clip of 0 to 20 fills columns 10 to 19.
    const int left = std::max(rect.left, view.clipLeft);
    const int top = std::max(rect.top, view.clipTop);
    const int right = std::min(rect.right, view.clipRight);
    const int bottom = std::min(rect.bottom, view.clipBottom);
    if (left >= right || top >= bottom || !view.bits) return 0;
    // Columns are addressed as bytes, one per pixel. The row step may be negative for bottom-up
    // views, hence the signed offset.
    for (int y = top; y < bottom; ++y)
        std::memset(
            view.bits + view.firstRowOffset + static_cast<ptrdiff_t>(y) * view.rowStep + left, c,
            right - left);
    return 1;
}
