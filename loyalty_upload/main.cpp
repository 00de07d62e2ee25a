#include <QApplication>

#include "loyalstate.h"
#include "mdmain.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    loyal::LoyalState state;
    loyal::Main(state);
    return app.exec();
}
