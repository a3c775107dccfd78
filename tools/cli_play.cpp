// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli_play.h"

#include "audio/AudioIO.h"
#include "engine/buffer_fill.h"
#include "engine/run_preparation.h"
#include "files/preset_file.h"
#include "platform/wave_out_choice.h"
#include "resources/interface_texts.h"
#include "tools/cli_bank.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <unistd.h>

namespace orvane::cli {
namespace {

// The output's error for a period too short to fill one buffer, told to the
// user as texts::SignalTooShort.
const char* const kNoFilledBuffer = "There must be at least one filled buffer";

// Ctrl+C reaches the event loop through a pipe: the handler only writes a byte.
int gSignalPipe[2] = {-1, -1};

void OnStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
}

bool InstallStopSignals() {
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

// The backend named on the command line, else the one the environment names.
ChosenWaveOut ChosenService(const CliOptions& options, std::ostream& err) {
    std::string problem;
    const AudioBackend backend =
        options.backend ? *options.backend : BackendFromEnvironment(&problem);
    if (!problem.empty())
        err << "orvane-cli: " << problem << '\n';
    return ChooseWaveOut(backend);
}

} // namespace

int RunDevices(const CliOptions& options, int argc, char** argv, std::ostream& out,
               std::ostream& err) {
    QCoreApplication app(argc, argv);
    const ChosenWaveOut chosen = ChosenService(options, err);
    WaveOutService& service = chosen.service;
    out << "# backend: " << chosen.name << '\n';
    const std::uint32_t count = service.DeviceCount();
    if (count == 0) {
        err << "orvane-cli: " << texts::NoSoundCard << '\n';
        return kExitAudio;
    }
    // Every id gets a line, as every device gets an entry in the window's list.
    for (std::uint32_t id = 0; id < count; ++id) {
        std::string name;
        service.DeviceName(id, name);
        out << id << '\t' << name << '\n';
    }
    return kExitOk;
}

int RunPlay(const CliOptions& options, int argc, char** argv, std::ostream& err) {
    QCoreApplication app(argc, argv);
    EngineState& state = Engine();
    TMemPresets& presets = MemPresets();
    double seconds = 0;
    try {
        PrepareBankAsProgram(options, state, presets);
        seconds = ReadDuration(options.duration);
    } catch (const EngineError& e) {
        err << "orvane-cli: " << e.what() << '\n';
        return kExitBadInput;
    }

    // The device list as the window builds it: entry 0 selected, the default
    // output when there is no entry.
    WaveOutService& service = ChosenService(options, err).service;
    const std::uint32_t deviceCount = service.DeviceCount();
    std::uint32_t device = deviceCount > 0 ? 0 : kWaveMapper;
    if (options.device) {
        if (static_cast<std::uint32_t>(*options.device) >= deviceCount) {
            err << "orvane-cli: there is no device " << *options.device
                << " (see orvane-cli devices)\n";
            return kExitUsage;
        }
        device = static_cast<std::uint32_t>(*options.device);
    }

    // What the ON button does: prepare the run, configure, start.
    try {
        PrepareRun(state, seconds);
    } catch (const EngineError& e) {
        err << "orvane-cli: " << e.what() << '\n';
        return kExitPreparation;
    }

    TAudioOut audio(service);
    audio.SetWaveDevice(device);
    audio.SetStereo(true);
    audio.SetFrameRate(state.SampleRate);
    audio.SetNumBuffers(options.buffers);
    audio.SetBufferSize(options.bufferSize);

    int exitCode = kExitOk;
    bool fillBusy = false;
    bool stopped = false;
    bool faulted = false; // a fault of the synthesis was reported: nothing more to say
    // A stop asked for inside a fill is carried out once the fill has returned.
    auto stopSoon = [&] { QTimer::singleShot(0, &app, [&] { audio.StopAtOnce(); }); };

    audio.OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) -> bool {
        const bool loopOn = options.loop;
        if (faulted) {
            return false; // the stop is on its way
        }
        if (fillBusy) {
            audio.StopAtOnce();
            err << "orvane-cli: " << texts::PerformanceProblem << '\n';
            exitCode = kExitAudio;
            fillBusy = false;
            return false;
        }
        fillBusy = true;
        try {
            FillFrames(state, buffer, size, loopOn);
        } catch (const std::exception& e) {
            // A fault of the synthesis ends the run with its text, once.
            err << "orvane-cli: " << e.what() << '\n';
            exitCode = kExitBankFault;
            faulted = true;
            fillBusy = false;
            stopSoon();
            return false;
        }
        const bool result = FillResult(state, loopOn, audio.NumBuffers(), audio.BufferSize());
        fillBusy = false;
        return result;
    };
    audio.OnStop = [&](QObject*) {
        // A stream that ended on a failure of the output (a write the device
        // refused, a device that stopped answering) left its reason.
        if (exitCode == kExitOk && !audio.ErrorMessage.isEmpty()) {
            err << "orvane-cli: " << texts::OutputError << audio.ErrorMessage.toStdString() << '\n';
            exitCode = kExitAudio;
        }
        stopped = true;
        app.quit();
    };

    if (!InstallStopSignals()) {
        err << "orvane-cli: cannot watch for Ctrl+C\n";
        return kExitInternal;
    }
    QSocketNotifier stopNotifier(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [&] {
        char bytes[16];
        while (::read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
        }
        audio.StopAtOnce();
        // The device reports its close at once; should it not, end anyway.
        QTimer::singleShot(2000, &app, [&] { app.quit(); });
    });

    audio.ErrorMessage.clear(); // what is left after the start is this stream's
    if (!audio.Start()) {
        if (faulted) {
            return exitCode; // the fault's own text was the message
        }
        const std::string message = audio.ErrorMessage.toStdString();
        err << "orvane-cli: "
            << (message == kNoFilledBuffer ? std::string(texts::SignalTooShort)
                                           : texts::OutputError + message)
            << '\n';
        return kExitAudio;
    }
    if (!stopped)
        app.exec();
    return exitCode;
}

} // namespace orvane::cli
