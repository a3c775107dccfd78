// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: context menus, file dialogs and the menu commands that open
// dialogs and windows (help, about, sound card settings, signal view, exit).

#include "audio/AudioIO.h"
#include "engine/number_text.h"
#include "resources/interface_texts.h"
#include "settings/settings_dialog.h"
#include "ui/about_box.h"
#include "ui/chosen_path.h"
#include "ui/generator_shared.h"
#include "ui/generator_window.h"
#include "ui/help_viewer.h"
#include "ui/signal_view.h"
#include "ui_generator.h"

#include <QFileDialog>
#include <QMenu>
#include <QTabBar>

namespace orvane {

// Builds the context menus from actions the form already owns and carries out the commands that
// open dialogs and windows. The menus are made in one go, while the file dialogs and the signal
// view are created at their first use and kept in members, so later calls get the same object with
// its state. The commands for help, about and sound card settings first set the application's help
// file to this window's path.
void TGenerator::BuildContextMenus() {
    auto makeMenu = [this](const char* name, std::initializer_list<QAction*> actions) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(name));
        menu->setToolTipsVisible(true);
        // addAction does not take ownership, so deleting a menu leaves its actions alive.
        for (QAction* action : actions)
            menu->addAction(action);
        return menu;
    };
    popTabs = makeMenu("popTabs", {ui->Closethistab1});
    popRemove = makeMenu("popRemove", {ui->Osc23, ui->Osc32});
    PopupMenu1 = makeMenu("PopupMenu1", {ui->Store, ui->Rename});
    PopupMenu2 = makeMenu("PopupMenu2", {ui->Store2, ui->Rename1});
    PopupMenu3 = makeMenu("PopupMenu3", {ui->Store3, ui->Rename2});
    PopupMenu4 = makeMenu("PopupMenu4", {ui->Store4, ui->Rename3});

    auto attach = [](QWidget* widget, QMenu* menu) {
        // With this policy Qt emits the signal used below instead of calling the widget's
        // contextMenuEvent.
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(
            widget, &QWidget::customContextMenuRequested, menu,
            [widget, menu](const QPoint& pos) { menu->popup(widget->mapToGlobal(pos)); });
    };
    // The page area and the tab bar share one menu; each maps the click from its own coordinates.
    attach(ui->TabControl1, popTabs);
    attach(TabBar(), popTabs);
    attach(ui->btnRemoveOsc, popRemove);
    attach(ui->Mem1, PopupMenu1);
    attach(ui->Mem2, PopupMenu2);
    attach(ui->Memory3, PopupMenu3);
    attach(ui->Memory4, PopupMenu4);
}

QFileDialog* TGenerator::SaveDialog2() {
    if (!FSaveDialog2) {
        FSaveDialog2 = MakeFileDialog(this, "SaveDialog2", texts::SavePresets,
                                      "ORV presets (*.orv);;Presets als Text (*.toml)", "orv",
                                      QFileDialog::AcceptSave);
        FSaveDialog2->setOption(QFileDialog::DontConfirmOverwrite); // preset save: no question
        // A name typed without an extension gets the one of the chosen type.
        QFileDialog* dialog = FSaveDialog2;
        // Choosing the "*.toml" type turns a typed "tone" into "tone.toml"; until a type is
        // chosen, the "orv" given at creation applies.
        connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
            dialog->setDefaultSuffix(filter.contains(QStringLiteral("*.toml"))
                                         ? QStringLiteral("toml")
                                         : QStringLiteral("orv"));
        });
    }
    return FSaveDialog2;
}

QFileDialog* TGenerator::OpenDialog1() {
    if (!FOpenDialog1)
        FOpenDialog1 = MakeFileDialog(
            this, "OpenDialog1", texts::OpenPresets,
            "ORV Presets (*.orv *.toml);;ORV Presets (*.orv);;Presets als Text (*.toml)", "orv",
            QFileDialog::AcceptOpen);
    return FOpenDialog1;
}

// OfferWaveTypes replaces the name filters of the dialog it is given, but leaves the "wav" suffix,
// which fits all its types.
QFileDialog* TGenerator::SaveDialog1() {
    if (!FSaveDialog1)
        FSaveDialog1 = MakeFileDialog(this, "SaveDialog1", texts::SaveAsWave, "WAVE file (*.wav)",
                                      "wav", QFileDialog::AcceptSave);
    return FSaveDialog1;
}

void TGenerator::Exit1Click() {
    // close() sends a close event, so a handler that ignores the event keeps the window open.
    close();
}

void TGenerator::Help2Click() {
    ShowHelpTopic(1);
}

void TGenerator::About1Click() {
    SetApplicationHelpFile(FHelpFilePath);
    SetMainWindowEnabled(false);
    if (FAbout)
        FAbout->ShowAbout();
}

void TGenerator::CompatibilitySettings1Click() {
    SetApplicationHelpFile(FHelpFilePath);
    // Playback stops whether or not there is a settings dialog to show.
    FAudioOut1->StopAtOnce();
    if (FSettings)
        FSettings->ShowSettings(); // disables the main window itself
}

void TGenerator::SignalView1Click() {
    if (!FSignalView) {
        // A function rather than a number, so each call reads the duration then in the field, with
        // the current decimal separator.
        auto periodSeconds = [this] {
            return IntlStrToFloat(ui->Duration->text().toStdString(), DecimalSeparator());
        };
        // The settings key is picked only here, at the first opening; without a settings dialog
        // the view gets a default-constructed one.
        FSignalView =
            new TSignalView(*FAudioOut1, FEngine, FSettings ? FSettings->Key() : SettingsKey(),
                            periodSeconds, this);
    }
    FSignalView->ShowView();
}

void TGenerator::ShowHelpTopic(int topic) {
    SetApplicationHelpFile(FHelpFilePath);
    FHelpViewer->ShowTopic(topic);
}

} // namespace orvane
