#pragma once
// Text conversion between the stage files' Shift-JIS (code page 932) and the program's UTF-8.
//
// Rules for what does not convert, chosen so that a file's text survives a load and a store
// wherever CP932 allows it:
// - Decoding: a byte that does not begin a valid CP932 character becomes the private-use
//   character U+F700 + byte (U+F780..U+F7FF for bytes 0x80..0xFF). CP932's own user-defined
//   area maps to U+E000..U+E757, so this range is otherwise unused.
// - Encoding: U+F700..U+F7FF become that single byte again. A character with no CP932 form,
//   or a malformed UTF-8 sequence, becomes "?" (0x3F).
// Two limits remain: CP932 gives some characters two codes (the NEC-selected IBM extensions
// and the IBM extensions), and storing writes the one the converter prefers; and a stray lead
// byte stored back may pair with the character after it on the next load.

#include <cstdint>
#include <string>
#include <string_view>

std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);

// UTF-16 (little-endian code units) to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);

// Decodes one UTF-8 code point starting at text[i]; advances i. Malformed input yields
// U+FFFD and advances by one byte.
char32_t NextCodePoint(std::string_view text, size_t& i);
void AppendUtf8(std::string& out, char32_t cp);

// ASCII letters in lower case; every other byte (UTF-8 included) as it is.
std::string ToLowerAscii(std::string_view text);
// Whether a and b are the same once their ASCII letters are put in one case.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
