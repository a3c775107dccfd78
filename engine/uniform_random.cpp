// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/uniform_random.h"

#include <chrono>

namespace orvane {

namespace {
// splitmix64 spreads one seed over the generator's two words.
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

UniformRandom::UniformRandom(std::uint64_t seed) {
    s0_ = SplitMix(seed);
    s1_ = SplitMix(seed);
}

std::uint64_t UniformRandom::ClockSeed() {
    return static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

} // namespace orvane
