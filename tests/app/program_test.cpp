// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program on a virtual X display with its sound going to a
// private sound server, presses ON and OFF with the mouse (xdotool), and
// checks that the tone reached the server and stopped again. Every wait is
// bounded; a display or server that cannot start fails the test with the
// reason.
#include "headless_sound_server.h"
#include "orvane_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

constexpr int kRate = 22050; // the program's sampling rate without settings

// Runs a short command; its standard output, or nothing after a failure or
// 10 s.
std::optional<QString> RunCommand(const QString& program, const QStringList& arguments,
                                  const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// Ends a process that may still run: politely, then for sure.
void End(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// True when any sample of the bytes (16-bit little endian) is not zero.
bool HasSound(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i + 1 < to && i + 1 < bytes.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (sample != 0)
            return true;
    }
    return false;
}

class RealProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start(kRate)) << "the sound server did not start: " << server.Error();
        ASSERT_TRUE(config.isValid());

        // A free display: Xvfb picks it and writes its number to standard output.
        xvfb.start(QStringLiteral(XVFB_PROGRAM),
                   {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
        ASSERT_TRUE(xvfb.waitForStarted(5000)) << "Xvfb cannot run: " << XVFB_PROGRAM;
        QElapsedTimer waited;
        waited.start();
        QByteArray number;
        while (!number.contains('\n') && waited.elapsed() < 10000 &&
               xvfb.state() == QProcess::Running) {
            xvfb.waitForReadyRead(200);
            number += xvfb.readAllStandardOutput();
        }
        ASSERT_TRUE(number.contains('\n'))
            << "Xvfb did not report a display: " << xvfb.readAllStandardError().toStdString();
        display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

        env = QProcessEnvironment::systemEnvironment(); // with the sound server's variables
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_CONFIG_HOME", config.path());
        env.remove("QT_QPA_PLATFORMTHEME");
    }

    void TearDown() override {
        End(program);
        End(xvfb);
        server.Stop();
    }

    std::optional<QString> Xdo(const QStringList& arguments) {
        return RunCommand(QStringLiteral(XDOTOOL_PROGRAM), arguments, env);
    }

    // Clicks the point (x, y) of the main window's client area, counted from
    // its bottom-left corner (the menu bar's height varies with the font).
    bool ClickFromBottom(const QString& window, int x, int yFromBottom) {
        const QString geometry = Xdo({"getwindowgeometry", "--shell", window}).value_or(QString());
        int left = -1, top = -1, height = -1;
        for (const QString& line : geometry.split('\n')) {
            if (line.startsWith("X="))
                left = line.mid(2).toInt();
            else if (line.startsWith("Y="))
                top = line.mid(2).toInt();
            else if (line.startsWith("HEIGHT="))
                height = line.mid(7).toInt();
        }
        if (left < 0 || top < 0 || height <= 0)
            return false;
        const QString px = QString::number(left + x);
        const QString py = QString::number(top + height - yFromBottom);
        return Xdo({"mousemove", "--sync", px, py}) && Xdo({"click", "1"});
    }

    // Starts the program and returns its main window once it is shown with a
    // caption matching namePattern (empty when none appears).
    QString StartProgram(const QString& namePattern) {
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(ORVANE_PROGRAM), {});
        if (!program.waitForStarted(5000))
            return QString();
        return Xdo({"search", "--sync", "--onlyvisible", "--name", namePattern})
            .value_or(QString())
            .section('\n', 0, 0);
    }

    // The program's windows that are shown, an open menu included.
    QStringList ShownWindowIds() {
        const QString ids =
            Xdo({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
                .value_or(QString());
        return ids.isEmpty() ? QStringList() : ids.split('\n');
    }
    int ShownWindows() { return static_cast<int>(ShownWindowIds().size()); }

    // Their captions, for a failure's message.
    std::string ShownWindowNames() {
        QStringList names;
        for (const QString& id : ShownWindowIds())
            names.append('"' + Xdo({"getwindowname", id}).value_or(QString()) + '"');
        return names.join(", ").toStdString();
    }

    // Waits up to 10 s until more than `before` of the program's windows are
    // shown: keys sent before a menu is up would go to the window beneath.
    bool WaitForMoreWindows(int before) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            if (ShownWindows() > before)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Waits up to 10 s for a tone at the sound server.
    bool WaitForSound() {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            QThread::msleep(100);
            const auto bytes = server.Captured();
            if (HasSound(bytes, 0, bytes.size()))
                return true;
        }
        return false;
    }

    orvane::test::HeadlessSoundServer server;
    QTemporaryDir config;
    QProcess xvfb;
    QProcess program;
    QString display;
    QProcessEnvironment env;
};

