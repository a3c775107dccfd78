// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <utility>

namespace orvane {

// The values of the settings key, all integers.
namespace setting {
inline constexpr const char* Fs = "Fs";                 // item index of the sampling rate list
inline constexpr const char* Buffers = "Buffers";       // item index of the buffer count list
inline constexpr const char* BufferSize = "BufferSize"; // item index of the buffer size list
inline constexpr const char* WaveDevice = "WaveDevice"; // item index of the output device list
inline constexpr const char* CDformat = "CDformat";     // present: no CD-format advice again
inline constexpr const char* Precise = "Precise";       // 1: the precise synthesis is on
inline constexpr const char* WaveType = "WaveType";     // 0, 1, 2: WAVE 16 Bit, 24 Bit, float
} // namespace setting

// Writing the settings key failed; what() names the file and the reason.
class SettingsWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's one settings key: an INI file in the user's configuration
// folder, $XDG_CONFIG_HOME/Velstra/Orvane.conf (~/.config/Velstra/Orvane.conf).
// Values are integers; a file written by another run holds them as text, so
// every read converts and checks.
class SettingsKey {
public:
    // The user's settings key (organization "Velstra", application "Orvane").
    SettingsKey();
    // A settings key kept in the INI file at iniPath.
    explicit SettingsKey(QString iniPath);

    const QString& FilePath() const { return path_; }

    // The key exists once its file (or anything standing in its place) exists.
    bool Exists() const;
    // The value is present, whatever it holds. A key that cannot be read has no values.
    bool Exists(const char* name) const;
    // The value as an integer; empty when it is missing or not an integer.
    std::optional<int> ReadInt(const char* name) const;

    // Writes the values in the given order and makes sure they reached the file.
    // Creates the key when missing. Raises SettingsWriteError on failure.
    void WriteInts(std::initializer_list<std::pair<const char*, int>> values);
    void WriteInt(const char* name, int value) { WriteInts({{name, value}}); }

private:
    QString path_;
};

} // namespace orvane
