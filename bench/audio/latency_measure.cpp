// Measures the live output through a private headless sound server, on ALSA
// (through its sound server plugin) and as a client of the server itself:
// how evenly the "buffer done" notifications reach the GUI thread compared
// with the ideal buffer period, the CPU time and context switches of the
// device thread per second of sound, underruns, and whether the sink received
// exactly the frames that were filled. With --sox it compares the CPU time
// of this process plus the server's with SoX `play` of the same mix into the
// same server, in interleaved runs. Not a test: run it by hand.
//
//   orvane_audio_latency [--seconds N] [--rate 22050|96000] [--late-ms M]
//                        [--backend alsa|pulse] [--sox ROUNDS]
//   (60 s per configuration unless told otherwise; both configurations and
//   both backends unless told; --late-ms: once, two seconds in, the owner
//   takes M ms for one fill, so that the device runs dry and has to start
//   again; --sox: that many rounds of the comparison, on each backend)
#include "audio/AudioIO.h"
#include "engine/buffer_fill.h"
#include "engine/run_preparation.h"
#include "platform/alsa_wave_out.h"
#include "platform/pulse_device_list.h"
#include "platform/pulse_wave_out.h"
#include "tests/audio/headless_sound_server.h"
#include "tests/support/allocation_counter.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;

struct Config {
    int rate;
    int buffers;
    int bufferBytes;
};

enum class Backend { Alsa, Pulse };

const char* NameOf(Backend b) {
    return b == Backend::Alsa ? "ALSA (through the server's ALSA plugin)"
                              : "sound server client library";
}

// What the device side of one stream cost.
struct DeviceStats {
    bool valid = false;
    std::uint64_t underruns = 0;
    double threadCpuSeconds = 0;
    std::uint64_t wakeups = 0;         // ALSA: loop iterations; server: timer wake-ups
    std::uint64_t contextSwitches = 0; // server's service only
    std::string detail;
};

// Forwards every call to the service under measurement and stamps each
// notification at the moment the device thread issues it (into memory
// reserved in advance).
class StampingService : public WaveOutService, public WaveNotifyTarget {
public:
    StampingService(Backend backend, std::size_t capacity) : backend_(backend), stamps_(capacity) {}

    WaveOutService& Inner() {
        return backend_ == Backend::Alsa ? static_cast<WaveOutService&>(alsa)
                                         : static_cast<WaveOutService&>(pulse);
    }

    WaveResult Open(WaveOutHandle& handle, std::uint32_t deviceId, const WaveFormat& format,
                    WaveNotifyTarget& target) override {
        target_ = &target;
        return Inner().Open(handle, deviceId, format, *this);
    }
    void WaveNotify(WaveMessage message, WaveOutHandle handle, WaveHeader* header) override {
        if (message == WaveMessage::Done) {
            const std::size_t i = count_.fetch_add(1);
            if (i < stamps_.size()) {
                stamps_[i] = Clock::now();
            }
        }
        target_->WaveNotify(message, handle, header);
    }
    WaveResult PrepareHeader(WaveOutHandle h, WaveHeader& x) override {
        return Inner().PrepareHeader(h, x);
    }
    WaveResult UnprepareHeader(WaveOutHandle h, WaveHeader& x) override {
        return Inner().UnprepareHeader(h, x);
    }
    WaveResult Write(WaveOutHandle h, WaveHeader& x) override { return Inner().Write(h, x); }
    WaveResult Pause(WaveOutHandle h) override { return Inner().Pause(h); }
    WaveResult Restart(WaveOutHandle h) override { return Inner().Restart(h); }
    WaveResult Reset(WaveOutHandle h) override { return Inner().Reset(h); }
    WaveResult Close(WaveOutHandle h) override { return Inner().Close(h); }
    WaveResult GetPosition(WaveOutHandle h, std::uint32_t& s) override {
        return Inner().GetPosition(h, s);
    }
    std::string ErrorText(WaveResult r) const override {
        return backend_ == Backend::Alsa ? alsa.ErrorText(r) : pulse.ErrorText(r);
    }
    std::uint32_t DeviceCount() override { return Inner().DeviceCount(); }
    WaveResult DeviceName(std::uint32_t id, std::string& name) override {
        return Inner().DeviceName(id, name);
    }

