/*
 * Sets up a 640 by 480 display whose pixels can be read, written and counted directly.
 * FindDataRoot picks the directory whose archive the path constructor registers, while the other
 * constructor takes the archive's bytes from memory. Either way the display is initialised first
 * and sized last, even if registration failed, which shows only in m_bReady.
 */
#include "headless/HeadlessFrame.h"

#include <cstddef>
#include <utility>

#include "base/Paths.h"
#include "plexa/Pattern.h"

namespace {

bool HasArchive(const std::string& root) {
    return !root.empty() && IsExistingFile(PatternArchiveIn(root));
}

}  // namespace

std::string PatternArchiveIn(const std::string& dataRoot) {
    return AddTrailingBackslash(dataRoot) + "data/bmps.dar";
}

std::string FindDataRoot(const std::string& given) {
    // A given directory is final: if it lacks the archive the result is empty and no other place
    // is tried.
    if (!given.empty()) return HasArchive(given) ? AddTrailingBackslash(given) : std::string();
    const std::string own = GetDataRootDirectory();
    if (HasArchive(own)) return own;
    // build/tests/x and build/bench/x one level down, build/tools/bin/x two.
    for (const char* up : {"../", "../../"}) {
        // The parts are joined as they are, so the module directory has to end in a separator.
        const std::string root = GetModuleDirectory() + up;
        if (HasArchive(root)) return root;
    }
    return {};
}

CHeadlessFrame::CHeadlessFrame(const std::string& dataRoot) {
    PlexaInitEx(&display, nullptr);
    m_bReady = RegisterPatternArchive(PatternArchiveIn(dataRoot));
    SizeDisplay();
}

CHeadlessFrame::CHeadlessFrame(std::vector<uint8_t> archiveImage) {
    PlexaInitEx(&display, nullptr);
    // Any count other than kArchivePatternCount leaves the frame not ready.
    m_bReady = PatEntryDAR(0, kArchivePatternCount + 1, PAT_SOURCE_ARCHIVE,
                           std::move(archiveImage)) == kArchivePatternCount;
    SizeDisplay();
}

CHeadlessFrame::~CHeadlessFrame() {
    PlexaEnd(&display);
}

void CHeadlessFrame::SizeDisplay() {
    PlexaSize(&display, 640, 480, 0, nullptr);
}

void CHeadlessFrame::PresentNow() {
    // Counted before the callback, so onPresent sees a number that includes this call.
    ++presents;
    if (onPresent) onPresent();
}

uint8_t CHeadlessFrame::Pixel(int x, int y) const {
    // There is no range check, so x and y must lie inside the display.
    return display.bits[display.firstRowOffset + static_cast<ptrdiff_t>(y) * display.rowStep + x];
}

void CHeadlessFrame::SetPixel(int x, int y, uint8_t colour) {
    display.bits[display.firstRowOffset + static_cast<ptrdiff_t>(y) * display.rowStep + x] = colour;
}

std::vector<uint8_t> CHeadlessFrame::Picture() const {
    std::vector<uint8_t> out;
    // Rows are packed without padding, so at width 640 pixel (10, 2) is at index 1290.
    out.reserve(static_cast<size_t>(display.width) * display.height);
    for (int y = 0; y < display.height; ++y)
        for (int x = 0; x < display.width; ++x) out.push_back(Pixel(x, y));
    return out;
}

int CHeadlessFrame::CountColour(int left, int top, int right, int bottom, int colour) const {
    int n = 0;
    // The right and bottom limits are excluded: (0, 0) to (2, 2) covers four pixels.
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += Pixel(x, y) == colour;
    return n;
}
