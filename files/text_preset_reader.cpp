// SPDX-License-Identifier: GPL-3.0-or-later
// The text form of a preset file: reading, with every error placed at its
// line and column and named by its key.

#include "engine/engine_error.h"
#include "engine/typed_fields.h"
#include "files/ansi_text.h"
#include "files/preset_text_fields.h"
#include "files/text_preset.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <toml++/toml.h>

namespace orvane {

// Parses the TOML text of a preset file into the four memories and reports faults as
// TextPresetError with line, column and key. ParseTextPreset has the text parsed, fills a local
// set of memories with their startup contents and lets Reader lay the given keys over it, going
// down from memory to oscillator to single value. The caller's presets are assigned last, once
// everything has passed, which is why the Reader methods may throw halfway through a record.
// Unknown keys are refused at every level, so a misspelt one cannot pass unnoticed.
TextPresetError::TextPresetError(std::string file, int line, int column, std::string key,
                                 std::string reason)
    : FileError(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                (key.empty() ? std::string() : key + ": ") + reason),
      file_(std::move(file)), line_(line), column_(column), key_(std::move(key)),
      reason_(std::move(reason)) {}

namespace {

class Reader {
public:
    explicit Reader(const std::string& source) : source_(source) { FillStartupBank(startup_); }

    // The checks below use pointers and optionals right after a failed test has called this, so it
    // must never return.
    [[noreturn]] void Fail(const toml::source_region& where, const std::string& key,
                           const std::string& reason) const {
        throw TextPresetError(source_, static_cast<int>(where.begin.line),
                              static_cast<int>(where.begin.column), key, reason);
    }

    // Memories beyond those in the text are not touched, so presets must already hold their
    // startup contents on entry. A throw can leave it partly filled.
    void ReadAll(const toml::table& root, TMemPresets& presets) const {
        for (auto&& [key, node] : root)
            if (key.str() != "memory")
                Fail(key.source(), std::string(key.str()), "unknown key");
        const toml::node* list = root.get("memory");
        if (list == nullptr)
            Fail(root.source(), "memory", "no [[memory]] table");
        const toml::array* memories = list->as_array();
        // This test also makes the unchecked as_table() calls below valid: an array such as memory
        // = [1, 2] stops here.
        if (memories == nullptr || !memories->is_array_of_tables())
            Fail(list->source(), "memory", "must be [[memory]] tables");
        // Index MemPresetCount is the first table too many, so the error points at the fifth
        // memory and not at the whole list.
        if (memories->size() > MemPresetCount)
            Fail((*memories)[MemPresetCount].source(), "memory",
                 "a preset file holds 4 memories, not " + std::to_string(memories->size()));
        for (std::size_t m = 0; m < memories->size(); ++m)
            ReadMemory(*(*memories)[m].as_table(), "memory[" + std::to_string(m + 1) + "]",
                       presets[m]);
    }

private:
    // The oscillators are read before the spare records, because their count decides which spare
    // numbers are allowed.
    void ReadMemory(const toml::table& table, const std::string& path,
                    TMemoryPreset& memory) const {
        for (auto&& [key, node] : table) {
            const std::string_view k = key.str();
            if (k != "name" && k != "oscillator" && k != "spare")
                Fail(key.source(), path + "." + std::string(k), "unknown key");
        }
        if (const toml::node* name = table.get("name"))
            ReadName(*name, path + ".name", memory);

        const toml::node* list = table.get("oscillator");
        if (list == nullptr)
            Fail(table.source(), path + ".oscillator", "a memory needs 1 to 25 oscillators");
        const toml::array* oscs = list->as_array();
        if (oscs == nullptr || !oscs->is_array_of_tables())
            Fail(list->source(), path + ".oscillator", "must be [[memory.oscillator]] tables");
        // The limit must hold before the loop below, which writes one entry of memory.Oscillators
        // for each table. With too many tables the error points at the 26th.
        if (oscs->empty() || oscs->size() > static_cast<std::size_t>(MaxOsc))
            Fail(oscs->empty() ? list->source() : (*oscs)[MaxOsc].source(), path + ".oscillator",
                 "a memory needs 1 to 25 oscillators, not " + std::to_string(oscs->size()));
        const int count = static_cast<int>(oscs->size());
        memory.OscCount = count;
        for (int k = 0; k < count; ++k)
            ReadOscillator(*(*oscs)[k].as_table(),
                           path + ".oscillator[" + std::to_string(k + 1) + "]", false,
                           static_cast<std::size_t>(k), memory.Oscillators[k]);

        const toml::node* spareList = table.get("spare");
        // Without spare tables the records past the count keep the startup contents that the
        // memory came with.
        if (spareList == nullptr)
            return;
        const toml::array* spares = spareList->as_array();
        if (spares == nullptr || !spares->is_array_of_tables())
            Fail(spareList->source(), path + ".spare", "must be [[memory.spare]] tables");
        // One slot for each record of the bank; record number n uses slot n - 1.
        std::vector<bool> seen(BankSize, false);
        for (std::size_t s = 0; s < spares->size(); ++s) {
            const toml::table& spare = *(*spares)[s].as_table();
            const std::string sparePath = path + ".spare[" + std::to_string(s + 1) + "]";
            const toml::node* number = spare.get("number");
            if (number == nullptr)
                Fail(spare.source(), sparePath + ".number", "a spare record needs its number");
            const auto n = number->value<std::int64_t>();
            // is_integer() insists on a TOML integer, so 26.0 is refused even if value() can
            // convert it. With 3 oscillators the lowest number allowed is 4, which keeps a spare
            // table from overwriting a record in use.
            if (!number->is_integer() || !n || *n <= count || *n > BankSize)
                Fail(number->source(), sparePath + ".number",
                     "must be a whole number from " + std::to_string(count + 1) + " to " +
                         std::to_string(BankSize) + " (past the oscillators in use)");
            if (seen[*n - 1])
                Fail(number->source(), sparePath + ".number",
                     "record " + std::to_string(*n) + " is given twice");
            seen[*n - 1] = true;
            ReadOscillator(spare, sparePath, true, static_cast<std::size_t>(*n - 1),
                           memory.Oscillators[*n - 1]);
        }
    }

