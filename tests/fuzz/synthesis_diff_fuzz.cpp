// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target comparing the fast synthesis paths with the plain one. The
// input is a memory block as a preset file holds it, behind a few control
// bytes; the bank is recalled from it as the program does, the run is
// prepared for the given duration and rate, and the same frames are then
// rendered five ways from identical states:
//   plain:    MixChannel(0), MixChannel(1), one count on, frame by frame;
//   frame:    MixFrame, one count on, frame by frame;
//   block:    MixFrames in runs of the lengths the input chooses;
//   generic:  MixFramesGeneric (no AVX2 block steps and sums) in the same runs;
//   portable: MixFrames with no AVX2 kernel at all, in the same runs;
//   sums:     MixSums in the same runs, each sum converted to a sample.
// Every sample, every fault (its text and its frame) and the state left
// behind (all records, pink rows, SampleCounter, the random source) must be
// identical; anything else aborts with a description of the difference.
// The same runs with the precise synthesis on must draw the same noise and
// count the same frames wherever neither faults.
//
// Input layout (shorter inputs are completed from the start-up memory):
//   byte 0       sampling rate, an index into the six rates of the settings
//   bytes 1-2    frames to render, little-endian, at most 2048
//   bytes 3-6    duration in seconds, a float
//   bytes 7-14   seed of the random source
//   byte 15      seed of the run lengths
//   bytes 16-    the 1820-byte memory block (26 records, name, count)

#include "engine/avx2_kernels.h"
#include "engine/block_render.h"
#include "engine/engine_error.h"
#include "engine/frame_sums.h"
#include "engine/oscillator_bank.h"
#include "engine/run_preparation.h"
#include "engine/synthesis.h"
#include "engine/synthesis_detail.h"
#include "files/memory_presets.h"
#include "tests/engine/plain_run.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace orvane;

constexpr std::int32_t kRates[] = {8000, 11025, 22050, 44100, 48000, 96000};
constexpr std::size_t kControlBytes = 16;
constexpr int kMaxFrames = 2048;

struct Control {
    std::int32_t rate = 22050;
    int frames = 0;
    float duration = 1.0f;
    std::uint64_t noiseSeed = 0;
    std::uint8_t runSeed = 0;
};

using orvane::test::PlainRun;
using Rendered = orvane::test::RunResult;

template <typename T> T Read(const std::uint8_t* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

[[noreturn]] void Differ(const char* path, const std::string& what) {
    std::fprintf(stderr, "%s differs from the plain evaluation: %s\n", path, what.c_str());
    std::abort();
}

Rendered FrameByFrame(EngineState& s, int frames) {
    Rendered r;
    for (int i = 0; i < frames; ++i) {
        std::int16_t left = 0, right = 0;
        try {
            MixFrame(s, left, right);
        } catch (const MathError& e) {
            r.fault = e.what();
            return r;
        }
        r.samples.push_back(left);
        r.samples.push_back(right);
        ++s.SampleCounter;
    }
    return r;
}

using RunRenderer = void (*)(EngineState&, std::int16_t*, std::int32_t);

// MixSums, each sum converted as MixFrames converts it (the frames before a
// fault too).
void SumsAsSamples(EngineState& s, std::int16_t* out, std::int32_t frames) {
    std::vector<double> sums(2 * static_cast<std::size_t>(frames));
    const std::int32_t start = s.SampleCounter;
    auto convert = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = synthesis_detail::SampleFromSum(sums[i], s.OscCount);
    };
    try {
        MixSums(s, sums.data(), frames);
    } catch (const MathError&) {
        convert(2 * static_cast<std::size_t>(s.SampleCounter - start));
        throw;
    }
    convert(sums.size());
}

// Runs of MixFrames (or another renderer of runs); after a fault only the
// frames before the faulting one count, as SampleCounter tells.
Rendered InRuns(EngineState& s, int frames, std::uint8_t runSeed, RunRenderer render,
                const char* path) {
    Rendered r;
    std::uint32_t lcg = runSeed * 2654435761u + 1u;
    int done = 0;
    while (done < frames) {
        lcg = lcg * 1664525u + 1013904223u;
        // Lengths around the block and group sizes, now and then long ones.
        static constexpr int kLengths[] = {1, 2, 7, 8, 9, 16, 27, 28, 29, 111, 112, 113, 224, 4096};
        const int run = std::min(frames - done, kLengths[(lcg >> 16) % std::size(kLengths)]);
        std::vector<std::int16_t> block(2 * static_cast<std::size_t>(run), 0x5555);
        const std::int32_t start = s.SampleCounter;
        try {
            render(s, block.data(), run);
        } catch (const MathError& e) {
            r.fault = e.what();
            const std::size_t kept = 2 * static_cast<std::size_t>(s.SampleCounter - start);
            if (kept > block.size())
                Differ(path, "SampleCounter past the run at a fault");
            r.samples.insert(r.samples.end(), block.begin(), block.begin() + kept);
            return r;
        }
        if (s.SampleCounter != start + run)
            Differ(path, "not one count per frame");
        r.samples.insert(r.samples.end(), block.begin(), block.end());
        done += run;
    }
    return r;
}

