#include "bridgemain.h"

#include "frmmain.h"
#include "payrequest.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <vx/loadicon.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/programexit.h>
#include <vx/programlock.h>
#include <vx/settings.h>

namespace bridge {

namespace {

const QString Program = QStringLiteral("Paybridge");

QtMessageHandler g_previousHandler = nullptr;

// While the application object is made: a window system that cannot be reached is a fatal
// message, which would abort the program without a word of the payment.
void startupMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_previousHandler(type, context, message);
    if (type != QtFatalMsg)
        return;
    const QString line = QStringLiteral("%1 cannot show its window, so no payment was made: %2\n")
                             .arg(Program, message.section(QLatin1Char('\n'), 0, 0));
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    std::_Exit(vx::ExitFatal);
}

} // namespace

int RunBridge(int &argc, char **argv)
{
    vx::ProgramLock lock = vx::ProgramLock::tryHold(Program);
    // Until an approval says otherwise the POS must not take the sale as paid, however this
    // run ends. A copy that may still be paying this very request keeps its outcome.
    if (lock.held())
        vx::SaveSetting(QStringLiteral("VELTRIX"), QStringLiteral("CARDPAYMENT"), QStringLiteral("SUCCESS"),
                        QStringLiteral("DECLINE"));
    else
        DeclineAnotherSale();

    g_previousHandler = qInstallMessageHandler(startupMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    vx::MessageService::setAppTitle(Program);
    lock.exitUnlessHeld();

    // Message boxes shown before the window must not end the program when they close.
    app.setQuitOnLastWindowClosed(false);
    frmMain form(vx::paths::appDir());
    form.KeepRequestRequired = true;
    vx::LoadIcon(&form);
    QObject::connect(&form, &frmMain::Unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // Run from the event loop, so that closing the window during a wait ends the program.
    QTimer::singleShot(0, &form, [&form] {
        form.Form_Load();
        if (!form.Ended)
            form.show();
    });
    return app.exec();
}

} // namespace bridge
