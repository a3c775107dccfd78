#pragma once

#include <cstdint>

namespace orvane {

// The uniform pseudo-random source of the synthesis: values in [0, 1).
// Seeded once (from the clock in the program, fixed in tests), never reseeded.
class UniformRandom {
public:
    explicit UniformRandom(std::uint64_t seed);
    static std::uint64_t ClockSeed();

    // xoroshiro128+; the top 53 bits make a double in [0, 1). Inline: the
    // noise paths draw one value after another in their innermost loops.
    double Next() {
        const std::uint64_t a = s0_;
        std::uint64_t b = s1_;
        const std::uint64_t result = a + b;
        b ^= a;
        s0_ = Rotl(a, 24) ^ b ^ (b << 16);
        s1_ = Rotl(b, 37);
        return static_cast<double>(result >> 11) * 0x1.0p-53;
    }

private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t s0_;
    std::uint64_t s1_;
};

} // namespace orvane
