// SPDX-License-Identifier: GPL-3.0-or-later
// The oscillator fields: every edit reaches the record of the shown tab at
// once, under a German and an English locale; the amplitude's clamping on
// exit; the modes; the waveform list's drawing; and that an edit is heard.
#include "engine/buffer_fill.h"
#include "engine/run_preparation.h"
#include "generator_test_support.h"
#include "ui/wave_bitmaps.h"
#include "ui/waveform_list.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QPainter>
#include <QRadioButton>
#include <QTabBar>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

namespace orvane::testing {
namespace {

// The default locale for the program's number texts while it lives.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

// The record is packed: some of its floats sit at odd addresses, so they
// are copied rather than reached through a float reference.
float GetField(const TOscillator& o, float TOscillator::*member) {
    float value;
    std::memcpy(&value, &(o.*member), sizeof value);
    return value;
}
void SetField(TOscillator& o, float TOscillator::*member, float value) {
    std::memcpy(&(o.*member), &value, sizeof value);
}

const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

class Fields : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.ShowActive());
        ShowTab(1); // a tab that has every control
    }
    void ShowTab(int k) {
        QTabBar* tabs = program.Window().TabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(k).center());
        Settle();
    }
    QLineEdit* Edit(const char* name) { return program.Find<QLineEdit>(name); }
    // Puts text in place of the field's whole text in one change, as pasting
    // does (typing it key by key passes through every shorter text).
    void Type(const char* field, const QString& text) {
        QLineEdit* edit = Edit(field);
        edit->setFocus();
        edit->selectAll();
        edit->insert(text);
        Settle();
    }
    void Leave() {
        program.Find("Duration")->setFocus();
        Settle();
    }
    // A message box has closed: the window manager gives the window back its
    // focus.
    void Reactivate() {
        program.Window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&program.Window()));
    }
    TOscillator& Shown() { return Engine().OscBank[1]; }
    StartedProgram program;
};

const QString kNotValid = QStringLiteral("'%1' is not a valid floating point value");

// Texts typed into each number field; a reported text names the message's %s
// with the locale's separator in place of both marks.
TEST_F(Fields, TypedNumbersReachTheRecordUnderEitherLocale) {
    struct Case {
        const char* field;
        const char* typed;
        float TOscillator::*member;
        std::optional<float> stored; // nothing: the record keeps its value
        const char* reportedGerman;  // the text in the message, or nothing shown
        const char* reportedEnglish;
    } cases[] = {
        {"PhaseEdit", "1.5", &TOscillator::PhaseDeg, 1.5f, nullptr, nullptr},
        {"PhaseEdit", "1,5", &TOscillator::PhaseDeg, 1.5f, nullptr, nullptr},
        {"PhaseEdit", "", &TOscillator::PhaseDeg, std::nullopt, nullptr, nullptr},
        {"PhaseEdit", "-", &TOscillator::PhaseDeg, std::nullopt, nullptr, nullptr},
        {"fSummand", "2,5e1", &TOscillator::FreqSummand, 25.0f, nullptr, nullptr},
        {"fSummand", "12 Hz", &TOscillator::FreqSummand, std::nullopt, nullptr, nullptr},
        {"fFactor", "1.000", &TOscillator::FreqFactor, 1.0f, nullptr, nullptr},
        {"fFactor", "x", &TOscillator::FreqFactor, std::nullopt, nullptr, nullptr},
        {"fInit", "1.000", &TOscillator::FreqInit, 1.0f, nullptr, nullptr},
        {"fInit", "30000", &TOscillator::FreqInit, 30000.0f, nullptr, nullptr},
        {"fInit", "-5", &TOscillator::FreqInit, -5.0f, nullptr, nullptr},
        {"fInit", "1.000,5", &TOscillator::FreqInit, std::nullopt, "1,000,5", "1.000.5"},
        {"fFinal", "", &TOscillator::FreqFinal, std::nullopt, "", ""},
        {"fFinal", "-", &TOscillator::FreqFinal, std::nullopt, "-", "-"},
        {"fFinal", "0.25", &TOscillator::FreqFinal, 0.25f, nullptr, nullptr},
        {"PhaseEdit", "-1e39", &TOscillator::PhaseDeg, std::nullopt, nullptr, nullptr},
    };
    for (const QLocale& locale : {kGerman, kEnglish}) {
        const LocaleScope scope(locale);
        const bool german = locale == kGerman;
        for (const Case& c : cases) {
            SetField(Shown(), c.member, 777.0f);
            program.dialogs.Clear();
            Type(c.field, QString::fromUtf8(c.typed));
            const QString name = locale.name() + " " + c.field + " '" + c.typed + "'";
            EXPECT_EQ(GetField(Shown(), c.member), c.stored.value_or(777.0f)) << name.toStdString();
            const char* reported = german ? c.reportedGerman : c.reportedEnglish;
            if (reported) {
                EXPECT_EQ(program.dialogs.Messages(),
                          QStringList{kNotValid.arg(QString::fromUtf8(reported))})
                    << name.toStdString();
            } else {
                EXPECT_TRUE(program.dialogs.Messages().isEmpty()) << name.toStdString();
            }
            // A number again, or leaving the field for the next case would
            // report its text once more.
            Edit(c.field)->setText(QStringLiteral("1"));
        }
    }
    // Beyond single precision: a fault where reading is reported, silence elsewhere.
    program.dialogs.Clear();
    Shown().FreqInit = 777.0f;
    Type("fInit", QStringLiteral("1e39"));
    EXPECT_EQ(Shown().FreqInit, 777.0f);
    EXPECT_EQ(program.dialogs.Messages(), QStringList{QStringLiteral("Floating point overflow")});
}

