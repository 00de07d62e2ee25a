// &HBBGGRR values and system colours.
#include "vx/colour.h"

#include <QtTest>

using namespace vx;

class TestColour : public QObject {
    Q_OBJECT

private slots:
    // Plain values are &HBBGGRR, so 0x404080 gives R 0x80 = 128, G 0x40 = 64 and B 0x40 = 64.
    // Values with the 0x80000000 bit name a system colour by their low byte, and an index outside
    // the known set gives black.
    void vbColor_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("red is the low byte") << quint32(0x0000FF) << QColor(255, 0, 0);
        QTest::newRow("blue is the high byte") << quint32(0xFF0000) << QColor(0, 0, 255);
        QTest::newRow("yellow") << quint32(0x00FFFF) << QColor(255, 255, 0);
        QTest::newRow("confirm window") << quint32(0x404080) << QColor(128, 64, 64);
        QTest::newRow("slate") << quint32(0x645A45) << QColor(69, 90, 100);
        // The expected system colours are fixed RGB values, not the colours of the running
        // desktop's palette.
        QTest::newRow("button face") << quint32(0x8000000F) << QColor(240, 240, 240);
        QTest::newRow("window") << quint32(0x80000005) << QColor(255, 255, 255);
        QTest::newRow("window text") << quint32(0x80000008) << QColor(0, 0, 0);
        QTest::newRow("highlight") << quint32(0x8000000D) << QColor(0, 120, 215);
        QTest::newRow("highlight text") << quint32(0x8000000E) << QColor(255, 255, 255);
        QTest::newRow("button text") << quint32(0x80000012) << QColor(0, 0, 0);
        QTest::newRow("application workspace") << quint32(0x8000000C) << QColor(171, 171, 171);
        QTest::newRow("unknown system colour") << quint32(0x800000FF) << QColor(0, 0, 0);
    }
    void vbColor()
    {
        QFETCH(quint32, value);
        QFETCH(QColor, expected);
        QCOMPARE(vx::vbColor(value), expected);
    }

    // Each row is checked three ways: RGB() packs the channels, vbColor unpacks the value, and
    // toVbColor packs a QColor again.
    void roundTrip_data()
    {
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<quint32>("value");
        // 255, 192, 192 packs as blue 0xC0, green 0xC0, red 0xFF, which is 0xC0C0FF.
        QTest::newRow("light red") << 255 << 192 << 192 << quint32(0xC0C0FF);
        QTest::newRow("light cyan") << 128 << 255 << 255 << quint32(0xFFFF80);
        QTest::newRow("light green") << 128 << 255 << 128 << quint32(0x80FF80);
        QTest::newRow("black") << 0 << 0 << 0 << quint32(0);
        QTest::newRow("white") << 255 << 255 << 255 << quint32(0xFFFFFF);
    }
    void roundTrip()
    {
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QFETCH(quint32, value);
        QCOMPARE(RGB(r, g, b), value);
        QCOMPARE(vx::vbColor(value), QColor(r, g, b));
        QCOMPARE(toVbColor(QColor(r, g, b)), value);
    }
};

QTEST_MAIN(TestColour)
#include "test_colour.moc"
