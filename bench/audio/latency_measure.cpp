// Measures the live output on ALSA through a private headless sound server:
// how evenly the device's "buffer done" notifications reach the GUI thread
// compared with the ideal buffer period, the CPU time of the device thread
// per second of sound, underruns, and whether the sink received exactly the
// frames that were filled. Not a test: run it by hand.
//
//   orvane_audio_latency [--seconds N] [--rate 22050|96000] [--late-ms M]
//   (60 s per configuration unless told otherwise; both configurations;
//   --late-ms: once, two seconds in, the owner takes M ms for one fill, so
//   that the device runs dry and has to start again)
#include "audio/AudioIO.h"
#include "engine/buffer_fill.h"
#include "engine/run_preparation.h"
#include "tests/audio/headless_sound_server.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;

struct Config {
    int rate;
    int buffers;
    int bufferBytes;
};

// Forwards every call to the ALSA service and stamps each notification at
// the moment the device thread issues it (into memory reserved in advance).
class StampingService : public WaveOutService, public WaveNotifyTarget {
public:
    explicit StampingService(std::size_t capacity) : stamps_(capacity) {}

    WaveResult Open(WaveOutHandle& handle, std::uint32_t deviceId, const WaveFormat& format,
                    WaveNotifyTarget& target) override {
        target_ = &target;
        return alsa.Open(handle, deviceId, format, *this);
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
        return alsa.PrepareHeader(h, x);
    }
    WaveResult UnprepareHeader(WaveOutHandle h, WaveHeader& x) override {
        return alsa.UnprepareHeader(h, x);
    }
    WaveResult Write(WaveOutHandle h, WaveHeader& x) override { return alsa.Write(h, x); }
    WaveResult Pause(WaveOutHandle h) override { return alsa.Pause(h); }
    WaveResult Restart(WaveOutHandle h) override { return alsa.Restart(h); }
    WaveResult Reset(WaveOutHandle h) override { return alsa.Reset(h); }
    WaveResult Close(WaveOutHandle h) override { return alsa.Close(h); }
    WaveResult GetPosition(WaveOutHandle h, std::uint32_t& s) override {
        return alsa.GetPosition(h, s);
    }
    std::string ErrorText(WaveResult r) const override { return alsa.ErrorText(r); }
    std::uint32_t DeviceCount() override { return alsa.DeviceCount(); }
    WaveResult DeviceName(std::uint32_t id, std::string& name) override {
        return alsa.DeviceName(id, name);
    }

    std::vector<Clock::time_point> Stamps() const {
        return {stamps_.begin(), stamps_.begin() + std::min(count_.load(), stamps_.size())};
    }

    AlsaWaveOut alsa;

private:
    WaveNotifyTarget* target_ = nullptr;
    std::vector<Clock::time_point> stamps_;
    std::atomic<std::size_t> count_{0};
};

struct Spread {
    std::size_t intervals = 0;
    double mean = 0, sd = 0, p99 = 0, worst = 0, within2ms = 0;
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
    s.within2ms = 100.0 *
                  static_cast<double>(std::count_if(deviation.begin(), deviation.end(),
                                                    [](double d) { return d <= 2.0; })) /
                  n;
    return s;
}

