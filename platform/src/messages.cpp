/*
 * Routes each message and prompt to one of three answerers, checked in this order: the script in
 * front, which records it and hands out queued answers; a line on standard error with the default
 * answer, when VELTRIX_UNATTENDED is 1 or no presenter is installed; otherwise the installed
 * presenter's window. MessageScript objects form a stack through g_script and m_previous, pushed
 * on construction and unlinked on destruction. An empty title is replaced by the title set with
 * setAppTitle before any answerer sees it.
 */
#include "vx/messages.h"
#include "messages_p.h"

#include <cstdio>

namespace vx {

namespace {

QString g_appTitle;
// The script in front; each script keeps in m_previous the one it covered, so they form a stack.
MessageScript *g_script = nullptr;
// Null until a presenter is installed; while null, msgBox and inputBox answer as unattended.
const detail::MessagePresenter *g_presenter = nullptr;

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
    // buttonResults never returns an empty list, so the clamp range is valid; with YesNoCancel, -1
    // gives Yes and 7 gives Cancel.
    return results.at(qBound(0, defaultButton, int(results.size()) - 1));
}

QString unattendedLine(const QString &title, const QString &text)
{
    QString shown = text;
    // CR LF is replaced first so it becomes one \n; doing LF first would leave the CR to become a
    // second one.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    shown.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    shown.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    return QLatin1String("MSGBOX ") + title + QLatin1String(": ") + shown;
}

void writeUnattended(const QString &title, const QString &text)
{
    const QByteArray line = unattendedLine(title, text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

MessageScript *currentScript() { return g_script; }

void setMessagePresenter(const MessagePresenter *presenter) { g_presenter = presenter; }

} // namespace detail

namespace {

QString effectiveTitle(const QString &title)
{
    return title.isEmpty() ? MessageService::appTitle() : title;
}

} // namespace

void MessageService::setAppTitle(const QString &title) { g_appTitle = title; }

QString MessageService::appTitle() { return g_appTitle; }

bool MessageService::unattended()
{
    // Only the exact value 1 turns unattended mode on.
    return qEnvironmentVariable("VELTRIX_UNATTENDED") == QLatin1String("1");
}

MsgResult MessageService::msgBox(const QString &text, MsgButtons buttons, MsgIcon icon,
                                 const QString &title, int defaultButton)
{
    const QString caption = effectiveTitle(title);
    if (MessageScript *script = g_script) {
        script->shown.push_back({caption, text, buttons, icon});
        // Scripted answers are used in order; once they run out, each message gets its default
        // button's answer.
        if (script->answers.empty())
            return detail::defaultResult(buttons, defaultButton);
        const MsgResult answer = script->answers.front();
        script->answers.pop_front();
        return answer;
    }
    if (unattended() || !g_presenter) {
        detail::writeUnattended(caption, text);
        return detail::defaultResult(buttons, defaultButton);
    }
    return g_presenter->msgBox(text, buttons, icon, caption, defaultButton);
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
    if (unattended() || !g_presenter) {
        detail::writeUnattended(caption, prompt);
        return defaultText;
    }
    return g_presenter->inputBox(prompt, caption, defaultText);
}

// Pushes this script in front; messages go to it until another script is created or it is
// destroyed.
MessageScript::MessageScript() : m_previous(g_script) { g_script = this; }

MessageScript::~MessageScript()
{
    if (g_script == this) {
        g_script = m_previous;
        return;
    }
    // Destroyed out of order: unlink from the chain.
    for (MessageScript *s = g_script; s; s = s->m_previous) {
        // Example: with A created before B, destroying A first sets B's m_previous to A's, so B's
        // end later restores the script that preceded A.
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
