// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The four memories as a fresh start fills them, and a byte-for-byte
// comparison of two sets of memories.

#include "files/memory_presets.h"

#include <cstring>

namespace orvane::test {

inline TMemPresets StartupPresets() {
    EngineState state;
    FillStartupBank(state.OscBank);
    TMemPresets presets{};
    InitStartupMemPresets(presets, state);
    return presets;
}

inline bool SameBytes(const TMemPresets& a, const TMemPresets& b) {
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

} // namespace orvane::test
