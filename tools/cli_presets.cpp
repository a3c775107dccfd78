// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli_presets.h"

#include "engine/typed_fields.h"
#include "files/ansi_text.h"
#include "files/preset_file.h"
#include "files/preset_formats.h"
#include "files/preset_text_fields.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace orvane::cli {

namespace {

// Loads a preset file into a local set of memories and either saves it again or prints it as a
// table or JSON. RunConvert and RunShow both load through LoadNamedPresets; RunShow then passes
// the set to PresetsTable or PresetsJson. Both printers walk the memories, stop at BankSize
// whatever count is stored, and take the leftover records from SpareRecords: the table only counts
// them, the JSON writes them out. Describe and JsonOscillator each turn one oscillator record into
// text.
constexpr std::size_t kSettingBytes = offsetof(TOscillator, Omega);

// Pieces put together by appending (GCC 12 warns wrongly about some forms of
// a text literal added to a string).
std::string Cat(std::initializer_list<std::string_view> parts) {
    // The parts may view temporaries such as std::to_string results: these live until the caller's
    // full expression ends, and the returned string owns its own copy.
    std::string out;
    for (std::string_view p : parts)
        out.append(p);
    return out;
}

// The stored Length bounds the text, not a terminating null, and the bytes are converted to UTF-8
// before they reach QuotedText.
std::string Name(const TMemoryPreset& m) {
    const auto* text = reinterpret_cast<const char*>(m.Name.Text.data());
    return AnsiToUtf8Exact(std::string_view(text, m.Name.Length));
}

// The records past the count that the text form keeps (see TextPresetText).
std::vector<int> SpareRecords(const TMemoryPreset& m) {
    TOscBank startup{};
    FillStartupBank(startup);
    std::vector<int> spares;
    // A negative count starts at record 0, and one of BankSize or more yields no spares. Only the
    // bytes before Omega are compared, so a difference in Omega or later fields does not make a
    // record changed. The indices are 0-based: with OscCount 2 the first candidate is index 2,
    // which the JSON numbers 3.
    for (int k = std::max(m.OscCount, 0); k < BankSize; ++k)
        if (std::memcmp(&m.Oscillators[k], &startup[k], kSettingBytes) != 0)
            spares.push_back(k);
    return spares;
}

// std::to_chars gives the fewest digits that read back as the same float, so 0.1f prints as 0.1.
// It ignores the locale that main sets, so the decimal mark is a point, which JSON needs.
std::string Shortest(float v) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// One oscillator as a row of the table, in the words of --osc.
struct Row {
    std::string waveform, frequency, amplitude, channels, phase;
};

// Unusual stored values are shown rather than hidden, so a row can hold words that --osc does not
// accept. number is 1-based and matters because oscillator 1 cannot be tied to itself.
Row Describe(const TOscillator& o, int number) {
    Row row;
    std::int32_t wave;
    // The index is copied as a signed integer and range-checked before it selects a name; a value
    // outside the table, such as -1, prints as #-1.
    std::memcpy(&wave, &o.WaveIndex, sizeof wave);
    row.waveform = wave >= 0 && wave < static_cast<int>(kWaveformNames.size())
                       ? std::string(kWaveformNames[wave])
                       : Cat({"#", std::to_string(wave)});
    // A mode counts as set only when its byte is exactly 1 and the other two are zero. Any other
    // combination makes all three false and falls through to the plain frequency with the raw mode
    // bytes.
    const bool independent = o.ModeIndependent.value == 1 && !o.ModeAdd && !o.ModeMultiply;
    const bool add = o.ModeAdd.value == 1 && !o.ModeIndependent && !o.ModeMultiply;
    const bool multiply = o.ModeMultiply.value == 1 && !o.ModeIndependent && !o.ModeAdd;
    if (IsNoiseWaveform(wave)) {
        row.frequency.assign(1, '-');
    } else if (number > 1 && add) {
        row.frequency = Cat({"osc 1 +", Shortest(o.FreqSummand), " Hz"});
    } else if (number > 1 && multiply) {
        row.frequency = Cat({"osc 1 x", Shortest(o.FreqFactor)});
    } else {
        const float init = o.FreqInit, final = o.FreqFinal;
        row.frequency = Shortest(init);
        // The comparison is by bits, so 0 and -0 count as a sweep, while two identical NaNs count
        // as fixed. A sweep flag alone also forces the long form: 1000 to 1000 with LogSweep
        // prints "1000:1000 Hz log".
        if (std::memcmp(&init, &final, sizeof init) != 0 || o.LogSweep || o.BiDirectional) {
            row.frequency += Cat({":", Shortest(final), " Hz"});
            if (o.LogSweep)
                row.frequency += " log";
            if (o.BiDirectional)
                row.frequency += " bidi";
        } else {
            row.frequency += " Hz";
        }
        // Oscillator 1 with only ModeAdd set ends up here and prints, for example, "1000 Hz (mode
        // 0,1,0)".
        if (!independent)
            row.frequency += Cat({" (mode ", std::to_string(o.ModeIndependent.value), ",",
                                  std::to_string(o.ModeAdd.value), ",",
                                  std::to_string(o.ModeMultiply.value), ")"});
    }
    const float amp = o.AmpInit;
    // Decibels need a positive finite factor. Zero becomes "silent"; a negative, infinite or NaN
    // factor is printed raw, as in "x-0.5".
    if (amp > 0.0f && std::isfinite(amp)) {
        char db[32];
        std::snprintf(db, sizeof db, "%.7g dB", ShownDb(amp));
        row.amplitude = db;
    } else {
        row.amplitude = amp == 0.0f ? "silent" : Cat({"x", Shortest(amp)});
    }
    row.channels = o.LeftOn && o.RightOn ? "both"
                   : o.LeftOn            ? "left"
                   : o.RightOn           ? "right"
                                         : "none";
    row.phase = Shortest(o.PhaseDeg);
    return row;
}

// JSON has no literal for NaN or infinity, so those become strings. A NaN is written as its bit
// pattern, such as "0x7FC00000", which keeps its sign and payload.
std::string JsonFloat(float v) {
    if (std::isnan(v)) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(bits));
        return QuotedText(hex);
    }
    if (std::isinf(v))
        return QuotedText(v > 0 ? "inf" : "-inf");
    return Shortest(v);
}

