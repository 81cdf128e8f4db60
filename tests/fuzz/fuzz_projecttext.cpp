// Reads arbitrary bytes as the project text of a stage set's sources. Whatever parses must be
// written back over itself unchanged, and the text written afresh must read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editor/StageText.h"

namespace {
bool Same(const ProjectSource& a, const ProjectSource& b) {
    if (a.lives != b.lives || a.endingText != b.endingText || a.spareText != b.spareText ||
        a.mode != b.mode || a.stages.size() != b.stages.size())
        return false;
    for (size_t i = 0; i < a.stages.size(); ++i)
        if (a.stages[i].file != b.stages[i].file || a.stages[i].name != b.stages[i].name ||
            a.stages[i].flag != b.stages[i].flag || a.stages[i].mode != b.stages[i].mode)
            return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ProjectSource project;
    try {
        project = ParseProjectText(text, "project.txt");
    } catch (const TextError&) {
        return 0;
    }
    if (UpdateProjectText(text, project) != text) std::abort();
    if (!Same(ParseProjectText(FormatProjectText(project), "again.txt"), project)) std::abort();
    return 0;
}
