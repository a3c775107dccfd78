// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_key.h"

#include "resources/interface_texts.h"

#include <QFileInfo>
#include <QSettings>

namespace orvane {

namespace {
QString UserKeyPath() {
    // Only the file name is taken: reads and writes go to this one file, without
    // the system-wide fallbacks QSettings would otherwise consult.
    return QSettings(QSettings::UserScope, QString::fromUtf8(texts::Maker),
                     QString::fromUtf8(texts::Product))
        .fileName();
}
} // namespace

SettingsKey::SettingsKey() : path_(UserKeyPath()) {}

SettingsKey::SettingsKey(QString iniPath) : path_(std::move(iniPath)) {}

bool SettingsKey::Exists() const {
    return QFileInfo::exists(path_);
}

bool SettingsKey::Exists(const char* name) const {
    QSettings key(path_, QSettings::IniFormat);
    return key.status() == QSettings::NoError && key.contains(QString::fromUtf8(name));
}

std::optional<int> SettingsKey::ReadInt(const char* name) const {
    QSettings key(path_, QSettings::IniFormat);
    if (key.status() != QSettings::NoError)
        return std::nullopt;
    const QVariant value = key.value(QString::fromUtf8(name));
    bool ok = false;
    const int number = value.toInt(&ok); // text when written by another run
    if (!value.isValid() || !ok)
        return std::nullopt;
    return number;
}

void SettingsKey::WriteInts(std::initializer_list<std::pair<const char*, int>> values) {
    QSettings key(path_, QSettings::IniFormat);
    for (const auto& [name, value] : values)
        key.setValue(QString::fromUtf8(name), value);
    key.sync(); // failures show only after the file was written
    switch (key.status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw SettingsWriteError("Cannot write the settings to " + path_.toStdString() +
                                 ": access denied.");
    case QSettings::FormatError:
        throw SettingsWriteError("Cannot write the settings to " + path_.toStdString() +
                                 ": the file is not a settings file.");
    }
    throw SettingsWriteError("Cannot write the settings to " + path_.toStdString() + ".");
}

} // namespace orvane
