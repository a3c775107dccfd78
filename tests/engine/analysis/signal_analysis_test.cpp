// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis against signals whose answers are known: sines at levels and
// frequencies on and between bins, two close tones, white and pink noise,
// hand-made sample sequences for the levels and clip counts, and banks
// rendered by the engine (channels, clipping).

#include "engine/analysis/signal_analysis.h"
#include "engine/period_render.h"
#include "engine/run_preparation.h"
#include "tests/engine/analysis/test_signals.h"

#include <cmath>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::Tone;

// Feeds the whole signal in one call. The analyzer counts frames, not samples, so the length is
// divided by the channel count, which must not be 0.
SignalReport Analyze(const std::vector<float>& interleaved, int rate, int channels) {
    SignalAnalyzer analyzer(rate, channels);
    analyzer.Add(interleaved.data(), interleaved.size() / static_cast<std::size_t>(channels));
    return analyzer.Finish();
}

struct SineCase {
    int rate;
    double hz;
    double dbfs;
    double seconds;
};

class SineAccuracy : public ::testing::TestWithParam<SineCase> {};

// The level is that of the sine's crest. Its RMS lies 3.0103 dB lower, the ratio of 1 to the
// square root of 2, so a sine at -6 dBFS must read about -9.01.
TEST_P(SineAccuracy, LevelsAndStrongestPeakAreTheSine) {
    const SineCase c = GetParam();
    const auto frames = static_cast<std::size_t>(c.rate * c.seconds);
    const SignalReport report = Analyze(test::Tones({{{c.hz, c.dbfs}}}, c.rate, frames), c.rate, 1);
    ASSERT_EQ(report.channels.size(), 1u);
    const ChannelReport& ch = report.channels[0];
    EXPECT_NEAR(ch.peakDbfs, c.dbfs, 0.05);
    EXPECT_NEAR(ch.rmsDbfs, c.dbfs - 3.0103, 0.05);
    EXPECT_EQ(ch.clipped, 0u);
    ASSERT_FALSE(ch.peaks.empty());
    EXPECT_NEAR(ch.peaks[0].frequencyHz, c.hz, report.resolutionHz);
    EXPECT_NEAR(ch.peaks[0].levelDbfs, c.dbfs, 0.1);
    // One sine is one peak: nothing else within the range peaks are taken from.
    EXPECT_EQ(ch.peaks.size(), 1u);
}

// The rows vary the rate, the level and the length. The last has 48000 times 0.05, or 2400 frames.
INSTANTIATE_TEST_SUITE_P(
    Table, SineAccuracy,
    ::testing::Values(SineCase{48000, 1000.0, -6.0, 2.0}, SineCase{44100, 1000.0, -6.0, 2.0},
                      SineCase{96000, 1000.0, -6.0, 1.0},
                      // between two bins, where a plain window loses up to 1.4 dB
                      SineCase{44100, 1000.0 + 44100.0 / 16384 / 2, -6.0, 2.0},
                      SineCase{8000, 3001.7, -20.0, 3.0}, SineCase{22050, 57.3, -40.0, 4.0},
                      // shorter than one block: analysed as one short block
                      SineCase{48000, 1000.0, -6.0, 0.05}));

TEST(SignalAnalysis, TwoSinesATenthApartAreBothFoundAndResolved) {
    const int rate = 44100;
    const SignalReport report =
        Analyze(test::Tones({{{1000.0, -20.0}, {1100.0, -20.0}}}, rate, 2 * rate), rate, 1);
    const auto& peaks = report.channels[0].peaks;
    ASSERT_GE(peaks.size(), 2u);
    // The tones are equally loud, so either may come first in the list. Sorting the two
    // frequencies keeps the test independent of that.
    const double low = std::min(peaks[0].frequencyHz, peaks[1].frequencyHz);
    const double high = std::max(peaks[0].frequencyHz, peaks[1].frequencyHz);
    EXPECT_NEAR(low, 1000.0, report.binHz);
    EXPECT_NEAR(high, 1100.0, report.binHz);
    EXPECT_NEAR(peaks[0].levelDbfs, -20.0, 0.1);
    EXPECT_NEAR(peaks[1].levelDbfs, -20.0, 0.1);
    // Between them the spectrum falls far below both: resolved, not one hump.
    const auto middle = static_cast<std::size_t>(1050.0 / report.binHz);
    // The limit of -80 is 60 dB below the tones, so one broad hump covering both could not pass.
    EXPECT_LT(PowerToDbfs(report.channels[0].spectrumPower[middle]), -80.0);
}

// Octave bands from 100 Hz to 10 kHz (the last one shorter).
const std::vector<std::pair<double, double>> kBands = {
    {100, 200}, {200, 400}, {400, 800}, {800, 1600}, {1600, 3200}, {3200, 6400}, {6400, 10000}};

