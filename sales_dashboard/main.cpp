#include <QApplication>

#include "dashstate.h"
#include "mdmain.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    dash::DashState state;
    dash::Main(state);
    return app.exec();
}
