// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Preset files written byte by byte from the file layout, independently of
// the program's writer, for the tests that run orvane-cli.

#include "tests/files/reference_mix.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orvane::test {

// A preset file written byte by byte from the file layout, independently of the
// program's writer. Each memory holds `count` records of the given sines.
struct PresetMemory {
    std::vector<RefSine> oscs;
    std::string name;
};

inline void PutFloat(std::vector<std::uint8_t>& b, std::size_t at, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

inline std::vector<std::uint8_t> PresetFile(const std::vector<PresetMemory>& memories) {
    std::vector<std::uint8_t> b(7301, 0);
    b[0] = 20;
    std::memcpy(&b[1], "ORV Preset File V1.0", 20);
    for (std::size_t m = 0; m < 4; ++m) {
        const std::size_t block = 21 + 1820 * m;
        const PresetMemory& mem = memories[m];
        for (std::size_t k = 0; k < mem.oscs.size(); ++k) {
            const RefSine& o = mem.oscs[k];
            const std::size_t rec = block + 60 * k;
            PutFloat(b, rec + 0, static_cast<float>(o.freqInit));
            PutFloat(b, rec + 4, static_cast<float>(o.freqFinal));
            b[rec + 10] = 1; // ModeIndependent
            PutFloat(b, rec + 17, 1.0f);
            b[rec + 22] = o.left ? 1 : 0;
            b[rec + 23] = o.right ? 1 : 0;
            PutFloat(b, rec + 24, static_cast<float>(o.phaseDeg));
            // WaveIndex 0: sine
            PutFloat(b, rec + 32, o.amp);
            PutFloat(b, rec + 36, 1.0f);
            PutFloat(b, rec + 44, 123.0f); // stale run-time values, overwritten by the run
            PutFloat(b, rec + 52, 2.0f);
        }
        b[block + 1560] = static_cast<std::uint8_t>(mem.name.size());
        std::memcpy(&b[block + 1561], mem.name.data(), mem.name.size());
        const auto count = static_cast<std::uint32_t>(mem.oscs.size());
        for (int i = 0; i < 4; ++i)
            b[block + 1816 + i] = static_cast<std::uint8_t>(count >> (8 * i));
    }
    return b;
}

// Two sines so loud that their sum leaves the range of float where they
// meet: with 90 degrees at once, with `hz` 0.1 after about a second.
inline PresetMemory LoudMemory(double hz = 1000, double phaseDeg = 90) {
    return {{RefSine{hz, hz, phaseDeg, 3e38f}, RefSine{hz, hz, phaseDeg, 3e38f}}, "laut"};
}

} // namespace orvane::test
