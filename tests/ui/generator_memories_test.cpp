// SPDX-License-Identifier: GPL-3.0-or-later
// The four memory buttons: store, recall and rename, driven as a user would.
#include "engine/number_text.h"
#include "files/memory_presets.h"
#include "generator_test_support.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <cstring>

namespace orvane::testing {
namespace {

// Drives the memory buttons of a running window and compares three things after each step: the
// engine's oscillator bank, the memories in MemPresets() and what the window shows. The fixture
// starts one program with three oscillators, and its helpers click, trigger or type and then let
// the event loop settle, so a test can check right after them. Recall and rename run as
// parameterized tables; the remaining tests write into a memory directly to set up states the
// buttons alone would not give. Memories count from 0 in MemPresets(), while the object names of
// buttons and actions count differently, so each test pairs them by hand.
QStringList MenuCaptions(QMenu* menu) {
    QStringList captions;
    for (QAction* item : menu->actions())
        captions.append(item->text());
    return captions;
}

// The captions the tab strip and the remove menus hold for count oscillators.
QStringList ExpectedTabs(int count) {
    // The first caption is spelled out and is there for any count; the loop adds the short ones. A
    // count of 3 gives "Oszillator 1", "Osz 2", "Osz 3".
    QStringList captions{QStringLiteral("Oszillator 1")};
    for (int n = 2; n <= count; ++n)
        captions.append(QStringLiteral("Osz %1").arg(n));
    return captions;
}

class Memories : public ::testing::Test {
public:
    // Members are constructed before this body runs, so the count is set after program exists but
    // before SetUp shows the window.
    Memories() { Engine().OscCount = 3; } // the bank of a fresh start
    void SetUp() override { ASSERT_TRUE(program.ShowActive()); }

    QTabBar* Tabs() { return program.Window().TabBar(); }
    QStringList TabCaptions() {
        QStringList captions;
        for (int i = 0; i < Tabs()->count(); ++i)
            captions.append(Tabs()->tabText(i));
        return captions;
    }
    // The action is looked up by object name below the window and used unchecked, so the name must
    // exist.
    void Trigger(const char* action) {
        program.Window().findChild<QAction*>(action)->trigger();
        Settle();
    }
    void Click(const char* widget) {
        QTest::mouseClick(program.Find(widget), Qt::LeftButton);
        Settle();
    }
    void AddOscillators(int count) {
        for (int i = 0; i < count; ++i)
            Click("AddOscButton");
    }
    void RemoveLastOscillators(int count) {
        for (int i = 0; i < count; ++i)
            Trigger("Closethistab1");
    }
    QPushButton* Button(const char* name) { return program.Find<QPushButton>(name); }
    QLineEdit* Editor(const char* name) { return program.Find<QLineEdit>(name); }
    // Types into the control with the focus, one key per character (also
    // characters that have no key of their own on the test keyboard).
    void Type(const QString& text) {
        // The focus widget is asked for anew with each character, so the editor must already have
        // the focus. An empty text sends nothing, and unlike Press this does not settle
        // afterwards.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
    }
    void Press(Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        Settle();
    }

