// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about_box.h"

#include "messages/error_guard.h"
#include "resources/interface_texts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {
// The About box's own texts.
constexpr const char* VersionPrefix = "Version ";
constexpr const char* DescriptionText = "Tongenerator für bis zu 25 Oszillatoren";
constexpr const char* OkText = "OK";
} // namespace

// Builds the whole box once; the child widgets belong to it through their parent. Help can be
// reached by button and by F1, and both end in HelpButtonClick.
TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // A window title has no mnemonics, so an '&' would show up literally.
    setWindowTitle(QString::fromUtf8(texts::About).remove(QLatin1Char('&')));

    ProductName = new QLabel(QString::fromUtf8(texts::Product), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont big = ProductName->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    ProductName->setFont(big);
    ProductName->setAlignment(Qt::AlignCenter);

    VersionLabel =
        new QLabel(QString::fromUtf8(VersionPrefix) + QString::fromUtf8(texts::Version), this);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    VersionLabel->setAlignment(Qt::AlignCenter);

    Description = new QLabel(QString::fromUtf8(DescriptionText), this);
    Description->setObjectName(QStringLiteral("Description"));
    Description->setAlignment(Qt::AlignCenter);

    HelpButton = new QPushButton(QString::fromUtf8(texts::Help), this);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    // Without this, Help would become the default button while it has the focus, and Enter would
    // open help instead of pressing OK.
    HelpButton->setAutoDefault(false);
    OKButton = new QPushButton(QString::fromUtf8(OkText), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(HelpButton);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProductName);
    layout->addWidget(VersionLabel);
    layout->addWidget(Description);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // not resizable

    AddGuardedShortcut(this, QKeySequence(Qt::Key_F1), [this] { HelpButtonClick(); });
    connect(HelpButton, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { HelpButtonClick(); }); });
    // close() leads through QDialog's reject() to done(), so OK needs no call of the closed
    // handler itself.
    connect(OKButton, &QPushButton::clicked, this, [this] { close(); });
}

// The box is reused, so the focus is set at every showing; it could otherwise still be on Help
// from the last time.
void TfrmAbout::ShowAbout() {
    show();
    raise();
    activateWindow();
    OKButton->setFocus();
}

void TfrmAbout::HelpButtonClick() {
    // Calling an empty std::function throws, so a missing handler is skipped.
    if (help_)
        help_(HelpTopic);
}

void TfrmAbout::done(int result) {
    // The base class hides the box first, so it is already gone when the closed handler runs.
    QDialog::done(result);
    Guarded(this, [this] {
        if (closed_)
            closed_();
    });
}

} // namespace orvane
