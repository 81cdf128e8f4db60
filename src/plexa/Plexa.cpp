// The display: a bottom-up memory buffer per window, its palette, locking, filling, presenting,
// and the library's error box.

#include "plexa/Plexa.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/Translate.h"
#include "plexa/Pattern.h"
#include "plexa/ScreenMode.h"

namespace {

// The picture a display saves while its full-screen surface may be lost, and where that
// surface lives, are kept with its registration.
struct Registration {
    // Null marks a free slot, which Register may reuse.
    PLEXA* display = nullptr;
    plexa_screen::SavedImage saved;
    bool videoMemory = false;
};

struct Library {
    // The mutex is not recursive and stays held while PlexaInitEx and PlexaEnd call into the
    // screen mode code and the buffer hook, so nothing reached from there may start or end a
    // display.
    std::mutex guard;  // brackets start and end, as the named mutex does elsewhere
    // Number of registered displays. Going from 0 to 1 starts the library in PlexaInitEx, and
    // going back to 0 shuts it down in PlexaEnd, so it must change only together with a real
    // change of the list.
    int refCount = 0;
    int backEnd = PLEXA_BACKEND_MEMORY;
    std::vector<Registration> registrations;
    PlexaPresentSink presentSink;
    PlexaErrorHandler errorHandler;
    PlexaDebugOutput debugOutput;
    PlexaBufferHook bufferHook = nullptr;
};

// The static is built on first use, so handlers, sinks and hooks can be set before any display
// exists.
Library& Lib() {
    static Library lib;
    return lib;
}

// The address test also rejects a copied structure, because the copy's self still points at the
// original.
bool IsInitialised(const PLEXA* d) {
    return d && d->self == d;
}

// Adds the display to the registration list; false when it was registered already.
bool Register(PLEXA* d) {
    // The whole list is searched for a duplicate before a free slot is taken. With {null, d}, a
    // single combined pass would fill slot 0 and register d twice.
    auto& regs = Lib().registrations;
    for (auto& r : regs)
        if (r.display == d) return false;
    for (auto& r : regs) {
        if (!r.display) {
            r = Registration{};
            r.display = d;
            return true;
        }
    }
    // Growing the list can throw bad_alloc, which PlexaInitEx catches before it has counted the
    // display or touched its fields. Growth can also move the registrations, which ends the
    // validity of pointers into them.
    regs.push_back(Registration{});
    regs.back().display = d;
    return true;
}

// Removes the display; true when it was registered. The list shrinks to its last used slot.
bool Unregister(PLEXA* d) {
    // A display in the middle is blanked, not erased, so the others keep their places: removing B
    // from {A, B, C} leaves {A, null, C}, and removing C after that leaves {A}.
    auto& regs = Lib().registrations;
    bool found = false;
    for (auto& r : regs) {
        if (r.display == d) {
            r = Registration{};
            found = true;
        }
    }
    while (!regs.empty() && !regs.back().display) regs.pop_back();
    return found;
}

// The result points into the vector and holds only until the list next changes. d must not be
// null, since null would match a blanked slot.
Registration* Find(const PLEXA* d) {
    for (auto& r : Lib().registrations)
        if (r.display == d) return &r;
    return nullptr;
}

int Stride(int width) {
    // Rounds the row's bits up to whole 32-bit words: width 5 gives (40 + 31) / 32 = 2 words, so 8
    // bytes, while width 4 gives exactly 4.
    return ((8 * width + 31) / 32) * 4;
}

// Must run before the old buffer is freed, because the hook may still reach it through the
// context. When PlexaSize calls this, width, height and header already describe the new size while
// bits and dibBits still point at the old memory. The pointer is cleared even when no hook is set.
void DropDrawingContext(PLEXA* d) {
    if (d->drawDC && Lib().bufferHook) Lib().bufferHook(d);
    d->drawDC = nullptr;
}

// Sets stride, row step, first-row offset and clip from the header and orientation.
void RefreshDerived(PLEXA* d) {
    // Works from header and dibBits alone, so both must be final before the call. The clip
    // rectangle goes back to the full picture, which discards any narrower one set earlier.
    d->bits = d->dibBits;
    d->width = d->header.biWidth;
    d->height = std::abs(d->header.biHeight);
    d->orientation = d->header.biHeight < 0 ? -1 : 1;
    d->clip = RECT{0, 0, d->width, d->height};
    d->stride = Stride(d->header.biWidth);
    // Bottom-up storage puts the top displayed row last. For 5 x 3 the stride is 8, the first row
    // starts at 2 * 8 = 16 and the step is -8, so displayed row 2 lands at offset 0.
    if (d->orientation > 0) {
        d->rowStep = -d->stride;
        d->firstRowOffset = (d->height - 1) * d->stride;
    } else {
        d->rowStep = d->stride;
        d->firstRowOffset = 0;
    }
    // With height 0 the bottom-up formula would give -stride, an offset before the buffer.
    if (d->height == 0) d->firstRowOffset = 0;
}

std::string ErrorMessage(int code) {
    switch (code) {
        case -8:
            return Tr("A PLEXA structure that PlexaInit never set up was passed");
        case -7:
            return Tr("Unknown DAR version. Please get a newer Plexa");
        case -6:
            return Tr("Invalid handle");
        case -5:
            return Tr("The ROP table was not made with CreateRop");
        case -4:
            return Tr("The file could not be opened");
        case -3:
            return Tr("Out of memory");
        case -2:
            return Tr("Too many patterns registered");
        case -1:
            return Tr("Resource not found");
        default:
            return Tr("Unknown error");
    }
}

// Fills width bytes per row and leaves the padding up to the stride alone. rowStep may be
// negative, so first is the top displayed row, not the lowest address. memset uses the low 8 bits
// of colour.
void FillRows(uint8_t* first, int rowStep, int rows, int width, int colour) {
    for (int y = 0; y < rows; ++y)
        std::memset(first + static_cast<ptrdiff_t>(y) * rowStep, colour, width);
}

}  // namespace

