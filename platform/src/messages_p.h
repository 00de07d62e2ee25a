#pragma once
// Pieces of the message service shared by its two halves (the service in the core library,
// its windows in the widgets library) and kept apart from exec() so that they can be tested.
#include "vx/messages.h"
#include <QList>

class QMessageBox;

namespace vx::detail {

// The answers of the buttons in the order they are shown.
QList<MsgResult> buttonResults(MsgButtons buttons);
// The answer of the default button (index clamped to the buttons there are).
MsgResult defaultResult(MsgButtons buttons, int defaultButton);
// "MSGBOX <title>: <text>" with every line break (CR LF, LF, CR) shown as \n.
QString unattendedLine(const QString &title, const QString &text);
// Writes unattendedLine to standard error.
void writeUnattended(const QString &title, const QString &text);
// The test's script in front, or null.
MessageScript *currentScript();

// Shows a message or a prompt in a window and returns the answer (title already chosen).
struct MessagePresenter {
    MsgResult (*msgBox)(const QString &text, MsgButtons buttons, MsgIcon icon, const QString &title,
                        int defaultButton);
    QString (*inputBox)(const QString &prompt, const QString &title, const QString &defaultText);
};
// Installed by the widgets library; without one every message is answered as unattended.
void setMessagePresenter(const MessagePresenter *presenter);

// Fills a message box: text, title, icon, buttons and default button.
void setupMessageBox(QMessageBox &box, const QString &text, MsgButtons buttons, MsgIcon icon,
                     const QString &title, int defaultButton);
// The answer of the button that closed the box; Cancel (or the default answer when
// there is no Cancel button) when it was closed otherwise.
MsgResult messageBoxResult(const QMessageBox &box, MsgButtons buttons, int defaultButton);

} // namespace vx::detail
