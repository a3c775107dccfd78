// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// The answers to the program's dialogs, given in advance instead of by a user
// at the screen (the tests' way of driving the window). While a script
// exists, the dialog helpers (ShowMessage, the error display, the opt-out
// question, ChosenPath) show nothing: they note what they would have shown and
// take the next answer of their kind. Without a script the real dialogs come.
// One script at a time, on the user-interface thread.
class DialogScript {
public:
    enum class Kind { Message, Error, Question, File };

    // What a dialog would have shown.
    struct Shown {
        Kind kind;
        QString name;                 // the file dialog's object name; empty for the others
        QString title;                // its caption
        QString text;                 // the message or question; a file dialog's proposed name
        bool overShownWindow = false; // placed over a window rather than the screen's middle
    };

    // An answer to a question: the modal result of the button pressed (the
    // numbers of modal_result) and whether its check box was ticked.
    struct QuestionAnswer {
        int result;
        bool doNotShowAgain = false;
    };

    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // The script in force, or nullptr: the real dialogs.
    static DialogScript* Active();
    // Real dialogs for a while, though the script stays (a test that drives a
    // real dialog as a user would).
    void SetRealDialogs(bool real) { realDialogs_ = real; }

    // The next question is answered with result (modal_result::Yes for "Ja").
    void AnswerNextQuestion(int result, bool doNotShowAgain = false);
    // The next file dialog returns path; an empty path cancels it.
    void AnswerNextFileDialog(const QString& path);

    // Everything shown so far, in order.
    const QList<Shown>& Log() const { return log_; }
    // The texts and captions of the messages and error displays, in order.
    QStringList Messages() const;
    QStringList Titles() const;
    // The dialogs of one kind that were shown, in order.
    QList<Shown> OfKind(Kind kind) const;
    // Questions and file dialogs that came without an answer given for them
    // (a question then gets its cancel answer, a file dialog is cancelled),
    // and answers given that no dialog took.
    const QStringList& Unanswered() const { return unanswered_; }
    int AnswersLeft() const;
    // Forgets what was shown (not the answers still to be taken).
    void Clear();

    // Used by the dialog helpers.
    void NoteMessage(Kind kind, const QString& title, const QString& text, bool overShownWindow);
    std::optional<QuestionAnswer> TakeQuestionAnswer(const QString& title, const QString& text);
    std::optional<QString> TakeFilePath(const QString& name, const QString& title,
                                        const QString& proposed);

private:
    QList<Shown> log_;
    QList<QuestionAnswer> questionAnswers_;
    QStringList filePaths_;
    QStringList unanswered_;
    bool realDialogs_ = false;
    DialogScript* previous_;
};

} // namespace orvane
