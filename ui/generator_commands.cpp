// The main window: context menus, file dialogs and the menu commands that open
// dialogs (help, about, sound card settings, exit).

#include "audio/AudioIO.h"
#include "settings/settings_dialog.h"
#include "ui/about_box.h"
#include "ui/generator_window.h"
#include "ui/help_viewer.h"
#include "ui_generator.h"

#include <QFileDialog>
#include <QMenu>
#include <QTabBar>

namespace orvane {

void TGenerator::BuildContextMenus() {
    auto makeMenu = [this](const char* name, std::initializer_list<QAction*> actions) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(name));
        menu->setToolTipsVisible(true);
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
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(
            widget, &QWidget::customContextMenuRequested, menu,
            [widget, menu](const QPoint& pos) { menu->popup(widget->mapToGlobal(pos)); });
    };
    attach(ui->TabControl1, popTabs);
    attach(TabBar(), popTabs);
    attach(ui->btnRemoveOsc, popRemove);
    attach(ui->Mem1, PopupMenu1);
    attach(ui->Mem2, PopupMenu2);
    attach(ui->Memory3, PopupMenu3);
    attach(ui->Memory4, PopupMenu4);
}

void TGenerator::BuildFileDialogs() {
    auto makeDialog = [this](const char* name, const char* title, const char* filter,
                             const char* suffix, QFileDialog::AcceptMode mode) {
        auto* dialog = new QFileDialog(this, QString::fromLatin1(title), QString(),
                                       QString::fromLatin1(filter));
        dialog->setObjectName(QString::fromLatin1(name));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(mode);
        dialog->setDefaultSuffix(QString::fromLatin1(suffix));
        return dialog;
    };
    SaveDialog2 = makeDialog("SaveDialog2", "Save ORV presets", "ORV presets (*.orv)", "orv",
                             QFileDialog::AcceptSave);
    SaveDialog2->setOption(QFileDialog::DontConfirmOverwrite); // preset save: no question
    OpenDialog1 = makeDialog("OpenDialog1", "Open preset file", "ORV Presets (*.orv)", "orv",
                             QFileDialog::AcceptOpen);
    SaveDialog1 = makeDialog("SaveDialog1", "Save wave file", "WAVE file (*.wav)", "wav",
                             QFileDialog::AcceptSave);
}

void TGenerator::Exit1Click() {
    close();
}

void TGenerator::Help2Click() {
    ShowHelpTopic(1);
}

void TGenerator::About1Click() {
    SetApplicationHelpFile(FHelpFilePath);
    SetMainWindowEnabled(false);
    if (FAbout)
        FAbout->show();
}

void TGenerator::CompatibilitySettings1Click() {
    SetApplicationHelpFile(FHelpFilePath);
    FAudioOut1->StopAtOnce();
    if (FSettings)
        FSettings->ShowSettings(); // disables the main window itself
}

void TGenerator::ShowHelpTopic(int topic) {
    SetApplicationHelpFile(FHelpFilePath);
    FHelpViewer->ShowTopic(topic);
}

} // namespace orvane
