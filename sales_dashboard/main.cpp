/*
 * Removes leftover temporaries, hands a fresh DashState to dash::Main, then runs the event loop.
 */
#include <QApplication>

#include "dashstate.h"
#include "mdmain.h"

#include <vx/programlock.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    vx::removeLeftoverTemporaries();
    dash::DashState state;
    dash::Main(state);
    return app.exec();
}
