// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/preset_file.h"

#include "files/atomic_file.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace orvane {

// The records are stored as the bytes they hold in memory, which is the file's
// little-endian layout only on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr std::size_t kHeaderTextLength = 20;

std::string OpenErrorText(const std::filesystem::path& path, int err) {
    return "Cannot open file \"" + path.string() + "\". " + std::strerror(err);
}

} // namespace

std::string PresetReadErrorText(const std::filesystem::path& path, int err) {
    return "Cannot read file \"" + path.string() + "\". " + std::strerror(err);
}

bool HasPresetHeader(std::span<const std::uint8_t> data) {
    return data.size() >= PresetHeaderSize && data[0] == kHeaderTextLength &&
           std::memcmp(data.data() + 1, kPresetHeaderText, kHeaderTextLength) == 0;
}

PresetFileBytes BuildPresetFile(const TMemPresets& presets) {
    PresetFileBytes bytes{};
    bytes[0] = kHeaderTextLength;
    std::memcpy(bytes.data() + 1, kPresetHeaderText, kHeaderTextLength);
    std::memcpy(bytes.data() + PresetHeaderSize, presets.data(), sizeof(TMemPresets));
    return bytes;
}

bool ParsePresetFile(std::span<const std::uint8_t> data, TMemPresets& presets) {
    if (data.size() < PresetFileSize || !HasPresetHeader(data))
        return false;
    TMemPresets loaded;
    std::memcpy(loaded.data(), data.data() + PresetHeaderSize, sizeof(TMemPresets));
    // A memory with a count outside 1..25 could later be recalled into the bank
    // and make the synthesis read past it; such a file is refused as a whole.
    for (const TMemoryPreset& m : loaded)
        if (m.OscCount < 1 || m.OscCount > MaxOsc)
            return false;
    presets = loaded;
    return true;
}

void SavePresetFile(const std::filesystem::path& path, const TMemPresets& presets) {
    const PresetFileBytes bytes = BuildPresetFile(presets);
    AtomicFile file(path);
    file.Write(bytes.data(), bytes.size());
    file.Commit();
}

void LoadPresetFile(const std::filesystem::path& path, TMemPresets& presets) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw FileError(OpenErrorText(path, errno));
    // Only the first 7301 bytes matter: never read more, whatever the file is
    // (a huge file, a device). One byte more is not needed either.
    PresetFileBytes bytes{};
    std::size_t got = 0;
    int readError = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            readError = errno;
            break;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (readError == EISDIR)
        throw FileError(OpenErrorText(path, readError));
    if (readError != 0 && readError != EAGAIN)
        throw FileError(PresetReadErrorText(path, readError));
    if (!ParsePresetFile(std::span(bytes.data(), got), presets))
        throw WrongFileFormat();
}

} // namespace orvane
