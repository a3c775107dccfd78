// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli_osc_spec.h"

#include "engine/engine_error.h"
#include "engine/number_text.h"
#include "engine/typed_fields.h"

#include <optional>
#include <stdexcept>

namespace orvane::cli {

namespace {

// Reads the text of an --osc option into a TOscillator and places a list of them in the bank.
// OscillatorFromSpec builds one SpecReader per text; Read splits it with Words, takes the first
// word as the waveform and hands the others to ReadWord in whatever order they come. The reader
// starts from the start-up oscillator and changes only what the words name, while its flags catch
// repeats and words that do not fit together. Words it does not accept end in Refuse, whose
// OscSpecError the command line parser turns into a usage error.
[[noreturn]] void Refuse(const std::string& message) {
    throw OscSpecError(message);
}

std::string Quoted(std::string_view word) {
    std::string quoted(1, '\'');
    quoted.append(word);
    quoted.push_back('\'');
    return quoted;
}

// Splits at runs of blanks and tabs, so doubled, leading and trailing ones give no empty words.
// The views point into spec and are valid only as long as its characters are.
std::vector<std::string_view> Words(std::string_view spec) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < spec.size()) {
        const std::size_t start = spec.find_first_not_of(" \t", at);
        if (start == std::string_view::npos)
            break;
        // The last word has no blank after it; find_first_of then returns npos, which min brings
        // down to the end of the text.
        const std::size_t end = std::min(spec.find_first_of(" \t", start), spec.size());
        words.push_back(spec.substr(start, end - start));
        at = end;
    }
    return words;
}

bool EndsWithDb(std::string_view word) {
    if (word.size() < 2)
        return false;
    const std::string_view unit = word.substr(word.size() - 2);
    return (unit[0] == 'd' || unit[0] == 'D') && (unit[1] == 'b' || unit[1] == 'B');
}

// Good for a single spec: neither the oscillator nor the flags are reset, so a second Read would
// start from the first one's leftovers.
class SpecReader {
public:
    SpecReader(int number, std::string_view separator) : number_(number), separator_(separator) {}

    TOscillator Read(std::string_view spec) {
        const std::vector<std::string_view> words = Words(spec);
        if (words.empty())
            Refuse("an oscillator needs at least its waveform (sine, square, triangle, white, "
                   "pink)");
        const std::optional<int> wave = WaveformIndex(words[0]);
        if (!wave)
            Refuse(Quoted(words[0]) + " is not a waveform");
        // Has to be set before the other words are read, because Frequency looks at it to refuse a
        // frequency for noise.
        o_.WaveIndex = *wave;
        for (std::size_t i = 1; i < words.size(); ++i)
            ReadWord(words[i]);
        // Checked only at the end, since "sine log 100:10000" names the scale before the sweep.
        if ((log_ || bidi_) && !sweep_)
            Refuse(Quoted(log_ ? "log" : "bidi") + " belongs to a sweep (FROM:TO)");
        return o_;
    }

private:
    // The order of the tests decides what a word means. "+5dB" is caught by its unit and read as
    // an amplitude before the plus sign could make it a tied frequency, and whatever matches no
    // pattern must be a plain frequency.
    void ReadWord(std::string_view word) {
        if (word == "log" || word == "bidi") {
            bool& flag = word == "log" ? log_ : bidi_;
            Once(flag, word);
            if (word == "log")
                o_.LogSweep = true;
            else
                o_.BiDirectional = true;
        } else if (word == "left" || word == "right") {
            // "left" alone gives left on and right off. With "left right" the second word finds
            // both flags set and turns both on again, while naming neither leaves the start-up
            // setting.
            Once(word == "left" ? left_ : right_, word);
            // Only the channels named: the tick of the other one is cleared.
            o_.LeftOn = left_;
            o_.RightOn = right_;
        } else if (word.starts_with("phase=")) {
            Once(phase_, word, "the phase");
            o_.PhaseDeg = Number(word.substr(6), word, "a phase");
        } else if (EndsWithDb(word)) {
            Once(amplitude_, word, "the amplitude");
            ReadAmplitude(word);
        } else if (word.starts_with('+') || word.starts_with('x')) {
            Frequency(word);
            // A tied frequency is worked out from oscillator 1, which therefore needs one of its
            // own.
            if (number_ == 1)
                Refuse("the first oscillator cannot be tied");
            const float value = Number(word.substr(1), word, "a frequency");
            // Entering the summand or factor field selects its mode.
            o_.ModeIndependent = false;
            o_.ModeAdd = word[0] == '+';
            o_.ModeMultiply = word[0] == 'x';
            if (word[0] == '+')
                o_.FreqSummand = value;
            else
                o_.FreqFactor = value;
        } else if (word.find(':') != std::string_view::npos) {
            Frequency(word);
            const std::size_t colon = word.find(':');
            const std::string_view from = word.substr(0, colon), to = word.substr(colon + 1);
            // Refuses "100:" and ":100" for the missing side and "1:2:3" for the second colon left
            // in to.
            if (from.empty() || to.empty() || to.find(':') != std::string_view::npos)
                Refuse(Quoted(word) + ": a sweep needs two frequencies");
            o_.FreqInit = Number(from, word, "a frequency");
            o_.FreqFinal = Number(to, word, "a frequency");
            sweep_ = true;
        } else {
            Frequency(word);
            const float value =
                Number(word, word, "a frequency",
                       "is neither a frequency, an amplitude, a channel nor a phase");
            // Equal start and end frequencies make a fixed tone. sweep_ stays false, so log and
            // bidi are refused with it.
            o_.FreqInit = value;
            o_.FreqFinal = value;
        }
    }