    // The length is checked after the conversion, since the limit of 255 counts code page bytes:
    // 200 times "é" is 400 bytes in UTF-8 but only 200 in Windows-1252.
    void ReadName(const toml::node& node, const std::string& key, TMemoryPreset& memory) const {
        const std::optional<std::string> utf8 = node.value_exact<std::string>();
        if (!utf8)
            Fail(node.source(), key, "must be a string");
        std::string offending;
        const std::optional<std::string> ansi = Utf8ToAnsiExact(*utf8, &offending);
        if (!ansi)
            Fail(node.source(), key,
                 "the character '" + offending +
                     "' has no place in the preset file's code page (Windows-1252)");
        if (ansi->size() > MaxNameBytes)
            Fail(node.source(), key,
                 "the name is " + std::to_string(ansi->size()) +
                     " bytes long in the preset file's code page, at most 255 fit");
        memory.Name.Length = static_cast<std::uint8_t>(ansi->size());
        // Cleared first, so no bytes of the previous name remain behind a shorter one and get
        // saved with the record.
        memory.Name.Text.fill(0);
        std::copy(ansi->begin(), ansi->end(), memory.Name.Text.begin());
    }

    // Takes a number or a string with the raw bits: "0x3F800000" gives 1.0. The bit form can carry
    // values that decimal text cannot, such as a particular NaN.
    float ReadFloat(const toml::node& node, const std::string& key) const {
        if (const auto text = node.value_exact<std::string>()) {
            // A value kept bit for bit: "0x" and eight hex digits.
            std::uint32_t bits = 0;
            const char* end = text->data() + text->size();
            // Ten characters are the prefix and eight digits, which always fit 32 bits. from_chars
            // does not accept "0x", so it starts after it, and the test of r.ptr refuses a string
            // where it stopped early, such as "0x3F80000G".
            if (text->size() == 10 && text->starts_with("0x")) {
                const auto r = std::from_chars(text->data() + 2, end, bits, 16);
                if (r.ec == std::errc() && r.ptr == end) {
                    float v;
                    std::memcpy(&v, &bits, sizeof v);
                    return v;
                }
            }
            Fail(node.source(), key, "must be a number (or \"0x\" and 8 hex digits of its bits)");
        }
        // Asking for a double also accepts whole numbers, so 440 works like 440.0; Booleans are
        // refused explicitly.
        const std::optional<double> v = node.value<double>();
        if (!v || node.is_boolean())
            Fail(node.source(), key, "must be a number");
        const float f = static_cast<float>(*v);
        // A finite number such as 1e39 becomes infinite as a float and is refused, while an
        // infinity written as such in the text passes.
        if (std::isinf(f) && !std::isinf(*v))
            Fail(node.source(), key, "lies beyond single precision");
        return f;
    }

