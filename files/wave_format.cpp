// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/wave_format.h"

#include "engine/frame_sums.h"
#include "engine/synthesis_detail.h"

#include <bit>
#include <cstring>
#include <iterator>

namespace orvane {
namespace {

// Turns a sample format into the sizes, limits and bytes of a WAVE file. The functions draw on one
// table of traits, so the header's length, the fields in it and the frame limit agree with each
// other. WaveFileHeaderOf lays out everything that comes before the frames, and EncodeSums makes
// sample bytes that can follow it. Nothing is kept between calls, and the frame count is not
// checked here: a caller compares it with MaxWaveFramesOf first.
constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
constexpr std::uint32_t kFrontLeftRight = 0x3;
// KSDATAFORMAT_SUBTYPE_PCM, 00000001-0000-0010-8000-00aa00389b71, as stored.
constexpr std::uint8_t kSubtypePcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                          0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Low half first, so 0x00010203 is stored as 03 02 01 00 whatever the byte order of the machine.
void PutU32(std::uint8_t* p, std::uint32_t v) {
    PutU16(p, static_cast<std::uint16_t>(v));
    PutU16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

// What sets the formats apart, in the order of kWaveSampleFormats.
struct FormatTraits {
    std::string_view name;
    // Both channels together: 6 bytes for s24 are two samples of 3.
    std::size_t frameBytes;
    std::uint32_t fmtBytes; // the fmt chunk's body: plain, with cbSize 0, or extensible
    std::uint16_t tag;
};
constexpr FormatTraits kTraits[] = {
    {"s16", 4, 16, kTagPcm},
    {"s24", 6, 40, kTagExtensible},
    {"f32", 8, 18, kTagFloat},
};
// Catches a format added to only one of the lists. It compares lengths, not order: TraitsOf
// indexes by the enum's value, so the rows must stand in the enum's order.
static_assert(std::size(kTraits) == std::size(kWaveSampleFormats));

const FormatTraits& TraitsOf(WaveSampleFormat format) {
    return kTraits[static_cast<int>(format)];
}

// Bits of one sample, from the stereo frame: 8 * 6 / 2 = 24 for s24.
std::uint16_t BitsOf(WaveSampleFormat format) {
    return static_cast<std::uint16_t>(8 * TraitsOf(format).frameBytes / 2);
}

} // namespace

std::string_view WaveFormatName(WaveSampleFormat format) {
    return TraitsOf(format).name;
}

// The match is exact, case included; any other text gives nullopt.
std::optional<WaveSampleFormat> WaveFormatNamed(std::string_view name) {
    for (WaveSampleFormat format : kWaveSampleFormats) {
        if (WaveFormatName(format) == name)
            return format;
    }
    return std::nullopt;
}

std::size_t WaveFrameBytes(WaveSampleFormat format) {
    return TraitsOf(format).frameBytes;
}

std::size_t WaveHeaderBytes(WaveSampleFormat format) {
    // RIFF header, fmt chunk, for float the fact chunk, data chunk header.
    const std::size_t fact = format == WaveSampleFormat::Float32 ? 12 : 0;
    // s16: 12 + 8 + 16 + 8 = 44; s24: 12 + 8 + 40 + 8 = 68; f32: 12 + 8 + 18 + 12 + 8 = 58.
    return 12 + 8 + TraitsOf(format).fmtBytes + fact + 8;
}

std::int64_t MaxWaveFramesOf(WaveSampleFormat format) {
    // The RIFF size counts the header less its first 8 bytes, plus the data. For s16 that leaves
    // 4294967295 - 36 = 4294967259 bytes, and dividing by 4 rounds down to 1073741814 frames.
    const std::int64_t room = std::int64_t{0xFFFFFFFF} - (WaveHeaderBytes(format) - 8);
    return room / static_cast<std::int64_t>(WaveFrameBytes(format));
}

std::array<std::uint8_t, WaveFileHeaderSize> WaveFileHeader(std::uint32_t frames,
                                                            std::int32_t sampleRate) {
    const std::vector<std::uint8_t> header =
        WaveFileHeaderOf(WaveSampleFormat::Pcm16, frames, sampleRate);
    std::array<std::uint8_t, WaveFileHeaderSize> h{};
    // The s16 header is exactly 44 bytes long, so the copy fills the array and reads nothing past
    // the vector.
    std::memcpy(h.data(), header.data(), h.size());
    return h;
}

std::vector<std::uint8_t> WaveFileHeaderOf(WaveSampleFormat format, std::uint32_t frames,
                                           std::int32_t sampleRate) {
    std::vector<std::uint8_t> h(WaveHeaderBytes(format));
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    const auto frameBytes = static_cast<std::uint32_t>(WaveFrameBytes(format));
    // 32-bit arithmetic: a count above MaxWaveFramesOf would wrap here or in the RIFF size below.
    const std::uint32_t dataBytes = frameBytes * frames;
    const std::uint32_t fmtBytes = TraitsOf(format).fmtBytes;
    std::uint8_t* p = h.data();
    std::memcpy(p, "RIFF", 4);
    PutU32(p + 4, static_cast<std::uint32_t>(h.size() - 8) + dataBytes);
    std::memcpy(p + 8, "WAVE", 4);
    std::memcpy(p + 12, "fmt ", 4);
    PutU32(p + 16, fmtBytes);
    PutU16(p + 20, TraitsOf(format).tag);
    PutU16(p + 22, 2); // stereo
    PutU32(p + 24, rate);
    PutU32(p + 28, frameBytes * rate);
    PutU16(p + 32, static_cast<std::uint16_t>(frameBytes));
    PutU16(p + 34, BitsOf(format));
    // From here p stands just past the fmt chunk, so the fields of its extension are reached by
    // counting back. For s24 p is at byte 60 and cbSize at 36, right after the 16 plain bytes.
    p += 20 + fmtBytes;
    if (format == WaveSampleFormat::Pcm24) {
        PutU16(p - 24, 22);             // cbSize: the extension below
        PutU16(p - 22, BitsOf(format)); // valid bits
        PutU32(p - 20, kFrontLeftRight);
        std::memcpy(p - 16, kSubtypePcm, sizeof kSubtypePcm);
    } else if (format == WaveSampleFormat::Float32) {
        PutU16(p - 2, 0); // cbSize
        std::memcpy(p, "fact", 4);
        PutU32(p + 4, 4);
        PutU32(p + 8, frames);
        // The data chunk header then follows the fact chunk; in the other formats it follows fmt
        // directly.
        p += 12;
    }
    std::memcpy(p, "data", 4);
    PutU32(p + 4, dataBytes);
    return h;
}

void EncodeSums(WaveSampleFormat format, const double* sums, std::int32_t oscCount,
                std::int32_t frames, std::uint8_t* out) {
    const std::int32_t samples = 2 * frames;
    if (format == WaveSampleFormat::Pcm16) {
        for (std::int32_t i = 0; i < samples; ++i, out += 2)
            PutU16(out,
                   static_cast<std::uint16_t>(synthesis_detail::SampleFromSum(sums[i], oscCount)));
    } else if (format == WaveSampleFormat::Pcm24) {
        for (std::int32_t i = 0; i < samples; ++i, out += 3) {
            // The low three bytes of the two's complement value are the 24-bit sample: -2 is
            // 0xFFFFFFFE and is stored as FE FF FF.
            const auto bits = static_cast<std::uint32_t>(Sample24FromSum(sums[i], oscCount));
            out[0] = static_cast<std::uint8_t>(bits);
            out[1] = static_cast<std::uint8_t>(bits >> 8);
            out[2] = static_cast<std::uint8_t>(bits >> 16);
        }
    } else {
        for (std::int32_t i = 0; i < samples; ++i, out += 4)
            PutU32(out, std::bit_cast<std::uint32_t>(FloatSampleFromSum(sums[i], oscCount)));
    }
}

} // namespace orvane
