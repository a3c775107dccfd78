// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::cli {

// One oscillator described on the command line (--osc SPEC): words separated
// by blanks, the waveform first (sine, square, triangle, white, pink), then in
// any order
//   the frequency (not for noise): 1000 fixed; 100:10000 a sweep from the first
//     to the second over the period, with `log` (logarithmic) and `bidi` (back
//     and forth) after it; from the second oscillator on, tied to oscillator 1:
//     +5 (its frequency plus 5 Hz) or x2 (times 2);
//   the amplitude -6dB (dBFS, a whole number from -100 to 0; default 0dB);
//   left or right (that channel only; default both);
//   phase=90 (degrees; default 0).
// Numbers take "," or "." as decimal mark. The record holds what the window
// stores when a user types the same into a new oscillator's tab and leaves
// each field: the fields not named keep the new oscillator's values (1000 Hz).
// number is the oscillator's number, 1 for the first. Raises OscSpecError.
TOscillator OscillatorFromSpec(std::string_view spec, int number,
                               std::string_view decimalSeparator);

// A SPEC that cannot be read; what() names the word and why.
class OscSpecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bank the program holds once the oscillators are set up in its tabs:
// the start-up bank with the first records replaced and OscCount their number
// (1 to 25).
void PutOscillators(const std::vector<TOscillator>& oscillators, EngineState& state);

} // namespace orvane::cli
