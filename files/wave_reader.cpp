// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/wave_reader.h"

#include "files/file_error.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

namespace orvane {

namespace {

// Opens a WAVE file, finds its format and hands out its frames in pieces. The constructor walks
// the chunks up to the data chunk and leaves the stream at the first sample byte; the Read
// overloads continue from there through ReadBytes, which counts down the frames left. Reading goes
// forward only, and the stream position and that count must move together. The samples are
// delivered in the file's own encoding, without conversion between encodings.
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint32_t Le32(const unsigned char* p) {
    // The top byte is widened before the shift, because as an int a value of 0x80 or more would be
    // shifted into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t Le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Words for the error message only: tag 1 with 8 bits gives "8-bit PCM", an unknown tag its
// number.
std::string FormatName(std::uint16_t tag, std::uint16_t bits) {
    if (tag == kFormatPcm)
        return std::to_string(bits) + "-bit PCM";
    if (tag == kFormatFloat)
        return std::to_string(bits) + "-bit float";
    return "format " + std::to_string(tag);
}

} // namespace

WaveFileReader::WaveFileReader(const std::string& path) : path_(path) {
    in_.open(path, std::ios::binary);
    if (!in_)
        throw FileError(path + ": cannot be opened (" + std::strerror(errno) + ")");
    const std::string notWave = path + ": not a WAVE file";

    std::array<unsigned char, 12> riff{};
    if (!in_.read(reinterpret_cast<char*>(riff.data()), riff.size()) ||
        std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
        throw WaveFormatError(notWave + " (no RIFF/WAVE header)");

    bool haveFormat = false;
    std::uint16_t tag = 0;
    std::uint16_t bits = 0;
    std::uint32_t dataBytes = 0;
    for (;;) {
        std::array<unsigned char, 8> chunk{};
        // Running out of chunks ends the loop here, so a file without a data chunk is refused
        // rather than read as empty.
        if (!in_.read(reinterpret_cast<char*>(chunk.data()), chunk.size()))
            throw WaveFormatError(notWave + (haveFormat ? " (no data chunk)" : " (no fmt chunk)"));
        const std::uint32_t size = Le32(chunk.data() + 4);
        if (std::memcmp(chunk.data(), "fmt ", 4) == 0) {
            // 16 bytes are the plain fields read below; the upper bound keeps a damaged size from
            // asking for a huge buffer.
            if (size < 16 || size > 1024)
                throw WaveFormatError(notWave + " (its fmt chunk is damaged)");
            // Chunks are padded to an even length and the size leaves the pad byte out: a size of
            // 17 takes 18 bytes from the stream.
            std::vector<unsigned char> fmt(size + (size & 1));
            if (!in_.read(reinterpret_cast<char*>(fmt.data()),
                          static_cast<std::streamsize>(fmt.size())))
                throw WaveFormatError(notWave + " (its fmt chunk is cut short)");
            tag = Le16(&fmt[0]);
            channels_ = Le16(&fmt[2]);
            rate_ = static_cast<std::int32_t>(Le32(&fmt[4]));
            bits = Le16(&fmt[14]);
            // The extensible form names the real format in its sub-format's
            // first two bytes.
            if (tag == kFormatExtensible && size >= 26)
                tag = Le16(&fmt[24]);
            haveFormat = true;
        } else if (std::memcmp(chunk.data(), "data", 4) == 0) {
            if (!haveFormat)
                throw WaveFormatError(notWave + " (data before the fmt chunk)");
            dataBytes = size;
            // The stream now stands at the first frame, where ReadBytes starts.
            break;
        } else {
            in_.seekg(size + (size & 1), std::ios::cur);
        }
    }

    if (tag == kFormatPcm && bits == 16)
        encoding_ = Encoding::Pcm16;
    else if (tag == kFormatPcm && bits == 24)
        encoding_ = Encoding::Pcm24;
    else if (tag == kFormatFloat && bits == 32)
        encoding_ = Encoding::Float32;
    else
        throw WaveFormatError(path + ": " + FormatName(tag, bits) +
                              " is not read (16-bit and 24-bit PCM and 32-bit float are)");
    if (channels_ != 1 && channels_ != 2)
        throw WaveFormatError(path + ": " + std::to_string(channels_) +
                              " channels are not read (mono and stereo are)");
    // A rate of 2^31 or more turned negative in the cast above and is refused here along with
    // zero.
    if (rate_ <= 0)
        throw WaveFormatError(notWave + " (a sampling rate of " + std::to_string(rate_) + " Hz)");
    // The checks above rule out a zero divisor. Only whole frames count: 1000 bytes of 24-bit
    // stereo are 1000 / 6 = 166 frames.
    frames_ = dataBytes / (static_cast<std::uint32_t>(channels_) * (bits / 8));
    framesLeft_ = frames_;
}

std::size_t WaveFileReader::ReadBytes(char* into, std::size_t frames, std::size_t bytesPerSample) {
    // Keeps chunks that follow the data from being read as samples.
    frames = static_cast<std::size_t>(std::min<std::uint64_t>(frames, framesLeft_));
    const std::size_t frameBytes = bytesPerSample * static_cast<std::size_t>(channels_);
    in_.read(into, static_cast<std::streamsize>(frames * frameBytes));
    if (in_.bad())
        throw FileError(path_ + ": cannot be read (" + std::strerror(errno) + ")");
    // A frame cut off by the end of the file is dropped by the division.
    const std::size_t got = static_cast<std::size_t>(in_.gcount()) / frameBytes;
    // A short read means the file ended before its declared length, so later calls return 0;
    // Frames() keeps the declared number.
    framesLeft_ = got < frames ? 0 : framesLeft_ - got;
    return got;
}

// The encoding is not checked in any overload, and the buffer must hold maxFrames times Channels()
// samples.
std::size_t WaveFileReader::Read(std::int16_t* interleaved, std::size_t maxFrames) {
    static_assert(std::endian::native == std::endian::little, "WAVE data is little-endian");
    return ReadBytes(reinterpret_cast<char*>(interleaved), maxFrames, 2);
}

std::size_t WaveFileReader::Read(float* interleaved, std::size_t maxFrames) {
    return ReadBytes(reinterpret_cast<char*>(interleaved), maxFrames, 4);
}

std::size_t WaveFileReader::Read(std::int32_t* interleaved, std::size_t maxFrames) {
    // The three bytes of each sample are read into the first three quarters
    // of the target and spread out from the end, so no other buffer is needed.
    auto* bytes = reinterpret_cast<unsigned char*>(interleaved);
    const std::size_t frames = ReadBytes(reinterpret_cast<char*>(bytes), maxFrames, 3);
    // Sample i lies at byte 3 * i and goes to byte 4 * i. From the end, each write touches only
    // bytes already used; from the front, sample 0 would overwrite the first byte of sample 1.
    for (std::size_t i = frames * static_cast<std::size_t>(channels_); i-- > 0;) {
        const unsigned char* b = bytes + 3 * i;
        const std::uint32_t raw = b[0] | (b[1] << 8) | (static_cast<std::uint32_t>(b[2]) << 16);
        // Moves the sample's sign bit to the top and back down: bytes FF FF FF give 0x00FFFFFF,
        // then 0xFFFFFF00, then -1.
        interleaved[i] = static_cast<std::int32_t>(raw << 8) >> 8;
    }
    return frames;
}

} // namespace orvane
