/*
 * Shows the stage files' warnings and checks the header that opens an editor document. Two flags,
 * kept for the whole run, silence repeated save and records warnings independently until
 * ResetSaveFailureReport clears both.
 */
#include "stage/Messages.h"

#include "base/Archive.h"
#include "base/Text.h"

namespace {
bool g_saveFailureReported = false;
bool g_recordsFailureReported = false;
}  // namespace

void ReportSaveFailure() {
    if (g_saveFailureReported) return;
    // Set before the box is shown, so a further failure while it is open stays silent.
    g_saveFailureReported = true;
    ShowStageMessage(kSaveFailedMessage, MessageIcon::Warning);
}

void ReportRecordsFailure() {
    if (g_recordsFailureReported) return;
    g_recordsFailureReported = true;
    ShowStageMessage(kRecordsFailedMessage, MessageIcon::Warning);
}

void ResetSaveFailureReport() {
    g_saveFailureReported = false;
    g_recordsFailureReported = false;
}

std::string ClipErrorText(const std::string& text) {
    size_t i = 0;
    // Counts code points, not bytes: 600 two-byte characters are cut to 511, which is 1022 bytes.
    for (int chars = 0; chars < 511 && i < text.size(); ++chars) NextCodePoint(text, i);
    return text.substr(0, i);
}

uint16_t ReadDocumentHeader(CArchive& ar, const char* magic, uint16_t maxVersion) {
    for (const char* p = magic; *p; ++p) {
        if (ar.ReadU8() != static_cast<uint8_t>(*p)) ar.ThrowArchive(CArchiveException::badIndex);
    }
    uint16_t version = ar.ReadU16();
    if (version == 0 || version > maxVersion) {
        ShowStageMessage(kUnknownFormatMessage, MessageIcon::Warning);
        ar.ThrowArchive(CArchiveException::badIndex);
    }
    return version;
}
