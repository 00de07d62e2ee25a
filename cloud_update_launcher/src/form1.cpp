/*
 * Writes the web server's command into the settings store on a worker thread, then runs the
 * web-server program and waits for it to end. Form1's single button does this on every click. A
 * write that fails shows a message and starts nothing. A write that was given up on starts nothing
 * and shows no message here.
 */
#include "form1.h"

#include <QDir>
#include <vx/messages.h>
#include <vx/offthread.h>
#include <vx/settings.h>
#include <vx/shellwait.h>
#include <vx/twips.h>

namespace cloud {

bool WriteToCloud(const QObject *context)
{
    // The store's lock may be held by another program: the window goes on meanwhile.
    const QString store = vx::SettingsStore::defaultPath();
    // The store's path is captured as a copy, so the worker thread uses only its own QString.
    const vx::OffThreadResult<bool> written = vx::readOffThread<bool>(
        [store] {
            return vx::SettingsStore(store).save(QStringLiteral("VELTRIX"), QStringLiteral("WEB"),
                                                 QStringLiteral("COMMS"), QStringLiteral("WRITETOCLOUD"));
        },
        CommandWriteTimeoutMs, context);
    // Giving up means the program is not started and false is returned, with no message shown
    // here.
    if (written.waited == vx::Waited::GaveUp)
        return false;
    if (!written.value) {
        vx::MessageService::msgBox(
            QStringLiteral("The command for the web server could not be written to the settings store %1. "
                           "The web server was not started.")
                .arg(QDir::toNativeSeparators(store)),
            vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        return false;
    }
    // This is reached only after the command is saved, so the program finds WRITETOCLOUD when it
    // starts. Its result becomes the function's result.
    return vx::ShellAndWait(QStringLiteral("VELTRIX_webserver.exe"),
                            vx::process::WindowStyle::NormalFocus);
}

Form1::Form1(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Save"));
    // Fixed dialog border with a close box only; not shown in the taskbar.
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    // These are twips; the tests expect 4560 / 15 by 1680 / 15 pixels, which is 304 by 112.
    setFixedSize(vx::twips(4560), vx::twips(1680));

    Command1 = new QPushButton(QStringLiteral("Save To Cloud"), this);
    Command1->setGeometry(vx::twipsRect(1080, 360, 2295, 615));
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
}

void Form1::Command1_Click()
{
    // The result is dropped, and the window stays open for another click.
    WriteToCloud(this);
}

} // namespace cloud
