#pragma once
// Plexa's display side: the 8-bit off-screen display, its palette, locking, filling, presenting
// and the library's error box.
//
// Pixels are single bytes, palette indices into a 256-entry palette of blue, green, red,
// reserved. Drawing code addresses a target only through its first-row offset and signed row
// step: pixel (x, y) is at bits + firstRowOffset + y * rowStep + x, whatever the row order.
//
// On this platform the windowed buffer is plain memory stored bottom-up (the layout a Windows
// DIB section has), and presenting hands the frame to a sink the host registers.

#include <cstdint>
#include <functional>
#include <string>

// ---- Plain platform records, laid out as the bitmap formats define them ----

struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

struct PALETTEENTRY {
    uint8_t peRed;
    uint8_t peGreen;
    uint8_t peBlue;
    uint8_t peFlags;
};
inline constexpr uint8_t PC_NOCOLLAPSE = 0x04;

struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  // positive: rows stored bottom-up; negative: top-down
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
inline constexpr uint32_t BI_RGB = 0;

// A header followed by a full 256-colour table, as 8-bit bitmaps are described.
struct BITMAPINFO256 {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};
static_assert(sizeof(BITMAPINFO256) == 1064);

// The logical palette made from a display's colours: version 0x300, 256 entries.
struct PlexaPalette {
    uint16_t palVersion = 0x300;
    uint16_t palNumEntries = 256;
    PALETTEENTRY palPalEntry[256] = {};
};

// A drawing context over a display's buffer, for text and framed messages. Its definition
// lives with the text drawing; the display only keeps the pointer.
struct PlexaDC;

// ---- The display ----

struct PLEXA {
    BITMAPINFOHEADER header;  // describes the buffer; biHeight = height * orientation
    RGBQUAD colours[256];     // the buffer's palette
    void* oldBitmap;          // unused here: no bitmap is selected into a DC
    int32_t width;
    int32_t height;
    int32_t orientation;  // +1: rows stored bottom-up; -1: top-down
    int32_t stride;       // bytes per stored row: width rounded up to a multiple of 4
    int32_t rowStep;      // signed distance from one displayed row to the next one below it
    uint8_t* bits;        // start of pixel memory, or null
    int32_t firstRowOffset;
    PlexaDC* drawDC;   // drawing context over the buffer while one is held, else null
    RECT clip;         // every drawing into this display stays inside it
    int32_t zoom;      // presentation scale: 0 = half size, n >= 1 = n times
    void* window;      // the host's window, opaque to the library; may be null
    void* surface;     // the full-screen surface while full screen, else null
    void* ddPalette;   // the full-screen palette while full screen, else null
    uint8_t* dibBits;  // the windowed buffer's own memory
    PlexaDC* memoryDC;
    int32_t lockCount;
    PLEXA* self;  // equals this structure's address exactly while it is initialised
};

// The record through which drawing addresses any 8-bit target: a locked display or a pattern.
struct PlexaView {
    int32_t width;
    int32_t height;
    uint8_t* bits;
    int32_t firstRowOffset;
    int32_t rowStep;
    int32_t clipLeft;
    int32_t clipTop;
    int32_t clipRight;      // exclusive
    int32_t clipBottom;     // exclusive
    int32_t bytesPerPixel;  // always 1
};

// Back-end kinds. The windowed buffer here is always the bottom-up memory buffer (kind 2).
enum PlexaBackEnd {
    PLEXA_BACKEND_MEMORY = 0,
    PLEXA_BACKEND_WING = 1,
    PLEXA_BACKEND_DIB = 2,
    PLEXA_BACKEND_FULLSCREEN = 3
};
int PlexaGetBackEnd();

// Starts the display (window may be null). Calling it again on an initialised display keeps
// its buffer and only fills in a missing window.
void PlexaInitEx(PLEXA* display, void* window);
// Ends the display and frees its buffer; the last display of the process also frees every
// pattern.
void PlexaEnd(PLEXA* display);
// Sets the palette from pattern palettePattern (or keeps the display's own colours when that
// pattern does not exist) and sizes the buffer to width x height; a width or height of 0
// keeps the size. Resizing keeps the overlapping top-left part of the picture. outPalette,
// when given, receives the logical palette.
void PlexaSize(PLEXA* display, int width, int height, int palettePattern, PlexaPalette* outPalette);

