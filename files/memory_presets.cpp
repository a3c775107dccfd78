// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/memory_presets.h"

#include "files/ansi_text.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace orvane {
namespace {

// Keeps numbered copies of the oscillator bank that can be stored, recalled and renamed. Store and
// recall both go through At, which turns memory numbers 1..4 into indexes 0..3 and throws for
// others before anything is copied. Names are held as Windows-1252 bytes and converted to and from
// UTF-8.
TMemoryPreset& At(TMemPresets& presets, int k) {
    if (k < 1 || k > MemPresetCount)
        throw std::out_of_range("memory number " + std::to_string(k) + " is not 1..4");
    return presets[k - 1];
}

// The cast only lets this overload share the range check; nothing is written through it.
const TMemoryPreset& At(const TMemPresets& presets, int k) {
    return At(const_cast<TMemPresets&>(presets), k);
}

} // namespace

TMemPresets& MemPresets() {
    static TMemPresets presets{};
    return presets;
}

void InitStartupMemPresets(TMemPresets& presets, const EngineState& state) {
    for (int k = 1; k <= MemPresetCount; ++k) {
        SetMemoryName(At(presets, k), "Speicher " + std::to_string(k));
        MemStore(presets, k, state);
    }
}

void MemStore(TMemPresets& presets, int k, const EngineState& state) {
    TMemoryPreset& m = At(presets, k);
    m.Oscillators = state.OscBank;
    m.OscCount = state.OscCount;
}

void MemRecall(const TMemPresets& presets, int k, EngineState& state) {
    const TMemoryPreset& m = At(presets, k);
    // A loaded file cannot hold such a count; the check keeps the bank safe
    // should a memory ever be filled another way.
    if (m.OscCount < 1 || m.OscCount > MaxOsc)
        throw std::out_of_range("memory " + std::to_string(k) + " holds " +
                                std::to_string(m.OscCount) + " oscillators");
    state.OscBank = m.Oscillators;
    state.OscCount = m.OscCount;
}

std::string MemoryName(const TMemoryPreset& preset) {
    const auto* text = reinterpret_cast<const char*>(preset.Name.Text.data());
    // Length bounds the view, since a full 255-byte name has no terminating zero.
    return AnsiToUtf8(std::string_view(text, preset.Name.Length));
}

void SetMemoryName(TMemoryPreset& preset, std::string_view utf8Name) {
    const std::string ansi = Utf8ToAnsi(utf8Name, MaxNameBytes);
    // Fits one byte because the conversion is capped at 255.
    preset.Name.Length = static_cast<std::uint8_t>(ansi.size());
    // Cleared before the copy so no tail of a longer old name remains: "Bass" leaves bytes 4..254
    // zero.
    preset.Name.Text.fill(0);
    std::copy(ansi.begin(), ansi.end(), preset.Name.Text.begin());
}

} // namespace orvane
