#include <QApplication>

#include "mdmain.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kds::KdsState state;
    kds::Main(state);
    return app.exec();
}