// Present: hands the whole buffer, scaled by the zoom, to the host's present sink. Full screen
// (ScreenMode.h) places it on the full-screen target.
struct PlexaFrame {
    const uint8_t* bits;  // pixel (x, y) at bits + firstRowOffset + y * rowStep + x
    int32_t width;
    int32_t height;
    int32_t firstRowOffset;
    int32_t rowStep;
    const RGBQUAD* colours;  // 256 entries
    void* target;            // what the caller of PlexaPresent passed (its window or DC)
    // Where the picture goes on the target and at what size: the position scaled by the
    // zoom (halved toward zero at zoom 0), plus the centring offsets while full screen.
    int32_t destX;
    int32_t destY;
    int32_t destWidth;
    int32_t destHeight;
    int32_t zoom;
    // Nonzero while full screen: the target is then a screen of targetWidth x targetHeight
    // (the chosen display mode), black wherever the picture does not cover it, and destX and
    // destY include the centring offsets offsetX and offsetY. While windowed these are all 0.
    int32_t fullscreen;
    int32_t offsetX;
    int32_t offsetY;
    int32_t targetWidth;
    int32_t targetHeight;
};
// Returns what PlexaPresent returns (nonzero on success).
using PlexaPresentSink = std::function<int(const PlexaFrame& frame)>;
// Registers the sink (an empty function removes it; PlexaPresent then returns 0).
void PlexaSetPresentSink(PlexaPresentSink sink);
int PlexaPresent(PLEXA* display, void* target, int x, int y);

// The logical palette of the display's colours, adjusted and written back as the palette
// rules say for this screen (true colour here: no reserved entries).
PlexaPalette PlexaCreatePalette(PLEXA* display);
// The logical palette rule itself. systemPalette null means a true-colour screen (nothing
// reserved); otherwise an 8-bit screen whose 256 system entries are given: entries 0..9 and
// 246..255 come from it and colours equal to source entries 8, 9, 246 or 247 are nudged in
// blue so that they stay distinct. With writeBack the adjusted colours are stored back into
// source.
PlexaPalette PlexaBuildLogicalPalette(RGBQUAD source[256], bool writeBack,
                                      const PALETTEENTRY* systemPalette);

// Pixel access is bracketed by lock and unlock. Lock returns nonzero on success.
int PlexaLock(PLEXA* display);
void PlexaUnlock(PLEXA* display);
// 1 with view filled and the display locked (the caller unlocks); 0 with view zeroed.
int PlexaGetView(PlexaView* view, PLEXA* display);

// Called just before a display's buffer is replaced or freed, so that a drawing context made
// over the old memory (the text drawing's PlexaGetDC) can be dropped (it should clear
// display->drawDC). Null removes it.
using PlexaBufferHook = void (*)(PLEXA* display);
void PlexaSetBufferHook(PlexaBufferHook hook);

void PlexaClear(PLEXA* display, int colour);
// 1 if anything was filled (the rectangle is cut to the clip rectangle), else 0.
int PlexaFillRect(PLEXA* display, const RECT& rect, int colour);

// ---- Errors ----

// Error codes of the library. Codes >= 0 are not errors.
enum PlexaErrorCode {
    PLEXA_ERR_NOT_INITIALISED = -8,
    PLEXA_ERR_DAR_VERSION = -7,
    PLEXA_ERR_HANDLE = -6,
    PLEXA_ERR_NO_ROP = -5,
    PLEXA_ERR_FILE_OPEN = -4,
    PLEXA_ERR_MEMORY = -3,
    PLEXA_ERR_TOO_MANY_PATTERNS = -2,
    PLEXA_ERR_RESOURCE = -1,
};
inline constexpr const char* kPlexaErrorCaption = "Plexa Error";
// The text PlexaError shows for a code: "where: message" plus the request to report it.
std::string PlexaErrorText(int code, const std::string& where);
// Receives every error text, for the host to show in a box captioned kPlexaErrorCaption.
// Without one (or with an empty function) the text only reaches the debug output.
using PlexaErrorHandler = std::function<void(const std::string& text)>;
void PlexaSetErrorHandler(PlexaErrorHandler handler);
// The debug output: standard error unless a sink is registered (an empty function restores
// standard error). Lines arrive with their own line ends.
using PlexaDebugOutput = std::function<void(const std::string& line)>;
void PlexaSetDebugOutput(PlexaDebugOutput output);
void PlexaDebugLine(const std::string& line);
// Reports a negative code; codes >= 0 do nothing. The text and a line end also go to the
// debug output.
void PlexaError(int code, const std::string& where);
