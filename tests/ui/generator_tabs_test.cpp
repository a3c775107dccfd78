// SPDX-License-Identifier: GPL-3.0-or-later
// The oscillator tabs: adding, removing, showing a record, and what stays
// usable while the output runs.
#include "generator_test_support.h"
#include "ui/wave_bitmaps.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QRadioButton>
#include <QTabBar>
#include <cmath>
#include <cstring>

namespace orvane::testing {
namespace {

// Compares bytes and not values: 0.0f and -0.0f count as different, and a field added to the
// record later is covered without a change here.
bool SameBytes(const TOscillator& a, const TOscillator& b) {
    return std::memcmp(&a, &b, sizeof(TOscillator)) == 0;
}

// Each test gets a new fixture and with it a program of its own. The tests work from two sides:
// they operate the controls and read the records in Engine(), or change a record directly and look
// at what the controls show.
class Tabs : public ::testing::Test {
public: // the cases' steps use the helpers too
    // A fatal failure here makes GoogleTest skip the body of the test, so the tests can take an
    // active window for granted.
    void SetUp() override { ASSERT_TRUE(program.ShowActive()); }
    TGenerator& Window() { return program.Window(); }
    QTabBar* TabBar() { return Window().TabBar(); }
    QMenu* RemoveSubmenu() { return program.Find<QMenu>("RemoveOscillator1"); }
    QString Text(const char* field) { return program.Find<QLineEdit>(field)->text(); }
    QStringList Captions(QMenu* menu) {
        QStringList captions;
        for (QAction* item : menu->actions())
            captions.append(item->text());
        return captions;
    }
    QStringList TabCaptions() {
        QStringList captions;
        for (int i = 0; i < TabBar()->count(); ++i)
            captions.append(TabBar()->tabText(i));
        return captions;
    }
    // "Osz 2" … "Osz n".
    static QStringList Numbered(int from, int to) {
        // Both ends are included: Numbered(2, 2) gives just "Osz 2", and an end below the start
        // gives an empty list.
        QStringList captions;
        for (int n = from; n <= to; ++n)
            captions.append(QStringLiteral("Osz %1").arg(n));
        return captions;
    }
    // The count is the number of key presses, not of oscillators gained: presses beyond MaxOsc add
    // nothing. F2 goes through the menu shortcut, so this also works while the tab strip is
    // disabled.
    void AddOscillators(int count) {
        for (int i = 0; i < count; ++i)
            QTest::keyClick(&Window(), Qt::Key_F2);
        Settle();
    }
    // k counts from 0, so ClickTab(1) shows "Osz 2". It is a real click on the tab bar and needs
    // that bar enabled; the tests that call ShowTab directly go past it.
    void ClickTab(int k) {
        QTest::mouseClick(TabBar(), Qt::LeftButton, {}, TabBar()->tabRect(k).center());
        Settle();
    }
    // Gives records 0 … 4 the initial frequencies 100 … 500 to tell them apart.
    static void NumberRecords() {
        // Five records although at most four are live where this is used: the fifth shows what
        // moves in from behind the live ones. Writing here does not refresh the controls; a tab
        // has to be shown again for that.
        for (int k = 0; k < 5; ++k)
            Engine().OscBank[k].FreqInit = static_cast<float>(100 * (k + 1));
    }
    StartedProgram program;
};

TEST_F(Tabs, AddingGoesUpToTwentyFiveOscillatorsAndKeepsTheRecordAsItStands) {
    // Record 3 is the first one past the three live oscillators. Adding raises the count and shows
    // this record, so values placed in it beforehand must appear on the new tab.
    Engine().OscBank[3].FreqInit = 1234.5f; // not reset by the addition
    Engine().OscBank[3].WaveIndex = 2;
    QTest::mouseClick(program.Find<QPushButton>("AddOscButton"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Engine().OscCount, 4);
    EXPECT_EQ(TabBar()->currentIndex(), 3);
    EXPECT_EQ(Text("fInit"), QStringLiteral("1234.5"));
    EXPECT_TRUE(SamePicture(TabBar()->tabIcon(3), WaveBitmaps()[2]));
    EXPECT_EQ(QApplication::focusWidget(), program.Find("btnON"));

    AddOscillators(30); // F2, far beyond the limit
    EXPECT_EQ(Engine().OscCount, MaxOsc);
    ASSERT_EQ(TabBar()->count(), MaxOsc);
    EXPECT_EQ(TabBar()->tabText(24), QStringLiteral("Osz 25"));
    EXPECT_EQ(TabBar()->currentIndex(), 24);
    // Both menus hold one item less than there are tabs: 24 items for 25 oscillators, as the first
    // one has none.
    EXPECT_EQ(Captions(RemoveSubmenu()), Numbered(2, 25));
    EXPECT_EQ(Captions(Window().popRemove), Numbered(2, 25));
    QTest::mouseClick(program.Find<QPushButton>("AddOscButton"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Engine().OscCount, MaxOsc);
    EXPECT_EQ(TabBar()->count(), MaxOsc);
    EXPECT_TRUE(program.dialogs.Messages().isEmpty()) << "refused silently";
}

// F2 while a field has the focus: the field is left, and what it holds stays
// with the oscillator it was typed for, not with the new one.
TEST_F(Tabs, AFieldLeftByAddingWritesIntoItsOwnOscillator) {
    ClickTab(1);
    auto* init = program.Find<QLineEdit>("fInit");
    init->setFocus();
    init->selectAll();
    init->insert(QStringLiteral("1234"));
    auto* amplitude = program.Find<QLineEdit>("txtAInit");
    amplitude->setFocus();
    amplitude->selectAll();
    amplitude->insert(QStringLiteral("-3.4")); // becomes -3 on leaving
    AddOscillators(1);
    // The values must arrive in record 1, the one shown while they were typed. If the new tab were
    // shown before the field is left, they would end up in record 3.
    EXPECT_EQ(Engine().OscBank[1].FreqInit, 1234.0f);
    // The field is in decibels, the record holds the factor: -3 gives 10^(-3/20), about 0.708. The
    // typed -3.4 would give about 0.676, so the rounding has to come before the conversion.
    EXPECT_EQ(Engine().OscBank[1].AmpInit, static_cast<float>(std::pow(10.0, -3.0 / 20)));
    EXPECT_TRUE(SameBytes(Engine().OscBank[3], StartupOscillator()));
    EXPECT_EQ(Text("fInit"), QStringLiteral("1000"));
    EXPECT_EQ(Text("txtAInit"), QStringLiteral("0"));
}

// Four oscillators, records numbered by their initial frequency; record 4 is
// the first past the live ones.
TEST_F(Tabs, RemovingMovesTheRecordsDownAndDeletesTheLastTab) {
    struct Case {
        const char* name;
        // A function and not a stored QAction, because the menus lose and regain items with every
        // pass of the loop; the item is looked up just before it is triggered. A lambda without
        // captures converts to this pointer, hence the fixture as its argument.
        QAction* (*item)(Tabs&);
        std::array<float, 5> records;
    } cases[] = {
        {"Osz 2 from the submenu",
         [](Tabs& t) { return t.RemoveSubmenu()->actions()[0]; },
         {100, 300, 400, 500, 500}},
        {"Osz 4 from the button's menu",
         [](Tabs& t) { return t.Window().popRemove->actions()[2]; },
         {100, 200, 300, 500, 500}},
        {"Osz 3 from the submenu",
         [](Tabs& t) { return t.RemoveSubmenu()->actions()[1]; },
         {100, 200, 400, 500, 500}},
        {"close this tab, right-clicked on the second",
         [](Tabs& t) { return t.program.Find<QAction>("Closethistab1"); },
         {100, 200, 300, 400, 500}},
    };
    for (const Case& c : cases) {
        // Brings the count from 3 back to 4, so each pass starts alike after the removal in the
        // one before. The numbering follows because the removal has shifted the records.
        AddOscillators(1);
        NumberRecords();
        // Starts from the second tab, so that the index 2 expected below proves that the removal
        // itself moved to the last tab.
        ClickTab(1);
        c.item(*this)->trigger();
        Settle();
        EXPECT_EQ(Engine().OscCount, 3) << c.name;
        // Removing "Osz 2" overwrites record 1 with its successor and so on: 100 200 300 400 500
        // becomes 100 300 400 500 500. The fifth record is copied, not cleared, so 500 appears
        // twice. The expected row for the close item is the numbering unchanged: there only the
        // count and the last tab go.
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(Engine().OscBank[k].FreqInit, c.records[k]) << c.name << ", record " << k;
        EXPECT_EQ(TabCaptions(), QStringList({QStringLiteral("Oszillator 1"),
                                              QStringLiteral("Osz 2"), QStringLiteral("Osz 3")}))
            << c.name;
        EXPECT_EQ(Captions(RemoveSubmenu()), Numbered(2, 3)) << c.name;
        EXPECT_EQ(Captions(Window().popRemove), Numbered(2, 3)) << c.name;
        EXPECT_EQ(TabBar()->currentIndex(), 2) << c.name << ": the last tab";
        EXPECT_EQ(Text("fInit"), QString::number(c.records[2])) << c.name;
    }
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

TEST_F(Tabs, TheFirstOscillatorIsNeverRemoved) {
    NumberRecords();
    // The list is read anew each time: the first pass removes "Osz 3", the second "Osz 2", and no
    // item is left for the first oscillator.
    for (int i = 0; i < 2; ++i)
        Window().popRemove->actions().last()->trigger();
    Settle();
    EXPECT_EQ(Engine().OscCount, 1);
    EXPECT_TRUE(RemoveSubmenu()->actions().isEmpty());
    EXPECT_TRUE(Window().popRemove->actions().isEmpty());
    // A copy of the whole bank, so the comparison further down also notices a change in a record
    // that no tab shows.
    const TOscBank before = Engine().OscBank;
    program.Find<QAction>("Closethistab1")->trigger();
    Settle();
    EXPECT_EQ(Engine().OscCount, 1);
    EXPECT_EQ(TabBar()->count(), 1);
    EXPECT_EQ(TabBar()->currentIndex(), 0);
    EXPECT_EQ(Text("fInit"), QStringLiteral("100"));
    EXPECT_EQ(std::memcmp(&before, &Engine().OscBank, sizeof before), 0);
    // Adding again brings back the items in both menus.
    AddOscillators(1);
    EXPECT_EQ(Captions(RemoveSubmenu()), Numbered(2, 2));
    EXPECT_EQ(Captions(Window().popRemove), Numbered(2, 2));
}

TEST_F(Tabs, RemoveThenAddGivesTheRecordThatMovedIntoPlace) {
    Engine().OscBank[3].PhaseDeg = 45.0f; // the first record past the live ones
    // Removes record 1: record 2 moves to 1 and record 3, with the 45 degrees, to 2. Two
    // oscillators remain, and adding one makes record 2 live again with what has just moved there.
    RemoveSubmenu()->actions()[0]->trigger();
    AddOscillators(1);
    EXPECT_EQ(Engine().OscCount, 3);
    EXPECT_EQ(Text("PhaseEdit"), QStringLiteral("45"));
    // The move copies, so record 3 still holds the same bytes as the record it filled.
    EXPECT_TRUE(SameBytes(Engine().OscBank[2], Engine().OscBank[3]));
}

// At 25 oscillators the all-zero spare record moves into the bank: a silent
// oscillator without a mode, whose amplitude text reads minus infinity and
// which stays silent when the user passes through the field.
TEST_F(Tabs, TheSpareRecordShowsAsSilentAndStaysSo) {
    // 3 + 22 = 25, the full bank. The removal below then shifts the spare record behind it into
    // index 24, and the next addition makes that one live.
    AddOscillators(22);
    RemoveSubmenu()->actions()[0]->trigger();
    AddOscillators(1);
    ASSERT_EQ(Engine().OscCount, MaxOsc);
    const TOscillator zero{};
    EXPECT_TRUE(SameBytes(Engine().OscBank[24], zero));
    // The text is the decibel value of a factor of zero: the logarithm has no finite value there,
    // so the field shows the infinity sign instead of a number.
    EXPECT_EQ(Text("txtAInit"), QString::fromUtf8("-\u221E"));
    EXPECT_EQ(Text("fInit"), QStringLiteral("0"));
    for (const char* mode : {"RadioIndependent", "RadioAdd", "RadioMultiply"})
        EXPECT_FALSE(program.Find<QRadioButton>(mode)->isChecked()) << mode;
    for (const char* channel : {"LeftTick", "RightTick"})
        EXPECT_FALSE(program.Find<QCheckBox>(channel)->isChecked()) << channel;

    auto* amplitude = program.Find<QLineEdit>("txtAInit");
    // Only passes through, nothing is typed. Leaving the field must not turn the infinity sign
    // into a number and so give the silent oscillator an amplitude.
    amplitude->setFocus();
    program.Find("Duration")->setFocus(); // leaves the field
    Settle();
    EXPECT_EQ(amplitude->text(), QString::fromUtf8("-\u221E"));
    EXPECT_TRUE(SameBytes(Engine().OscBank[24], zero));
    // Showing it must not lend it the amplitude of the tab shown before.
    Window().ShowTab(0);
    Window().ShowTab(24);
    EXPECT_TRUE(SameBytes(Engine().OscBank[24], zero));
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

TEST_F(Tabs, SwitchingBackAndForthLeavesEveryRecordUnchanged) {
    ClickTab(1);
    for (auto [field, text] : {std::pair{"fInit", "123.4"},
                               {"fFinal", "0,1"},
                               {"fSummand", "7"},
                               {"PhaseEdit", "-33.3"},
                               {"txtAInit", "-17"}}) {
        auto* edit = program.Find<QLineEdit>(field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Both boxes leave their start state, so a switch of tabs that wrote one record's checks into
    // another would show up in the comparison.
    QTest::mouseClick(program.Find<QCheckBox>("Logarithmic"), Qt::LeftButton);
    QTest::mouseClick(program.Find<QCheckBox>("LeftTick"), Qt::LeftButton);
    ClickTab(2);
    auto* waveForm = program.Find<QComboBox>("WaveForm");
    waveForm->setFocus();
    QTest::keyClick(waveForm, Qt::Key_Down); // square
    Engine().OscBank[2].Omega = 1.25f;       // run-time values are the engine's
    // Taken after the last edit and before the switching starts, so a difference found below can
    // only come from showing the tabs.
    const TOscBank before = Engine().OscBank;
    EXPECT_EQ(before[1].FreqInit, 123.4f);
    EXPECT_EQ(float{before[1].FreqSummand}, 7.0f); // a copy: the packed field may be misaligned
    // The test clicks no radio button, yet expects the add mode once a summand has been typed.
    EXPECT_TRUE(before[1].ModeAdd);
    EXPECT_EQ(before[2].WaveIndex, 1);
    // Tab 2 is shown at the start, so this order covers the six possible changes between three
    // tabs: 2-0, 0-1, 1-2, 2-1, 1-0 and 0-2, then 2-0 once more.
    for (int tab : {0, 1, 2, 1, 0, 2, 0})
        ClickTab(tab);
    for (int k = 0; k < BankSize; ++k)
        EXPECT_TRUE(SameBytes(before[k], Engine().OscBank[k])) << "record " << k;
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

// The sixteen controls of the frequency area, and the five of the modes that
// follow oscillator 1.
const char* const kFrequencyArea[] = {
    "Panel2",  "RadioIndependent", "Label1",        "Label14",  "Label16",       "fInit",
    "fFinal",  "Logarithmic",      "Bidirectional", "RadioAdd", "RadioMultiply", "fSummand",
    "fFactor", "UpDown7",          "UpDown8",       "Panel1"};
// These five are also in kFrequencyArea. On the first tab they stay hidden with any waveform, as
// there is no earlier oscillator to follow.
const char* const kDependentModes[] = {"RadioAdd", "RadioMultiply", "fSummand", "fFactor",
                                       "Label1"};

TEST_F(Tabs, NoiseHidesTheFrequencyAreaOnEveryTab) {
    auto* waveForm = program.Find<QComboBox>("WaveForm");
    // Asks the control's own state: one inside a hidden panel would be invisible anyway, but here
    // each has to be hidden itself.
    auto shown = [this](const char* name) { return !program.Find(name)->isHidden(); };
    auto dependent = [](const char* name) {
        return std::find_if(std::begin(kDependentModes), std::end(kDependentModes),
                            [name](const char* d) { return std::strcmp(d, name) == 0; }) !=
               std::end(kDependentModes);
    };
    // The first tab and one that can follow it, because the two differ in what comes back after
    // the noise.
    for (int tab : {0, 2}) {
        ClickTab(tab);
        waveForm->setFocus();
        QTest::keyClick(waveForm, Qt::Key_End); // "Rosa Rauschen"
        EXPECT_EQ(Engine().OscBank[tab].WaveIndex, 4);
        EXPECT_TRUE(SamePicture(TabBar()->tabIcon(tab), WaveBitmaps()[4])) << tab;
        for (const char* name : kFrequencyArea)
            EXPECT_FALSE(shown(name)) << name << " on tab " << tab;
        QTest::keyClick(waveForm, Qt::Key_Home); // "Sinus"
        // With the sine, tab 0 shows the area without the dependent controls, 16 - 5 = 11 of them,
        // and tab 2 shows the full sixteen.
        for (const char* name : kFrequencyArea)
            EXPECT_EQ(shown(name), tab != 0 || !dependent(name)) << name << " on tab " << tab;
    }
    // The noise stays with its tab: showing it again hides the area again.
    ClickTab(1);
    QTest::keyClick(waveForm, Qt::Key_Down);
    QTest::keyClick(waveForm, Qt::Key_Down);
    QTest::keyClick(waveForm, Qt::Key_Down); // "Weißes Rauschen"
    ClickTab(0);
    EXPECT_TRUE(shown("fInit"));
    ClickTab(1);
    EXPECT_FALSE(shown("fInit"));
    EXPECT_EQ(waveForm->currentIndex(), 3);
}

TEST_F(Tabs, AnUnknownWaveformSelectsNothingAndIsKept) {
    Engine().OscBank[1].WaveIndex = 7; // a damaged preset file
    ClickTab(1);
    EXPECT_EQ(program.Find<QComboBox>("WaveForm")->currentIndex(), -1);
    EXPECT_EQ(Engine().OscBank[1].WaveIndex, 7);
    // The tab gets a picture that is none of the five known ones, but the icon must not be null
    // either, as the line after the loop asks.
    for (const QPixmap& picture : WaveBitmaps())
        EXPECT_FALSE(SamePicture(TabBar()->tabIcon(1), picture));
    EXPECT_FALSE(TabBar()->tabIcon(1).isNull());
    // An unknown index does not count as noise, so the frequency area stays.
    EXPECT_FALSE(program.Find("fInit")->isHidden());
    // Leaving the tab and coming back must not write the list's -1 into the record, or the stored
    // 7 would be lost by merely looking at it.
    ClickTab(0);
    ClickTab(1);
    EXPECT_EQ(Engine().OscBank[1].WaveIndex, 7);
}

TEST_F(Tabs, WhileTheOutputRunsTheMenusStillAddAndRemove) {
    std::uint64_t played = 0;
    // Adds up the lengths of the buffers the fake device plays, to show at the end that the stream
    // went on without a short or missing one.
    program.fake.OnPlay = [&played](const WaveHeader& header) { played += header.bufferLength; };
    QTest::mouseClick(program.Find<QPushButton>("btnON"), Qt::LeftButton);
    Settle();
    ASSERT_TRUE(Window().AudioOut1().Active);
    // With the tab strip disabled, neither the tabs nor the add button can be clicked, so the
    // oscillators are added by the menu shortcut.
    EXPECT_FALSE(program.Find("TabControl1")->isEnabled());
    AddOscillators(2);
    EXPECT_EQ(Engine().OscCount, 5);
    EXPECT_EQ(TabBar()->count(), 5);
    program.fake.PlayNext();
    Settle();
    // The button pops its menu up at its middle; an item removes at once.
    auto* remove = program.Find<QPushButton>("btnRemoveOsc");
    QTest::mouseClick(remove, Qt::LeftButton);
    Settle();
    EXPECT_TRUE(Window().popRemove->isVisible());
    EXPECT_EQ(Window().popRemove->pos(),
              remove->mapToGlobal(QPoint(remove->width() / 2, remove->height() / 2)));
    // Triggering an item from code does not close its popup as a click would, so the menu is
    // closed separately.
    Window().popRemove->actions()[0]->trigger();
    Window().popRemove->close();
    Settle();
    EXPECT_EQ(Engine().OscCount, 4);
    for (int i = 0; i < 4; ++i) {
        program.fake.PlayNext();
        Settle();
    }
    EXPECT_TRUE(Window().AudioOut1().Active);
    // One buffer played before the removal and four after it, 5 * 16384 = 81920 in full length:
    // adding and removing did not interrupt the output.
    EXPECT_EQ(played, 5u * 16384u);
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

TEST_F(Tabs, WithoutAnyDeviceTheTabsStillShowAndEdit) {
    // A second program beside the fixture's. The helpers such as ClickTab and Text act on the
    // fixture's window, so this test has to go through silent itself.
    StartedProgram silent(0);
    ASSERT_TRUE(silent.ShowActive());
    ASSERT_FALSE(silent.Find("btnON")->isEnabled());
    // Set before the tab is clicked, because the fields are filled from the record when the tab is
    // shown.
    Engine().OscBank[1].FreqFinal = 2500.0f;
    QTabBar* tabs = silent.Window().TabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    Settle();
    EXPECT_EQ(silent.Find<QLineEdit>("fFinal")->text(), QStringLiteral("2500"));
    EXPECT_EQ(QApplication::focusWidget(), tabs) << "the focus is left where it was";
    auto* phase = silent.Find<QLineEdit>("PhaseEdit");
    phase->setFocus();
    phase->selectAll();
    QTest::keyClicks(phase, "90");
    // Checked while the edit still has the focus: typing alone writes the value into the record,
    // without leaving the field.
    EXPECT_EQ(Engine().OscBank[1].PhaseDeg, 90.0f);
}

} // namespace
} // namespace orvane::testing
