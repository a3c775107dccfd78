// SPDX-License-Identifier: GPL-3.0-or-later
// The WAVE export written the plain way: the same start-up, preset file,
// memory and run preparation as orvane-cli render, then MixChannel(0) and
// MixChannel(1) for every frame, each sample put into the stream on its own.
// render_vs_sox.sh compares its file with the one orvane-cli writes.
//
//   orvane_reference_render [PRESET.orv] [--memory K] [--rate R] [--duration TEXT] -o OUT.wav

#include "engine/run_preparation.h"
#include "engine/synthesis.h"
#include "files/wave_export.h"
#include "tools/cli_bank.h"
#include "tools/cli_options.h"

#include <clocale>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    using namespace orvane;
    std::setlocale(LC_ALL, "");
    try {
        std::vector<std::string> args{"render"};
        args.insert(args.end(), argv + 1, argv + argc);
        const cli::CliOptions options = cli::ParseCommandLine(args);
        EngineState& state = Engine();
        cli::PrepareBankAsProgram(options, state, MemPresets());
        PrepareRun(state, cli::ReadDuration(options.duration));

        std::ofstream out(options.output, std::ios::binary | std::ios::trunc);
        const auto header =
            WaveFileHeader(static_cast<std::uint32_t>(state.PeriodSamples), state.SampleRate);
        out.write(reinterpret_cast<const char*>(header.data()), header.size());
        auto put = [&](std::int16_t sample) {
            const auto u = static_cast<std::uint16_t>(sample);
            out.put(static_cast<char>(u & 0xFF));
            out.put(static_cast<char>(u >> 8));
        };
        const std::int32_t frames = state.PeriodSamples;
        for (state.SampleCounter = 0; state.SampleCounter < frames; ++state.SampleCounter) {
            put(MixChannel(state, 0));
            put(MixChannel(state, 1));
        }
        out.close();
        if (!out) {
            std::cerr << "orvane_reference_render: cannot write " << options.output << '\n';
            return 5;
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "orvane_reference_render: " << e.what() << '\n';
        return 1;
    }
}
