#pragma once

// Shared pieces of the main window's tests: a started program on a scripted
// sound device, and a catcher that closes message boxes as they appear.

#include "audio/AudioIO.h"
#include "engine/oscillator_bank.h"
#include "platform/fake_wave_out.h"
#include "settings/settings_key.h"
#include "ui/generator_window.h"
#include "ui/program_start.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace orvane::testing {

// Closes every message box that appears while it lives (also those shown
// inside a call that blocks) and keeps their texts in order.
class MessageCatcher {
public:
    MessageCatcher() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (box && box->isVisible()) {
                    texts_.append(box->text());
                    titles_.append(box->windowTitle());
                    offsets_.append(box->frameGeometry().center() -
                                    box->screen()->availableGeometry().center());
                    box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click()
                                                 : box->reject();
                }
            }
        });
        timer_.start();
    }
    const QStringList& Texts() const { return texts_; }
    // Their captions, and where their middles lay from the screen's middle.
    const QStringList& Titles() const { return titles_; }
    const QList<QPoint>& OffsetsFromScreenMiddle() const { return offsets_; }
    void Clear() {
        texts_.clear();
        titles_.clear();
        offsets_.clear();
    }

private:
    QTimer timer_;
    QStringList texts_;
    QStringList titles_;
    QList<QPoint> offsets_;
};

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

// The program started as at a real start, on a scripted device, with its
// settings key in a temporary folder.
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
    MessageCatcher messages;
    FakeWaveOut fake;
    std::unique_ptr<ProgramStart> start;
};

} // namespace orvane::testing