    DeviceStats Statistics(WaveOutHandle handle) {
        DeviceStats d;
        if (backend_ == Backend::Alsa) {
            AlsaWaveOut::StreamStats s;
            d.valid = alsa.Statistics(handle, s) == wave_result::Ok;
            d.underruns = s.underruns;
            d.threadCpuSeconds = s.threadCpuSeconds;
            d.wakeups = s.wakeups;
            d.detail = "device buffer " + std::to_string(s.deviceBufferFrames) +
                       " frames, period " + std::to_string(s.devicePeriodFrames) +
                       " frames, pause in the device: " + (s.hardwarePause ? "yes" : "no");
        } else {
            PulseWaveOut::StreamStats s;
            d.valid = pulse.Statistics(handle, s) == wave_result::Ok;
            d.underruns = s.underruns;
            d.threadCpuSeconds = s.threadCpuSeconds;
            d.wakeups = s.timerWakeups;
            d.contextSwitches = s.contextSwitches;
            d.detail = "server's target fill " + std::to_string(s.targetBytes) +
                       " bytes, request size " + std::to_string(s.requestBytes) +
                       " bytes, sink latency " + std::to_string(s.sinkLatencyUs) + " us";
        }
        return d;
    }

    std::vector<Clock::time_point> Stamps() const {
        return {stamps_.begin(), stamps_.begin() + std::min(count_.load(), stamps_.size())};
    }

    AlsaWaveOut alsa;
    PulseWaveOut pulse;

private:
    Backend backend_;
    WaveNotifyTarget* target_ = nullptr;
    std::vector<Clock::time_point> stamps_;
    std::atomic<std::size_t> count_{0};
};

struct Spread {
    std::size_t intervals = 0;
    double mean = 0, sd = 0, p99 = 0, p999 = 0, worst = 0, within2ms = 0;
};

// Intervals between consecutive times against the ideal period (ms).
Spread SpreadOf(const std::vector<Clock::time_point>& times, double period) {
    std::vector<double> deviation;
    for (std::size_t i = 1; i < times.size(); ++i) {
        deviation.push_back(
            std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count() - period);
    }
    Spread s;
    s.intervals = deviation.size();
    if (deviation.empty()) {
        return s;
    }
    double sq = 0;
    for (double d : deviation) {
        s.mean += d;
        sq += d * d;
    }
    const double n = static_cast<double>(deviation.size());
    s.mean /= n;
    s.sd = std::sqrt(std::max(0.0, sq / n - s.mean * s.mean));
    for (double& d : deviation) {
        d = std::fabs(d);
    }
    std::sort(deviation.begin(), deviation.end());
    s.worst = deviation.back();
    s.p99 = deviation[static_cast<std::size_t>(0.99 * (deviation.size() - 1))];
    s.p999 = deviation[static_cast<std::size_t>(0.999 * (deviation.size() - 1))];
    s.within2ms = 100.0 *
                  static_cast<double>(std::count_if(deviation.begin(), deviation.end(),
                                                    [](double d) { return d <= 2.0; })) /
                  n;
    return s;
}

void PrintSpread(const char* what, const Spread& s) {
    std::printf("  %s: %zu intervals, mean %+.3f ms, SD %.3f ms, p99 |dev| %.3f ms, "
                "p99.9 |dev| %.3f ms, max |dev| %.3f ms, within 2 ms: %.2f %%\n",
                what, s.intervals, s.mean, s.sd, s.p99, s.p999, s.worst, s.within2ms);
}

// The sink's recording against the fill, frame by frame. The sound server
// plays silence where the stream ran dry, and through its ALSA plugin such an
// underrun does not reach the device thread's count, so silent runs inside the
// recording are counted here: a gap is a run of silent frames the fill does
// not have at that point.
struct SinkComparison {
    bool identical = false; // every filled frame arrived, in order, gaps aside
    std::size_t gaps = 0;
    std::size_t gapFrames = 0;
};

