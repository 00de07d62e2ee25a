#include <QApplication>
#include <vx/programlock.h>

#include "mdmain.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const vx::ProgramLock lock = vx::ProgramLock::holdOrExit(QStringLiteral("Orderwall"));
    // A call on a share that stopped answering may still run when the program ends, and read
    // the state: then the state is left to the process's end, only its windows deleted.
    auto *state = new kds::KdsState;
    kds::Main(*state);
    const int code = app.exec();
    if (state->Shares.busy(state->KdsPath))
        state->deleteWindows();
    else
        delete state;
    return code;
}
