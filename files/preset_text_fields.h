// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvane {

// The setting fields of an oscillator record under the keys of the preset
// file's text form (and of `orvane-cli show --json`), in the order they are
// written. The run-time fields are left out: every run computes them anew.

// A single-precision value kept bit for bit.
struct ExactFloat {
    float value;
};

// A value the text form shows for convenience only (the amplitude in dBFS).
struct ShownNumber {
    double value;
};

// The raw bytes of the three mode flags, for a record that has not exactly one
// of them set to 1 and the others to 0.
using ModeBytes = std::array<std::uint8_t, 3>;

using TextValue = std::variant<bool, std::int64_t, ExactFloat, ShownNumber, std::string, ModeBytes>;

struct TextField {
    const char* key;
    TextValue value;
};

// Every setting field of o: waveform (a name, or the index when it is none of
// the five), freq_init, freq_final, log_sweep, bidirectional, mode
// ("independent", "add", "multiply", "none", or the three bytes), freq_summand,
// freq_factor, reserved (only when not 0), left, right, phase_deg,
// amplitude_db (only for an amplitude above 0), amp_init, amp_final. A flag
// is a Boolean when its byte is 0 or 1, else the byte as an integer.
std::vector<TextField> OscillatorTextFields(const TOscillator& o);

// The amplitude in dBFS as the text form shows it: 20 log10(amp) with 7
// significant digits. Only for an amplitude above 0.
double ShownDb(float amplitude);

// A text in double quotes as both TOML and JSON read it: quotes and
// backslashes escaped, the control characters (C1 too, which stand for the
// code page's undefined bytes) as \uXXXX.
std::string QuotedText(std::string_view utf8);

// The mode names of the text form, in the order of the three flags.
inline constexpr const char* kModeNames[] = {"independent", "add", "multiply"};
inline constexpr const char* kNoMode = "none";

} // namespace orvane
