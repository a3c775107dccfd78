// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli_options.h"

#include "files/preset_formats.h"
#include "platform/audio_backend.h"
#include "tools/cli_bank.h"
#include "tools/cli_osc_spec.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <stdexcept>

namespace orvane::cli {
namespace {

// Turns the arguments after the program name into one checked CliOptions, which the commands then
// work from. ParseCommandLine first looks for help and version, then names the command, walks the
// remaining arguments in a single pass, and ends with the rules that need several options at once.
// Refusals leave as UsageError carrying a line to show; the faults of an --osc text are rewrapped
// into that type too. IsPresetFileName gives analyze its choice between a bank and a WAVE file,
// and HelpText describes the same options in words, so a changed limit or default has to be
// changed in both places.
int ParseInt(const std::string& option, const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes a leading minus but no plus sign and no leading blanks. The end check
    // refuses trailing text: "12x" stops at the x, so ptr is not end. A number too large for int
    // comes back as an error in ec and is refused as well.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        throw UsageError(option + " needs a whole number, not '" + text + "'");
    return value;
}

// Matches the exact lower-case name. Version has no word of its own here; ParseCommandLine sets it
// from --version alone.
Command CommandNamed(const std::string& name) {
    if (name == "render")
        return Command::Render;
    if (name == "play")
        return Command::Play;
    if (name == "devices")
        return Command::Devices;
    if (name == "convert")
        return Command::Convert;
    if (name == "show")
        return Command::Show;
    if (name == "analyze")
        return Command::Analyze;
    if (name == "help")
        return Command::Help;
    throw UsageError("unknown command '" + name + "' (try --help)");
}

} // namespace

// Arguments are taken from left to right, and a setting not given keeps its default from
// CliOptions. Checks on one option are made where it is read; checks between options wait until
// the loop is over, because options and files may come in any order.
CliOptions ParseCommandLine(const std::vector<std::string>& args) {
    CliOptions o;
    if (args.empty())
        throw UsageError("no command given (try --help)");
    // This pass runs before anything is validated, so --help works even on a line that is
    // otherwise wrong. It looks at every argument, including one meant as an option's value, and
    // the first of --help, -h and --version decides. The fresh CliOptions returned for help has
    // Command::Help as its default.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h")
            return CliOptions{};
        if (a == "--version") {
            o.command = Command::Version;
            return o;
        }
    }
    o.command = CommandNamed(args[0]);

