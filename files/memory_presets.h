// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace orvane {

inline constexpr int MemPresetCount = 4;
inline constexpr std::size_t MaxNameBytes = 255;

#pragma pack(push, 1)
// A length byte followed by 255 bytes of Windows-1252 text; only the first
// Length bytes count. Kept as raw bytes so a loaded name survives a save unchanged.
struct TShortString {
    std::uint8_t Length;
    std::array<std::uint8_t, MaxNameBytes> Text;
};

// One memory: a full copy of the bank, a name and the number of oscillators in
// use. These 1820 bytes are also the block stored in a preset file.
struct TMemoryPreset {
    TOscBank Oscillators;
    TShortString Name;
    std::int32_t OscCount;
};
#pragma pack(pop)

static_assert(sizeof(TShortString) == 256 && std::is_trivial_v<TShortString>);
static_assert(sizeof(TMemoryPreset) == 1820 && std::is_trivial_v<TMemoryPreset>);
static_assert(offsetof(TMemoryPreset, Name) == 1560);
static_assert(offsetof(TMemoryPreset, OscCount) == 1816);

// The four memories, index 0 holding memory 1.
using TMemPresets = std::array<TMemoryPreset, MemPresetCount>;

// The program's one set of memories, created on first use (all zero until
// InitStartupMemPresets runs).
TMemPresets& MemPresets();

// Start-up contents: memory k is named "Speicher k" and holds a copy of the
// bank of state (the start-up bank) with its OscCount.
void InitStartupMemPresets(TMemPresets& presets, const EngineState& state);

// Copies all 26 records of the bank, run-time fields included, and OscCount into
// memory k (1..4). The name stays. Raises std::out_of_range for another k.
void MemStore(TMemPresets& presets, int k, const EngineState& state);

// The data part of recalling memory k (1..4): all 26 records into the bank and
// OscCount from the memory. Raises std::out_of_range for another k, or when the
// memory's count lies outside 1..25; the bank is then left unchanged.
void MemRecall(const TMemPresets& presets, int k, EngineState& state);

// The memory's name decoded from Windows-1252 to UTF-8.
std::string MemoryName(const TMemoryPreset& preset);

// Stores a UTF-8 name in Windows-1252, characters it cannot hold as "?", cut to
// 255 bytes. The unused name bytes become 0.
void SetMemoryName(TMemoryPreset& preset, std::string_view utf8Name);

} // namespace orvane