SinkComparison CompareWithGaps(const std::uint8_t* captured, std::size_t capturedFrames,
                               const std::uint8_t* filled, std::size_t filledFrames) {
    constexpr std::size_t kFrame = 4;
    static constexpr std::uint8_t kSilence[kFrame] = {};
    SinkComparison c;
    std::size_t i = 0; // filled frame
    std::size_t j = 0; // captured frame
    while (i < filledFrames && j < capturedFrames) {
        if (std::memcmp(filled + i * kFrame, captured + j * kFrame, kFrame) == 0) {
            ++i;
            ++j;
            continue;
        }
        if (std::memcmp(captured + j * kFrame, kSilence, kFrame) != 0) {
            return c; // a frame that was never filled
        }
        ++c.gaps;
        while (j < capturedFrames && std::memcmp(captured + j * kFrame, kSilence, kFrame) == 0) {
            ++c.gapFrames;
            ++j;
        }
    }
    c.identical = i == filledFrames && j == capturedFrames;
    return c;
}

// CPU seconds and context switches of this process (all its threads).
struct Usage {
    double cpu = 0;
    double switches = 0;
};

Usage ProcessUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6,
            static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw)};
}

// The same of another process (the sound server), from /proc.
Usage OtherProcessUsage(pid_t pid) {
    Usage u;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        unsigned long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) {
                utime = std::stoul(field);
            } else if (i == 15) {
                stime = std::stoul(field);
            }
        }
        u.cpu = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) {
        std::ifstream status(task.path() / "status");
        std::string key;
        while (status >> key) {
            if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
                double n = 0;
                status >> n;
                u.switches += n;
            }
        }
    }
    return u;
}

// The bank of a measurement: a sine, a sweep and pink noise.
void LatencyBank(EngineState& state) {
    state.OscCount = 3;
    FillStartupBank(state.OscBank);
    state.OscBank[1].FreqInit = 300.0f;
    state.OscBank[1].FreqFinal = 3000.0f;
    state.OscBank[2].WaveIndex = 4; // pink noise
}

// One stream of `seconds` on the service, ended gracefully; the bank is
// prepared by the caller. Fills `filled` with every filled byte and `doneTimes`
// with the moments the notifications brought a fill.
struct StreamRun {
    bool ended = false;
    double allocationsPerBuffer = -1; // from one second in until the stop
    DeviceStats stats;
    std::size_t doneAtStats = 0;
    Usage process;
    std::vector<Clock::time_point> doneTimes;
    std::vector<std::uint8_t> filled;
    std::string error;
};