    // Names of the options met so far, without their values and with --output stored as -o. It
    // catches repeats, and after the loop it tells an option that was given from one that merely
    // holds its default.
    std::vector<std::string> seen;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            // Only the first equals sign separates name and value, so "--osc=sine 1000 phase=90"
            // gives the value "sine 1000 phase=90". Arguments with a single dash are not split,
            // and a file name containing an equals sign stays whole.
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        // Fetches the value of the current option, from behind the equals sign or from the next
        // argument. In the second case it moves i forward so that the loop does not read the value
        // again as an option or file; call it once per option at most. The next argument is taken
        // as it is, even with a leading dash, which is what lets "-o -" and "--osc" texts through
        // unchanged.
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= args.size())
                throw UsageError(arg + " needs a value");
            return args[++i];
        };
        // Refuses the option for a command that has no use for it, then refuses a repeat, then
        // records it. It works on arg, so any renaming of arg has to come before the call.
        auto onlyFor = [&](bool allowed) {
            if (!allowed)
                throw UsageError(arg + " does not belong to this command");
            if (std::find(seen.begin(), seen.end(), arg) != seen.end())
                throw UsageError(arg + " is given twice");
            seen.push_back(arg);
        };
        // analyze takes a bank as render does, or a WAVE file.
        const bool renderOrPlay = o.command == Command::Render || o.command == Command::Play ||
                                  o.command == Command::Analyze;
        const bool play = o.command == Command::Play;
        const bool playOrDevices = play || o.command == Command::Devices;

        if (arg == "--osc") {
            // --osc may be repeated, so it checks the command itself instead of going through
            // onlyFor, which would refuse the second one.
            if (!renderOrPlay)
                throw UsageError(arg + " does not belong to this command");
            const std::string spec = value();
            if (o.oscillators.size() == static_cast<std::size_t>(MaxOsc))
                throw UsageError("at most 25 oscillators can be given with --osc");
            // Counted from 1 in the order given: with two oscillators already stored the next is
            // number 3. The number appears in the message and also tells the reader which
            // oscillator is the first, the one that cannot be tied.
            const int number = static_cast<int>(o.oscillators.size()) + 1;
            try {
                // The separator is a temporary string passed as a view. It lives until the end of
                // this statement, which covers the whole reading of the spec.
                o.oscillators.push_back(OscillatorFromSpec(spec, number, DecimalSeparator()));
            } catch (const OscSpecError& e) {
                throw UsageError("--osc " + std::to_string(number) + " \"" + spec +
                                 "\": " + e.what());
            }
        } else if (arg == "--json") {
            // A switch has to refuse an inline value itself, since it never calls value();
            // otherwise "--json=no" would quietly turn JSON on.
            if (inlineValue)
                throw UsageError("--json takes no value");
            onlyFor(o.command == Command::Show || o.command == Command::Analyze);
            o.json = true;
        } else if (arg == "--memory") {
            onlyFor(renderOrPlay);
            o.memory = ParseInt(arg, value());
            if (o.memory < 1 || o.memory > 4)
                throw UsageError("--memory must be 1, 2, 3 or 4");
        } else if (arg == "--rate") {
            onlyFor(renderOrPlay);
            o.sampleRate = ParseInt(arg, value());
            // render accepts any whole rate within its limits, such as 12345. play and analyze
            // accept only the rates in kSampleRates, so the same 12345 is refused there.
            if (o.command == Command::Render) {
                if (o.sampleRate < kLowestRenderRate || o.sampleRate > kHighestRenderRate)
                    throw UsageError("--rate must lie between 8000 and 192000 Hz for render");
            } else if (std::find(std::begin(kSampleRates), std::end(kSampleRates), o.sampleRate) ==
                       std::end(kSampleRates)) {
                throw UsageError("--rate must be one of 8000, 11025, 22050, 44100, 48000, 96000");
            }
        } else if (arg == "--duration") {
            onlyFor(renderOrPlay);
            // Kept as text and not checked here. PrepareBankRun reads it with the locale's
            // separator, so a bad duration ends with the exit code for bad input rather than the
            // one for usage.
            o.duration = value();
        } else if (arg == "-o" || arg == "--output") {
            // Both spellings are brought to one name before onlyFor, so that "-o a.wav --output
            // b.wav" is caught as given twice.
            arg = "-o";
            onlyFor(o.command == Command::Render);
            o.output = value();
        } else if (arg == "--format") {
            onlyFor(o.command == Command::Render);
            const std::string name = value();
            const auto format = WaveFormatNamed(name);
            if (!format)
                throw UsageError("--format must be s16, s24 or f32, not '" + name + "'");
            o.format = *format;
        } else if (arg == "--precise") {
            if (inlineValue)
                throw UsageError("--precise takes no value");
            onlyFor(renderOrPlay);
            o.precise = true;
        } else if (arg == "--loop") {
            if (inlineValue)
                throw UsageError("--loop takes no value");
            onlyFor(play);
            o.loop = true;
        } else if (arg == "--device") {
            onlyFor(play);
            o.device = ParseInt(arg, value());
            // ParseInt lets negative numbers through, so the lower bound is checked here. Whether
            // a device with that index exists is not checked at this point.
            if (*o.device < 0)
                throw UsageError("--device must be an index of the device list (see devices)");
        } else if (arg == "--buffers") {
            onlyFor(play);
            o.buffers = ParseInt(arg, value());
            if (o.buffers < 2 || o.buffers > 4)
                throw UsageError("--buffers must be 2, 3 or 4");
        } else if (arg == "--buffer-size") {
            onlyFor(play);
            o.bufferSize = ParseInt(arg, value());
            if (o.bufferSize < 512 || o.bufferSize > 1048576)
                throw UsageError("--buffer-size must lie between 512 and 1048576 bytes");
        } else if (arg == "--backend") {
            onlyFor(playOrDevices);
            const std::string name = value();
            o.backend = ParseAudioBackend(name);
            if (!o.backend)
                throw UsageError("--backend must be alsa, pulse or auto, not '" + name + "'");
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            // A lone "-" is not an option: it falls through to the file branches below, where it
            // stands for standard input. Options reach this line with any "=value" already cut
            // off.
            throw UsageError("unknown option '" + arg + "' (try --help)");
        } else if (o.command == Command::Convert && o.presetFile) {
            if (o.convertOutput)
                throw UsageError("convert takes two files, IN and OUT");
            // The first file of convert lands in presetFile through the last branch; the second
            // arrives here and a third is refused.
            o.convertOutput = arg;
        } else {
            // devices and help end up here with any file argument. For analyze the name kept in
            // presetFile may equally be a WAVE file, which is sorted out after the loop.
            if (!renderOrPlay && o.command != Command::Convert && o.command != Command::Show)
                throw UsageError("'" + arg + "': this command takes no file");
            if (o.presetFile)
                throw UsageError("only one preset file can be given");
            o.presetFile = arg;
        }
    }
    if (!o.oscillators.empty() && o.presetFile)
        throw UsageError("--osc and a preset file cannot be given together");
    // memory holds 1 whether or not it was given, so only seen can show that the user asked for
    // it.
    if (!o.oscillators.empty() && std::find(seen.begin(), seen.end(), "--memory") != seen.end())
        throw UsageError("--memory chooses a memory of a preset file, not of --osc");
    if (o.command == Command::Convert && !o.convertOutput)
        throw UsageError("convert needs IN and OUT (.orv or .toml)");
    if (o.command == Command::Convert) {
        // The form to write follows from the ending, compared without regard to case, so
        // "Bank.ORV" passes. A name that is nothing but ".orv" has no extension for
        // std::filesystem and is refused, as is "-". The unsigned char parameter matters because
        // tolower is undefined for negative char values.
        std::string ext = std::filesystem::path(*o.convertOutput).extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ext != ".orv" && ext != ".toml")
            throw UsageError("convert: '" + *o.convertOutput +
                             "' must end in .orv (preset file) or .toml (its text form)");
    }
    if (o.command == Command::Show && !o.presetFile)
        throw UsageError("show needs a preset file (.orv or .toml)");
    // render and play fall back to the start-up bank without a file, but analyze insists on being
    // told what to analyse.
    if (o.command == Command::Analyze && !o.presetFile && o.oscillators.empty())
        throw UsageError("analyze needs a WAVE file, a preset file or --osc");
    // These options shape a rendered bank and would have no effect on a WAVE file, so they are
    // refused instead of ignored.
    if (o.command == Command::Analyze && o.presetFile && !IsPresetFileName(*o.presetFile)) {
        for (const char* bankOption : {"--memory", "--rate", "--duration", "--precise"})
            if (std::find(seen.begin(), seen.end(), bankOption) != seen.end())
                throw UsageError(std::string(bankOption) +
                                 " belongs to a preset file, not to a WAVE file");
    }
    // Also catches an empty name, as from "--output=".
    if (o.command == Command::Render && o.output.empty())
        throw UsageError("render needs -o OUT.wav");
    return o;
}

