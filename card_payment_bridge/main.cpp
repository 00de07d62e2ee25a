#include <QApplication>

#include "frmmain.h"
#include "payrequest.h"

#include <vx/loadicon.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/programlock.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString program = QStringLiteral("Paybridge");
    vx::MessageService::setAppTitle(program);
    // Another copy is paying: the POS may have moved on to a new sale, which must not read as
    // paid by that copy's approval.
    if (vx::LockFile::tryHold(vx::ProgramLock::lockPath(program)).heldElsewhere())
        bridge::DeclineAnotherSale();
    const vx::ProgramLock lock = vx::ProgramLock::holdOrExit(program);
    // What an earlier run left: its request (its temporaries went when the lock was taken).
    bridge::ForgetKeptRequest();
    bridge::frmMain form(vx::paths::appDir());
    form.KeepRequestRequired = lock.held();
    vx::LoadIcon(&form);
    form.Form_Load();
    if (form.Ended)
        return 0;
    form.show();
    return app.exec();
}