// Band levels are mean powers, so an octave twice as wide does not read 3 dB higher and flat noise
// gives equal values. The level 0.1 is an RMS value: 20 times log10 of 0.1 is -20 dBFS.
TEST(SignalAnalysis, WhiteNoiseIsFlatWithinOneDecibel) {
    const int rate = 44100;
    const SignalReport report = Analyze(test::WhiteNoise(20 * rate, 0.1, 7), rate, 1);
    const auto& power = report.channels[0].spectrumPower;
    const double reference = test::BandLevelDb(power, report.binHz, 100, 10000);
    for (const auto& [low, high] : kBands)
        EXPECT_NEAR(test::BandLevelDb(power, report.binHz, low, high), reference, 1.0)
            << low << " Hz to " << high << " Hz";
    EXPECT_NEAR(report.channels[0].rmsDbfs, -20.0, 0.05);
}

// The power of pink noise falls as 1/f. Adding 10 log10 of the band's centre cancels that slope,
// so the corrected levels can be compared like those of white noise. The centre of 800 to 1600 Hz
// is about 1131 Hz; an octave higher it doubles, which adds the 3.01 dB lost.
TEST(SignalAnalysis, PinkNoiseFallsThreeDecibelsPerOctave) {
    const int rate = 44100;
    const SignalReport report = Analyze(test::PinkNoise(1 << 20, 0.1, 11), rate, 1);
    const auto& power = report.channels[0].spectrumPower;
    // A band's mean power, compared at the band's geometric centre.
    const auto centred = [&](double low, double high) {
        return test::BandLevelDb(power, report.binHz, low, high) +
               10.0 * std::log10(std::sqrt(low * high));
    };
    const double reference = centred(800, 1600);
    for (const auto& [low, high] : kBands)
        EXPECT_NEAR(centred(low, high), reference, 1.0) << low << " Hz to " << high << " Hz";
}

TEST(SignalAnalysis, LevelsAndClipsOfSixteenBitSamplesAreExact) {
    // A square wave of half full scale, with two samples at the limits.
    std::vector<std::int16_t> samples(1000);
    // The sign changes after every 10 samples. A square wave stays at its crest, so RMS and peak
    // agree: 16384 / 32768 is 0.5, or -6.0206 dB.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / 10) % 2 ? -16384 : 16384;
    LevelMeter square;
    square.Add(samples.data(), samples.size());
    EXPECT_NEAR(square.PeakDbfs(), -6.0206, 1e-4);
    EXPECT_NEAR(square.RmsDbfs(), -6.0206, 1e-4);
    EXPECT_EQ(square.Clipped(), 0u);

    // Only the two end values of the type count as clipped: 32767 twice and -32768 once make 3.
    // Their neighbours 32766 and -32767 do not.
    const std::int16_t edges[] = {32767, -32768, 32766, -32767, 0, 32767};
    LevelMeter meter;
    meter.Add(edges, 6);
    EXPECT_EQ(meter.Clipped(), 3u);
    EXPECT_NEAR(meter.PeakDbfs(), 0.0, 1e-12); // -32768 is full scale
    EXPECT_EQ(meter.Samples(), 6u);

    // One channel of interleaved frames, read with a stride.
    const std::int16_t frames[] = {32767, 1, -32768, 2, 5, 3};
    LevelMeter right;
    // Starting at index 1 with a stride of 2 reads 1, 2 and 3. Reading the other channel by
    // mistake would show up as two clipped samples.
    right.Add(frames + 1, 3, 2);
    EXPECT_EQ(right.Clipped(), 0u);
    EXPECT_NEAR(right.Peak(), 3.0 / 32768, 1e-15);
}

// Floats clip from full scale upwards with either sign, so 1.0, -1.0 and 1.5 count. The peak is
// not cut at full scale: 1.5 reads about 3.52 dB above it.
TEST(SignalAnalysis, FloatSamplesClipAtFullScale) {
    const float samples[] = {1.0f, -1.0f, 0.999f, 1.5f, -0.25f};
    LevelMeter meter;
    meter.Add(samples, 5);
    EXPECT_EQ(meter.Clipped(), 3u);
    EXPECT_NEAR(meter.PeakDbfs(), 20.0 * std::log10(1.5), 1e-9);
}

// The logarithm of zero has no finite value, so silence is reported as a fixed floor. That floor
// is assigned rather than computed, which is why exact comparison works.
TEST(SignalAnalysis, SilenceHasTheFloorAndNoPeaks) {
    const SignalReport report = Analyze(std::vector<float>(2 * 48000, 0.0f), 48000, 2);
    for (const ChannelReport& ch : report.channels) {
        EXPECT_EQ(ch.peakDbfs, kSilenceDbfs);
        EXPECT_EQ(ch.rmsDbfs, kSilenceDbfs);
        EXPECT_TRUE(ch.peaks.empty());
    }
    EXPECT_EQ(report.frames, 48000u);
}