TEST_F(RealProgram, OnPlaysTheToneOnTheSoundCardAndOffStopsIt) {
    // The window appears with its caption (the version once it was activated).
    const QString window = StartProgram(QStringLiteral("^Orvane"));
    ASSERT_FALSE(window.isEmpty())
        << "no main window: " << program.readAllStandardOutput().toStdString();

    // ON: 402 + 22 across, 384 - (345 + 12) up from the client area's bottom.
    server.ClearCaptured();
    ASSERT_TRUE(ClickFromBottom(window, 424, 27)) << "cannot click ON";
    const bool sounded = WaitForSound();
    ASSERT_TRUE(sounded) << "no tone reached the sound server: "
                         << program.readAllStandardOutput().toStdString();
    QThread::msleep(500); // half a second more of the tone
    const auto playing = server.Captured();
    // Three equal sines at 0 dBFS, mixed and scaled by their count: full scale.
    int peak = 0;
    for (std::size_t i = 0; i + 1 < playing.size(); i += 2)
        peak = std::max(peak, std::abs(static_cast<int>(
                                  static_cast<std::int16_t>(playing[i] | (playing[i + 1] << 8)))));
    EXPECT_GT(peak, 30000);

    // OFF: 291 + 22 across. Afterwards only silence arrives.
    ASSERT_TRUE(ClickFromBottom(window, 313, 27)) << "cannot click OFF";
    QThread::msleep(700); // what the device still held has played out
    const std::size_t stoppedAt = server.CapturedBytes();
    QThread::msleep(700);
    const auto after = server.Captured();
    EXPECT_FALSE(HasSound(after, stoppedAt, after.size())) << "the tone went on after OFF";

    // Ctrl+X ends the program, which saves its output device.
    ASSERT_TRUE(Xdo({"windowfocus", "--sync", window}));
    ASSERT_TRUE(Xdo({"key", "ctrl+x"}));
    if (!program.waitForFinished(10000)) {
        Xdo({"windowclose", window});
        ASSERT_TRUE(program.waitForFinished(5000)) << "the program did not end";
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QSettings key(config.filePath("Velstra/Orvane.conf"), QSettings::IniFormat);
    EXPECT_EQ(key.value("WaveDevice").toString(), "0");
}

// The About box's caption, "Über dieses Programm", as xdotool matches it: the
// name it reads is in the program's locale encoding, so in the C locale the
// "Ü" arrives as some other byte.
const QString kAboutCaption = QStringLiteral("^.+ber dieses Programm");

// Straight after the start, with no window manager to activate anything:
// Enter presses EIN; a dialog's caption is its own (Qt appends nothing to it);
// and a run in which no file dialog was opened leaves no file dialog settings.
TEST_F(RealProgram, EnterPlaysAtOnceDialogsKeepTheirCaptionsAndNothingIsWrittenUnasked) {
    const QString window =
        StartProgram("^Orvane " + QRegularExpression::escape(orvane::kVersion) + "$");
    ASSERT_FALSE(window.isEmpty())
        << "no main window: " << program.readAllStandardOutput().toStdString();

    server.ClearCaptured();
    ASSERT_TRUE(Xdo({"key", "Return"}));
    EXPECT_TRUE(WaitForSound()) << "Enter after the start played nothing";
    ASSERT_TRUE(Xdo({"key", "F5"})); // off again

    ASSERT_TRUE(Xdo({"key", "F1"}));
    const QString help = Xdo({"search", "--sync", "--onlyvisible", "--name", "Hilfe"})
                             .value_or(QString())
                             .section('\n', 0, 0);
    ASSERT_FALSE(help.isEmpty()) << "F1 opened no help window";
    EXPECT_EQ(Xdo({"getwindowname", help}).value_or(QString()), QString::fromUtf8("Orvane Hilfe"));

    // The About box, opened from the keyboard, has the keyboard: Enter closes it.
    ASSERT_TRUE(Xdo({"windowfocus", "--sync", window}));
    const int shown = ShownWindows();
    ASSERT_TRUE(Xdo({"key", "alt+h"})); // the help menu, its first item chosen
    ASSERT_TRUE(WaitForMoreWindows(shown)) << "alt+h opened no menu";
    QThread::msleep(100);              // the menu takes the keyboard as it is shown
    ASSERT_TRUE(Xdo({"key", "Down"})); // past the separator to the About item
    QThread::msleep(100);
    ASSERT_TRUE(Xdo({"key", "Return"}));
    const QString about = Xdo({"search", "--sync", "--onlyvisible", "--name", kAboutCaption})
                              .value_or(QString())
                              .section('\n', 0, 0);
    ASSERT_FALSE(about.isEmpty()) << "the About box did not open; shown: " << ShownWindowNames();
    QElapsedTimer focusing;
    focusing.start();
    while (Xdo({"getwindowfocus"}).value_or(QString()) != about && focusing.elapsed() < 5000)
        QThread::msleep(50);
    EXPECT_EQ(Xdo({"getwindowfocus"}).value_or(QString()), about);
    ASSERT_TRUE(Xdo({"key", "Return"}));
    QElapsedTimer closing;
    closing.start();
    while (Xdo({"search", "--onlyvisible", "--name", kAboutCaption}) && closing.elapsed() < 5000)
        QThread::msleep(100);
    EXPECT_LT(closing.elapsed(), 5000) << "Enter did not close the About box";

    ASSERT_TRUE(Xdo({"windowfocus", "--sync", window}));
    ASSERT_TRUE(Xdo({"key", "ctrl+x"}));
    ASSERT_TRUE(program.waitForFinished(10000)) << "the program did not end";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(config.filePath("Velstra/Orvane.conf"))) << "the device was kept";
    EXPECT_FALSE(QFile::exists(config.filePath("QtProject.conf")))
        << "file dialog settings written though no file dialog was opened";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
