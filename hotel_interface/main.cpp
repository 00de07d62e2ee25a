#include <QApplication>
#include <vx/messages.h>
#include <vx/programlock.h>

#include "form1.h"
#include "roomrules.h"
#include "roomstate.h"
#include "salefiles.h"
#include "secondstart.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    vx::MessageService::setAppTitle(hotel::AppTitle);
    hotel::AnswerSecondStart();
    const vx::ProgramLock lock = vx::ProgramLock::holdOrExit(hotel::AppTitle);
    // A mark an earlier run left: this copy has loaded nothing yet.
    hotel::SaleFiles().clearLoadedMark();
    hotel::RoomState state;
    hotel::Form1 form(state);
    form.showMaximized();
    form.Form_Load();
    return app.exec();
}
