// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/preset_formats.h"

#include "files/file_error.h"
#include "files/preset_file.h"
#include "files/text_preset.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <unistd.h>

namespace orvane {

// Loads and saves the four memories in either the binary or the text form, handing the work to the
// code for that form. A path is judged by its extension alone, for loading and saving alike; bytes
// from standard input have no name, so their form is told by their header. Text files and standard
// input are read whole under a size limit before parsing, while binary files go straight to
// LoadPresetFile.
PresetForm PresetFormOf(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for the negative values
    // that non-ASCII bytes have where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".toml" ? PresetForm::Text : PresetForm::Binary;
}

std::string ReadWholeDescriptor(int fd, const std::string& name, std::size_t maxBytes) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(PresetReadErrorText(name, errno));
        }
        if (n == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Tested after each chunk, so at most 65536 bytes past the limit are held before the
        // throw; exactly maxBytes still passes.
        if (bytes.size() > maxBytes)
            throw FileError("Cannot read file \"" + name +
                            "\". It is longer than any preset file.");
    }
}

std::string ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileError("Cannot open file \"" + path.string() + "\". " + std::strerror(errno));
    // ReadWholeDescriptor leaves the descriptor open, so it is closed here on both ways out.
    try {
        std::string bytes = ReadWholeDescriptor(fd, path.string(), maxBytes);
        ::close(fd);
        return bytes;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

void LoadTextPresetFile(const std::filesystem::path& path, TMemPresets& presets) {
    ParseTextPreset(ReadWholeFile(path, kMaxPresetTextBytes), path.string(), presets);
}

void ParsePresets(std::string_view bytes, const std::string& sourceName, TMemPresets& presets) {
    const std::span data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // A matching header settles the form: a short file or a bad count then ends as
    // WrongFileFormat, without a try at TOML.
    if (HasPresetHeader(data)) {
        if (!ParsePresetFile(data, presets))
            throw WrongFileFormat();
        return;
    }
    ParseTextPreset(bytes, sourceName, presets);
}

void LoadPresets(const std::filesystem::path& path, TMemPresets& presets) {
    if (path == kStandardStream) {
        ParsePresets(ReadWholeDescriptor(STDIN_FILENO, "standard input", kMaxPresetTextBytes),
                     "<stdin>", presets);
        return;
    }
    if (PresetFormOf(path) == PresetForm::Text)
        LoadTextPresetFile(path, presets);
    else
        LoadPresetFile(path, presets);
}

void SavePresets(const std::filesystem::path& path, const TMemPresets& presets) {
    if (PresetFormOf(path) == PresetForm::Text)
        SaveTextPresetFile(path, presets);
    else
        SavePresetFile(path, presets);
}

} // namespace orvane