StreamRun RunStream(StampingService& service, EngineState& state, const Config& c, double seconds,
                    double lateMs) {
    StreamRun run;
    TAudioOut out(service);
    run.doneTimes.reserve(static_cast<std::size_t>(seconds * c.rate * 4 / c.bufferBytes) + 64);
    run.filled.reserve(static_cast<std::size_t>((seconds + 2) * c.rate * 4) + c.bufferBytes * 8);
    int fills = 0;
    out.OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
        if (lateMs > 0 && fills == static_cast<int>(2.0 * c.rate * 4 / c.bufferBytes)) {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(lateMs));
        }
        if (fills++ >= c.buffers) {
            run.doneTimes.push_back(Clock::now()); // a notification brought this fill
        }
        FillFrames(state, buffer, size, true);
        run.filled.insert(run.filled.end(), buffer, buffer + size);
        return true;
    };
    out.OnStop = [&](QObject*) {
        run.ended = true;
        QCoreApplication::quit();
    };
    out.SetStereo(true);
    out.SetFrameRate(c.rate);
    out.SetNumBuffers(c.buffers);
    out.SetBufferSize(c.bufferBytes);

    const Usage before = ProcessUsage();
    if (!out.Start()) {
        run.error = "start failed: " + out.ErrorMessage.toStdString();
        return run;
    }
    // Timers of this run only: they die with it.
    long allocationsAtOneSecond = 0;
    std::size_t doneAtOneSecond = 0;
    QTimer settled;
    settled.setSingleShot(true);
    QObject::connect(&settled, &QTimer::timeout, [&] {
        allocationsAtOneSecond = allocation_counter::Allocations();
        doneAtOneSecond = service.Stamps().size();
    });
    settled.start(1000);
    QTimer stopTimer;
    stopTimer.setSingleShot(true);
    QObject::connect(&stopTimer, &QTimer::timeout, [&] {
        run.stats = service.Statistics(out.WaveHandle);
        run.doneAtStats = service.Stamps().size();
        if (run.doneAtStats > doneAtOneSecond && seconds > 1) {
            run.allocationsPerBuffer =
                static_cast<double>(allocation_counter::Allocations() - allocationsAtOneSecond) /
                static_cast<double>(run.doneAtStats - doneAtOneSecond);
        }
        out.StopGracefully();
    });
    stopTimer.start(static_cast<int>(seconds * 1000));
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::quit(); });
    giveUp.start(static_cast<int>(seconds * 1000) + 10000);
    QCoreApplication::exec();
    giveUp.stop();
    const Usage after = ProcessUsage();
    run.process = {after.cpu - before.cpu, after.switches - before.switches};
    if (!run.ended) {
        std::uint32_t position = 0;
        service.GetPosition(out.WaveHandle, position);
        run.error = "the stream did not end: active " + std::to_string(out.Active) + ", filled " +
                    std::to_string(out.FilledBuffers) + ", processed " +
                    std::to_string(out.ProcessedBuffers) + ", played frames " +
                    std::to_string(position);
        out.StopAtOnce();
    }
    return run;
}

void Pump(int ms) {
    QTimer flush;
    flush.setSingleShot(true);
    QObject::connect(&flush, &QTimer::timeout, [] { QCoreApplication::quit(); });
    flush.start(ms);
    QCoreApplication::exec();
}

