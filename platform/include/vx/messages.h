#pragma once
// Message boxes, input prompts and modal windows go through this service.
// - Interactive: a QMessageBox / QInputDialog / dialog exec(), shown by the widgets library
//   (messagebox.cpp). A program without it answers every message as unattended.
// - VELTRIX_UNATTENDED=1: each message is one line "MSGBOX <title>: <text>" on standard
//   error (line breaks shown as \n) and is answered with its default button; a modal
//   window is answered by its default (see showModal).
// - Tests: install a Script that records every message and returns scripted answers.
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

class QDialog;

namespace vx {

enum class MsgButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct ShownMessage {
    QString title;
    QString text;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
};

class MessageService {
public:
    // The caption used when a message has no title of its own (the program's name).
    static void setAppTitle(const QString &title);
    static QString appTitle();

    // defaultButton: 0 first, 1 second, 2 third button.
    static MsgResult msgBox(const QString &text, MsgButtons buttons = MsgButtons::Ok,
                            MsgIcon icon = MsgIcon::None, const QString &title = QString(),
                            int defaultButton = 0);
    // Returns the text typed, or "" when cancelled.
    static QString inputBox(const QString &prompt, const QString &title = QString(),
                            const QString &defaultText = QString());
    // Shows a dialog modally and returns its exec() result. Unattended: the dialog is
    // rejected (closed without its buttons) after being announced on standard error as
    // "MSGBOX <title>: <dialog's window title>". Tests: the script's modal handler runs
    // with the dialog (for example to click one of its buttons) instead of exec(). In the
    // widgets library.
    static int showModal(QDialog *dialog);

    static bool unattended();   // VELTRIX_UNATTENDED=1
};

// Installed by a test: every message is recorded; answers are taken in order from the
// queue, the message's default answer when the queue is empty. Restores the previous
// behaviour when destroyed. A script takes precedence over unattended mode.
// Recorded: msgBox (title, text, buttons, icon); inputBox (title, prompt, OkCancel);
// showModal (appTitle(), the dialog's window title, Ok). inputBox answers come from
// `inputs`, its default text when the queue is empty.
class MessageScript {
public:
    MessageScript();
    ~MessageScript();
    MessageScript(const MessageScript &) = delete;
    MessageScript &operator=(const MessageScript &) = delete;

    std::deque<MsgResult> answers;
    std::deque<QString> inputs;
    // Called with each modal dialog; its return value is the dialog's result. When empty
    // the dialog is rejected.
    std::function<int(QDialog *)> modalHandler;

    std::vector<ShownMessage> shown;
    QStringList texts() const;
    void clear() { shown.clear(); }

private:
    MessageScript *m_previous = nullptr;   // the script this one stands in front of
};

} // namespace vx