// Visitor for the field variant. ExactFloat and ShownNumber are separate types so that each gets
// its own number format; only the former goes through JsonFloat.
struct JsonValue {
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(ExactFloat f) const { return JsonFloat(f.value); }
    std::string operator()(ShownNumber n) const {
        char text[32];
        return std::string(text, std::to_chars(text, text + sizeof text, n.value).ptr);
    }
    std::string operator()(const std::string& s) const { return QuotedText(s); }
    std::string operator()(const ModeBytes& b) const {
        return Cat(
            {"[", std::to_string(b[0]), ",", std::to_string(b[1]), ",", std::to_string(b[2]), "]"});
    }
};

// A spareNumber of 0 leaves the "number" key out. The comma after that key relies on at least one
// field following it.
std::string JsonOscillator(const TOscillator& o, int spareNumber) {
    std::string out = "{";
    if (spareNumber > 0)
        out += "\"number\":" + std::to_string(spareNumber) + ",";
    bool first = true;
    for (const TextField& f : OscillatorTextFields(o)) {
        if (!first)
            out += ",";
        first = false;
        out += Cat({QuotedText(f.key), ":", std::visit(JsonValue{}, f.value)});
    }
    return out + "}";
}

} // namespace

std::string PresetsTable(const TMemPresets& presets) {
    std::string out;
    for (int k = 0; k < MemPresetCount; ++k) {
        const TMemoryPreset& m = presets[k];
        if (k > 0)
            out += "\n";
        out += "Memory " + std::to_string(k + 1) + ": " + QuotedText(Name(m)) + ", " +
               std::to_string(m.OscCount) + (m.OscCount == 1 ? " oscillator" : " oscillators");
        const std::vector<int> spares = SpareRecords(m);
        if (!spares.empty())
            out += " (and " + std::to_string(spares.size()) + " changed spare record" +
                   (spares.size() == 1 ? "" : "s") + ")";
        out += "\n";
        std::vector<Row> rows = {{"waveform", "frequency", "amplitude", "channels", "phase"}};
        for (int i = 0; i < m.OscCount && i < BankSize; ++i)
            rows.push_back(Describe(m.Oscillators[i], i + 1));
        // Only four columns are measured; phase comes last and is left unpadded, so lines carry no
        // trailing blanks. The heading is row 0 and takes part in the widths.
        std::size_t widths[4] = {};
        for (const Row& r : rows) {
            const std::string* cells[] = {&r.waveform, &r.frequency, &r.amplitude, &r.channels};
            for (int c = 0; c < 4; ++c)
                widths[c] = std::max(widths[c], cells[c]->size());
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            char number[8];
            std::snprintf(number, sizeof number, "%4s  ", i == 0 ? "#" : std::to_string(i).c_str());
            std::string line = number;
            const std::string* cells[] = {&r.waveform, &r.frequency, &r.amplitude, &r.channels};
            // Each cell is filled to its column width plus two blanks: "left" under "channels"
            // gets 8 - 4 + 2 = 6.
            for (int c = 0; c < 4; ++c)
                line += *cells[c] + std::string(widths[c] - cells[c]->size() + 2, ' ');
            out += line + r.phase + "\n";
        }
    }
    return out;
}