// One unreadable keystroke gives one message; the message box taking the focus
// is not the user leaving the field, and the caret stays where it was.
TEST_F(Fields, AnUnreadableFrequencyIsReportedOnceAndKeepsTheCaret) {
    QLineEdit* init = Edit("fInit");
    init->setFocus();
    init->end(false);
    QTest::keyClicks(init, "x");
    Settle();
    Reactivate();
    EXPECT_EQ(program.dialogs.Messages(), QStringList{kNotValid.arg(QStringLiteral("1000x"))});
    EXPECT_EQ(Shown().FreqInit, 1000.0f);
    EXPECT_EQ(QApplication::focusWidget(), init);
    EXPECT_EQ(init->cursorPosition(), 5);
    QTest::keyClick(init, Qt::Key_Backspace);
    QTest::keyClicks(init, "1");
    EXPECT_EQ(Shown().FreqInit, 10001.0f);
    EXPECT_EQ(program.dialogs.Messages().size(), 1);
    // Leaving the field in an unreadable state reports it again.
    QTest::keyClicks(init, "-");
    Reactivate();
    EXPECT_EQ(program.dialogs.Messages().size(), 2);
    Leave();
    EXPECT_EQ(program.dialogs.Messages().size(), 3);
    EXPECT_EQ(Shown().FreqInit, 10001.0f);
}

