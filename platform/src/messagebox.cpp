// The message service's windows: message boxes, input prompts and modal dialogs.
#include "vx/messages.h"
#include "messages_p.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace vx {

namespace {

QMessageBox::StandardButton standardButton(MsgResult r)
{
    switch (r) {
    case MsgResult::Ok: return QMessageBox::Ok;
    case MsgResult::Cancel: return QMessageBox::Cancel;
    case MsgResult::Abort: return QMessageBox::Abort;
    case MsgResult::Retry: return QMessageBox::Retry;
    case MsgResult::Ignore: return QMessageBox::Ignore;
    case MsgResult::Yes: return QMessageBox::Yes;
    case MsgResult::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon boxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

QWidget *dialogParent()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

MsgResult showMessageBox(const QString &text, MsgButtons buttons, MsgIcon icon, const QString &title,
                         int defaultButton)
{
    // On the heap: a window deleted while the box waits takes the box with it, and the
    // answer is then that of a box closed without a button.
    QPointer<QMessageBox> box = new QMessageBox(dialogParent());
    detail::setupMessageBox(*box, text, buttons, icon, title, defaultButton);
    MsgResult result = detail::messageBoxResult(*box, buttons, defaultButton);
    QObject::connect(box, &QDialog::finished, box, [&result, &box, buttons, defaultButton] {
        result = detail::messageBoxResult(*box, buttons, defaultButton);
    });
    box->exec();
    delete box.data();
    return result;
}

QString showInputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    bool ok = false;
    const QString typed = QInputDialog::getText(dialogParent(), title, prompt, QLineEdit::Normal, defaultText, &ok);
    return ok ? typed : QString();
}

constexpr detail::MessagePresenter MessageBoxes{&showMessageBox, &showInputBox};

// Installed as the program is loaded: every program linking this library shows its messages
// in windows.
[[maybe_unused]] const bool g_installed = (detail::setMessagePresenter(&MessageBoxes), true);

} // namespace

namespace detail {

void setupMessageBox(QMessageBox &box, const QString &text, MsgButtons buttons, MsgIcon icon,
                     const QString &title, int defaultButton)
{
    box.setText(text);
    box.setWindowTitle(title);
    box.setIcon(boxIcon(icon));
    QMessageBox::StandardButtons set;
    for (MsgResult r : buttonResults(buttons))
        set |= standardButton(r);
    box.setStandardButtons(set);
    box.setDefaultButton(standardButton(defaultResult(buttons, defaultButton)));
}

MsgResult messageBoxResult(const QMessageBox &box, MsgButtons buttons, int defaultButton)
{
    const QList<MsgResult> results = buttonResults(buttons);
    if (QAbstractButton *clicked = box.clickedButton()) {
        for (MsgResult r : results) {
            if (box.button(standardButton(r)) == clicked)
                return r;
        }
    }
    if (results.contains(MsgResult::Cancel))
        return MsgResult::Cancel;
    return defaultResult(buttons, defaultButton);
}

} // namespace detail

int MessageService::showModal(QDialog *dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    if (MessageScript *script = detail::currentScript()) {
        script->shown.push_back({appTitle(), dialog->windowTitle(), MsgButtons::Ok, MsgIcon::None});
        if (script->modalHandler)
            return script->modalHandler(dialog);
        dialog->reject();
        return QDialog::Rejected;
    }
    if (unattended()) {
        detail::writeUnattended(appTitle(), dialog->windowTitle());
        dialog->reject();
        return QDialog::Rejected;
    }
    return dialog->exec();
}

} // namespace vx

// Named in the widgets library's link options, so that every program and test links this
// file (and with it the message windows above) from the static library.
extern "C" {
extern const int vx_message_boxes_anchor;
const int vx_message_boxes_anchor = 0;
}
