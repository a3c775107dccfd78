#pragma once

#include <cstdint>

namespace orvane {

// The uniform pseudo-random source of the synthesis: values in [0, 1).
// Seeded once (from the clock in the program, fixed in tests), never reseeded.
class UniformRandom {
public:
    explicit UniformRandom(std::uint64_t seed);
    static std::uint64_t ClockSeed();

    double Next();

private:
    std::uint64_t s0_;
    std::uint64_t s1_;
};

} // namespace orvane