std::string PresetsJson(const TMemPresets& presets) {
    std::string out = "{\"memories\":[";
    for (int k = 0; k < MemPresetCount; ++k) {
        const TMemoryPreset& m = presets[k];
        out += k > 0 ? ",\n" : "\n";
        out += "{\"memory\":" + std::to_string(k + 1) + ",\"name\":" + QuotedText(Name(m)) +
               ",\"oscillators\":[";
        // Active oscillators are numbered by their position in the array, so 0 is passed; spare
        // records can have gaps between them and carry their own number.
        for (int i = 0; i < m.OscCount && i < BankSize; ++i)
            out += Cat({i > 0 ? ",\n " : "\n ", JsonOscillator(m.Oscillators[i], 0)});
        out += "],\"spare\":[";
        bool first = true;
        for (int s : SpareRecords(m)) {
            out += Cat({first ? "\n " : ",\n ", JsonOscillator(m.Oscillators[s], s + 1)});
            first = false;
        }
        out += "]}";
    }
    return out + "\n]}\n";
}

// The preset file of the command line; false when it was refused (said on err).
static bool LoadNamedPresets(const CliOptions& options, TMemPresets& presets, std::ostream& err) {
    try {
        LoadPresets(*options.presetFile, presets);
        return true;
    } catch (const EngineError& e) {
        err << "orvane-cli: " << e.what() << '\n';
        return false;
    }
}

int RunConvert(const CliOptions& options, std::ostream& err) {
    TMemPresets presets{};
    // A failed load returns before SavePresets is called, so bad input never touches the output.
    if (!LoadNamedPresets(options, presets, err))
        return kExitBadInput;
    try {
        SavePresets(*options.convertOutput, presets);
    } catch (const EngineError& e) {
        err << "orvane-cli: " << e.what() << '\n';
        return kExitWrite;
    }
    return kExitOk;
}

int RunShow(const CliOptions& options, std::ostream& out, std::ostream& err) {
    TMemPresets presets{};
    if (!LoadNamedPresets(options, presets, err))
        return kExitBadInput;
    out << (options.json ? PresetsJson(presets) : PresetsTable(presets));
    return kExitOk;
}

} // namespace orvane::cli
