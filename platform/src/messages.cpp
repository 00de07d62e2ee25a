#include "vx/messages.h"
#include "messages_p.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <cstdio>

namespace vx {

namespace {

QString g_appTitle;
MessageScript *g_script = nullptr;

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

void writeUnattended(const QString &title, const QString &text)
{
    const QByteArray line = detail::unattendedLine(title, text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

QString effectiveTitle(const QString &title)
{
    return title.isEmpty() ? MessageService::appTitle() : title;
}

QWidget *dialogParent()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

} // namespace

namespace detail {

QList<MsgResult> buttonResults(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return {MsgResult::Ok};
    case MsgButtons::OkCancel: return {MsgResult::Ok, MsgResult::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
    case MsgButtons::YesNoCancel: return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    case MsgButtons::YesNo: return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::RetryCancel: return {MsgResult::Retry, MsgResult::Cancel};
    }
    return {MsgResult::Ok};
}

MsgResult defaultResult(MsgButtons buttons, int defaultButton)
{
    const QList<MsgResult> results = buttonResults(buttons);
    return results.at(qBound(0, defaultButton, int(results.size()) - 1));
}

QString unattendedLine(const QString &title, const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    shown.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    shown.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    return QLatin1String("MSGBOX ") + title + QLatin1String(": ") + shown;
}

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

void MessageService::setAppTitle(const QString &title) { g_appTitle = title; }

QString MessageService::appTitle() { return g_appTitle; }

bool MessageService::unattended()
{
    return qEnvironmentVariable("VELTRIX_UNATTENDED") == QLatin1String("1");
}

MsgResult MessageService::msgBox(const QString &text, MsgButtons buttons, MsgIcon icon,
                                 const QString &title, int defaultButton)
{
    const QString caption = effectiveTitle(title);
    if (MessageScript *script = g_script) {
        script->shown.push_back({caption, text, buttons, icon});
        if (script->answers.empty())
            return detail::defaultResult(buttons, defaultButton);
        const MsgResult answer = script->answers.front();
        script->answers.pop_front();
        return answer;
    }
    if (unattended()) {
        writeUnattended(caption, text);
        return detail::defaultResult(buttons, defaultButton);
    }
    // On the heap: a window deleted while the box waits takes the box with it, and the
    // answer is then that of a box closed without a button.
    QPointer<QMessageBox> box = new QMessageBox(dialogParent());
    detail::setupMessageBox(*box, text, buttons, icon, caption, defaultButton);
    MsgResult result = detail::messageBoxResult(*box, buttons, defaultButton);
    QObject::connect(box, &QDialog::finished, box, [&result, &box, buttons, defaultButton] {
        result = detail::messageBoxResult(*box, buttons, defaultButton);
    });
    box->exec();
    delete box.data();
    return result;
}

QString MessageService::inputBox(const QString &prompt, const QString &title,
                                 const QString &defaultText)
{
    const QString caption = effectiveTitle(title);
    if (MessageScript *script = g_script) {
        script->shown.push_back({caption, prompt, MsgButtons::OkCancel, MsgIcon::None});
        if (script->inputs.empty())
            return defaultText;
        const QString answer = script->inputs.front();
        script->inputs.pop_front();
        return answer;
    }
    if (unattended()) {
        writeUnattended(caption, prompt);
        return defaultText;
    }
    bool ok = false;
    const QString typed = QInputDialog::getText(dialogParent(), caption, prompt,
                                                QLineEdit::Normal, defaultText, &ok);
    return ok ? typed : QString();
}

int MessageService::showModal(QDialog *dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    if (MessageScript *script = g_script) {
        script->shown.push_back({appTitle(), dialog->windowTitle(), MsgButtons::Ok, MsgIcon::None});
        if (script->modalHandler)
            return script->modalHandler(dialog);
        dialog->reject();
        return QDialog::Rejected;
    }
    if (unattended()) {
        writeUnattended(appTitle(), dialog->windowTitle());
        dialog->reject();
        return QDialog::Rejected;
    }
    return dialog->exec();
}

MessageScript::MessageScript() : m_previous(g_script) { g_script = this; }

MessageScript::~MessageScript()
{
    if (g_script == this) {
        g_script = m_previous;
        return;
    }
    // Destroyed out of order: unlink from the chain.
    for (MessageScript *s = g_script; s; s = s->m_previous) {
        if (s->m_previous == this) {
            s->m_previous = m_previous;
            return;
        }
    }
}

QStringList MessageScript::texts() const
{
    QStringList list;
    for (const ShownMessage &m : shown)
        list << m.text;
    return list;
}

} // namespace vx
