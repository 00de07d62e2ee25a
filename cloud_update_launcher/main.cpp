/*
 * Starts the launcher: sets the message title, clears leftover temporaries, and shows the one
 * window, whose closing ends the program.
 */
#include <QApplication>

#include <vx/messages.h>
#include <vx/programlock.h>

#include "form1.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    vx::MessageService::setAppTitle(QStringLiteral("Skyrelay"));
    vx::removeLeftoverTemporaries();
    cloud::Form1 form;
    form.setAttribute(Qt::WA_QuitOnClose);
    form.show();
    return app.exec();
}