TEST_F(Fields, TheAmplitudeHoldsWhileTypedAndIsClampedOnLeaving) {
    struct Case {
        const char* typed;
        const char* left; // the text once the field is left
    } cases[] = {
        {"-6.5", "-6"}, {"-7,5", "-8"}, {"-0.4", "0"},     {"-150", "-100"}, {"abc", "0"},
        {"", "0"},      {"-6", "-6"},   {"-99,5", "-100"}, {"1000", "0"},
    };
    for (const QLocale& locale : {kGerman, kEnglish}) {
        const LocaleScope scope(locale);
        for (const Case& c : cases) {
            Type("txtAInit", QString::fromUtf8(c.typed));
            Leave();
            const QString expected = QString::fromUtf8(c.left);
            EXPECT_EQ(Edit("txtAInit")->text(), expected) << c.typed;
            EXPECT_EQ(Shown().AmpInit, static_cast<float>(std::pow(10.0, expected.toDouble() / 20)))
                << c.typed;
        }
    }
    // Above full scale holds while the field has the focus.
    Type("txtAInit", QStringLiteral("+20"));
    EXPECT_EQ(Shown().AmpInit, 10.0f);
    Leave();
    EXPECT_EQ(Edit("txtAInit")->text(), QStringLiteral("0"));
    EXPECT_EQ(Shown().AmpInit, 1.0f);
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

TEST_F(Fields, TheModeIsStoredOnAMouseReleaseOrOnEnteringItsField) {
    auto* independent = program.Find<QRadioButton>("RadioIndependent");
    auto* multiply = program.Find<QRadioButton>("RadioMultiply");
    auto modes = [this] {
        return std::array<bool, 3>{Shown().ModeIndependent != 0, Shown().ModeAdd != 0,
                                   Shown().ModeMultiply != 0};
    };
    using Modes = std::array<bool, 3>;
    // The arrow keys check another button but store nothing.
    independent->setFocus();
    QTest::keyClick(independent, Qt::Key_Down);
    if (independent->isChecked()) // the next button lies the other way
        QTest::keyClick(independent, Qt::Key_Up);
    EXPECT_FALSE(independent->isChecked());
    EXPECT_EQ(modes(), (Modes{true, false, false}));
    ShowTab(0);
    ShowTab(1);
    EXPECT_TRUE(independent->isChecked()) << "the stored mode shows again";

    QTest::mouseClick(multiply, Qt::LeftButton);
    EXPECT_EQ(modes(), (Modes{false, false, true}));
    Edit("fSummand")->setFocus(); // by mouse or keyboard alike
    EXPECT_TRUE(program.Find<QRadioButton>("RadioAdd")->isChecked());
    EXPECT_EQ(modes(), (Modes{false, true, false}));
    Edit("fFactor")->setFocus();
    EXPECT_TRUE(multiply->isChecked());
    EXPECT_EQ(modes(), (Modes{false, false, true}));
    // A release over a button already checked stores the states again.
    Shown().ModeMultiply = false;
    QTest::mouseClick(multiply, Qt::LeftButton);
    EXPECT_EQ(modes(), (Modes{false, false, true}));
}

TEST_F(Fields, CheckBoxesStoreEveryChangeOfTheirState) {
    struct Case {
        const char* box;
        Bool8 TOscillator::*member;
    } cases[] = {{"Logarithmic", &TOscillator::LogSweep},
                 {"Bidirectional", &TOscillator::BiDirectional},
                 {"LeftTick", &TOscillator::LeftOn},
                 {"RightTick", &TOscillator::RightOn}};
    for (const Case& c : cases) {
        auto* box = program.Find<QCheckBox>(c.box);
        const bool before = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(Shown().*c.member != 0, !before) << c.box;
        box->setChecked(before); // the program's own change counts too
        EXPECT_EQ(Shown().*c.member != 0, before) << c.box;
    }
}

// The list draws its items: the background in the brush, the picture at
// (2, 2) with pure red in the brush colour, the text after it.
TEST_F(Fields, TheWaveformListDrawsItsOwnItems) {
    auto* list = program.Find<QComboBox>("WaveForm");
    EXPECT_EQ(list->view()->sizeHintForRow(0), kDrawnItemHeight);

    const QRect rect(10, 4, 185, kDrawnItemHeight);
    QImage canvas(210, 30, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        program.Window().WaveFormDrawItem(painter, 2, rect, true);
    }
    const QImage picture = WaveBitmaps()[2].toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(canvas.pixel(12 + x, 6 + y), picture.pixel(x, y)) << x << "," << y;
    const QRgb highlight = list->palette().highlight().color().rgb();
    EXPECT_EQ(canvas.pixel(10, 4), highlight);
    EXPECT_EQ(canvas.pixel(194, 21), highlight);
    EXPECT_EQ(canvas.pixel(9, 4), qRgb(0, 0, 0)) << "nothing outside the rectangle";

    // The closed list's face: the selected item's picture, drawn by the program.
    auto faceShows = [list](const QPixmap& picture) {
        const QImage face = list->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage part = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int top = 0; top + part.height() <= face.height(); ++top)
            for (int left = 0; left + part.width() <= face.width(); ++left)
                if (face.copy(left, top, part.width(), part.height()) == part)
                    return true;
        return false;
    };
    EXPECT_TRUE(faceShows(WaveBitmaps()[0]));
    list->setCurrentIndex(2);
    EXPECT_TRUE(faceShows(WaveBitmaps()[2]));
    EXPECT_FALSE(faceShows(WaveBitmaps()[0]));

    // A picture with red: the red takes the brush's colour; text at width + 8,
    // or at 24 without a picture.
    QPixmap marked(16, 16);
    marked.fill(Qt::red);
    const QBrush blue(QColor(0, 0, 200));
    for (const QPixmap* with : std::initializer_list<const QPixmap*>{&marked, nullptr}) {
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.setPen(Qt::black);
        DrawWaveItem(painter, QRect(0, 0, 200, kDrawnItemHeight), with, QStringLiteral("WWW"),
                     blue);
        painter.end();
        EXPECT_EQ(canvas.pixel(5, 5), blue.color().rgb());
        auto inkIn = [&canvas](int from, int to) {
            for (int x = from; x < to; ++x)
                for (int y = 0; y < kDrawnItemHeight; ++y)
                    if (qBlue(canvas.pixel(x, y)) < 100)
                        return true;
            return false;
        };
        EXPECT_FALSE(inkIn(0, 24)) << (with ? "picture" : "none");
        EXPECT_TRUE(inkIn(24, 30)) << (with ? "picture" : "none");
    }
}

