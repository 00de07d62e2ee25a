#include <QApplication>

#include "frmmain.h"

#include <vx/loadicon.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/programlock.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    vx::MessageService::setAppTitle(QStringLiteral("Paybridge"));
    const vx::ProgramLock lock = vx::ProgramLock::holdOrExit(QStringLiteral("Paybridge"));
    bridge::frmMain form(vx::paths::appDir());
    vx::LoadIcon(&form);
    form.Form_Load();
    if (form.Ended)
        return 0;
    form.show();
    return app.exec();
}
