// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/file_error.h"
#include "files/memory_presets.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

// The text form of a preset file: TOML, UTF-8, the four memories as
// [[memory]] tables with a name, their oscillators as [[memory.oscillator]]
// tables (the count is their number) and the records past the count that
// differ from what the program holds there at start as [[memory.spare]]
// tables with the record's number. The keys of an oscillator are those of
// OscillatorTextFields. A key left out takes the value of a new oscillator
// (of an all-zero record for spare number 26); a memory left out holds what
// memories hold at start. Floats are written in the shortest form that reads
// back to the same single-precision value, so a preset file converted to text
// and back is byte for byte the same in every setting field, name and count.

// An error in a text preset file. what() is "FILE:LINE:COLUMN: KEY: REASON";
// the parts are kept for a caller that words the message itself.
class TextPresetError : public FileError {
public:
    TextPresetError(std::string file, int line, int column, std::string key, std::string reason);
    const std::string& File() const { return file_; }
    int Line() const { return line_; }
    int Column() const { return column_; }
    const std::string& Key() const { return key_; }
    const std::string& Reason() const { return reason_; }

private:
    std::string file_;
    int line_;
    int column_;
    std::string key_;
    std::string reason_;
};

// The text form of the four memories.
std::string TextPresetText(const TMemPresets& presets);

// Reads the text form into presets. sourceName names the text in messages.
// Raises TextPresetError, leaving presets unchanged.
void ParseTextPreset(std::string_view text, const std::string& sourceName, TMemPresets& presets);

// Writes the text form atomically (see SavePresetFile). Raises FileError.
void SaveTextPresetFile(const std::filesystem::path& path, const TMemPresets& presets);

// Reads a text preset file into the four memories. Raises FileError when it
// cannot be read and TextPresetError for its contents; presets stay unchanged.
void LoadTextPresetFile(const std::filesystem::path& path, TMemPresets& presets);

} // namespace orvane
