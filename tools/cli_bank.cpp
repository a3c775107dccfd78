// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli_bank.h"

#include "engine/number_text.h"
#include "engine/run_preparation.h"
#include "files/preset_formats.h"
#include "files/wave_export.h"
#include "tools/cli_osc_spec.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <ostream>
#include <string>

namespace orvane::cli {

namespace {

// ORVANE_NOISE_SEED: the noise from a fixed seed instead of the clock's, so
// that a bank with noise renders the same file again (and on any machine).
void SeedNoiseFromEnvironment(EngineState& state) {
    const char* text = std::getenv("ORVANE_NOISE_SEED");
    if (text == nullptr)
        return;
    const char* end = text + std::strlen(text);
    std::uint64_t seed = 0;
    const auto [stop, error] = std::from_chars(text, end, seed);
    if (text == end || error != std::errc{} || stop != end) {
        throw EngineError("ORVANE_NOISE_SEED is not a whole number from 0 to "
                          "18446744073709551615: \"" +
                          std::string(text) + "\"");
    }
    state.Random = UniformRandom(seed);
}

} // namespace

void PrepareBankAsProgram(const CliOptions& options, EngineState& state, TMemPresets& presets) {
    // The settings dialog's creation: the stored rate, the start-up bank and
    // its copies in the four memories.
    state.SampleRate = options.sampleRate;
    state.PreciseSynthesis = options.precise;
    SeedNoiseFromEnvironment(state);
    FillStartupBank(state.OscBank);
    state.OscCount = 3;
    InitStartupMemPresets(presets, state);
    // The preset file named on the command line, then the memory button.
    if (!options.oscillators.empty()) {
        PutOscillators(options.oscillators, state);
        return;
    }
    if (options.presetFile)
        LoadPresets(*options.presetFile, presets);
    MemRecall(presets, options.memory, state);
}

int PrepareBankRun(const CliOptions& options, EngineState& state, TMemPresets& presets,
                   std::ostream& err) {
    double seconds = 0;
    try {
        PrepareBankAsProgram(options, state, presets);
        seconds = ReadDuration(options.duration);
        // Refused before the run preparation, so nothing is prepared or written.
        CheckWaveFrameCount(PeriodFrameCount(seconds, state.SampleRate), options.format);
    } catch (const EngineError& e) {
        err << "orvane-cli: " << e.what() << '\n';
        return kExitBadInput;
    }
    try {
        PrepareRun(state, seconds);
    } catch (const EngineError& e) {
        err << "orvane-cli: " << e.what() << '\n';
        return kExitPreparation;
    }
    return kExitOk;
}

std::string DecimalSeparator() {
    const char* separator = ::nl_langinfo(RADIXCHAR);
    return separator != nullptr && *separator != '\0' ? separator : ".";
}

double ReadDuration(const std::string& text) {
    return IntlStrToFloat(text, DecimalSeparator());
}

} // namespace orvane::cli
