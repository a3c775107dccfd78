// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/wave_export.h"

#include "engine/block_render.h"
#include "engine/frame_sums.h"
#include "files/atomic_file.h"
#include "files/file_error.h"
#include "resources/interface_texts.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvane {
namespace {

// Frames gathered before one write: 64 KiB per system call.
constexpr std::size_t kChunkFrames = 16384;

// The samples as the file stores them, low byte first: as they are on a
// little-endian machine.
void ToLittleEndian(std::int16_t* samples, std::size_t count) {
    if constexpr (std::endian::native != std::endian::little) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto u = static_cast<std::uint16_t>(samples[i]);
            samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
        }
    }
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

void CheckWaveFrameCount(std::int64_t frames, WaveSampleFormat format) {
    if (frames < 0)
        throw WaveDurationError(
            "Eine negative Dauer kann nicht als WAVE-Datei gespeichert werden.");
    const std::int64_t most = MaxWaveFramesOf(format);
    if (frames > most)
        throw WaveDurationError("Die Dauer ist zu lang für eine WAVE-Datei: sie ergibt " +
                                std::to_string(frames) + " Abtastwerte je Kanal, höchstens " +
                                std::to_string(most) + " sind möglich.");
}

std::string DefaultWaveFileName(std::int32_t oscCount, std::string_view durationText) {
    return std::string(texts::WaveNameSignal) + std::to_string(oscCount) +
           texts::WaveNameOscillators + std::string(durationText) + texts::WaveNameSeconds;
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
                           const WaveProgressHook& progress, WaveSampleFormat format) {
    const std::int32_t frames = state.PeriodSamples;
    CheckWaveFrameCount(frames, format);

    std::unique_ptr<WaveSink> file;
    try {
        file = open();
        const auto header =
            WaveFileHeaderOf(format, static_cast<std::uint32_t>(frames), state.SampleRate);
        file->Write(header.data(), header.size());
    } catch (const FileInterrupted&) {
        return WaveExportResult::Cancelled;
    } catch (const FileError& e) {
        throw WaveWriteError(e.what());
    }

    // 16-bit samples are mixed straight into the chunk, as the file holds
    // them (little-endian); the other formats are encoded from the sums.
    const bool pcm16 = format == WaveSampleFormat::Pcm16;
    const std::size_t frameBytes = WaveFrameBytes(format);
    std::vector<std::int16_t> samples(pcm16 ? 2 * kChunkFrames : 0);
    std::vector<std::uint8_t> encoded(pcm16 ? 0 : kChunkFrames * frameBytes);
    const std::size_t chunkBytes = kChunkFrames * frameBytes;
    std::size_t used = 0;
    auto flush = [&] {
        try {
            if (pcm16) {
                ToLittleEndian(samples.data(), used / sizeof(std::int16_t));
                file->Write(samples.data(), used);
            } else {
                file->Write(encoded.data(), used);
            }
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
    std::vector<double> sums(pcm16 ? 0 : 2 * kChunkFrames);
    for (std::int32_t n = 0; n < frames;) {
        const std::int32_t nextReport =
            (n + WaveProgressInterval - 1) / WaveProgressInterval * WaveProgressInterval;
        const std::size_t usedFrames = used / frameBytes;
        const auto room = static_cast<std::int32_t>(kChunkFrames - usedFrames);
        const std::int32_t run = std::min({frames - n, nextReport - n + 1, room});
        try {
            if (pcm16) {
                MixFrames(state, &samples[2 * usedFrames], run);
            } else {
                MixSums(state, sums.data(), run);
                EncodeSums(format, sums.data(), state.OscCount, run, &encoded[used]);
            }
        } catch (const std::exception& e) {
            // A fault of the mixing ends the export like a write error.
            throw WaveMixError(e.what());
        }
        used += frameBytes * static_cast<std::size_t>(run);
        n += run;
        if (progress && n - 1 == nextReport) {
            state.SampleCounter = nextReport; // as the hook saw it frame by frame
            const int percent = static_cast<int>(
                std::nearbyint(100.0 * state.SampleCounter / static_cast<double>(frames)));
            if (!progress(percent))
                return WaveExportResult::Cancelled; // the temporary file goes with file
            ++state.SampleCounter;
        }
        if (used == chunkBytes && !flush())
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
                               const WaveProgressHook& progress, const WaveStopQuery& stopRequested,
                               WaveSampleFormat format) {
    return WriteWave(
        state, [&] { return std::unique_ptr<WaveSink>(new AtomicSink(path, stopRequested)); },
        progress, format);
}

WaveExportResult WriteWaveStream(EngineState& state, int fd, const std::string& name,
                                 const WaveProgressHook& progress,
                                 const WaveStopQuery& stopRequested, WaveSampleFormat format) {
    return WriteWave(
        state, [&] { return std::unique_ptr<WaveSink>(new StreamSink(fd, name, stopRequested)); },
        progress, format);
}

} // namespace orvane
