#include <QApplication>

#include "frmcorrection.h"

#include <vx/journal.h>
#include <vx/messages.h>
#include <vx/paths.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    vx::MessageService::setAppTitle(QStringLiteral("Tallyfix"));
    tally::frmCorrection form(vx::paths::appDir());
    vx::LoadIcon(&form);
    form.Form_Load();
    form.showMaximized();
    return app.exec();
}
