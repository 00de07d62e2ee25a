// Preloaded (LD_PRELOAD) into the built tillview by the end-to-end test, where it stands in
// for the user: once the dashboard is up, the station folder named by
// TILLVIEW_HOOK_SLOW_STATION turns slow (its probe file becomes a FIFO), "Refresh" is
// pressed, and "Exit" is pressed while the refresh waits on that station. The file
// "station-waited" in the station folder tells the test that the refresh did wait there.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QWidget *visibleMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmMain") && w->isVisible())
            return w;
    return nullptr;
}

void pressWhenUp()
{
    const QString folder = qEnvironmentVariable("TILLVIEW_HOOK_SLOW_STATION");
    if (folder.isEmpty())
        return;
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, folder] {
        QWidget *main = visibleMainWindow();
        if (!main)
            return;
        poll->deleteLater();
        auto *refresh = main->findChild<QAbstractButton *>(QStringLiteral("cmdRefresh"));
        QPointer<QAbstractButton> exit = main->findChild<QAbstractButton *>(QStringLiteral("cmdClose"));
        const QByteArray probe = QFile::encodeName(QDir(folder).filePath(QStringLiteral("test.txt")));
        QFile::remove(QString::fromLocal8Bit(probe));
        if (!refresh || !exit || ::mkfifo(probe.constData(), 0600) != 0)
            return;
        std::thread([probe, exit, marker = QDir(folder).filePath(QStringLiteral("station-waited"))] {
            const int fd = ::open(probe.constData(), O_RDONLY);   // until the refresh opens it
            QFile(marker).open(QIODevice::WriteOnly);
            QMetaObject::invokeMethod(qApp, [exit] { if (exit) exit->click(); }, Qt::QueuedConnection);
            if (fd >= 0)
                ::close(fd);
        }).detach();
        QTimer::singleShot(0, refresh, &QAbstractButton::click);
    });
    poll->start(20);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(pressWhenUp)
