// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace orvane {

// The uniform pseudo-random source of the synthesis: values in [0, 1).
// Seeded once (from the clock in the program, fixed in tests), never reseeded.
class UniformRandom {
public:
    explicit UniformRandom(std::uint64_t seed);
    static std::uint64_t ClockSeed();

    double Next() { return static_cast<double>(Top53()) * 0x1.0p-53; }

    // 2 × Next(), the same draw doubled: scaling by a power of two is exact,
    // so one multiplication gives the value of both.
    double NextDoubled() { return static_cast<double>(Top53()) * 0x1.0p-52; }

    // static_cast<float>(Next()), the same draw, without going through a
    // double: the 53-bit integer rounds to float as the double it makes
    // would, and scaling by a power of two keeps that rounding.
    float NextFloat() { return static_cast<float>(Top53()) * 0x1.0p-53f; }

private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    // xoroshiro128+; the top 53 bits of its result make the value. Inline:
    // the noise paths draw one value after another in their innermost loops.
    std::int64_t Top53() {
        const std::uint64_t a = s0_;
        std::uint64_t b = s1_;
        const std::uint64_t result = a + b;
        b ^= a;
        s0_ = Rotl(a, 24) ^ b ^ (b << 16);
        s1_ = Rotl(b, 37);
        return static_cast<std::int64_t>(result >> 11);
    }

    std::uint64_t s0_;
    std::uint64_t s1_;
};

} // namespace orvane