// The frames a run plays, byte for byte.
std::vector<std::uint8_t> Played(StartedProgram& program, int buffers) {
    std::vector<std::uint8_t> played;
    program.fake.OnPlay = [&played](const WaveHeader& header) {
        played.insert(played.end(), header.data, header.data + header.bufferLength);
    };
    for (int i = 0; i < buffers; ++i) {
        program.fake.PlayNext();
        Settle();
    }
    program.fake.OnPlay = nullptr;
    return played;
}

// The engine's own rendering of `bank` (three oscillators) from a fresh run.
std::vector<std::uint8_t> Rendered(const TOscBank& bank, std::size_t bytes) {
    EngineState state;
    state.OscBank = bank;
    state.OscCount = 3;
    PrepareRun(state, 1.0);
    std::vector<std::uint8_t> frames(bytes);
    auto size = static_cast<std::int32_t>(bytes);
    FillFrames(state, frames.data(), size, true);
    return frames;
}

std::int16_t SampleAt(const std::vector<std::uint8_t>& bytes, std::size_t i) {
    return static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

TEST_F(Fields, AnEditIsHeard) {
    ShowTab(0);
    Type("fInit", QStringLiteral("440"));
    Type("fFinal", QStringLiteral("440"));
    Type("txtAInit", QStringLiteral("-6"));
    QTest::mouseClick(program.Find<QPushButton>("btnON"), Qt::LeftButton);
    Settle();
    ASSERT_TRUE(program.Window().AudioOut1().Active);

    TOscBank expected{};
    for (int k = 0; k < 3; ++k)
        expected[k] = StartupOscillator();
    expected[0].FreqInit = expected[0].FreqFinal = 440.0f;
    expected[0].AmpInit = static_cast<float>(std::pow(10.0, -0.3));
    const std::vector<std::uint8_t> played = Played(program, 3);
    ASSERT_EQ(played.size(), 3u * 16384u);
    EXPECT_TRUE(played == Rendered(expected, played.size()));
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

// +6 dB typed and played with Enter before leaving the field: the peaks of
// three sines in step (2 + 1 + 1 of 3) saturate instead of wrapping round.
TEST_F(Fields, AnAmplitudeAboveFullScaleSaturates) {
    ShowTab(0);
    Type("txtAInit", QStringLiteral("+6"));
    QTest::keyClick(Edit("txtAInit"), Qt::Key_Return);
    Settle();
    ASSERT_TRUE(program.Window().AudioOut1().Active);
    const std::vector<std::uint8_t> played = Played(program, 2);
    ASSERT_FALSE(played.empty());
    int saturated = 0;
    const double gain = std::pow(10.0, 0.3) + 2.0;
    for (std::size_t frame = 0; frame < played.size() / 4; ++frame) {
        // The phase moves on before the first sample is taken.
        const double ideal = gain *
                             std::sin(2 * std::numbers::pi * 1000.0 * double(frame + 1) / 22050.0) *
                             32767.0 / 3.0;
        for (int channel = 0; channel < 2; ++channel) {
            const std::int16_t sample = SampleAt(played, 2 * frame + channel);
            if (ideal > 33500.0) {
                ASSERT_EQ(sample, 32767) << frame;
                ++saturated;
            } else if (ideal < -33500.0) {
                ASSERT_EQ(sample, -32768) << frame;
                ++saturated;
            } else if (std::fabs(ideal) < 32000.0) {
                ASSERT_NEAR(sample, ideal, 300.0) << frame;
            }
        }
    }
    EXPECT_GT(saturated, 1000);
}

} // namespace
} // namespace orvane::testing
