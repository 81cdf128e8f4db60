#pragma once
// The JSON form of stage files, for checking what a file holds.

#include <cstdint>
#include <string>
#include <vector>

// The JSON of a map document (.qmp), a project document (.qpr) or a stage set (.qvl), told
// apart by their first bytes. Raises the loaders' exceptions, or std::runtime_error for a
// file of no known kind.
std::string DumpStageFile(const std::vector<uint8_t>& bytes);

// A JSON string literal of UTF-8 text.
std::string JsonString(const std::string& text);