bool Measure(Backend backend, const Config& c, double seconds, double lateMs) {
    test::HeadlessSoundServer server;
    if (!server.Start(c.rate)) {
        std::printf("sound server: %s\n", server.Error().c_str());
        return false;
    }
    EngineState state{.Random = UniformRandom(1)};
    state.SampleRate = c.rate;
    LatencyBank(state);
    PrepareRun(state, 2.0);

    StampingService service(backend,
                            static_cast<std::size_t>(seconds * c.rate * 4 / c.bufferBytes) + 1024);
    server.ClearCaptured();
    const Usage serverBefore = OtherProcessUsage(server.Pid());
    const StreamRun run = RunStream(service, state, c, seconds, lateMs);
    const Usage serverAfter = OtherProcessUsage(server.Pid());
    if (!run.error.empty()) {
        std::printf("%s\n", run.error.c_str());
        return false;
    }
    Pump(500); // let the sink write out

    const double period = 1000.0 * c.bufferBytes / 4 / c.rate; // ms
    // The last buffers play out after the graceful stop; their notifications
    // bring no fill and are left out on both sides.
    std::vector<Clock::time_point> issued = service.Stamps();
    issued.resize(issued.size() > static_cast<std::size_t>(c.buffers) ? issued.size() - c.buffers
                                                                      : 0);
    const Spread device = SpreadOf(issued, period);
    const Spread gui = SpreadOf(run.doneTimes, period);

    // What the sink received against what was filled.
    const auto captured = server.Captured();
    const auto& filled = run.filled;
    auto firstSound = [](const std::vector<std::uint8_t>& v) {
        std::size_t i = 0;
        while (i + 4 <= v.size() && std::memcmp(v.data() + i, "\0\0\0\0", 4) == 0) {
            i += 4;
        }
        return i;
    };
    const std::size_t a = firstSound(captured);
    const std::size_t b = firstSound(filled);
    const std::size_t len = std::min(captured.size() - a, filled.size() - b);
    const bool identical = len > 0 && std::memcmp(captured.data() + a, filled.data() + b, len) == 0;
    std::size_t trailing = captured.size();
    while (trailing > a + 4 && std::memcmp(captured.data() + trailing - 4, "\0\0\0\0", 4) == 0) {
        trailing -= 4;
    }
    std::size_t filledEnd = filled.size();
    while (filledEnd > b + 4 && std::memcmp(filled.data() + filledEnd - 4, "\0\0\0\0", 4) == 0) {
        filledEnd -= 4;
    }
    const SinkComparison sink = CompareWithGaps(captured.data() + a, (trailing - a) / 4,
                                                filled.data() + b, (filledEnd - b) / 4);
    const DeviceStats& stats = run.stats;

    std::printf("%s: %d buffers x %d bytes at %d Hz, %.0f s (ideal period %.3f ms)\n",
                NameOf(backend), c.buffers, c.bufferBytes, c.rate, seconds, period);
    PrintSpread("done issued by the device thread", device);
    PrintSpread("done handled on the GUI thread ", gui);
    std::printf("  device thread CPU: %.4f s = %.4f %% of a core per second of sound "
                "(%llu wakeups, %.1f per s",
                stats.threadCpuSeconds, 100.0 * stats.threadCpuSeconds / seconds,
                static_cast<unsigned long long>(stats.wakeups), stats.wakeups / seconds);
    if (stats.contextSwitches > 0) {
        std::printf("; %.1f context switches per s", stats.contextSwitches / seconds);
    }
    std::printf(")\n  whole process: %.3f %% of a core, %.1f context switches per s; sound "
                "server: %.3f %%, %.1f context switches per s\n",
                100.0 * run.process.cpu / seconds, run.process.switches / seconds,
                100.0 * (serverAfter.cpu - serverBefore.cpu) / seconds,
                (serverAfter.switches - serverBefore.switches) / seconds);
    if (run.doneAtStats > 0) {
        const double done = static_cast<double>(run.doneAtStats);
        std::printf("  per returned buffer: %.1f us of device thread CPU, %.2f wakeups\n",
                    1e6 * stats.threadCpuSeconds / done, static_cast<double>(stats.wakeups) / done);
    }
    std::printf("  underruns: %llu; %s\n", static_cast<unsigned long long>(stats.underruns),
                stats.detail.c_str());
    std::printf("  allocations in the process per returned buffer (after the first second): "
                "%.2f\n",
                run.allocationsPerBuffer);
    std::printf("  sink: %zu sounding bytes of %zu filled; identical to the fill: %s\n",
                trailing - a, filled.size() - b,
                identical && trailing - a == filled.size() - b ? "yes" : "NO");
    std::printf("  sink against the fill, silent gaps aside: %s; gaps in the sink: %zu "
                "(%zu frames, %.1f ms)\n",
                sink.identical ? "every frame, in order" : "DIFFERENT", sink.gaps, sink.gapFrames,
                1000.0 * static_cast<double>(sink.gapFrames) / c.rate);
    return true;
}

// The mixes of the comparison with SoX, the same on both sides: n
// oscillators, each at 1/n of full scale on both channels.
struct Mix {
    const char* name;
    Config config;
    int oscillators;
    float from, to; // Hz; a linear sweep over the whole run when they differ
};

void MixBank(EngineState& state, const Mix& m, double seconds) {
    state.SampleRate = m.config.rate;
    state.OscCount = m.oscillators;
    FillStartupBank(state.OscBank);
    for (int k = 0; k < m.oscillators; ++k) {
        state.OscBank[k].FreqInit = m.from * (1.0f + 0.01f * static_cast<float>(k));
        state.OscBank[k].FreqFinal = m.to * (1.0f + 0.01f * static_cast<float>(k));
        state.OscBank[k].AmpInit = state.OscBank[k].AmpFinal =
            1.0f / static_cast<float>(m.oscillators);
    }
    PrepareRun(state, seconds);
}