int PlexaGetBackEnd() {
    return Lib().backEnd;
}

namespace plexa_screen {

// The entries carry pointers into the registration list, so the result must not be kept across a
// PlexaInitEx or PlexaEnd.
std::vector<Registered> RegisteredDisplays() {
    std::vector<Registered> out;
    for (auto& r : Lib().registrations)
        if (r.display) out.push_back(Registered{r.display, &r.saved, &r.videoMemory});
    return out;
}

void SetBackEnd(int kind) {
    Lib().backEnd = kind;
}

void RefreshDerivedFields(PLEXA* display) {
    RefreshDerived(display);
}

}  // namespace plexa_screen

void PlexaInitEx(PLEXA* display, void* window) {
    if (!display) return;
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.guard);
    bool fresh;
    try {
        // The list, not the self field, decides whether the display is new, since the memory
        // passed in may hold anything before its first start.
        fresh = Register(display);
    } catch (const std::bad_alloc&) {
        return;  // stays uninitialised
    }
    if (!fresh) {
        if (!display->window) display->window = window;
        return;
    }
    // From here the fields are overwritten without freeing what they held, which is why a
    // registered display has to return above. colours is left as it is; PlexaSize uses it when the
    // palette pattern does not exist.
    ++lib.refCount;
    std::memset(&display->header, 0, sizeof display->header);
    display->orientation = 1;
    display->bits = nullptr;
    display->firstRowOffset = 0;
    display->drawDC = nullptr;
    display->stride = 0;
    display->rowStep = 0;
    display->oldBitmap = nullptr;
    display->width = 0;
    display->height = 0;
    display->zoom = 1;
    display->window = window;
    display->self = display;
    display->surface = nullptr;
    display->ddPalette = nullptr;
    display->dibBits = nullptr;
    display->memoryDC = nullptr;
    display->lockCount = 0;
    display->clip = RECT{0, 0, 0, 0};
    // Flushing the system palette has no meaning on a true-colour screen.
    if (lib.refCount == 1) {
        // Library start: this platform always has the bottom-up memory buffer. Full screen is
        // a separate mode switch of the host's window and needs no library of its own; the
        // test lists the monitor's modes.
        lib.backEnd = PLEXA_BACKEND_DIB;
        if (window) PlexaScreenMode(display, PLEXA_SM_TEST | PLEXA_SM_FULLSCREEN);
    }
}