void PrintSpread(const char* what, const Spread& s) {
    std::printf("  %s: %zu intervals, mean %+.3f ms, SD %.3f ms, p99 |dev| %.3f ms, "
                "max |dev| %.3f ms, within 2 ms: %.2f %%\n",
                what, s.intervals, s.mean, s.sd, s.p99, s.worst, s.within2ms);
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

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

bool Measure(const Config& c, double seconds, double lateMs) {
    test::HeadlessSoundServer server;
    if (!server.Start(c.rate)) {
        std::printf("sound server: %s\n", server.Error().c_str());
        return false;
    }
    EngineState state{.Random = UniformRandom(1)};
    state.SampleRate = c.rate;
    state.OscCount = 3;
    FillStartupBank(state.OscBank);
    state.OscBank[1].FreqInit = 300.0f;
    state.OscBank[1].FreqFinal = 3000.0f;
    state.OscBank[2].WaveIndex = 4; // pink noise
    PrepareRun(state, 2.0);

    StampingService service(static_cast<std::size_t>(seconds * c.rate * 4 / c.bufferBytes) + 1024);
    TAudioOut out(service);
    std::vector<Clock::time_point> doneTimes;
    doneTimes.reserve(static_cast<std::size_t>(seconds * c.rate * 4 / c.bufferBytes) + 64);
    std::vector<std::uint8_t> filled;
    filled.reserve(static_cast<std::size_t>((seconds + 2) * c.rate * 4) + c.bufferBytes * 8);
    int fills = 0;
    out.OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
        if (lateMs > 0 && fills == static_cast<int>(2.0 * c.rate * 4 / c.bufferBytes)) {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(lateMs));
        }
        if (fills++ >= c.buffers) {
            doneTimes.push_back(Clock::now()); // a notification brought this fill
        }
        FillFrames(state, buffer, size, true);
        filled.insert(filled.end(), buffer, buffer + size);
        return true;
    };
    bool stopped = false;
    out.OnStop = [&](QObject*) {
        stopped = true;
        QCoreApplication::quit();
    };
    out.SetStereo(true);
    out.SetFrameRate(c.rate);
    out.SetNumBuffers(c.buffers);
    out.SetBufferSize(c.bufferBytes);

    const double cpuBefore = ProcessCpuSeconds();
    server.ClearCaptured();
    if (!out.Start()) {
        std::printf("start failed: %s\n", out.ErrorMessage.toStdString().c_str());
        return false;
    }
    AlsaWaveOut::StreamStats stats;
    std::size_t doneAtStats = 0; // buffers returned when the statistics were taken
    // Timers of this measurement only: they die with it.
    QTimer stopTimer;
    stopTimer.setSingleShot(true);
    QObject::connect(&stopTimer, &QTimer::timeout, [&] {
        service.alsa.Statistics(out.WaveHandle, stats);
        doneAtStats = service.Stamps().size();
        out.StopGracefully();
    });
    stopTimer.start(static_cast<int>(seconds * 1000));
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::quit(); });
    giveUp.start(static_cast<int>(seconds * 1000) + 10000);
    QCoreApplication::exec();
    giveUp.stop();
    const double cpuProcess = ProcessCpuSeconds() - cpuBefore;
    if (!stopped) {
        AlsaWaveOut::StreamStats late;
        std::uint32_t position = 0;
        service.alsa.Statistics(out.WaveHandle, late);
        service.alsa.GetPosition(out.WaveHandle, position);
        std::printf("the stream did not end: active %d, filled %d, processed %d, queued %d, "
                    "played frames %u, underruns %llu\n",
                    out.Active, out.FilledBuffers, out.ProcessedBuffers, out.QueuedBuffers,
                    position, static_cast<unsigned long long>(late.underruns));
        return false;
    }
    QTimer flush; // let the sink write out
    flush.setSingleShot(true);
    QObject::connect(&flush, &QTimer::timeout, [] { QCoreApplication::quit(); });
    flush.start(500);
    QCoreApplication::exec();

    const double period = 1000.0 * c.bufferBytes / 4 / c.rate; // ms
    // The last buffers play out after the graceful stop; their notifications
    // bring no fill and are left out on both sides.
    std::vector<Clock::time_point> issued = service.Stamps();
    issued.resize(issued.size() > static_cast<std::size_t>(c.buffers) ? issued.size() - c.buffers
                                                                      : 0);
    const Spread device = SpreadOf(issued, period);
    const Spread gui = SpreadOf(doneTimes, period);

    // What the sink received against what was filled.
    const auto captured = server.Captured();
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

    std::printf("%d buffers x %d bytes at %d Hz, %.0f s (ideal period %.3f ms)\n", c.buffers,
                c.bufferBytes, c.rate, seconds, period);
    PrintSpread("done issued by the device thread", device);
    PrintSpread("done handled on the GUI thread ", gui);
    std::printf("  device thread CPU: %.4f s = %.4f %% of a core per second of sound "
                "(%llu wakeups, %.1f per s); whole process: %.3f %%\n",
                stats.threadCpuSeconds, 100.0 * stats.threadCpuSeconds / seconds,
                static_cast<unsigned long long>(stats.wakeups), stats.wakeups / seconds,
                100.0 * cpuProcess / seconds);
    if (doneAtStats > 0) {
        const double done = static_cast<double>(doneAtStats);
        std::printf("  per returned buffer: %.1f us of device thread CPU, %.2f wakeups\n",
                    1e6 * stats.threadCpuSeconds / done, static_cast<double>(stats.wakeups) / done);
    }
    std::printf("  underruns: %llu; device buffer %llu frames, period %llu frames, "
                "pause in the device: %s\n",
                static_cast<unsigned long long>(stats.underruns),
                static_cast<unsigned long long>(stats.deviceBufferFrames),
                static_cast<unsigned long long>(stats.devicePeriodFrames),
                stats.hardwarePause ? "yes" : "no");
    std::printf("  sink: %zu sounding bytes of %zu filled; identical to the fill: %s\n",
                trailing - a, filled.size() - b,
                identical && trailing - a == filled.size() - b ? "yes" : "NO");
    std::printf("  sink against the fill, silent gaps aside: %s; gaps in the sink: %zu "
                "(%zu frames, %.1f ms)\n",
                sink.identical ? "every frame, in order" : "DIFFERENT", sink.gaps, sink.gapFrames,
                1000.0 * static_cast<double>(sink.gapFrames) / c.rate);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    double seconds = 60;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atof(argv[i + 1]);
        }
    }
    double lateMs = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--late-ms") == 0) {
            lateMs = std::atof(argv[i + 1]);
        }
    }
    int only = 0; // --rate R: only the configuration at that rate
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rate") == 0) {
            only = std::atoi(argv[i + 1]);
        }
    }
    bool ok = true;
    for (const Config& c : {Config{22050, 4, 16384}, Config{96000, 2, 4096}}) {
        if (only == 0 || only == c.rate) {
            ok = Measure(c, seconds, lateMs) && ok;
        }
    }
    return ok ? 0 : 1;
}