// SoX `play` of the same mix: n synthesised channels mixed down to stereo.
std::vector<std::string> SoxArguments(const Mix& m, double seconds) {
    // The format options before "-n" describe the synthesised input; the
    // output keeps its rate (no resampling) and, like Orvane, no dither (-D).
    std::vector<std::string> args = {"play",
                                     "-q",
                                     "-D",
                                     "-r",
                                     std::to_string(m.config.rate),
                                     "-b",
                                     "16",
                                     "-c",
                                     std::to_string(m.oscillators),
                                     "-n",
                                     "synth",
                                     std::to_string(seconds)};
    std::string channels;
    for (int k = 0; k < m.oscillators; ++k) {
        const double f0 = m.from * (1.0 + 0.01 * k);
        const double f1 = m.to * (1.0 + 0.01 * k);
        args.push_back("sine");
        args.push_back(m.from == m.to ? std::to_string(f0)
                                      : std::to_string(f0) + ":" + std::to_string(f1));
        if (k > 0) {
            channels += ',';
        }
        channels += std::to_string(k + 1);
    }
    // Each channel at 1/n, as the bank's amplitudes.
    args.insert(args.end(), {"remix", channels, channels});
    return args;
}

// Runs SoX to the end; its CPU seconds and context switches, or a negative CPU.
Usage RunSox(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "play", nullptr, nullptr, argv.data(), environ) != 0) {
        return {-1, 0};
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {-1, 0};
    }
    return {usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6,
            static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw)};
}

struct Ratios {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    void Print(const char* what) {
        std::sort(values.begin(), values.end());
        if (values.empty()) {
            return;
        }
        std::printf("  %s: median %.3f, min %.3f, max %.3f (%zu rounds)\n", what,
                    values[values.size() / 2], values.front(), values.back(), values.size());
    }
};

bool CompareWithSox(Backend backend, const Mix& m, double seconds, int rounds) {
    test::HeadlessSoundServer server;
    if (!server.Start(m.config.rate)) {
        std::printf("sound server: %s\n", server.Error().c_str());
        return false;
    }
    std::printf("Orvane on %s against SoX play, %s: %d buffers x %d bytes at %d Hz, %.0f s per "
                "run (CPU %% of a core per second of sound; context switches per second)\n",
                NameOf(backend), m.name, m.config.buffers, m.config.bufferBytes, m.config.rate,
                seconds);
    Ratios total;
    Ratios switches;
    for (int round = 0; round < rounds; ++round) {
        // Interleaved: Orvane, then SoX, in the same server.
        EngineState state{.Random = UniformRandom(1)};
        MixBank(state, m, seconds + 5);
        StampingService service(
            backend,
            static_cast<std::size_t>(seconds * m.config.rate * 4 / m.config.bufferBytes) + 1024);
        Usage serverBefore = OtherProcessUsage(server.Pid());
        const StreamRun run = RunStream(service, state, m.config, seconds, 0);
        Usage serverAfter = OtherProcessUsage(server.Pid());
        if (!run.error.empty()) {
            std::printf("%s\n", run.error.c_str());
            return false;
        }
        const Usage orvane = run.process;
        const Usage orvaneServer = {serverAfter.cpu - serverBefore.cpu,
                                    serverAfter.switches - serverBefore.switches};
        Pump(300);

        serverBefore = OtherProcessUsage(server.Pid());
        const Usage sox = RunSox(SoxArguments(m, seconds));
        serverAfter = OtherProcessUsage(server.Pid());
        if (sox.cpu < 0) {
            std::printf("SoX play did not run (is sox installed?)\n");
            return false;
        }
        const Usage soxServer = {serverAfter.cpu - serverBefore.cpu,
                                 serverAfter.switches - serverBefore.switches};
        Pump(300);
        const double orvaneTotal = orvane.cpu + orvaneServer.cpu;
        const double soxTotal = sox.cpu + soxServer.cpu;
        std::printf("  round %d: Orvane %.3f %% + server %.3f %% = %.3f %% (%.0f + %.0f "
                    "switches/s); SoX %.3f %% + server %.3f %% = %.3f %% (%.0f + %.0f "
                    "switches/s); underruns %llu\n",
                    round + 1, 100 * orvane.cpu / seconds, 100 * orvaneServer.cpu / seconds,
                    100 * orvaneTotal / seconds, orvane.switches / seconds,
                    orvaneServer.switches / seconds, 100 * sox.cpu / seconds,
                    100 * soxServer.cpu / seconds, 100 * soxTotal / seconds, sox.switches / seconds,
                    soxServer.switches / seconds,
                    static_cast<unsigned long long>(run.stats.underruns));
        if (soxTotal > 0) {
            total.Add(orvaneTotal / soxTotal);
        }
        if (sox.switches + soxServer.switches > 0) {
            switches.Add((orvane.switches + orvaneServer.switches) /
                         (sox.switches + soxServer.switches));
        }
    }
    total.Print("CPU of Orvane + server / SoX + server");
    switches.Print("context switches of Orvane + server / SoX + server");
    return true;
}

