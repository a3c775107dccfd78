// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/preset_text_fields.h"

#include "engine/number_text.h"
#include "engine/typed_fields.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvane {

namespace {

// Turns an oscillator record into the keys and values of the text form, and holds the helpers that
// format decibels and quoted text. OscillatorTextFields lists the settings in a fixed order; Flag
// and Mode give a readable value for ordinary bytes and the raw bytes otherwise, so that unusual
// records survive the trip through text. The text reader compares amplitude_db with the result of
// ShownDb, so a change to its rounding also changes which files are accepted.
TextValue Flag(Bool8 b) {
    if (b.value <= 1)
        return b.value == 1;
    return std::int64_t{b.value};
}

// Compares bytes, not truth values: 0, 2, 0 stays three bytes, because the name "add" would read
// back as 0, 1, 0.
TextValue Mode(const TOscillator& o) {
    const ModeBytes bytes = {o.ModeIndependent.value, o.ModeAdd.value, o.ModeMultiply.value};
    if (bytes == ModeBytes{0, 0, 0})
        return std::string(kNoMode);
    for (int i = 0; i < 3; ++i) {
        ModeBytes one{0, 0, 0};
        one[i] = 1;
        if (bytes == one)
            return std::string(kModeNames[i]);
    }
    return bytes;
}

} // namespace

// The number goes through its own text and back, so it equals what a reader gets from the printed
// digits and can be compared with ==. An amplitude of 0.5 gives -6.0206.
double ShownDb(float amplitude) {
    const std::string text =
        FormatGeneral(20.0 * std::log10(static_cast<double>(amplitude)), 7, 3, ".");
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value,
                    std::chars_format::general | std::chars_format::scientific);
    return value;
}

std::string QuotedText(std::string_view utf8) {
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        unsigned code = 0x100; // none
        if (c < 0x20 || c == 0x7F)
            code = c;
        else if (c == 0xC2 && i + 1 < utf8.size() &&
                 static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(utf8[i + 1]) <= 0x9F)
            code = static_cast<unsigned char>(utf8[++i]);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (code <= 0xFF) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", code);
            out += escaped;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

std::vector<TextField> OscillatorTextFields(const TOscillator& o) {
    std::vector<TextField> fields;
    std::int32_t wave;
    std::memcpy(&wave, &o.WaveIndex, sizeof wave);
    if (wave >= 0 && wave < static_cast<int>(kWaveformNames.size()))
        fields.push_back({"waveform", std::string(kWaveformNames[wave])});
    else
        fields.push_back({"waveform", std::int64_t{wave}});
    fields.push_back({"freq_init", ExactFloat{o.FreqInit}});
    fields.push_back({"freq_final", ExactFloat{o.FreqFinal}});
    fields.push_back({"log_sweep", Flag(o.LogSweep)});
    fields.push_back({"bidirectional", Flag(o.BiDirectional)});
    fields.push_back({"mode", Mode(o)});
    fields.push_back({"freq_summand", ExactFloat{o.FreqSummand}});
    fields.push_back({"freq_factor", ExactFloat{o.FreqFactor}});
    if (o.Reserved != 0)
        fields.push_back({"reserved", std::int64_t{o.Reserved}});
    fields.push_back({"left", Flag(o.LeftOn)});
    fields.push_back({"right", Flag(o.RightOn)});
    fields.push_back({"phase_deg", ExactFloat{o.PhaseDeg}});
    // Zero, negative and NaN amplitudes fail the test below and get no decibel line; amp_init
    // alone carries them.
    const float amp = o.AmpInit;
    if (amp > 0.0f)
        fields.push_back({"amplitude_db", ShownNumber{ShownDb(amp)}});
    fields.push_back({"amp_init", ExactFloat{amp}});
    fields.push_back({"amp_final", ExactFloat{o.AmpFinal}});
    return fields;
}

} // namespace orvane