    // Bytes other than 0 and 1 are accepted as integers because Flag writes them that way; a byte
    // of 2 comes back as 2, not as true.
    Bool8 ReadFlag(const toml::node& node, const std::string& key) const {
        if (const auto b = node.value_exact<bool>())
            return *b;
        return Bool8Byte(node, key);
    }

    Bool8 Bool8Byte(const toml::node& node, const std::string& key) const {
        Bool8 flag{};
        flag.value = ReadByte(node, key, "must be true or false (or a byte 0 to 255)");
        return flag;
    }

    // value_exact does no conversion, so 1.0 and true are refused. The range is checked before the
    // cast, which would turn 256 into 0.
    std::uint8_t ReadByte(const toml::node& node, const std::string& key,
                          const std::string& reason) const {
        const auto i = node.value_exact<std::int64_t>();
        if (!i || *i < 0 || *i > 255)
            Fail(node.source(), key, reason);
        return static_cast<std::uint8_t>(*i);
    }

    void ReadMode(const toml::node& node, const std::string& key, TOscillator& o) const {
        const char* const choices =
            "must be \"independent\", \"add\", \"multiply\", \"none\" or three bytes";
        if (const auto name = node.value_exact<std::string>()) {
            // All three flags are assigned, so a mode set in the startup record is cleared when
            // another name is given.
            o.ModeIndependent = *name == kModeNames[0];
            o.ModeAdd = *name == kModeNames[1];
            o.ModeMultiply = *name == kModeNames[2];
            // No flag set means either "none" or an unknown name; only the unknown name is an
            // error.
            if (!o.ModeIndependent && !o.ModeAdd && !o.ModeMultiply && *name != kNoMode)
                Fail(node.source(), key, "'" + *name + "' " + choices);
            return;
        }
        const toml::array* bytes = node.as_array();
        if (bytes == nullptr || bytes->size() != 3)
            Fail(node.source(), key, choices);
        // The array form takes integers only, so [1, 1, 0] is kept byte for byte while [true,
        // true, false] is refused.
        o.ModeIndependent = Bool8Byte((*bytes)[0], key);
        o.ModeAdd = Bool8Byte((*bytes)[1], key);
        o.ModeMultiply = Bool8Byte((*bytes)[2], key);
    }

    void ReadWaveform(const toml::node& node, const std::string& key, TOscillator& o) const {
        if (const auto name = node.value_exact<std::string>()) {
            const std::optional<int> index = WaveformIndex(*name);
            if (!index)
                Fail(node.source(), key,
                     "'" + *name + "' is not a waveform (sine, square, triangle, white, pink)");
            o.WaveIndex = *index;
            return;
        }
        // An index that names no waveform is still accepted, as the writer puts such an index out
        // as a number. Only the 32-bit range is enforced, before the cast could change the value.
        const auto i = node.value_exact<std::int64_t>();
        if (!i || *i < std::numeric_limits<std::int32_t>::min() ||
            *i > std::numeric_limits<std::int32_t>::max())
            Fail(node.source(), key, "must be sine, square, triangle, white or pink");
        o.WaveIndex = static_cast<std::int32_t>(*i);
    }