// How long the sound server's listing takes to give up where no server runs.
void ListingWithoutServer() {
    const auto socket = std::filesystem::temp_directory_path() / "orvane-no-server";
    const std::string saved = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
    setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
    const auto start = Clock::now();
    const PulseOutputs outputs = ListPulseOutputs();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("device listing without a sound server: gave up after %.2f ms (%s)\n", ms,
                outputs.error.c_str());
    if (saved.empty()) {
        unsetenv("PULSE_SERVER");
    } else {
        setenv("PULSE_SERVER", saved.c_str(), 1);
    }
}

// How long StopAtOnce takes while the server is frozen (SIGSTOP).
void StopWithFrozenServer() {
    test::HeadlessSoundServer server;
    if (!server.Start(22050)) {
        return;
    }
    PulseWaveOut service;
    TAudioOut out(service);
    EngineState state{.Random = UniformRandom(1)};
    state.SampleRate = 22050;
    LatencyBank(state);
    PrepareRun(state, 2.0);
    out.OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
        FillFrames(state, buffer, size, true);
        return true;
    };
    out.SetStereo(true);
    out.SetBufferSize(4096);
    if (!out.Start()) {
        return;
    }
    Pump(300);
    server.Freeze();
    const auto start = Clock::now();
    out.StopAtOnce();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    server.Thaw();
    std::printf("StopAtOnce with the sound server frozen: returned after %.2f ms\n", ms);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    double seconds = 60;
    double lateMs = 0;
    int only = 0; // --rate R: only the configuration at that rate
    int soxRounds = 0;
    std::vector<Backend> backends = {Backend::Alsa, Backend::Pulse};
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--seconds") {
            seconds = std::atof(value);
        } else if (option == "--late-ms") {
            lateMs = std::atof(value);
        } else if (option == "--rate") {
            only = std::atoi(value);
        } else if (option == "--sox") {
            soxRounds = std::atoi(value);
        } else if (option == "--backend") {
            backends = {std::strcmp(value, "alsa") == 0 ? Backend::Alsa : Backend::Pulse};
        }
    }
    bool ok = true;
    if (soxRounds > 0) {
        const Mix mixes[] = {{"3 sines", {22050, 4, 16384}, 3, 1000.0f, 1000.0f},
                             {"25 sweeps", {96000, 2, 4096}, 25, 100.0f, 5000.0f}};
        for (const Mix& m : mixes) {
            for (Backend backend : backends) {
                if (only == 0 || only == m.config.rate) {
                    ok = CompareWithSox(backend, m, seconds, soxRounds) && ok;
                }
            }
        }
        return ok ? 0 : 1;
    }
    ListingWithoutServer();
    StopWithFrozenServer();
    for (const Config& c : {Config{22050, 4, 16384}, Config{96000, 2, 4096}}) {
        for (Backend backend : backends) {
            if (only == 0 || only == c.rate) {
                ok = Measure(backend, c, seconds, lateMs) && ok;
            }
        }
    }
    return ok ? 0 : 1;
}
