// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-cli: renders or plays the oscillator bank of a preset file (or of
// oscillators described on the command line) without the window, and converts
// and shows preset files, analyses WAVE files and banks, for scripts, test labs and machines
// without a display.

#include "tools/cli_analyze.h"
#include "tools/cli_options.h"
#include "tools/cli_play.h"
#include "tools/cli_presets.h"
#include "tools/cli_render.h"

#include <clocale>
#include <csignal>
#include <exception>
#include <iostream>
#include <unistd.h>

namespace {

void OnInterrupt(int) {
    orvane::cli::gInterrupted = 1;
}

} // namespace

int main(int argc, char** argv) {
    using namespace orvane::cli;
    std::setlocale(LC_ALL, ""); // the decimal separator of the Duration text
    std::vector<std::string> args(argv + 1, argv + argc);
    CliOptions options;
    try {
        options = ParseCommandLine(args);
    } catch (const UsageError& e) {
        std::cerr << "orvane-cli: " << e.what() << '\n';
        return kExitUsage;
    }

    try {
        switch (options.command) {
        case Command::Help:
            std::cout << HelpText();
            return kExitOk;
        case Command::Version:
            std::cout << kVersion << '\n';
            return kExitOk;
        case Command::Devices:
            return RunDevices(options, argc, argv, std::cout, std::cerr);
        case Command::Play:
            return RunPlay(options, argc, argv, std::cerr);
        case Command::Convert:
            return RunConvert(options, std::cerr);
        case Command::Show:
            return RunShow(options, std::cout, std::cerr);
        case Command::Analyze:
            return RunAnalyze(options, std::cout, std::cerr);
        case Command::Render: {
            // Without SA_RESTART: Ctrl+C also ends a wait in a blocking open or
            // write, such as a named pipe waiting for its reader.
            struct sigaction action {};
            action.sa_handler = OnInterrupt;
            sigemptyset(&action.sa_mask);
            sigaction(SIGINT, &action, nullptr);
            sigaction(SIGTERM, &action, nullptr);
            return RunRender(options, std::cerr, ::isatty(STDERR_FILENO) == 1);
        }
        }
    } catch (const std::exception& e) {
        std::cerr << "orvane-cli: " << e.what() << '\n';
    }
    return kExitInternal;
}
