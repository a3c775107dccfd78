// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/engine_error.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace orvane {

// A file that is not a WAVE file, or a WAVE file in a form not read here. The
// text says which and is shown as it stands.
class WaveFormatError : public EngineError {
public:
    using EngineError::EngineError;
};

// Reads the frames of a WAVE file piece by piece: 16-bit or 24-bit integer
// PCM or 32-bit float, mono or stereo (also in the extensible form of the format
// chunk). Chunks other than "fmt " and "data" are skipped. A data chunk
// longer than the file is read as far as the file goes.
class WaveFileReader {
public:
    enum class Encoding { Pcm16, Pcm24, Float32 };

    // Opens the file and reads its header. Raises FileError when it cannot
    // be opened and WaveFormatError for anything but the forms above.
    explicit WaveFileReader(const std::string& path);

    std::int32_t Rate() const { return rate_; }
    int Channels() const { return channels_; }
    Encoding SampleEncoding() const { return encoding_; }
    std::uint64_t Frames() const { return frames_; } // as the data chunk declares

    // Up to maxFrames interleaved frames; returns the frames read, 0 at the
    // end. Call the one that matches SampleEncoding(). Raises FileError on a
    // read error.
    std::size_t Read(std::int16_t* interleaved, std::size_t maxFrames);
    std::size_t Read(float* interleaved, std::size_t maxFrames);
    // 24-bit samples, sign-extended to 32 bits (-8388608 .. 8388607).
    std::size_t Read(std::int32_t* interleaved, std::size_t maxFrames);

private:
    std::size_t ReadBytes(char* into, std::size_t frames, std::size_t bytesPerSample);

    std::string path_;
    std::ifstream in_;
    std::int32_t rate_ = 0;
    int channels_ = 0;
    Encoding encoding_ = Encoding::Pcm16;
    std::uint64_t frames_ = 0;
    std::uint64_t framesLeft_ = 0;
};

} // namespace orvane
