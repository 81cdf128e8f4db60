#pragma once
// The text sources of stage files: one text per stage (a header and the grid) and one per
// stage set (lives, texts and the order of the stages). docs/stage-format.md describes them.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/RefObject.h"
#include "stage/MapDoc.h"
#include "stage/ProjectDoc.h"

// A fault in a text source, located as "file:line:column: message" (both counted from 1;
// columns in characters).
class TextError : public std::runtime_error {
public:
    TextError(const std::string& file, int line, int column, const std::string& message);
};

CRefPtr<CQuilEditDoc> ParseStageText(const std::string& text, const std::string& fileName);
std::string FormatStageText(const CQuilEditDoc& doc);
// The text of doc written over original, a text it was parsed from: the header keeps its
// comments, blank lines, order and the spelling of every value that did not change; changed
// values are rewritten in place, and keys that were absent are added before the grid when
// their value is not the default. The grid is written anew. Line ends and a byte-order mark
// follow the original. An unchanged document gives back original exactly.
std::string UpdateStageText(const std::string& original, const CQuilEditDoc& doc);

// The scramble mode each entry of a built set gets unless its source says otherwise.
inline constexpr uint16_t kDefaultProjectMode = 1;
inline uint16_t DefaultStageMode(size_t index) {
    return index % 2 == 0 ? 1 : 2;
}

struct StageSource {
    std::string file;  // the stage's text, relative to the set's folder
    std::string name;  // the entry name stored in the project
    int32_t flag = 1;
    uint16_t mode = 1;
    int line = 0;  // where the source names it
    // As read: the stage's line and the comment and blank lines just above it, which belong
    // to it when the list is written again.
    std::string sourceLine;
    std::vector<std::string> leading;
};

struct ProjectSource {
    int32_t lives = 2;
    std::string endingText;
    std::string spareText;
    uint16_t mode = kDefaultProjectMode;
    std::vector<StageSource> stages;
    // As read: comment and blank lines after the last stage.
    std::vector<std::string> trailing;
};

// The entry name a stage file gets when its line gives none.
std::string DefaultEntryName(const std::string& file);

ProjectSource ParseProjectText(const std::string& text, const std::string& fileName);
std::string FormatProjectText(const ProjectSource& project);
// The text of project written over original, as UpdateStageText does: header lines keep their
// comments and spelling where their value is unchanged; a stage line is kept as written when
// it still says what the stage is at its place, and its comment lines go with it.
std::string UpdateProjectText(const std::string& original, const ProjectSource& project);
// The project document a stage set built from project holds.
CQuilPrjDoc ProjectOfSource(const ProjectSource& project);

// The first character of UTF-8 text that the files cannot store (they hold Shift_JIS text),
// or 0 when every one can; -1 for a raw byte (U+F780..U+F7FF) that would join the character
// after it when read back.
int32_t UnstorableCharacter(const std::string& text);
// What is wrong with such a text, for messages: "character U+XXXX has no Shift_JIS ..."; empty
// when it can be stored.
std::string UnstorableReason(const std::string& text);

// A text as a quoted string of the format, and back (used by the dump as well).
std::string QuoteText(const std::string& text);
