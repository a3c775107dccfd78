#pragma once

// Drives a modal dialog from the tests: acts on it once it is on screen, also
// while the code under test blocks in the dialog's own loop.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

namespace orvane::testing {

// Waits for the first visible top-level widget of type T (and of the object
// name, when one is given) and runs act on it, once.
template <class T> class WhenShown {
public:
    explicit WhenShown(std::function<void(T*)> act, QString name = QString())
        : act_(std::move(act)), name_(std::move(name)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* widget = qobject_cast<T*>(top);
                if (!widget || !widget->isVisible() ||
                    (!name_.isEmpty() && widget->objectName() != name_))
                    continue;
                timer_.stop();
                ++runs_;
                act_(widget);
                return;
            }
        });
        timer_.start();
    }
    // How often act ran (0 or 1).
    int Runs() const { return runs_; }

private:
    QTimer timer_;
    std::function<void(T*)> act_;
    QString name_;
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
