// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sample formats of the WAVE export: their headers and how a run of
// channel sums becomes their bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvane {

// 16-bit PCM (the samples of the live output, bit for bit), 24-bit PCM and
// 32-bit IEEE float. Full scale is the same level in each: 32767, 8388607
// and 1.0. 24 bits saturate like 16; float is not clipped.
enum class WaveSampleFormat { Pcm16, Pcm24, Float32 };

inline constexpr WaveSampleFormat kWaveSampleFormats[] = {
    WaveSampleFormat::Pcm16, WaveSampleFormat::Pcm24, WaveSampleFormat::Float32};

// "s16", "s24", "f32": the names of the command line.
std::string_view WaveFormatName(WaveSampleFormat format);
std::optional<WaveSampleFormat> WaveFormatNamed(std::string_view name);

// Bytes of one stereo frame and of the header before the frames.
std::size_t WaveFrameBytes(WaveSampleFormat format);
std::size_t WaveHeaderBytes(WaveSampleFormat format);

// The most frames a file of the format can hold: its RIFF size (the file
// less 8 bytes) must fit 32 bits.
std::int64_t MaxWaveFramesOf(WaveSampleFormat format);

inline constexpr std::size_t WaveFileHeaderSize = 44;

// The 44-byte RIFF/WAVE header for frames stereo 16-bit frames at sampleRate.
std::array<std::uint8_t, WaveFileHeaderSize> WaveFileHeader(std::uint32_t frames,
                                                            std::int32_t sampleRate);

// The header of a file of the format: 16-bit PCM as above; 24-bit PCM as
// WAVE_FORMAT_EXTENSIBLE (PCM above 16 bits needs it), front left and right;
// float as WAVE_FORMAT_IEEE_FLOAT with its fact chunk (the frame count).
std::vector<std::uint8_t> WaveFileHeaderOf(WaveSampleFormat format, std::uint32_t frames,
                                           std::int32_t sampleRate);

// Writes `frames` frames of channel sums (left, right, ...; full scale being
// oscCount) as samples of the format to out (WaveFrameBytes each frame),
// little-endian. Raises MathError for a sum that is no sample.
void EncodeSums(WaveSampleFormat format, const double* sums, std::int32_t oscCount,
                std::int32_t frames, std::uint8_t* out);

} // namespace orvane
