// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Names in preset files use the 8-bit code page Windows-1252, so that files
// written on Windows read back with the same letters. Conversion goes through
// glibc's iconv.

// UTF-8 to Windows-1252. Every character the code page cannot hold, and every
// byte that is not valid UTF-8, becomes one "?". The result is cut to maxBytes.
std::string Utf8ToAnsi(std::string_view utf8, std::size_t maxBytes = std::string::npos);

// Windows-1252 to UTF-8. The five byte values the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become "?".
std::string AnsiToUtf8(std::string_view ansi);

// The text form of a preset file keeps every name byte: the five bytes the
// code page leaves undefined become U+0081, U+008D, U+008F, U+0090 and U+009D
// (as Windows itself converts them) and back; every other byte as AnsiToUtf8.
std::string AnsiToUtf8Exact(std::string_view ansi);

// UTF-8 to Windows-1252 as AnsiToUtf8Exact's reverse. Returns nothing when a
// character has no place in the code page (or the text is not valid UTF-8);
// *offending then holds that character (or the stray bytes).
std::optional<std::string> Utf8ToAnsiExact(std::string_view utf8, std::string* offending);

} // namespace orvane