void Compare(const char* path, const Rendered& plain, EngineState& ps, const Rendered& other,
             EngineState& os) {
    if (plain.fault != other.fault)
        Differ(path, "fault \"" + plain.fault.value_or("none") + "\" against \"" +
                         other.fault.value_or("none") + "\"");
    if (plain.samples.size() != other.samples.size())
        Differ(path, std::to_string(plain.samples.size() / 2) + " frames against " +
                         std::to_string(other.samples.size() / 2));
    for (std::size_t i = 0; i < plain.samples.size(); ++i)
        if (plain.samples[i] != other.samples[i])
            Differ(path, "frame " + std::to_string(i / 2) + (i % 2 ? " right " : " left ") +
                             std::to_string(plain.samples[i]) + " against " +
                             std::to_string(other.samples[i]));
    if (std::memcmp(ps.OscBank.data(), os.OscBank.data(), sizeof ps.OscBank) != 0)
        Differ(path, "records left behind");
    if (std::memcmp(ps.PinkRows.data(), os.PinkRows.data(), sizeof ps.PinkRows) != 0)
        Differ(path, "pink rows left behind");
    if (ps.SampleCounter != os.SampleCounter)
        Differ(path, "SampleCounter left behind");
    UniformRandom pr = ps.Random, orr = os.Random;
    if (pr.Next() != orr.Next())
        Differ(path, "random source left behind");
}

Control ReadControl(const std::uint8_t* data, std::size_t size) {
    std::uint8_t bytes[kControlBytes] = {2, 0x00, 0x08, 0, 0, 0x80, 0x3f}; // 22050 Hz, 2048, 1 s
    std::memcpy(bytes, data, std::min(size, kControlBytes));
    Control c;
    c.rate = kRates[bytes[0] % std::size(kRates)];
    c.frames = Read<std::uint16_t>(bytes + 1) % (kMaxFrames + 1);
    c.duration = Read<float>(bytes + 3);
    c.noiseSeed = Read<std::uint64_t>(bytes + 7);
    c.runSeed = bytes[15];
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TMemPresets startup = [] {
        TMemPresets p{};
        EngineState s;
        FillStartupBank(s.OscBank);
        InitStartupMemPresets(p, s);
        return p;
    }();
    const Control control = ReadControl(data, size);
    TMemPresets presets = startup;
    if (size > kControlBytes)
        std::memcpy(&presets[0], data + kControlBytes,
                    std::min(size - kControlBytes, sizeof(TMemoryPreset)));

    EngineState plain{.Random = UniformRandom(control.noiseSeed)};
    plain.SampleRate = control.rate;
    FillStartupBank(plain.OscBank);
    try {
        MemRecall(presets, 1, plain); // a count outside 1..25 is refused here
        PrepareRun(plain, control.duration);
    } catch (const std::out_of_range&) {
        return 0;
    } catch (const MathError&) {
        return 0;
    }

    EngineState frame = plain, block = plain, generic = plain, portable = plain, sums = plain,
                precise = plain, precisePortable = plain;
    const Rendered p = PlainRun(plain, control.frames);
    Compare("MixFrame", p, plain, FrameByFrame(frame, control.frames), frame);
    Compare("MixFrames", p, plain,
            InRuns(block, control.frames, control.runSeed, MixFrames, "MixFrames"), block);
    Compare("MixFramesGeneric", p, plain,
            InRuns(generic, control.frames, control.runSeed, MixFramesGeneric, "MixFramesGeneric"),
            generic);
    AllowAvx2Kernels(false);
    Compare("portable MixFrames", p, plain,
            InRuns(portable, control.frames, control.runSeed, MixFrames, "portable MixFrames"),
            portable);
    AllowAvx2Kernels(true);
    Compare("MixSums", p, plain,
            InRuns(sums, control.frames, control.runSeed, SumsAsSamples, "MixSums"), sums);
    // The precise synthesis: other samples, but the same noise drawn, and the
    // same frames counted, wherever neither faulted.
    precise.PreciseSynthesis = true;
    const Rendered q = InRuns(precise, control.frames, control.runSeed, MixFrames, "precise");
    // With the portable kernels alone, the precise samples are the same too.
    precisePortable.PreciseSynthesis = true;
    AllowAvx2Kernels(false);
    Compare("portable precise", q, precise,
            InRuns(precisePortable, control.frames, control.runSeed, MixFrames, "portable precise"),
            precisePortable);
    AllowAvx2Kernels(true);
    if (!p.fault && !q.fault) {
        UniformRandom pr = plain.Random, qr = precise.Random;
        if (pr.Next() != qr.Next())
            Differ("precise", "random source left behind");
        if (std::memcmp(plain.PinkRows.data(), precise.PinkRows.data(), sizeof plain.PinkRows) != 0)
            Differ("precise", "pink rows left behind");
        if (plain.SampleCounter != precise.SampleCounter)
            Differ("precise", "SampleCounter left behind");
    }
    return 0;
}
