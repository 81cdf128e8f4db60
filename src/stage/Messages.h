#pragma once
// The texts the stage files show to the user, and the one way they are shown.

#include <cstdint>
#include <string>

#include "base/Host.h"

class CArchive;

// A document written by a newer editor than this program understands.
inline constexpr const char* kUnknownFormatMessage =
    "未知のデータ形式です。このバージョンでは開けませんので、最新バージョンを使用してください。";
// Appended to the path of a stage file that is not there.
inline constexpr const char* kNotFoundSuffix = "が見つかりません";
// Followed by the error's own text.
inline constexpr const char* kReadErrorMessage = "ファイルの読み込み中にエラーが発生しました\n";
inline constexpr const char* kWriteErrorMessage = "ファイルの書き込み中にエラーが発生しました\n";
// A map of a stage set that says it belongs at another position in the set.
inline constexpr const char* kBadStageDataMessage = "ステージデータが異常です";
// The progress record could not be written (full disk, a folder that cannot be written).
inline constexpr const char* kSaveFailedMessage = "進行状況を保存できません";

// The player's records of a stage set could not be written.
inline constexpr const char* kRecordsFailedMessage = "記録を保存できません";
// A damaged records file was renamed; followed by its new name and what was wrong.
inline constexpr const char* kRecordsSetAsideMessage =
    "記録ファイルが壊れていたため、別の名前で残して新しい記録を始めます:\n";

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
