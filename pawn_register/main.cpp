#include <QApplication>

#include "mdiform1.h"
#include "pawnstate.h"
#include "postaccount.h"

#include <vx/messages.h>
#include <vx/programlock.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    vx::MessageService::setAppTitle(QStringLiteral("Pledgebook"));
    // One copy per program folder: a second one ends here, before it touches anything.
    const vx::ProgramLock lock = vx::ProgramLock::holdOrExit(QStringLiteral("Pledgebook"));
    pawn::PawnState state;
    // Lines for the POS of postings stored before a stop.
    pawn::AppendAccountSalesLines(state);
    pawn::MDIForm1 main(state);
    QObject::connect(&main, &pawn::MDIForm1::unloaded, &app, &QApplication::quit);
    main.showMaximized();
    return app.exec();
}
