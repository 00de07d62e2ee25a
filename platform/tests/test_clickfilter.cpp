// Click on plain widgets: which mouse events make a click, and the widget still gets them.
#include "vx/clickfilter.h"

#include <QFrame>
#include <QtTest>

namespace {

// A frame that counts the releases it receives itself.
class CountingFrame : public QFrame {
public:
    int releases = 0;

protected:
    // Counts only the releases delivered to the frame itself. This shows whether the click filter
    // passes the event on instead of swallowing it.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        ++releases;
        QFrame::mouseReleaseEvent(e);
    }
};

enum class Gesture { LeftClick, RightClick, MiddleClick, LeftPressOnly, LeftDoubleClick };

} // namespace

// Registers the enum so that QTest can store it in a data column and QFETCH can read it back.
Q_DECLARE_METATYPE(Gesture)

class TestClickFilter : public QObject {
    Q_OBJECT

private slots:
    void clicks_data()
    {
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("releasesSeen");   // by the widget itself

        QTest::newRow("left click") << Gesture::LeftClick << 1 << 1;
        // Right and middle releases still reach the widget but give no click, so only the left
        // button counts.
        QTest::newRow("right click") << Gesture::RightClick << 0 << 1;
        QTest::newRow("middle click") << Gesture::MiddleClick << 0 << 1;
        // A press with no release reaches neither the callback nor the frame's release handler, so
        // a click is counted on the release.
        QTest::newRow("left press without release") << Gesture::LeftPressOnly << 0 << 0;
        // Two single clicks in a row give two calls and two releases. No double-click event is
        // sent, so this row checks only repeated clicks.
        QTest::newRow("left double click") << Gesture::LeftDoubleClick << 2 << 2;
    }
    void clicks()
    {
        QFETCH(Gesture, gesture);
        QFETCH(int, clicks);
        QFETCH(int, releasesSeen);

        CountingFrame frame;
        frame.resize(80, 40);
        int calls = 0;
        vx::onClick(&frame, [&calls] { ++calls; });
        const QPoint at(10, 10);
        switch (gesture) {
        case Gesture::LeftClick: QTest::mouseClick(&frame, Qt::LeftButton, {}, at); break;
        case Gesture::RightClick: QTest::mouseClick(&frame, Qt::RightButton, {}, at); break;
        case Gesture::MiddleClick: QTest::mouseClick(&frame, Qt::MiddleButton, {}, at); break;
        case Gesture::LeftPressOnly: QTest::mousePress(&frame, Qt::LeftButton, {}, at); break;
        case Gesture::LeftDoubleClick:
            QTest::mouseClick(&frame, Qt::LeftButton, {}, at);
            QTest::mouseClick(&frame, Qt::LeftButton, {}, at);
            break;
        }
        QCOMPARE(calls, clicks);
        QCOMPARE(frame.releases, releasesSeen);
    }

    void filterGoesWithTheWidget()
    {
        auto *frame = new QFrame;
        vx::onClick(frame, [] {});
        // Relies on onClick giving the widget exactly one child, the filter. The QPointer then
        // becomes null when the filter is deleted along with its parent.
        QPointer<QObject> filter = frame->children().value(0);
        QVERIFY(filter);
        delete frame;
        QVERIFY(filter.isNull());
    }
};

QTEST_MAIN(TestClickFilter)
#include "test_clickfilter.moc"
