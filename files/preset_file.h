// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/file_error.h"
#include "files/memory_presets.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace orvane {

inline constexpr std::size_t PresetHeaderSize = 21; // length byte 20 and the text
inline constexpr std::size_t PresetFileSize =
    PresetHeaderSize + MemPresetCount * sizeof(TMemoryPreset);
static_assert(PresetFileSize == 7301);
inline constexpr const char* kPresetHeaderText = "ORV Preset File V1.0";
inline constexpr const char* kWrongFileFormat = "Wrong file format";

// A file that is not a preset file: wrong header, shorter than 7301 bytes, or a
// memory whose oscillator count lies outside 1..25. Text "Wrong file format".
class WrongFileFormat : public EngineError {
public:
    WrongFileFormat() : EngineError(kWrongFileFormat) {}
};

using PresetFileBytes = std::array<std::uint8_t, PresetFileSize>;

// The 7301 bytes of a preset file: the header, then memories 1..4 byte for byte.
PresetFileBytes BuildPresetFile(const TMemPresets& presets);

// Whether data begins with the preset file header (its length byte and text).
bool HasPresetHeader(std::span<const std::uint8_t> data);

// The message for a preset file that cannot be read (err: the errno).
std::string PresetReadErrorText(const std::filesystem::path& path, int err);

// Reads preset file bytes into presets. Returns false, leaving presets
// unchanged, for anything that is not a complete preset file. Bytes past 7301
// are ignored. Reads nothing outside data.
bool ParsePresetFile(std::span<const std::uint8_t> data, TMemPresets& presets);

// Writes the preset file through AtomicFile: an earlier file at path changes
// only once the new one is complete and can surely be written (replaced, or
// overwritten in place where it has further hard links or its folder is not
// writable), so a failed save keeps it as it was. Raises FileError.
void SavePresetFile(const std::filesystem::path& path, const TMemPresets& presets);

// Reads a preset file into the four memories (the data part of LoadSettings).
// Raises FileError when the file cannot be opened or read and WrongFileFormat
// when it is no preset file; in both cases presets stay unchanged.
void LoadPresetFile(const std::filesystem::path& path, TMemPresets& presets);

} // namespace orvane