    StartedProgram program;
};

// A recall brings the tabs, their captions and both remove menus to the stored
// count and ends on the last tab.
struct Recall {
    const char* name;
    // Added to the three oscillators of the start, so count must be 3 plus this value: 3 + 2 = 5
    // in the second case.
    int addedBeforeStore;
    int removedAfterStore;
    int addedAfterStore;
    // A tab index from 0, which must exist after the removals and additions: index 5 needs the 3 +
    // 4 = 7 tabs of its case.
    int selectedBeforeRecall;
    int count; // after the recall
};

// GoogleTest finds this by argument lookup and prints the case's name in failures instead of the
// raw bytes of the struct.
void PrintTo(const Recall& c, std::ostream* os) {
    *os << c.name;
}

// Memories already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class MemoryRecall : public Memories, public ::testing::WithParamInterface<Recall> {};

TEST_P(MemoryRecall, RebuildsTheTabsForTheStoredCount) {
    const Recall r = GetParam();
    AddOscillators(r.addedBeforeStore);
    Engine().OscBank[MaxOsc].FreqInit = 4321.0f; // the spare record goes with the memory
    Trigger("Store2");
    // A copy, so the later checks compare with the memory as it was at the store.
    const TMemoryPreset stored = MemPresets()[1];
    ASSERT_EQ(stored.OscCount, r.count);
    RemoveLastOscillators(r.removedAfterStore);
    AddOscillators(r.addedAfterStore);
    // Without this change the bank would still hold the stored value, and the check of record 0
    // below would pass even if the recall copied nothing.
    Engine().OscBank[0].FreqInit = 55.0f; // changed after the store
    Tabs()->setCurrentIndex(r.selectedBeforeRecall);
    Settle();

    // Mem2 is the button of MemPresets()[1], the memory Store2 filled.
    Click("Mem2");
    EXPECT_EQ(Engine().OscCount, r.count);
    EXPECT_EQ(TabCaptions(), ExpectedTabs(r.count));
    EXPECT_EQ(Tabs()->currentIndex(), r.count - 1);
    // The remove menus leave out the first oscillator: for a count of 3 they hold only "Osz 2" and
    // "Osz 3".
    const QStringList removable = ExpectedTabs(r.count).mid(1);
    EXPECT_EQ(MenuCaptions(program.Find<QMenu>("RemoveOscillator1")), removable);
    EXPECT_EQ(MenuCaptions(program.Window().popRemove), removable);
    EXPECT_EQ(program.Window().TabImages.size(), r.count);
    // The records as stored; the window shows the last oscillator.
    EXPECT_EQ(Engine().OscBank[0].FreqInit, stored.Oscillators[0].FreqInit);
    EXPECT_EQ(Engine().OscBank[MaxOsc].FreqInit, 4321.0f);
    // The recall ends on the last tab, so the field shows record count - 1. The expected text
    // takes the decimal point from the locale, as the test may run under any.
    EXPECT_EQ(program.Find<QLineEdit>("fInit")->text().toStdString(),
              FormatGeneral15(stored.Oscillators[r.count - 1].FreqInit,
                              QLocale().decimalPoint().toStdString()));
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryRecall,
                         ::testing::Values(
                             // name, added, removed, added again, selected, count
                             Recall{"StraightAfterStart", 0, 0, 0, 0, 3},
                             Recall{"FiveStoredTwoRemoved", 2, 2, 0, 0, 5},
                             Recall{"FewerThanTabsSelectedBeyond", 0, 0, 4, 5, 3},
                             Recall{"FromOneOscillatorLeft", 0, 2, 0, 0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Memories, RecallDuringPlaybackGoesOnWithTheRecordsAsStored) {
    TMemoryPreset& memory = MemPresets()[2];
    // Two instead of the three at the start, so the recall also has to shrink the tab strip while
    // the sound plays.
    memory.OscCount = 2;
    memory.Oscillators[1].FreqInit = 440.0f;
    memory.Oscillators[1].Omega = 0.125f; // run-time fields, used as they are
    memory.Oscillators[1].Phase = 1.5f;
    Click("btnON");
    ASSERT_TRUE(program.Window().AudioOut1().Active);
    Click("Memory3");
    EXPECT_TRUE(program.Window().AudioOut1().Active);
    EXPECT_EQ(Engine().OscCount, 2);
    EXPECT_EQ(Engine().OscBank[1].FreqInit, 440.0f);
    EXPECT_EQ(Engine().OscBank[1].Omega, 0.125f);
    EXPECT_EQ(Engine().OscBank[1].Phase, 1.5f);
    EXPECT_EQ(Tabs()->count(), 2);
}

TEST_F(Memories, ARecallNeverBringsACountOutsideOneToTwentyFive) {
    // The nearest values outside the range on both sides, 0 and 26, and a negative one.
    for (const std::int32_t count : {0, 26, -1}) {
        MemPresets()[3].OscCount = count;
        // The bank is copied before the click, so the byte comparison shows that a refused recall
        // did not write even part of it.
        const TOscBank bank = Engine().OscBank;
        // Messages of the previous round go first, so exactly one message can be expected for each
        // count.
        program.dialogs.Clear();
        Click("Memory4");
        EXPECT_EQ(program.dialogs.Messages().size(), 1) << count;
        EXPECT_EQ(Engine().OscCount, 3) << count;
        EXPECT_EQ(std::memcmp(&Engine().OscBank, &bank, sizeof bank), 0) << count;
        EXPECT_EQ(Tabs()->count(), 3) << count;
    }
}

TEST_F(Memories, StoreKeepsTheNameAndRenameKeepsTheOscillators) {
    SetMemoryName(MemPresets()[2], "Orgel");
    // Three oscillators become four, so the stored count of 4 proves that the store wrote the
    // memory although its name stayed.
    AddOscillators(1);
    Trigger("Store3");
    EXPECT_EQ(MemoryName(MemPresets()[2]), "Orgel");
    EXPECT_EQ(MemPresets()[2].OscCount, 4);
    const TMemoryPreset stored = MemPresets()[2];

    // Rename2 belongs to the third memory, the same one that Store3 fills; the number in the name
    // is not the memory's.
    Trigger("Rename2");
    Type("Flöte");
    Press(Qt::Key_Return);
    EXPECT_EQ(MemoryName(MemPresets()[2]), "Flöte");
    EXPECT_EQ(
        std::memcmp(&MemPresets()[2].Oscillators, &stored.Oscillators, sizeof stored.Oscillators),
        0);
    EXPECT_EQ(MemPresets()[2].OscCount, 4);
}

// Renaming: how the user ends it and what the memory and its button keep.
struct Rename {
    const char* name;
    QString typed;
    bool enter;         // Enter, or a click on another control
    std::string stored; // the name in Windows-1252
};

void PrintTo(const Rename& c, std::ostream* os) {
    *os << c.name;
}

class MemoryRename : public Memories, public ::testing::WithParamInterface<Rename> {};

TEST_P(MemoryRename, TheTypedTextBecomesCaptionAndName) {
    const Rename r = GetParam();
    Trigger("Rename");
    QLineEdit* editor = Editor("Mem1Edit");
    EXPECT_TRUE(editor->isVisible() && editor->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_TRUE(editor->text().isEmpty());
    EXPECT_TRUE(Button("Mem1")->text().isEmpty());
    // While the editor is open the default button is off, so Return ends the renaming instead of
    // pressing btnON. It is the default again once the editor has closed.
    EXPECT_FALSE(Button("btnON")->isDefault());

    Type(r.typed);
    Press(Qt::Key_Escape); // nothing special
    EXPECT_TRUE(editor->isVisible());
    if (r.enter)
        Press(Qt::Key_Return);
    else
        QTest::mouseClick(program.Find("Duration"), Qt::LeftButton);
    // Press settles by itself, but the bare mouse click does not; the editor closes only when the
    // focus change has been handled.
    Settle();

    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_EQ(Button("Mem1")->text(), r.typed); // the whole text
    const TShortString& name = MemPresets()[0].Name;
    // The name is a length and a byte array, so the string is built from Length rather than up to
    // a terminator. With 300 typed characters it holds 255 bytes, while the caption above keeps
    // all 300.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.Text.data()), name.Length), r.stored);
    EXPECT_TRUE(Button("btnON")->isDefault());
    // Enter in the editor did not switch the sound on.
    EXPECT_FALSE(program.Window().AudioOut1().Active);
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

// In the code page case each character becomes one byte, with ö as F6, ß as DF and € as 80. The
// literal is split after \xDF because the following e is a hex digit and would be read as part of
// the escape.
INSTANTIATE_TEST_SUITE_P(Cases, MemoryRename,
                         ::testing::Values(Rename{"EnterOnAnEmptyEditor", QString(), true, ""},
                                           Rename{"ClickElsewhere", QStringLiteral("Bass"), false,
                                                  "Bass"},
                                           Rename{"CodePage", QStringLiteral("Größe €"), true,
                                                  "Gr\xF6\xDF"
                                                  "e \x80"},
                                           Rename{"LongerThan255Bytes", QString(300, QChar(0xE4)),
                                                  true, std::string(255, '\xE4')}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane::testing