void PlexaEnd(PLEXA* display) {
    if (!IsInitialised(display)) {
        PlexaError(PLEXA_ERR_NOT_INITIALISED, "PlexaEnd");
        return;
    }
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.guard);
    // Full screen is left while the display is still registered, because its saved picture lives
    // in the registration that Unregister clears.
    if (PlexaIsFullscreen(display)) PlexaScreenMode(display, 0);
    display->surface = nullptr;
    display->ddPalette = nullptr;
    if (Unregister(display)) {
        if (display->bits || display->dibBits) {
            DropDrawingContext(display);
            std::free(display->dibBits);
            display->dibBits = nullptr;
            display->bits = nullptr;
        }
        // Patterns belong to the process, not to one display, so they go only with the last
        // display.
        if (--lib.refCount == 0) {
            plexa_screen::EndScreen();
            PatFreeAll(0);
            lib.backEnd = PLEXA_BACKEND_MEMORY;
        }
    }
    // Later calls that check for initialisation now fail, so a second PlexaEnd reports an error
    // instead of freeing again.
    display->self = nullptr;
}

void PlexaSize(PLEXA* display, int w, int h, int palettePattern, PlexaPalette* outPalette) {
    if (!IsInitialised(display)) {
        PlexaError(PLEXA_ERR_NOT_INITIALISED, "PlexaSize");
        return;
    }
    Library& lib = Lib();
    // The old size and bit count are read before the header changes. The bit count is 0 until the
    // first buffer is built, so a first call cannot take the early return for an unchanged size.
    const int oldW = display->width, oldH = display->height;
    const int oldBitCount = display->header.biBitCount;

    // 1. Palette: from the pattern when it exists, else the display's own colours.
    RGBQUAD source[256];
    if (const RGBQUAD* pal = PatGetPalette(palettePattern))
        std::memcpy(source, pal, sizeof source);
    else
        std::memcpy(source, display->colours, sizeof source);
    // Works on the local copy, so the pattern's own palette is not altered. The colours are stored
    // even if the call later returns without building a buffer.
    PlexaPalette logical = PlexaBuildLogicalPalette(source, true, nullptr);
    for (int i = 0; i < 256; ++i) {
        display->colours[i] = RGBQUAD{logical.palPalEntry[i].peBlue, logical.palPalEntry[i].peGreen,
                                      logical.palPalEntry[i].peRed, 0};
    }
    if (outPalette) *outPalette = logical;

    // 2. No size, or the same size, keeps the size; windowed, the buffer is still rebuilt.
    const bool sameSize = w == 0 || h == 0 || (w == oldW && h == oldH);
    if (sameSize && lib.backEnd != PLEXA_BACKEND_DIB && oldBitCount == 8) return;
    if (sameSize) {
        w = oldW;
        h = oldH;
    }
    // 3. Full screen is left for the resize, keeping the screen, and entered again as it was.
    if (PlexaIsFullscreen(display)) {
        // The flags are read before leaving so the same mode can be entered again. The inner call
        // passes this block only because full screen has been left by then.
        const int flags = PlexaGetFullscreenFlags();
        PlexaScreenMode(display, PLEXA_SM_KEEP_MODE);
        PlexaSize(display, w, h, palettePattern, outPalette);
        PlexaScreenMode(display, flags);
        return;
    }
    if (w <= 0 || h <= 0) return;  // nothing to build yet, or nonsense asked for
    const size_t newStride = static_cast<size_t>(Stride(w));
    // Allocated before the size fields change, so on failure the old buffer and size remain
    // usable. The zeroed memory makes newly exposed areas show colour index 0.
    uint8_t* fresh = static_cast<uint8_t*>(std::calloc(newStride * static_cast<size_t>(h), 1));
    if (!fresh) {
        PlexaError(PLEXA_ERR_MEMORY, "PlexaSize");
        return;
    }

    // 4. The new buffer, bottom-up. With the same bit count the picture is kept, anchored at
    // its top-left corner.
    uint8_t* old = display->dibBits;
    const int oldStride = display->stride;
    const int oldOrientation = display->orientation;
    // Only the first buffer sets up the header and bottom-up order; later resizes keep the
    // display's orientation.
    if (!old) {
        std::memset(&display->header, 0, sizeof display->header);
        display->header.biSize = 40;
        display->header.biPlanes = 1;
        display->header.biBitCount = 8;
        display->header.biCompression = BI_RGB;
        display->orientation = 1;
    }
    display->width = w;
    display->height = h;
    display->header.biWidth = w;
    display->header.biHeight = h * display->orientation;
    if (old) {
        if (oldBitCount == 8) {
            // Rows are matched by displayed position, since copying from the start of a bottom-up
            // buffer would anchor the bottom instead. Going from 4 x 3 to 6 x 5, the strides are 4
            // and 8, so displayed row 0 moves from offset 2 * 4 = 8 to 4 * 8 = 32.
            const int rows = std::min(oldH, h), cols = std::min(oldW, w);
            for (int y = 0; y < rows; ++y) {
                // Displayed row y of each buffer.
                const uint8_t* from = old + (oldOrientation > 0 ? static_cast<size_t>(oldH - 1 - y)
                                                                : static_cast<size_t>(y)) *
                                                oldStride;
                uint8_t* to = fresh + (display->orientation > 0 ? static_cast<size_t>(h - 1 - y)
                                                                : static_cast<size_t>(y)) *
                                          newStride;
                std::memcpy(to, from, cols);
            }
        }
        DropDrawingContext(display);
        std::free(old);
    }
    display->dibBits = fresh;
    if (lib.backEnd == PLEXA_BACKEND_FULLSCREEN) {
        // Another display is full screen: this one's surface is its new buffer.
        display->surface = fresh;
        if (Registration* r = Find(display)) r->videoMemory = true;
    }

    // 5. Derived fields.
    RefreshDerived(display);
}

