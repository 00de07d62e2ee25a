#include <QApplication>

#include <vx/messages.h>
#include <vx/programlock.h>

#include "frmquotes.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    vx::MessageService::setAppTitle(QStringLiteral("Offerlift"));
    // One copy per program folder: the saves claim and remove the downloaded files.
    const vx::ProgramLock lock = vx::ProgramLock::holdOrExit(QStringLiteral("Offerlift"));
    quotes::frmQuotes form;
    form.setAttribute(Qt::WA_QuitOnClose);
    form.show();
    return app.exec();
}
