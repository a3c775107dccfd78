#include "tools/cli_bank.h"

#include "engine/number_text.h"
#include "engine/run_preparation.h"
#include "files/preset_formats.h"
#include "files/wave_export.h"
#include "tools/cli_osc_spec.h"

#include <langinfo.h>
#include <ostream>

namespace orvane::cli {

void PrepareBankAsProgram(const CliOptions& options, EngineState& state, TMemPresets& presets) {
    // The settings dialog's creation: the stored rate, the start-up bank and
    // its copies in the four memories.
    state.SampleRate = options.sampleRate;
    state.PreciseSynthesis = options.precise;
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
