#pragma once
// The text sources of stage files: one text per stage (a header and the grid) and one per
// stage set (lives, texts and the order of the stages). docs/stage-format.md describes them.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/RefObject.h"
#include "stage/MapDoc.h"

// A fault in a text source, located as "file:line:column: message" (both counted from 1;
// columns in characters).
class TextError : public std::runtime_error {
public:
    TextError(const std::string& file, int line, int column, const std::string& message);
};

CRefPtr<CQuilEditDoc> ParseStageText(const std::string& text, const std::string& fileName);
std::string FormatStageText(const CQuilEditDoc& doc);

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
};

struct ProjectSource {
    int32_t lives = 2;
    std::string endingText;
    std::string spareText;
    uint16_t mode = kDefaultProjectMode;
    std::vector<StageSource> stages;
};

// The entry name a stage file gets when its line gives none.
std::string DefaultEntryName(const std::string& file);

ProjectSource ParseProjectText(const std::string& text, const std::string& fileName);
std::string FormatProjectText(const ProjectSource& project);

// A text as a quoted string of the format, and back (used by the dump as well).
std::string QuoteText(const std::string& text);
