#pragma once
// Path and text helpers. Paths use '/' as the separator and hold UTF-8, where no byte of a
// multibyte character can be mistaken for '/' or '.'.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/Format.h"

std::string IntToString(int n);
// Leading blanks and a sign allowed, stops at the first non-digit, 0 without a number;
// values beyond the int range are clamped.
int StringToInt(const std::string& s);

bool IsExistingFile(const std::string& path);
bool IsExistingDirectory(const std::string& path);

// The text after the last '/'; the whole path when it has none.
std::string GetFileNamePart(const std::string& path);
// From the last '.' to the end when that dot comes after the last '/'; otherwise ".".
std::string GetExtension(const std::string& path);
// "" without a separator; "/" when the only separator is the first character; else the
// text before the last separator.
std::string GetDirectoryPart(const std::string& path);
// Appends the separator '/' unless path is empty or already ends with one.
std::string AddTrailingBackslash(const std::string& path);
std::string ReplaceExtension(const std::string& path, const std::string& ext);

// The directory of the running executable, ending with '/'. Worked out once.
std::string GetModuleDirectory();
// The folder holding data/, stages/ and manual/: beside the executable in a build tree,
// <prefix>/share/quillorvane/ when installed. QUILLORVANE_DATA_DIR overrides both. Ends with '/'.
std::string GetDataRootDirectory();

// Writable places (created on demand by EnsureDirectory), each ending with '/':
// $XDG_DATA_HOME/quillorvane/ (default ~/.local/share/quillorvane/),
// $XDG_CONFIG_HOME/quillorvane/ (default ~/.config/quillorvane/),
// $XDG_RUNTIME_DIR/ (else the config directory).
std::string GetUserDataDirectory();
std::string GetUserConfigDirectory();
std::string GetRuntimeDirectory();
// Creates path and its missing parents; true when it exists as a directory afterwards.
bool EnsureDirectory(const std::string& path);

struct LineStats {
    size_t longest = 0;
    size_t count = 0;
};
// Appends the lines of text to lines (may be null): LF separates, one CR before it is dropped.
LineStats SplitLines(const std::string& text, std::vector<std::string>* lines);

std::string HexEncode(const uint8_t* bytes, size_t n);
// Bytes written to out, or 0 on failure (odd length, too long, a non-hex digit).
size_t HexDecode(const std::string& text, uint8_t* out, size_t capacity);