    // A word that sets the frequency: one per oscillator, none for noise.
    void Frequency(std::string_view word) {
        // Shared by the tied, swept and plain forms, so "1000 x2" is refused as a second
        // frequency.
        if (IsNoiseWaveform(o_.WaveIndex))
            Refuse(Quoted(word) + ": noise has no frequency");
        if (frequency_)
            Refuse(Quoted(word) + ": the frequency is given twice");
        frequency_ = true;
    }

    // what names the setting when the word itself may differ the second time.
    void Once(bool& seen, std::string_view word, const char* what = nullptr) {
        if (seen)
            Refuse(Quoted(word) + (what ? std::string(": ") + what : std::string()) +
                   " is given twice");
        seen = true;
    }

    float Number(std::string_view text, std::string_view word, const char* what,
                 const char* unreadable = nullptr) const {
        try {
            return TypedNumber(text, separator_);
        } catch (const ConvertError&) {
            // unreadable replaces the whole phrase after the word, for a word that could have been
            // meant as something else. Refuse never returns, which is why no return follows the
            // catch blocks.
            Refuse(Quoted(word) + " " +
                   (unreadable ? std::string(unreadable) : std::string("is not ") + what));
        } catch (const MathError&) {
            Refuse(Quoted(word) + " is too large for " + what);
        }
    }

    // What the amplitude field stores once the user leaves it: a value it
    // would change on leaving (not a whole number of dB from -100 to 0) is
    // refused rather than changed behind the user's back.
    void ReadAmplitude(std::string_view word) {
        const std::string_view text = word.substr(0, word.size() - 2);
        double typed = 0;
        try {
            typed = IntlStrToFloat(text, separator_);
        } catch (const ConvertError&) {
            Refuse(Quoted(word) + " is not an amplitude");
        }
        const std::string shown = AmplitudeTextOnExit(text, separator_);
        const double kept = IntlStrToFloat(shown, separator_);
        // Compares the numbers, not the texts, so only a change of value counts. For "-6.5dB"
        // typed is -6.5 and the field would keep something else, so the word is refused.
        if (kept != typed)
            Refuse(Quoted(word) + ": the amplitude is a whole number of dB from -100 to 0");
        o_.AmpInit = AmplitudeFromDb(kept);
    }

    const int number_;
    // A view, so the caller's separator string must outlive the reader.
    const std::string_view separator_;
    // Settings that no word names keep these values.
    TOscillator o_ = StartupOscillator();
    bool log_ = false, bidi_ = false, left_ = false, right_ = false, phase_ = false,
         amplitude_ = false, frequency_ = false, sweep_ = false;
};

} // namespace

TOscillator OscillatorFromSpec(std::string_view spec, int number,
                               std::string_view decimalSeparator) {
    return SpecReader(number, decimalSeparator).Read(spec);
}

void PutOscillators(const std::vector<TOscillator>& oscillators, EngineState& state) {
    // Checked before the state is touched, so a refused list leaves the bank as it was.
    if (oscillators.empty() || oscillators.size() > static_cast<std::size_t>(MaxOsc))
        throw std::out_of_range("a bank holds 1 to 25 oscillators");
    // Places beyond the given oscillators hold start-up values rather than those of an earlier
    // bank; with two given, the first two are overwritten and OscCount becomes 2.
    FillStartupBank(state.OscBank);
    for (std::size_t k = 0; k < oscillators.size(); ++k)
        state.OscBank[k] = oscillators[k];
    state.OscCount = static_cast<std::int32_t>(oscillators.size());
}

} // namespace orvane::cli
