// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared pieces of the main window's tests: a started program on a scripted
// sound device, its dialogs answered by a script.

#include "audio/AudioIO.h"
#include "engine/oscillator_bank.h"
#include "messages/dialog_script.h"
#include "platform/fake_wave_out.h"
#include "settings/settings_key.h"
#include "ui/generator_window.h"
#include "ui/program_start.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace orvane::testing {

// A file's bytes (empty when it cannot be read).
inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lets posted events (the device's notifications) run.
inline void Settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// An icon's 16-pixel picture against the picture it should show.
inline bool SamePicture(const QIcon& icon, const QPixmap& picture) {
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32) ==
           picture.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The real dialogs while it lives, though the program's script stays: for the
// tests that drive a real dialog as a user would.
class RealDialogs {
public:
    explicit RealDialogs(DialogScript& script) : script_(script) { script_.SetRealDialogs(true); }
    ~RealDialogs() { script_.SetRealDialogs(false); }
    RealDialogs(const RealDialogs&) = delete;
    RealDialogs& operator=(const RealDialogs&) = delete;

private:
    DialogScript& script_;
};

// The program started as at a real start, on a scripted device, with its
// settings key in a temporary folder. Its dialogs answer from `dialogs`: a
// test gives the answers before the action that asks; every question and file
// dialog must have had its answer, and every answer given must have been taken.
struct StartedProgram {
    explicit StartedProgram(int devices = 2, const QStringList& arguments = {},
                            QString keyPath = QString(), std::vector<std::string> deviceNames = {})
        : fake(devices) {
        if (!deviceNames.empty())
            fake.SetDeviceNames(std::move(deviceNames));
        if (keyPath.isEmpty())
            keyPath = folder.filePath(QStringLiteral("Orvane.conf"));
        start = std::make_unique<ProgramStart>(fake, arguments, SettingsKey(keyPath));
    }
    ~StartedProgram() {
        if (start)
            start->Generator().close();
        start.reset();
        Settle();
        EXPECT_EQ(dialogs.Unanswered(), QStringList()) << "dialogs that came unexpectedly";
        EXPECT_EQ(dialogs.AnswersLeft(), 0) << "answers for dialogs that never came";
    }
    TGenerator& Window() { return start->Generator(); }
    template <class T = QWidget> T* Find(const char* name) {
        T* found = Window().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Shows the window and waits until it is active.
    bool ShowActive() {
        start->ShowMainWindow();
        return QTest::qWaitForWindowActive(&Window());
    }

    QTemporaryDir folder;
    DialogScript dialogs;
    FakeWaveOut fake;
    std::unique_ptr<ProgramStart> start;
};

} // namespace orvane::testing
