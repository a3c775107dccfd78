// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Drives a real modal dialog from the tests, as a user at the screen would:
// acts on it once it is shown, also while the code under test blocks in the
// dialog's own loop. (Most window tests answer their dialogs through a
// DialogScript instead; these drive the dialogs themselves.)

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <utility>

namespace orvane::testing {

// Runs act, once, on the first widget of type T (and of the object name, when
// one is given) that is shown while it lives. It watches the application's
// show events and acts from the event loop right after the show, that is in
// the dialog's own loop.
template <class T> class WhenShown : public QObject {
public:
    explicit WhenShown(std::function<void(T*)> act, QString name = QString())
        : act_(std::move(act)), name_(std::move(name)) {
        qApp->installEventFilter(this);
    }
    ~WhenShown() override { qApp->removeEventFilter(this); }
    // How often act ran (0 or 1).
    int Runs() const { return runs_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<T*>(watched);
        if (event->type() == QEvent::Show && widget && !armed_ && runs_ == 0 &&
            (name_.isEmpty() || widget->objectName() == name_)) {
            armed_ = true;
            QPointer<T> target(widget);
            QMetaObject::invokeMethod(
                this,
                [this, target] {
                    if (!target)
                        return;
                    ++runs_;
                    act_(target);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void(T*)> act_;
    QString name_;
    bool armed_ = false;
    int runs_ = 0;
};

// Answers a file dialog as a user does: types path into the name field and
// confirms, or cancels when path is empty. (selectFile leaves the field alone
// while it has the focus.)
inline void AnswerFileDialog(QFileDialog* dialog, const QString& path) {
    if (path.isEmpty()) {
        dialog->reject();
        return;
    }
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    QMetaObject::invokeMethod(dialog, "accept");
}

} // namespace orvane::testing