// Goes by the name alone and never opens the file. Case does not matter, and any other ending, or
// none, makes analyze treat the file as a WAVE file.
bool IsPresetFileName(const std::string& name) {
    std::string ext = std::filesystem::path(name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name == kStandardStream || ext == ".orv" || ext == ".toml";
}

std::string HelpText() {
    // The raw string is shown exactly as typed, line breaks included. A closing parenthesis
    // directly followed by a double quote would end it early, so the text must not contain that
    // pair.
    return R"(Usage:
  orvane-cli render [PRESET.orv] [--memory K] [--rate R] [--duration TEXT] [--precise]
                    [--format F] -o OUT.wav
  orvane-cli play   [PRESET.orv] [--memory K] [--rate R] [--duration TEXT] [--precise] [--loop]
                    [--device N] [--buffers N] [--buffer-size B] [--backend NAME]
  orvane-cli render|play --osc SPEC [--osc SPEC ...] [options as above]
  orvane-cli convert IN OUT
  orvane-cli show [--json] PRESET
  orvane-cli devices [--backend NAME]
  orvane-cli analyze [--json] FILE.wav
  orvane-cli analyze [--json] PRESET.orv|--osc SPEC ... [--memory K] [--rate R] [--duration TEXT]
                     [--precise]
  orvane-cli --help | --version

Renders or plays one period of the oscillator bank as the Orvane window does
after starting with the rate R, opening the preset file and recalling memory K.
Without a preset file the start-up bank is used (three 1000 Hz sines).
A preset file is the binary .orv or its text form .toml; "-" reads standard input.
Noise is seeded from the clock; ORVANE_NOISE_SEED=N (a whole number) seeds
it with N instead, so that a bank with noise renders the same file again.

  --memory K        memory preset 1..4 (default 1)
  --rate R          8000, 11025, 22050, 44100, 48000 or 96000 Hz (default 22050);
                    render takes any rate from 8000 to 192000 Hz
  --precise         precise synthesis: phases and frequencies in 64-bit floating
                    point from the frame number, so that long sweeps end at their
                    final frequency and fixed tones keep their phase (default: the
                    32-bit synthesis the window uses, sample for sample)
  --format F        the WAVE file's samples: s16 (16-bit PCM, the default), s24
                    (24-bit PCM) or f32 (32-bit float, not clipped); full scale is
                    the same level in each
  --duration TEXT   the period in seconds, with "," or "." as decimal mark (default 1)
  -o OUT.wav        the WAVE file; an existing OUT.wav changes only once the new
                    one is complete (see "Writing OUT.wav" below);
                    "-o -" writes it to standard output
  --loop            play the period again and again until Ctrl+C
  --device N        index in the list of `orvane-cli devices` (default 0)
  --buffers N       2..4 output buffers (default 4)
  --buffer-size B   bytes per output buffer (default 16384)
  --backend NAME    pulse (the sound server), alsa, or auto (default: the value of
                    ORVANE_AUDIO_BACKEND, else the sound server when it answers);
                    devices names the backend in its first line, "# backend: NAME"

  --osc SPEC        one oscillator, in place of a preset file; repeated, up to 25,
                    oscillator 1 first. SPEC is words separated by blanks:
                    the waveform (sine, square, triangle, white, pink); the
                    frequency (not for noise): 1000, or 100:10000 swept over the
                    period, then `log` and/or `bidi`; or, from the second on,
                    +5 (oscillator 1's frequency plus 5 Hz) or x2 (times 2);
                    -6dB (whole dB from -100 to 0, default 0dB); left or right
                    (default both); phase=90 (degrees). "sine 1000 -20dB"

analyze prints per channel the peak and RMS level in dBFS, the samples at the
limits (clipped) and the strongest spectral peaks (frequency and level), for a
WAVE file (16-bit or 24-bit PCM or 32-bit float, mono or stereo) or for the period of a
bank, rendered without writing a file; --json prints the same as one JSON
object. 0 dBFS is full scale; a sine at -6 dBFS reads -6 dBFS in the spectrum
(flat-top window), its RMS is 3 dB lower; -200 dBFS stands for silence.

convert IN OUT writes the four memories of IN in the form OUT's name ends in
(.orv or .toml). show prints them as a table, --json as JSON.

Writing OUT.wav: the new file is written to an unnamed temporary file in
OUT.wav's folder that replaces OUT.wav once complete, so a failure, Ctrl+C or
a crash leaves an earlier OUT.wav as it was. A file with further hard links,
or in a folder you may not write, is written in place instead, so that its
links and its folder stay as they are: the whole new file is first prepared
(beside it, or in TMPDIR when the folder is not writable; that place needs
room for all of it), room for it is reserved in the file, and only then is it
copied over the old one. A failure or Ctrl+C before the copy, a full disk
included, leaves the file unchanged; a crash during the copy leaves it partly
new. A named pipe or a device is written directly, as it is rendered.

Exit codes: 0 done, 1 internal fault, 2 usage, 3 bad input (preset file,
duration, a file analyze does not read), 4 run preparation failed, 5 write failure, 6 audio output failure
(also a device that stopped answering, and play or devices in a build without
audio output), 7 the bank cannot be rendered (a
numeric fault of the synthesis), 130 interrupted.
)";
}

} // namespace orvane::cli
