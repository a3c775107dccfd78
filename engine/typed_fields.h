// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// What the oscillator fields store for a typed text. The window's field
// handlers and the command line's oscillator descriptions both go through
// these, so a value typed in either place gives the same record bytes.

// The number of a typed field as the record stores it: read with
// IntlStrToFloat, rounded to single precision. Raises ConvertError for a text
// that is no number and MathError (overflow) for one beyond single precision.
float TypedNumber(std::string_view text, std::string_view decimalSeparator);

// The linear amplitude of a typed dBFS value: 10^(dB/20) in single precision.
// Raises MathError (overflow) when single precision cannot hold it.
float AmplitudeFromDb(double dB);

// The amplitude field's text after the user leaves it: held to whole numbers
// from -100 to 0 dBFS, an unreadable text becoming "0".
std::string AmplitudeTextOnExit(std::string_view text, std::string_view decimalSeparator);

// The waveforms in the order of WaveIndex, by the names the text forms use.
inline constexpr std::array<std::string_view, 5> kWaveformNames = {"sine", "square", "triangle",
                                                                   "white", "pink"};

// WaveIndex of a waveform name (exact, lower case), or nothing.
std::optional<int> WaveformIndex(std::string_view name);

// Noise (white or pink) has no frequency of its own.
inline bool IsNoiseWaveform(int waveIndex) {
    return waveIndex == 3 || waveIndex == 4;
}

} // namespace orvane
