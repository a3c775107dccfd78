// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages/dialog_script.h"

namespace orvane {

namespace {
// The innermost living script, or null. Each script keeps its predecessor in previous_, so nested
// scripts form a stack. There is no lock, hence the rule of one thread.
DialogScript* activeScript = nullptr;
} // namespace

DialogScript::DialogScript() : previous_(activeScript) {
    activeScript = this;
}

// Scripts must end in the reverse order of their creation. If A, then B, were created and A ended
// first, B's end would put back a pointer to the dead A.
DialogScript::~DialogScript() {
    activeScript = previous_;
}

DialogScript* DialogScript::Active() {
    // Only the innermost script is asked: when it wants real dialogs, an outer script does not
    // step in.
    return activeScript && !activeScript->realDialogs_ ? activeScript : nullptr;
}

void DialogScript::AnswerNextQuestion(int result, bool doNotShowAgain) {
    questionAnswers_.append({result, doNotShowAgain});
}

void DialogScript::AnswerNextFileDialog(const QString& path) {
    filePaths_.append(path);
}

namespace {
// One field of every message and error display noted, in order.
QStringList OfMessages(const QList<DialogScript::Shown>& log, QString DialogScript::Shown::*field) {
    // Messages and Titles share this filter, so their entries match by index.
    QStringList values;
    for (const DialogScript::Shown& shown : log)
        if (shown.kind == DialogScript::Kind::Message || shown.kind == DialogScript::Kind::Error)
            values.append(shown.*field);
    return values;
}
} // namespace

QStringList DialogScript::Messages() const {
    return OfMessages(log_, &Shown::text);
}

QStringList DialogScript::Titles() const {
    return OfMessages(log_, &Shown::title);
}

QList<DialogScript::Shown> DialogScript::OfKind(Kind kind) const {
    QList<Shown> found;
    for (const Shown& shown : log_)
        if (shown.kind == kind)
            found.append(shown);
    return found;
}

int DialogScript::AnswersLeft() const {
    return static_cast<int>(questionAnswers_.size() + filePaths_.size());
}

// The unanswered list stays too, not only the waiting answers.
void DialogScript::Clear() {
    log_.clear();
}

void DialogScript::NoteMessage(Kind kind, const QString& title, const QString& text,
                               bool overShownWindow) {
    log_.append({kind, QString(), title, text, overShownWindow});
}

std::optional<DialogScript::QuestionAnswer> DialogScript::TakeQuestionAnswer(const QString& title,
                                                                             const QString& text) {
    // Noted before an answer is looked for, so an unanswered question is in the log as well.
    log_.append({Kind::Question, QString(), title, text, true});
    if (questionAnswers_.isEmpty()) {
        unanswered_.append(text);
        return std::nullopt;
    }
    return questionAnswers_.takeFirst();
}

std::optional<QString> DialogScript::TakeFilePath(const QString& name, const QString& title,
                                                  const QString& proposed) {
    log_.append({Kind::File, name, title, proposed, true});
    // An empty path in the queue still counts as an answer. With "" and "a.syx" queued, three
    // calls give "", "a.syx" and nullopt, and only the third adds its title to the unanswered
    // ones.
    if (filePaths_.isEmpty()) {
        unanswered_.append(title);
        return std::nullopt;
    }
    return filePaths_.takeFirst();
}

} // namespace orvane
