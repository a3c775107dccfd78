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

std::uint64_t Rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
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

double UniformRandom::Next() {
    // xoroshiro128+; the top 53 bits make a double in [0, 1).
    const std::uint64_t a = s0_;
    std::uint64_t b = s1_;
    const std::uint64_t result = a + b;
    b ^= a;
    s0_ = Rotl(a, 24) ^ b ^ (b << 16);
    s1_ = Rotl(b, 37);
    return static_cast<double>(result >> 11) * 0x1.0p-53;
}

} // namespace orvane
