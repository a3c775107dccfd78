// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the preset file reader: whatever the bytes, reading must
// neither crash nor read outside them, and a file it accepts must give memories
// that can be recalled into the bank and whose names can be shown.

#include "files/memory_presets.h"
#include "files/preset_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    static TMemPresets presets = [] {
        TMemPresets p{};
        EngineState start;
        FillStartupBank(start.OscBank);
        InitStartupMemPresets(p, start);
        return p;
    }();
    const TMemPresets before = presets;
    const bool accepted = ParsePresetFile(std::span(data, size), presets);
    if (!accepted) {
        if (std::memcmp(&before, &presets, sizeof presets) != 0)
            std::abort(); // a refused file must change nothing
        return 0;
    }
    if (std::memcmp(presets.data(), data + PresetHeaderSize, sizeof presets) != 0)
        std::abort(); // an accepted file is taken over byte for byte
    EngineState state;
    for (int k = 1; k <= MemPresetCount; ++k) {
        MemRecall(presets, k, state);
        if (state.OscCount < 1 || state.OscCount > MaxOsc)
            std::abort();
        volatile std::size_t n = MemoryName(presets[k - 1]).size();
        (void)n;
    }
    const PresetFileBytes again = BuildPresetFile(presets);
    if (std::memcmp(again.data(), data, PresetFileSize) != 0)
        std::abort(); // writing back gives the same 7301 bytes
    return 0;
}
