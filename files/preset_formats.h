// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/memory_presets.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

// The two forms of a preset file: the binary preset file (the default) and
// its text form (TOML), told apart by the name: ".toml" (any letter case)
// is the text form, every other name the binary file.
enum class PresetForm { Binary, Text };

PresetForm PresetFormOf(const std::filesystem::path& path);

// The name that stands for standard input (reading) and output (writing).
inline constexpr const char* kStandardStream = "-";

// Reads the four memories from a file in either form, chosen by its name; "-"
// reads standard input, whose form is told by its first bytes. Raises
// FileError (TextPresetError for the text form) or WrongFileFormat; presets
// stay unchanged then.
void LoadPresets(const std::filesystem::path& path, TMemPresets& presets);

// Reads the four memories from bytes in either form: a preset file header
// means the binary form, anything else the text form. sourceName names them
// in messages.
void ParsePresets(std::string_view bytes, const std::string& sourceName, TMemPresets& presets);

// Writes the four memories atomically in the form the name chooses. Raises
// FileError.
void SavePresets(const std::filesystem::path& path, const TMemPresets& presets);

// The whole content of a file or of an open descriptor, at most maxBytes
// (more raises FileError: no preset file is that long). Raises FileError.
std::string ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes);
std::string ReadWholeDescriptor(int fd, const std::string& name, std::size_t maxBytes);

// The largest text preset file read: far more than four full memories need.
inline constexpr std::size_t kMaxPresetTextBytes = 16u << 20;

} // namespace orvane
