// SPDX-License-Identifier: GPL-3.0-or-later
// The text form of a preset file: writing.

#include "files/ansi_text.h"
#include "files/atomic_file.h"
#include "files/preset_text_fields.h"
#include "files/text_preset.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvane {

namespace {

// Shortest text that reads back to the same single, as a TOML float: inf and
// nan by name, a NaN with another payload as a string of its bits.
std::string TomlFloat(float v) {
    if (std::isnan(v)) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        if (bits == 0x7FC00000u)
            return "nan";
        if (bits == 0xFFC00000u)
            return "-nan";
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(bits));
        return std::string("\"") + hex + "\"";
    }
    if (std::isinf(v))
        return v > 0 ? "inf" : "-inf";
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    std::string s(text, end);
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

std::string TomlNumber(double v) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    std::string s(text, end);
    if (std::isinf(v))
        return v > 0 ? "inf" : "-inf";
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

struct ValueText {
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(ExactFloat f) const { return TomlFloat(f.value); }
    std::string operator()(ShownNumber n) const { return TomlNumber(n.value); }
    std::string operator()(const std::string& s) const { return QuotedText(s); }
    std::string operator()(const ModeBytes& b) const {
        char text[20];
        std::snprintf(text, sizeof text, "[%u, %u, %u]", unsigned{b[0]}, unsigned{b[1]},
                      unsigned{b[2]});
        return text;
    }
};

void AppendFields(std::string& out, const TOscillator& o) {
    for (const TextField& f : OscillatorTextFields(o))
        out += std::string(f.key) + " = " + std::visit(ValueText{}, f.value) + "\n";
}

// The setting bytes of a record: the first 40 of its 60.
constexpr std::size_t kSettingBytes = offsetof(TOscillator, Omega);

bool SameSettings(const TOscillator& a, const TOscillator& b) {
    return std::memcmp(&a, &b, kSettingBytes) == 0;
}

} // namespace

std::string TextPresetText(const TMemPresets& presets) {
    std::string out =
        "# Orvane presets: the four memories, each with its name and its oscillators.\n"
        "# Keys left out take the values of a new oscillator (see orvane-cli(1)).\n";
    TOscBank startup{};
    FillStartupBank(startup);
    for (const TMemoryPreset& m : presets) {
        out += "\n[[memory]]\nname = ";
        const auto* name = reinterpret_cast<const char*>(m.Name.Text.data());
        out += QuotedText(AnsiToUtf8Exact(std::string_view(name, m.Name.Length))) + "\n";
        const int count = m.OscCount;
        for (int k = 0; k < count && k < BankSize; ++k) {
            out += "\n[[memory.oscillator]]\n";
            AppendFields(out, m.Oscillators[k]);
        }
        // Records past the count come back with a recall and F2 (adding an
        // oscillator); those the program would not hold there anyway are kept.
        for (int k = std::max(count, 0); k < BankSize; ++k) {
            if (SameSettings(m.Oscillators[k], startup[k]))
                continue;
            out += "\n[[memory.spare]]\nnumber = " + std::to_string(k + 1) + "\n";
            AppendFields(out, m.Oscillators[k]);
        }
    }
    return out;
}

void SaveTextPresetFile(const std::filesystem::path& path, const TMemPresets& presets) {
    const std::string text = TextPresetText(presets);
    AtomicFile file(path);
    file.Write(text.data(), text.size());
    file.Commit();
}

} // namespace orvane
