/*
 * Holds the program lock for the whole of main, runs loyal::Main on a new state, then serves Qt's
 * event loop.
 */
#include <QApplication>
#include <vx/programlock.h>

#include "loyalstate.h"
#include "mdmain.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const vx::ProgramLock lock = vx::ProgramLock::holdOrExit(loyal::AppTitle);
    loyal::LoyalState state;
    loyal::Main(state);
    return app.exec();
}
