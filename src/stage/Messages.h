#pragma once
// The texts the stage files show to the user, and the one way they are shown.

#include <cstdint>
#include <string>

#include "base/Host.h"
#include "base/Translate.h"

class CArchive;

// A document written by a newer editor than this program understands.
inline constexpr Tr kUnknownFormatMessage =
    Tr("Unknown data format. This version cannot open it; please use the latest version.");
// Said of a stage file that is not there, with its path.
inline constexpr Tr kNotFoundMessage = Tr("%s was not found.");
// Followed by the error's own text.
inline constexpr Tr kReadErrorMessage = Tr("An error occurred while reading the file.\n");
inline constexpr Tr kWriteErrorMessage = Tr("An error occurred while writing the file.\n");
// A map of a stage set that says it belongs at another position in the set.
inline constexpr Tr kBadStageDataMessage = Tr("The stage data is damaged.");
// The progress record could not be written (full disk, a folder that cannot be written).
inline constexpr Tr kSaveFailedMessage = Tr("Your progress cannot be saved.");

// The player's records of a stage set could not be written.
inline constexpr Tr kRecordsFailedMessage = Tr("Your records cannot be saved.");
// A damaged records file was renamed; followed by its new name and what was wrong.
inline constexpr Tr kRecordsSetAsideMessage =
    Tr("The records file was damaged. It was kept under another name, and new records are "
       "started:\n");

// The error's own text as the read-error box shows it: at most 511 characters.
std::string ClipErrorText(const std::string& text);

inline void ShowStageMessage(const std::string& text, MessageIcon icon) {
    Host().MessageBox(text, kAppTitle, icon);
}

// Tells the player, the first time in this run only, that progress cannot be saved: the
// game goes on, and saying so at every stage would only get in the way.
void ReportSaveFailure();
// The same, once per run, for the records of stage sets.
void ReportRecordsFailure();
// Lets the next ReportSaveFailure and ReportRecordsFailure speak again (for tests, which play
// many runs in one).
void ResetSaveFailureReport();

// Reads an editor document's magic (compared byte by byte) and its version. A mismatch is a
// format error; a version of 0 or above maxVersion shows the unknown-format message first.
// Returns the version.
uint16_t ReadDocumentHeader(CArchive& ar, const char* magic, uint16_t maxVersion);