    // An oscillator in use (or a spare record, which also has its number):
    // the keys given over the record the program holds there at start.
    void ReadOscillator(const toml::table& table, const std::string& path, bool spare,
                        std::size_t index, TOscillator& o) const {
        // Must come before the loop: keys left out keep these values, and a later copy would wipe
        // the keys already read.
        o = startup_[index];
        // The decibel value and both nodes are held until the loop ends, so the result does not
        // depend on the order in which the table yields amplitude_db and amp_init.
        std::optional<double> db;
        const toml::node* dbNode = nullptr;
        const toml::node* ampNode = nullptr;
        for (auto&& [k, node] : table) {
            const std::string name(k.str());
            const std::string key = path + "." + name;
            if (name == "waveform")
                ReadWaveform(node, key, o);
            else if (name == "freq_init")
                o.FreqInit = ReadFloat(node, key);
            else if (name == "freq_final")
                o.FreqFinal = ReadFloat(node, key);
            else if (name == "log_sweep")
                o.LogSweep = ReadFlag(node, key);
            else if (name == "bidirectional")
                o.BiDirectional = ReadFlag(node, key);
            else if (name == "mode")
                ReadMode(node, key, o);
            else if (name == "freq_summand")
                o.FreqSummand = ReadFloat(node, key);
            else if (name == "freq_factor")
                o.FreqFactor = ReadFloat(node, key);
            else if (name == "reserved")
                o.Reserved = ReadByte(node, key, "must be a byte 0 to 255");
            else if (name == "left")
                o.LeftOn = ReadFlag(node, key);
            else if (name == "right")
                o.RightOn = ReadFlag(node, key);
            else if (name == "phase_deg")
                o.PhaseDeg = ReadFloat(node, key);
            else if (name == "amplitude_db") {
                db = node.value<double>();
                if (!db || node.is_boolean())
                    Fail(node.source(), key, "must be a number (dBFS)");
                dbNode = &node;
            } else if (name == "amp_init") {
                o.AmpInit = ReadFloat(node, key);
                ampNode = &node;
            } else if (name == "amp_final")
                o.AmpFinal = ReadFloat(node, key);
            else if (!(spare && name == "number"))
                Fail(k.source(), key, "unknown key");
        }
        // Without amplitude_db, the amplitude is the amp_init given or else the startup one.
        if (!db)
            return;
        const std::string dbKey = path + ".amplitude_db";
        if (ampNode != nullptr) {
            // Both given: they must tell the same, so an edit of one of them
            // is never silently undone by the other.
            const float amp = o.AmpInit;
            // The match is exact: with amp_init = 0.5, amplitude_db must be -6.0206, and -6.02 is
            // refused. The test for an amplitude above 0 comes first because ShownDb needs one; a
            // NaN fails it too.
            if (!(amp > 0.0f && ShownDb(amp) == *db))
                Fail(dbNode->source(), dbKey,
                     "does not match amp_init (change one and remove the other)");
            return;
        }
        // Only amplitude_db was given, so it sets the amplitude. A MathError is turned into an
        // error that names the place and the key.
        try {
            o.AmpInit = AmplitudeFromDb(*db);
        } catch (const MathError&) {
            Fail(dbNode->source(), dbKey, "lies beyond single precision");
        }
    }

    // Kept by reference, so the string given to the constructor must outlive the Reader.
    const std::string& source_;
    TOscBank startup_{}; // the records the program holds at start
};

// The key a line sets or the table it opens, to name it with a syntax error.
std::string KeyOnLine(std::string_view text, std::size_t line) {
    std::size_t start = 0;
    for (std::size_t n = 1; n < line && start != std::string_view::npos; ++n) {
        start = text.find('\n', start);
        if (start != std::string_view::npos)
            ++start;
    }
    if (start == std::string_view::npos)
        return {};
    // On a last line without a line break find gives npos, and substr cuts the oversized length to
    // the end of the text.
    std::string_view row = text.substr(start, text.find('\n', start) - start);
    // Strips blanks, table brackets and the carriage return of a CRLF line, so
    // "[[memory.oscillator]]" becomes "memory.oscillator".
    const auto trim = [](std::string_view s) {
        const auto b = s.find_first_not_of(" \t[");
        const auto e = s.find_last_not_of(" \t]\r");
        return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
    };
    // A line with an equals sign is named by what stands before it: "freq_init = 4x" gives
    // "freq_init".
    const auto eq = row.find('=');
    if (eq != std::string_view::npos)
        return trim(row.substr(0, eq));
    const auto first = row.find_first_not_of(" \t");
    if (first != std::string_view::npos && row[first] == '[')
        return trim(row);
    // With an empty key the error message leaves out the key part.
    return {};
}

} // namespace

void ParseTextPreset(std::string_view text, const std::string& sourceName, TMemPresets& presets) {
    // Built before parsing, so that the handler below can report syntax errors through its Fail.
    const Reader reader(sourceName);
    toml::table root;
    try {
        root = toml::parse(text, sourceName);
    } catch (const toml::parse_error& e) {
        reader.Fail(e.source(), KeyOnLine(text, e.source().begin.line),
                    std::string(e.description()));
    }
    // Memories the text leaves out hold what memories hold at start.
    TMemPresets loaded{};
    // The startup memories are made from an engine state, whose bank has to be filled before
    // InitStartupMemPresets gets it.
    EngineState startup;
    FillStartupBank(startup.OscBank);
    InitStartupMemPresets(loaded, startup);
    reader.ReadAll(root, loaded);
    // The only write to the caller's presets; every error above leaves by an exception before it.
    presets = loaded;
}

} // namespace orvane