void PlexaSetPresentSink(PlexaPresentSink sink) {
    Lib().presentSink = std::move(sink);
}

int PlexaPresent(PLEXA* display, void* target, int x, int y) {
    if (!IsInitialised(display) || !display->bits || !Lib().presentSink) return 0;
    // Value initialisation leaves the full-screen fields at 0 for a windowed frame. bits and
    // colours are borrowed from the display, so a sink that needs them after a resize or PlexaEnd
    // must copy them.
    PlexaFrame f{};
    f.bits = display->bits;
    f.width = display->width;
    f.height = display->height;
    f.firstRowOffset = display->firstRowOffset;
    f.rowStep = display->rowStep;
    f.colours = display->colours;
    f.target = target;
    f.zoom = display->zoom;
    if (Lib().backEnd == PLEXA_BACKEND_FULLSCREEN) {
        plexa_screen::PlaceFullscreenFrame(display, f, x, y);
    } else {
        // Zoom 0 halves with integer division: a width of 321 becomes 160 and a position of -3
        // becomes -1.
        auto scale = [&](int v) { return display->zoom >= 1 ? v * display->zoom : v / 2; };
        f.destX = scale(x);
        f.destY = scale(y);
        f.destWidth = scale(display->width);
        f.destHeight = scale(display->height);
    }
    return Lib().presentSink(f);
}

PlexaPalette PlexaBuildLogicalPalette(RGBQUAD source[256], bool writeBack,
                                      const PALETTEENTRY* systemPalette) {
    PlexaPalette pal;
    // Number of entries reserved at each end; at 0 the first loop copies nothing and systemPalette
    // is not read.
    const int s = systemPalette ? 10 : 0;
    for (int i = 0; i < 256; ++i) {
        if (i < s || i >= 256 - s) {
            pal.palPalEntry[i] = systemPalette[i];
            pal.palPalEntry[i].peFlags = 0;
            if (writeBack) {
                // Stored before the nudging below, which compares against source entries 8, 9, 246
                // and 247. Without writeBack those comparisons use the caller's own entries
                // instead of the system colours.
                source[i] = RGBQUAD{systemPalette[i].peBlue, systemPalette[i].peGreen,
                                    systemPalette[i].peRed, 0};
            }
        }
    }
    for (int i = s; i < 256 - s; ++i) {
        pal.palPalEntry[i] =
            PALETTEENTRY{source[i].rgbRed, source[i].rgbGreen, source[i].rgbBlue, PC_NOCOLLAPSE};
    }
    if (s == 10) {
        // Colours equal to one of the four system colours that may change are nudged in blue,
        // a little more for each further one, so they never collapse onto them.
        static constexpr int kWatched[4] = {8, 9, 246, 247};
        int counts[4] = {0, 0, 0, 0};
        for (int i = 10; i <= 245; ++i) {
            for (int k = 0; k < 4; ++k) {
                if (std::memcmp(&source[i], &source[kWatched[k]], sizeof(RGBQUAD)) != 0) continue;
                // Each watched colour has its own count. With blue 100, the first match becomes 99
                // and the second 98; with blue 0 there is no room below, so they become 1 and 2.
                const int step = ++counts[k];
                const int blue = source[i].rgbBlue;
                const uint8_t moved =
                    static_cast<uint8_t>(blue >= step ? blue - step : blue + step);
                pal.palPalEntry[i].peBlue = moved;
                if (writeBack) source[i].rgbBlue = moved;
                // One nudge per entry: a colour equal to two watched entries counts for the first
                // alone.
                break;
            }
        }
    }
    return pal;
}