// A bank of oscillators in its start-up form at the given rate.
EngineState Bank(std::initializer_list<TOscillator> oscillators, std::int32_t rate) {
    EngineState state{.Random = UniformRandom(3)};
    FillStartupBank(state.OscBank);
    int k = 0;
    for (const TOscillator& o : oscillators)
        state.OscBank[k++] = o;
    state.OscCount = k;
    state.SampleRate = rate;
    return state;
}

TOscillator Sine(float hz, float dbfs, bool left, bool right) {
    TOscillator o = StartupOscillator();
    // Equal first and final values for frequency and amplitude make a steady tone. The level
    // becomes a factor: 6 dB is about 1.995 and -6 dB about 0.501.
    o.FreqInit = o.FreqFinal = hz;
    o.AmpInit = o.AmpFinal = std::pow(10.0f, dbfs / 20.0f);
    o.LeftOn = left;
    o.RightOn = right;
    return o;
}

// Works on its own copy of the state, since preparing and rendering take it along. PrepareRun must
// come before RenderPeriod. With INT64_MAX as the limit, the period set by the given seconds ends
// the render.
SignalReport AnalyzeBank(EngineState state, double seconds) {
    SignalAnalyzer analyzer(state.SampleRate, 2);
    PrepareRun(state, seconds);
    RenderPeriod(state, INT64_MAX, [&](const std::int16_t* frames, std::int32_t count) {
        analyzer.Add(frames, static_cast<std::size_t>(count));
    });
    return analyzer.Finish();
}

TEST(SignalAnalysis, LeftAndRightOnlyOscillatorsAppearOnlyInTheirChannel) {
    const SignalReport report =
        AnalyzeBank(Bank({Sine(440, 0, true, false), Sine(3000, 0, false, true)}, 48000), 1.0);
    ASSERT_EQ(report.channels.size(), 2u);
    const auto& left = report.channels[0];
    const auto& right = report.channels[1];
    ASSERT_EQ(left.peaks.size(), 1u);
    ASSERT_EQ(right.peaks.size(), 1u);
    EXPECT_NEAR(left.peaks[0].frequencyHz, 440.0, report.binHz);
    EXPECT_NEAR(right.peaks[0].frequencyHz, 3000.0, report.binHz);
    // The mix divides by the oscillator count: each sine at -6 dBFS.
    EXPECT_NEAR(left.peakDbfs, -6.02, 0.05);
    EXPECT_NEAR(right.peaks[0].levelDbfs, -6.02, 0.1);
    // Rounds to the nearest bin, as plain truncation could pick the one below the tone.
    const auto bin = [&](double hz) { return static_cast<std::size_t>(hz / report.binHz + 0.5); };
    // Each channel is checked at the other's frequency, so even a faint crossing between left and
    // right would show.
    EXPECT_LT(PowerToDbfs(left.spectrumPower[bin(3000)]), -100.0);
    EXPECT_LT(PowerToDbfs(right.spectrumPower[bin(440)]), -100.0);
}

// With one oscillator the mix divides by 1, so the factor of about 1.995 goes beyond full scale.
// Its samples are held at the limits, which reads as 0 dBFS with clipped samples. At -6 dB the
// level passes unchanged.
TEST(SignalAnalysis, ALoudBankReportsClippingAQuietOneDoesNot) {
    const SignalReport loud = AnalyzeBank(Bank({Sine(1000, 6, true, true)}, 44100), 0.5);
    const SignalReport quiet = AnalyzeBank(Bank({Sine(1000, -6, true, true)}, 44100), 0.5);
    for (int c = 0; c < 2; ++c) {
        EXPECT_GT(loud.channels[c].clipped, 0u);
        EXPECT_NEAR(loud.channels[c].peakDbfs, 0.0, 0.01);
        EXPECT_EQ(quiet.channels[c].clipped, 0u);
        EXPECT_NEAR(quiet.channels[c].peakDbfs, -6.0, 0.05);
    }
}

// One second at 8000 frames per second is a period of 8000. The lower of limit and period ends the
// render, and the returned count must equal the frames handed to the callback.
TEST(SignalAnalysis, RenderPeriodStopsAtTheLimitOrThePeriod) {
    EngineState state = Bank({Sine(1000, 0, true, true)}, 8000);
    std::int64_t seen = 0;
    const auto count = [&](const std::int16_t*, std::int32_t frames) { seen += frames; };
    PrepareRun(state, 1.0);
    EXPECT_EQ(RenderPeriod(state, 5000, count), 5000);
    EXPECT_EQ(seen, 5000);
    seen = 0;
    // Prepared anew so that the second render has a full period before it instead of following on
    // from frame 5000.
    PrepareRun(state, 1.0);
    EXPECT_EQ(RenderPeriod(state, INT64_MAX, count), 8000);
    EXPECT_EQ(seen, 8000);
}

} // namespace
} // namespace orvane
