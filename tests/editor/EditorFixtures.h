#pragma once
// Shared by the editor's tests: the standard stage set and its sources, and stages written
// in the stage text format.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "StageFixtures.h"
#include "base/Stream.h"
#include "editor/StageText.h"

namespace editor_fixtures {

using fixtures::ReadText;

inline std::string StandardSetPath() {
    const char* build = std::getenv("QV_BUILD_DIR");
    return std::string(build ? build : ".") + "/stages/std.qvl";
}
inline std::string StandardSourcesPath() {
    const char* source = std::getenv("QV_SOURCE_DIR");
    return std::string(source ? source : ".") + "/assets/stages/std";
}
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    return CFile::ReadAll(path);
}
// A stage from its text: a few header lines, then "grid:" and the rows.
inline CRefPtr<CQuilEditDoc> Stage(const std::string& text) {
    return ParseStageText(text, "fixture.txt");
}

}  // namespace editor_fixtures
