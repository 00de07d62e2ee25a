// The life of a window whose handlers serve events: closed while one runs, it is deleted only
// after the last one returns; a handler reaching it once closed does nothing; a wait given its
// open context gives up when it closes.
#include "vx/windowlife.h"

#include "vx/offthread.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace {

class Window : public QWidget {
public:
    explicit Window(bool deleteWhenClosed = false) : life(this, deleteWhenClosed) {}

    // A click: waits, serving events, until the window closes, then does its part only if
    // the window is still open.
    vx::Waited click()
    {
        const vx::WindowLife::Handler running(life);
        if (life.isClosed())
            return vx::Waited::GaveUp;
        const vx::Waited waited = vx::serveEventsUntil([] { return false; }, -1, life.openContext());
        serveMore();
        if (!life.isClosed())
            ++saved;
        return waited;
    }

    // Turns of the event loop as a handler's wait makes them, deferred deletes included.
    static void serveMore()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    vx::WindowLife life;
    int saved = 0;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        QWidget::closeEvent(e);
        if (e->isAccepted())
            life.closed();
    }
};

enum class Owner { DeleteOnClose, MdiSubWindow, DeleteWhenClosed };

} // namespace

Q_DECLARE_METATYPE(Owner)

class TestWindowLife : public QObject {
    Q_OBJECT

private slots:
    void closedWhileHandlerWaits_data()
    {
        QTest::addColumn<Owner>("owner");
        QTest::newRow("delete on close") << Owner::DeleteOnClose;
        QTest::newRow("in an MDI sub-window deleted on close") << Owner::MdiSubWindow;
        QTest::newRow("delete when closed") << Owner::DeleteWhenClosed;
    }

    void closedWhileHandlerWaits()
    {
        QFETCH(Owner, owner);
        QMdiArea area;
        auto *window = new Window(owner == Owner::DeleteWhenClosed);
        QWidget *outer = window;
        if (owner != Owner::DeleteWhenClosed)
            window->setAttribute(Qt::WA_DeleteOnClose);
        if (owner == Owner::MdiSubWindow) {
            QMdiSubWindow *sub = area.addSubWindow(window);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            outer = sub;
            area.show();
        }
        outer->show();
        const QPointer<Window> watched(window);
        const QPointer<QWidget> watchedOuter(outer);

        // The close comes while the click waits; the window must outlive the whole click.
        QTimer::singleShot(0, outer, [outer] { outer->close(); });
        QCOMPARE(window->click(), vx::Waited::GaveUp);
        QVERIFY(!watched.isNull());
        QCOMPARE(window->saved, 0);
        QVERIFY(window->life.isClosed());
        QVERIFY(window->isHidden());

        QTRY_VERIFY(watched.isNull());
        QTRY_VERIFY(watchedOuter.isNull());
        QCOMPARE(area.subWindowList().size(), 0);
    }

    // A click queued before the close reaches the closed window while its deletion is pending:
    // it does nothing, and the deletion waits for it even while it serves events.
    void handlerOfClosedWindowDoesNothing()
    {
        auto *window = new Window;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        const QPointer<Window> watched(window);

        window->close();
        QVERIFY(window->life.isClosed());
        QVERIFY(!watched.isNull());   // deleted at the next turn of the event loop
        {
            const vx::WindowLife::Handler running(window->life);
            Window::serveMore();
            QVERIFY(!watched.isNull());
            QCOMPARE(window->click(), vx::Waited::GaveUp);
            QCOMPARE(window->saved, 0);
        }
        QTRY_VERIFY(watched.isNull());
    }

    // The open context ends at the close; a window on the stack is left to its owner, and a
    // second close changes nothing.
    void contextEndsAtClose()
    {
        Window window;
        window.show();
        QVERIFY(window.life.openContext());
        bool ended = false;
        QObject::connect(window.life.openContext(), &QObject::destroyed, [&ended] { ended = true; });

        vx::Waited waited = vx::Waited::Done;
        QTimer::singleShot(0, &window, [&window] { window.close(); });
        {
            const vx::WindowLife::Handler running(window.life);
            waited = vx::serveEventsUntil([] { return false; }, -1, window.life.openContext());
        }
        QCOMPARE(waited, vx::Waited::GaveUp);
        QVERIFY(ended);
        QCOMPARE(window.life.openContext(), nullptr);

        window.close();
        Window::serveMore();
        QVERIFY(window.life.isClosed());
    }
};

QTEST_MAIN(TestWindowLife)
#include "test_windowlife.moc"
