// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/engine_error.h"
#include "engine/oscillator_bank.h"
#include "files/wave_format.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr const char* kWaveWriteError = "Schreibfehler, kann Datei nicht speichern.";
inline constexpr std::int64_t MaxWaveFrames = 1073741814; // 16 bits: 36 + 4 N must fit 32 bits
inline constexpr std::int32_t WaveProgressInterval = 10000;

// The file could not be created or written, or the mixing failed while writing.
// what() is "Schreibfehler, kann Datei nicht speichern."; Detail() the cause.
class WaveWriteError : public EngineError {
public:
    explicit WaveWriteError(std::string detail)
        : EngineError(kWaveWriteError), detail_(std::move(detail)) {}
    const std::string& Detail() const { return detail_; }

private:
    std::string detail_;
};

// The mixing failed while writing (a numeric fault of the bank): a write
// error to the window, but the bank is at fault, not the file.
class WaveMixError : public WaveWriteError {
public:
    using WaveWriteError::WaveWriteError;
};

// A frame count the file format cannot hold (negative, or above MaxWaveFrames).
class WaveDurationError : public EngineError {
public:
    using EngineError::EngineError;
};

// The number of frames of a period: durationSeconds * sampleRate rounded to the
// nearest integer, ties to even, without overflow (as PeriodSamples is formed).
std::int64_t PeriodFrameCount(double durationSeconds, std::int32_t sampleRate);

// Raises WaveDurationError unless 0 <= frames <= MaxWaveFramesOf(format). Run
// it before the run preparation so that nothing is prepared or written for
// such a period.
void CheckWaveFrameCount(std::int64_t frames, WaveSampleFormat format = WaveSampleFormat::Pcm16);

// The file name proposed for an export: "Signal " + oscCount + " Oszillatoren "
// + the duration text exactly as typed + " Sekunden.wav".
std::string DefaultWaveFileName(std::int32_t oscCount, std::string_view durationText);

// Called with SampleCounter at 0, 10000, 20000, ... after that frame is mixed,
// with the percentage done; returns false to cancel the export.
using WaveProgressHook = std::function<bool(int percent)>;

enum class WaveExportResult { Completed, Cancelled };

// Asked when a signal interrupts a blocking write (a named pipe without a
// reader); true cancels the export.
using WaveStopQuery = std::function<bool()>;

// Writes one period of the prepared run (PrepareRun done) as a WAVE file of
// the format: the header for PeriodSamples frames, then PeriodSamples frames
// with SampleCounter counting from 0, for 16 bits the samples of MixFrames,
// for 24 bits and float the channel sums of MixSums (the mix's full
// resolution, before the conversion to 16 bits). An earlier file at path
// changes only once the new one is complete (see AtomicFile: it is replaced, or for a file with
// further hard links or in a folder that is not writable, overwritten once its
// room is reserved); on an error or a cancel it stays as it was. A named pipe
// or a device is written directly. Raises WaveDurationError (before anything
// is written) or WaveWriteError (WaveMixError when the mixing faulted).
WaveExportResult WriteWaveData(EngineState& state, const std::filesystem::path& path,
                               const WaveProgressHook& progress = {},
                               const WaveStopQuery& stopRequested = {},
                               WaveSampleFormat format = WaveSampleFormat::Pcm16);

// The same as WriteWaveData into an open stream (standard output), written as
// the frames are made; name names it in messages. On an error or a cancel
// what was written stays written.
WaveExportResult WriteWaveStream(EngineState& state, int fd, const std::string& name,
                                 const WaveProgressHook& progress = {},
                                 const WaveStopQuery& stopRequested = {},
                                 WaveSampleFormat format = WaveSampleFormat::Pcm16);

} // namespace orvane
