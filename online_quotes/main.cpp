#include <QApplication>

#include <vx/messages.h>

#include "frmquotes.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    vx::MessageService::setAppTitle(QStringLiteral("Offerlift"));
    quotes::frmQuotes form;
    form.setAttribute(Qt::WA_QuitOnClose);
    form.show();
    return app.exec();
}
