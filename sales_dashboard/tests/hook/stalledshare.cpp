// Preloaded (LD_PRELOAD) into the built tillview by the end-to-end test, where it stands in
// for a share that stops answering and for the user. TILLVIEW_HOOK_STALLED names the folder
// that stalls (interpose.cpp); TILLVIEW_HOOK_STALL says when:
//   start    from the program's start; once the main window shows, "window-shown" is made in
//            the program folder and "Exit" is pressed;
//   refresh  once the main window shows; "Refresh" is pressed, and when a read of the folder
//            has blocked, "station-waited" is made in the program folder and "Exit" pressed.
#include "interpose.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>

namespace {

QByteArray &stalledPath()
{
    static QByteArray path;
    return path;
}

QWidget *visibleMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmMain") && w->isVisible())
            return w;
    return nullptr;
}

void mark(const QString &name)
{
    QFile(QDir(qEnvironmentVariable("VELTRIX_APP_DIR")).filePath(name)).open(QIODevice::WriteOnly);
}

void click(QWidget *main, const char *name)
{
    if (auto *button = main->findChild<QAbstractButton *>(QLatin1String(name)))
        QTimer::singleShot(0, button, &QAbstractButton::click);
}

void startHook()
{
    const QString folder = qEnvironmentVariable("TILLVIEW_HOOK_STALLED");
    const QString when = qEnvironmentVariable("TILLVIEW_HOOK_STALL");
    if (folder.isEmpty())
        return;
    stalledPath() = QFile::encodeName(QDir::cleanPath(folder));
    if (when == QLatin1String("start"))
        stalledFolder = stalledPath().constData();
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, when] {
        QWidget *main = visibleMainWindow();
        if (!main)
            return;
        if (when == QLatin1String("start")) {
            poll->deleteLater();
            mark(QStringLiteral("window-shown"));
            click(main, "cmdClose");
            return;
        }
        if (!stalledFolder.load()) {
            stalledFolder = stalledPath().constData();
            click(main, "cmdRefresh");
            return;
        }
        if (stalledCalls.load() > 0) {
            poll->deleteLater();
            mark(QStringLiteral("station-waited"));
            click(main, "cmdClose");
        }
    });
    poll->start(20);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startHook)
