#include "files/wave_export.h"

#include "engine/block_render.h"
#include "files/atomic_file.h"
#include "files/file_error.h"
#include "resources/interface_texts.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvane {
namespace {

// Frames gathered before one write: 64 KiB per system call.
constexpr std::size_t kChunkFrames = 16384;

void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

} // namespace

std::int64_t PeriodFrameCount(double durationSeconds, std::int32_t sampleRate) {
    // nearbyint rounds half to even in the default rounding mode.
    const double frames = std::nearbyint(durationSeconds * static_cast<double>(sampleRate));
    constexpr double limit = 9.0e18;
    if (!(frames > -limit)) // NaN too: refused like a negative count
        return std::numeric_limits<std::int64_t>::min();
    if (frames > limit)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(frames);
}

void CheckWaveFrameCount(std::int64_t frames) {
    if (frames < 0)
        throw WaveDurationError(
            "Eine negative Dauer kann nicht als WAVE-Datei gespeichert werden.");
    if (frames > MaxWaveFrames)
        throw WaveDurationError("Die Dauer ist zu lang für eine WAVE-Datei: sie ergibt " +
                                std::to_string(frames) + " Abtastwerte je Kanal, höchstens " +
                                std::to_string(MaxWaveFrames) + " sind möglich.");
}

std::string DefaultWaveFileName(std::int32_t oscCount, std::string_view durationText) {
    return std::string(texts::WaveNameSignal) + std::to_string(oscCount) +
           texts::WaveNameOscillators + std::string(durationText) + texts::WaveNameSeconds;
}

std::array<std::uint8_t, WaveFileHeaderSize> WaveFileHeader(std::uint32_t frames,
                                                            std::int32_t sampleRate) {
    std::array<std::uint8_t, WaveFileHeaderSize> h{};
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    std::memcpy(&h[0], "RIFF", 4);
    PutU32(&h[4], 36u + 4u * frames);
    std::memcpy(&h[8], "WAVE", 4);
    std::memcpy(&h[12], "fmt ", 4);
    PutU32(&h[16], 16);
    PutU16(&h[20], 1); // PCM
    PutU16(&h[22], 2); // stereo
    PutU32(&h[24], rate);
    PutU32(&h[28], 4u * rate);
    PutU16(&h[32], 4);
    PutU16(&h[34], 16);
    std::memcpy(&h[36], "data", 4);
    PutU32(&h[40], 4u * frames);
    return h;
}

namespace {

// Where the frames go: a file put in place once complete, or an open stream.
class WaveSink {
public:
    virtual ~WaveSink() = default;
    virtual void Write(const void* data, std::size_t size) = 0; // raises FileError
    virtual void Finish() = 0;                                  // raises FileError
};

class AtomicSink : public WaveSink {
public:
    AtomicSink(const std::filesystem::path& path, const WaveStopQuery& stopRequested)
        : file_(path, AtomicFile::Options{.stopRequested = stopRequested}) {}
    void Write(const void* data, std::size_t size) override { file_.Write(data, size); }
    void Finish() override { file_.Commit(); }

private:
    AtomicFile file_;
};

class StreamSink : public WaveSink {
public:
    StreamSink(int fd, std::string name, const WaveStopQuery& stopRequested)
        : fd_(fd), name_(std::move(name)), stopRequested_(stopRequested) {}
    void Write(const void* data, std::size_t size) override {
        const auto* p = static_cast<const std::uint8_t*>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd_, p, size);
            if (n < 0 && errno == EINTR) {
                // A reader that does not read: only a signal ends the wait.
                if (stopRequested_ && stopRequested_())
                    throw FileInterrupted("Writing " + name_ + " was interrupted.");
                continue;
            }
            if (n <= 0)
                throw FileError("Cannot write " + name_ + ". " + std::strerror(errno));
            p += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    void Finish() override {}

private:
    int fd_;
    std::string name_;
    WaveStopQuery stopRequested_;
};

WaveExportResult WriteWave(EngineState& state,
                           const std::function<std::unique_ptr<WaveSink>()>& open,
                           const WaveProgressHook& progress) {
    const std::int32_t frames = state.PeriodSamples;
    CheckWaveFrameCount(frames);

    std::unique_ptr<WaveSink> file;
    try {
        file = open();
        const auto header = WaveFileHeader(static_cast<std::uint32_t>(frames), state.SampleRate);
        file->Write(header.data(), header.size());
    } catch (const FileInterrupted&) {
        return WaveExportResult::Cancelled;
    } catch (const FileError& e) {
        throw WaveWriteError(e.what());
    }
    std::vector<std::uint8_t> chunk(kChunkFrames * 4);
    std::size_t used = 0;
    auto flush = [&] {
        try {
            file->Write(chunk.data(), used);
        } catch (const FileInterrupted&) {
            return false;
        } catch (const FileError& e) {
            throw WaveWriteError(e.what());
        }
        used = 0;
        return true;
    };

    // Runs of frames up to the next progress frame or the end of the chunk,
    // whichever comes first; the hook sees SampleCounter at its frame.
    state.SampleCounter = 0;
    const std::size_t chunkFrames = chunk.size() / 4;
    std::vector<std::int16_t> samples(2 * chunkFrames);
    for (std::int32_t n = 0; n < frames;) {
        const std::int32_t nextReport =
            (n + WaveProgressInterval - 1) / WaveProgressInterval * WaveProgressInterval;
        const auto room = static_cast<std::int32_t>(chunkFrames - used / 4);
        const std::int32_t run = std::min({frames - n, nextReport - n + 1, room});
        try {
            MixFrames(state, samples.data(), run);
        } catch (const std::exception& e) {
            // A fault of the mixing ends the export like a write error.
            throw WaveMixError(e.what());
        }
        for (std::int32_t i = 0; i < 2 * run; ++i)
            PutU16(&chunk[used + 2 * static_cast<std::size_t>(i)],
                   static_cast<std::uint16_t>(samples[i]));
        used += 4 * static_cast<std::size_t>(run);
        n += run;
        if (progress && n - 1 == nextReport) {
            state.SampleCounter = nextReport; // as the hook saw it frame by frame
            const int percent = static_cast<int>(
                std::nearbyint(100.0 * state.SampleCounter / static_cast<double>(frames)));
            if (!progress(percent))
                return WaveExportResult::Cancelled; // the temporary file goes with file
            ++state.SampleCounter;
        }
        if (used == chunk.size() && !flush())
            return WaveExportResult::Cancelled;
    }
    if (!flush())
        return WaveExportResult::Cancelled;
    try {
        file->Finish();
    } catch (const FileError& e) {
        throw WaveWriteError(e.what());
    }
    return WaveExportResult::Completed;
}

} // namespace

WaveExportResult WriteWaveData(EngineState& state, const std::filesystem::path& path,
                               const WaveProgressHook& progress,
                               const WaveStopQuery& stopRequested) {
    return WriteWave(
        state, [&] { return std::unique_ptr<WaveSink>(new AtomicSink(path, stopRequested)); },
        progress);
}

WaveExportResult WriteWaveStream(EngineState& state, int fd, const std::string& name,
                                 const WaveProgressHook& progress,
                                 const WaveStopQuery& stopRequested) {
    return WriteWave(
        state, [&] { return std::unique_ptr<WaveSink>(new StreamSink(fd, name, stopRequested)); },
        progress);
}

} // namespace orvane
