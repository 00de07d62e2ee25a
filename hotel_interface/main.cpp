#include <QApplication>
#include <vx/messages.h>
#include <vx/programlock.h>

#include "form1.h"
#include "roomrules.h"
#include "roomstate.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    vx::MessageService::setAppTitle(hotel::AppTitle);
    const vx::ProgramLock lock = vx::ProgramLock::holdOrExit(hotel::AppTitle);
    hotel::RoomState state;
    hotel::Form1 form(state);
    form.showMaximized();
    form.Form_Load();
    return app.exec();
}
