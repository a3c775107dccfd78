// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli_render.h"

#include "files/preset_formats.h"
#include "files/wave_export.h"
#include "tools/cli_bank.h"

#include <ostream>
#include <string>
#include <unistd.h>

namespace orvane::cli {

// Renders the prepared bank as WAVE data to standard output or a named file and turns each outcome
// into an exit code. RunRender prepares the engine state first, then hands the writer two
// callbacks that poll gInterrupted, which the signal handler in main sets. The progress bar and
// messages go to err, apart from the WAVE data.
volatile std::sig_atomic_t gInterrupted = 0;

namespace {

// A one-line bar redrawn in place: "[#######.............]  35 %".
class ProgressBar {
public:
    explicit ProgressBar(std::ostream& out) : out_(out) {}
    void Show(int percent) {
        constexpr int width = 40;
        // percent must stay within 0 to 100, or one of the two repeat counts turns negative. 35
        // gives 35 * 40 / 100 = 14 filled cells and 26 dots.
        const int filled = percent * width / 100;
        out_ << "\r[" << std::string(filled, '#') << std::string(width - filled, '.') << "] "
             << (percent < 10    ? "  "
                 : percent < 100 ? " "
                                 : "")
             << percent << " %" << std::flush;
        shown_ = true;
    }
    // Does nothing if no bar was drawn. A complete run is redrawn at 100 because the last report
    // may have been lower; otherwise the last percentage stays.
    void Finish(bool complete) {
        if (!shown_)
            return;
        if (complete)
            Show(100);
        out_ << '\n' << std::flush;
    }

private:
    std::ostream& out_;
    bool shown_ = false;
};

} // namespace

int RunRender(const CliOptions& options, std::ostream& err, bool showProgress) {
    EngineState& state = Engine();
    if (const int failed = PrepareBankRun(options, state, MemPresets(), err); failed != kExitOk)
        return failed;

    ProgressBar bar(err);
    WaveExportResult result{};
    try {
        const auto progress = [&](int percent) {
            if (showProgress)
                bar.Show(percent);
            // Returning false tells the writer to cancel.
            return gInterrupted == 0;
        };
        // Ctrl+C while a pipe waits for its reader ends the write too.
        const auto stopRequested = [] { return gInterrupted != 0; };
        result =
            options.output == kStandardStream
                ? WriteWaveStream(state, STDOUT_FILENO, "standard output", progress, stopRequested,
                                  options.format)
                : WriteWaveData(state, options.output, progress, stopRequested, options.format);
    } catch (const WaveMixError& e) {
        // Ending the bar's line first keeps the message from being appended to it.
        if (showProgress)
            bar.Finish(false);
        err << "orvane-cli: the bank cannot be rendered: " << e.Detail() << '\n';
        return kExitBankFault;
    } catch (const WaveWriteError& e) {
        if (showProgress)
            bar.Finish(false);
        err << "orvane-cli: " << e.what() << " (" << e.Detail() << ")\n";
        return kExitWrite;
    } catch (const EngineError& e) {
        if (showProgress)
            bar.Finish(false);
        err << "orvane-cli: " << e.what() << '\n';
        return kExitBadInput;
    }
    if (showProgress)
        bar.Finish(result == WaveExportResult::Completed);
    // Bytes already sent to standard output cannot be taken back, hence the different messages.
    if (result == WaveExportResult::Cancelled) {
        if (options.output == kStandardStream)
            err << "orvane-cli: interrupted, the WAVE data on standard output is incomplete\n";
        else
            err << "orvane-cli: interrupted, " << options.output << " not written\n";
        return kExitInterrupted;
    }
    return kExitOk;
}

} // namespace orvane::cli