PlexaPalette PlexaCreatePalette(PLEXA* display) {
    if (!display) return PlexaPalette{};
    return PlexaBuildLogicalPalette(display->colours, true, nullptr);
}

// The buffer is plain memory, so any non-null display locks, even one without a buffer. Callers
// must check bits themselves.
int PlexaLock(PLEXA* display) {
    return display ? 1 : 0;
}

void PlexaUnlock(PLEXA*) {}

int PlexaGetView(PlexaView* view, PLEXA* display) {
    if (!view) return 0;
    if (!display || !PlexaLock(display)) {
        *view = PlexaView{};
        return 0;
    }
    view->width = display->width;
    view->height = display->height;
    view->bits = display->bits;
    view->firstRowOffset = display->firstRowOffset;
    view->rowStep = display->rowStep;
    view->clipLeft = display->clip.left;
    view->clipTop = display->clip.top;
    view->clipRight = display->clip.right;
    view->clipBottom = display->clip.bottom;
    view->bytesPerPixel = 1;
    if (!display->bits) {
        // No buffer yet: a view that nothing can draw into.
        view->clipLeft = view->clipTop = view->clipRight = view->clipBottom = 0;
    }
    // Also returned for a display without a buffer, so the caller still owes the unlock.
    return 1;
}

void PlexaSetBufferHook(PlexaBufferHook hook) {
    Lib().bufferHook = hook;
}

void PlexaClear(PLEXA* display, int colour) {
    if (!display || !PlexaLock(display)) return;
    if (display->bits && display->width > 0 && display->height > 0) {
        // Without padding the rows are contiguous, so one memset from the lowest address covers
        // them in either row order. Width 5 with stride 8 goes row by row. The clip rectangle is
        // not applied here, unlike in PlexaFillRect.
        if (display->stride == display->width)
            std::memset(display->bits, colour,
                        static_cast<size_t>(display->width) * display->height);
        else
            FillRows(display->bits + display->firstRowOffset, display->rowStep, display->height,
                     display->width, colour);
    }
    PlexaUnlock(display);
}

int PlexaFillRect(PLEXA* display, const RECT& rect, int colour) {
    if (!display || !display->bits) return 0;
    // The clip rectangle is the only bound applied, so whoever changes it must keep it inside the
    // buffer. A left of -5 against a clip starting at 0 becomes 0; an empty or inverted rectangle
    // ends in the return of 0 below.
    const int left = std::max(rect.left, display->clip.left);
    const int top = std::max(rect.top, display->clip.top);
    const int right = std::min(rect.right, display->clip.right);
    const int bottom = std::min(rect.bottom, display->clip.bottom);
    if (left >= right || top >= bottom) return 0;
    if (!PlexaLock(display)) return 0;
    FillRows(display->bits + display->firstRowOffset +
                 static_cast<ptrdiff_t>(top) * display->rowStep + left,
             display->rowStep, bottom - top, right - left, colour);
    PlexaUnlock(display);
    return 1;
}

std::string PlexaErrorText(int code, const std::string& where) {
    // The file and memory errors are shown without the request to report them.
    const bool suffix = code != -4 && code != -3;
    std::string text = where + ": " + ErrorMessage(code);
    if (suffix) text += Tr("\n(Please tell the application's author exactly what it says above.)");
    return text;
}

void PlexaSetErrorHandler(PlexaErrorHandler handler) {
    Lib().errorHandler = std::move(handler);
}

void PlexaSetDebugOutput(PlexaDebugOutput output) {
    Lib().debugOutput = std::move(output);
}

void PlexaDebugLine(const std::string& line) {
    if (Lib().debugOutput)
        Lib().debugOutput(line);
    else
        std::fputs(line.c_str(), stderr);
}

// The debug output gets the text first, with a line end, and the handler then gets it without one.
// The handler runs inside the failing call, before that call returns.
void PlexaError(int code, const std::string& where) {
    if (code >= 0) return;
    const std::string text = PlexaErrorText(code, where);
    PlexaDebugLine(text + "\n");
    if (Lib().errorHandler) Lib().errorHandler(text);
}
