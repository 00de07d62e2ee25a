/*
 * Takes the program lock or exits, hands a fresh KdsState to Main, then runs the event loop.
 */
#include <QApplication>
#include <vx/programlock.h>

#include "mdmain.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const vx::ProgramLock lock = vx::ProgramLock::holdOrExit(QStringLiteral("Orderwall"));
    kds::KdsState state;
    kds::Main(state);
    return app.exec();
}
