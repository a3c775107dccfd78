// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli_analyze.h"

#include "engine/period_render.h"
#include "files/wave_reader.h"
#include "tools/cli_bank.h"

#include <charconv>
#include <cstdint>
#include <ostream>
#include <vector>

namespace orvane::cli {

namespace {

// Measures peak, RMS, clipping and spectral peaks of a wave file or of the rendered oscillator
// bank, and prints them as a table or as JSON. RunAnalyze picks the source; either way the samples
// pass in pieces through a SignalAnalyzer, whose Finish() gives the report that both formatters
// read. A handled failure returns its exit code before anything reaches the normal output.
constexpr std::size_t kPieceFrames = 8192;

// A number with `decimals` places and "." as the decimal mark, whatever the locale.
std::string Fixed(double value, int decimals) {
    char text[64];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    // to_chars writes no terminating zero, so the end pointer sets the length: -6.0206 with two
    // places becomes "-6.02".
    return std::string(text, end);
}

std::string ChannelName(std::size_t channel, std::size_t channels) {
    if (channels == 1)
        return "mono";
    return channel == 0 ? "left" : "right";
}

SignalReport AnalyzeWaveFile(const std::string& path) {
    WaveFileReader reader(path);
    SignalAnalyzer analyzer(reader.Rate(), reader.Channels());
    // Read counts frames but the buffer holds single samples: a stereo piece needs 8192 * 2 =
    // 16384 elements.
    const std::size_t samples = kPieceFrames * static_cast<std::size_t>(reader.Channels());
    if (reader.SampleEncoding() == WaveFileReader::Encoding::Pcm16) {
        std::vector<std::int16_t> piece(samples);
        // A result of 0 ends the loop. The last piece may be short, so the analyzer gets the count
        // actually read and never the stale rest of the buffer.
        while (const std::size_t frames = reader.Read(piece.data(), kPieceFrames))
            analyzer.Add(piece.data(), frames);
    } else if (reader.SampleEncoding() == WaveFileReader::Encoding::Pcm24) {
        // 24-bit samples travel in 32-bit integers, whose type does not tell their range; the
        // separate method name does.
        std::vector<std::int32_t> piece(samples);
        while (const std::size_t frames = reader.Read(piece.data(), kPieceFrames))
            analyzer.AddPcm24(piece.data(), frames);
    } else {
        std::vector<float> piece(samples);
        while (const std::size_t frames = reader.Read(piece.data(), kPieceFrames))
            analyzer.Add(piece.data(), frames);
    }
    return analyzer.Finish();
}

} // namespace

std::string AnalysisTable(const SignalReport& report, const std::string& source) {
    // The cast keeps the fraction of a second: 33075 frames at 22050 Hz give 1.500 s, where
    // integer division would give 1.
    std::string out = source + ": " + std::to_string(report.rate) + " Hz, " +
                      std::to_string(report.frames) + " frames (" +
                      Fixed(static_cast<double>(report.frames) / report.rate, 3) + " s)\n";
    for (std::size_t c = 0; c < report.channels.size(); ++c) {
        const ChannelReport& ch = report.channels[c];
        out += ChannelName(c, report.channels.size()) + ": peak " + Fixed(ch.peakDbfs, 2) +
               " dBFS, RMS " + Fixed(ch.rmsDbfs, 2) + " dBFS, " + std::to_string(ch.clipped) +
               " clipped\n";
        for (const SpectralPeak& p : ch.peaks)
            out += "  " + Fixed(p.frequencyHz, 1) + " Hz  " + Fixed(p.levelDbfs, 2) + " dBFS\n";
    }
    return out;
}

std::string AnalysisJson(const SignalReport& report) {
    std::string out = "{\"rate\":" + std::to_string(report.rate) +
                      ",\"frames\":" + std::to_string(report.frames) + ",\"channels\":[";
    for (std::size_t c = 0; c < report.channels.size(); ++c) {
        const ChannelReport& ch = report.channels[c];
        out += c ? ",{" : "{";
        out += "\"peak_dbfs\":" + Fixed(ch.peakDbfs, 3) + ",\"rms_dbfs\":" + Fixed(ch.rmsDbfs, 3) +
               ",\"clipped\":" + std::to_string(ch.clipped) + ",\"peaks\":[";
        // One side must be a std::string, since two character pointers cannot be added. An empty
        // peak list leaves a valid "[]".
        for (std::size_t i = 0; i < ch.peaks.size(); ++i)
            out += std::string(i ? ",{" : "{") +
                   "\"frequency_hz\":" + Fixed(ch.peaks[i].frequencyHz, 2) +
                   ",\"level_dbfs\":" + Fixed(ch.peaks[i].levelDbfs, 3) + "}";
        out += "]}";
    }
    return out + "]}\n";
}

int RunAnalyze(const CliOptions& options, std::ostream& out, std::ostream& err) {
    SignalReport report;
    std::string source;
    // The file name alone decides: whatever is not named like a preset is read as a wave file, and
    // the engine's bank stays untouched.
    if (options.presetFile && !IsPresetFileName(*options.presetFile)) {
        source = *options.presetFile;
        try {
            report = AnalyzeWaveFile(source);
        } catch (const EngineError& e) { // WaveFormatError, FileError
            err << "orvane-cli: " << e.what() << '\n';
            return kExitBadInput;
        }
    } else {
        source = options.presetFile ? *options.presetFile : std::string("--osc");
        EngineState& state = Engine();
        if (const int failed = PrepareBankRun(options, state, MemPresets(), err); failed != kExitOk)
            return failed;
        // Created only after PrepareBankRun has succeeded, because the analyzer takes its rate
        // from the prepared state.
        SignalAnalyzer analyzer(state.SampleRate, 2);
        try {
            RenderPeriod(state, INT64_MAX, [&](const std::int16_t* frames, std::int32_t count) {
                analyzer.Add(frames, static_cast<std::size_t>(count));
            });
        } catch (const MathError& e) {
            err << "orvane-cli: the bank cannot be rendered: " << e.what() << '\n';
            return kExitBankFault;
        }
        // Reached only when rendering ran to its end, so a bank that fails midway yields no
        // partial report.
        report = analyzer.Finish();
    }
    out << (options.json ? AnalysisJson(report) : AnalysisTable(report, source));
    return kExitOk;
}

} // namespace orvane::cli
