// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"

#include <cstdint>

namespace orvane {

// A new sampling rate limits every record's initial and final frequency, all 26,
// to sampleRate div 2. Anything not at or below the limit (NaN included) takes it.
void ClampBankToSampleRate(TOscBank& bank, std::int32_t sampleRate);

} // namespace orvane
