// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/typed_fields.h"

#include "engine/engine_error.h"
#include "engine/number_text.h"

#include <cmath>

namespace orvane {

namespace {

// A number beyond the range of single is a floating-point fault, as storing it
// would be.
float ToSingle(double value) {
    const float stored = static_cast<float>(value);
    if (std::isinf(stored))
        throw MathError(kOverflow);
    return stored;
}

} // namespace

float TypedNumber(std::string_view text, std::string_view decimalSeparator) {
    return ToSingle(IntlStrToFloat(text, decimalSeparator));
}

float AmplitudeFromDb(double dB) {
    return ToSingle(std::pow(10.0, dB / 20.0));
}

std::string AmplitudeTextOnExit(std::string_view text, std::string_view decimalSeparator) {
    return ClampRoundText(text, -100, 0, 0, 0, decimalSeparator);
}

std::optional<int> WaveformIndex(std::string_view name) {
    for (std::size_t i = 0; i < kWaveformNames.size(); ++i)
        if (kWaveformNames[i] == name)
            return static_cast<int>(i);
    return std::nullopt;
}

} // namespace orvane
