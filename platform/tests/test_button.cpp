// The button control: events from the mouse and the keyboard, the drop-down part,
// colours by state, and the picture.
#include "vx/button.h"
#include "vx/colour.h"
#include "vx/formkit.h"
#include "vx/screenshot.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vx;

namespace {

struct Spies {
    explicit Spies(Button &b)
        : click(&b, &Button::Click), dbl(&b, &Button::DblClick), drop(&b, &Button::DropDownClick),
          clicked(&b, &QPushButton::clicked)
    {
    }
    QList<int> counts() const { return {int(click.count()), int(dbl.count()), int(drop.count()), int(clicked.count())}; }
    QSignalSpy click, dbl, drop, clicked;
};

QColor pixelAt(QWidget &w, QPoint p) { return QColor(w.grab().toImage().pixel(p)); }

// Lines of caption text drawn on a white button: the height of the dark ink inside the
// border, in lines of the button's font.
int captionLines(Button &b)
{
    const QImage image = b.grab().toImage();
    int top = -1, bottom = -1;
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            if (qGray(image.pixel(x, y)) < 96) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : (bottom - top + 1) / b.fontMetrics().lineSpacing() + 1;
}

} // namespace

class TestButton : public QObject {
    Q_OBJECT

private slots:
    void clicks_data()
    {
        QTest::addColumn<bool>("dropDown");
        QTest::addColumn<int>("x");
        QTest::addColumn<QList<int>>("counts");   // Click, DblClick, DropDownClick, clicked
        QTest::newRow("plain, left part") << false << 10 << QList<int>{1, 0, 0, 1};
        QTest::newRow("plain, right edge") << false << 115 << QList<int>{1, 0, 0, 1};
        QTest::newRow("drop-down, left part") << true << 10 << QList<int>{1, 0, 0, 1};
        QTest::newRow("drop-down, just left of the part") << true << 103 << QList<int>{1, 0, 0, 1};
        QTest::newRow("drop-down, first pixel of the part") << true << 104 << QList<int>{0, 0, 1, 0};
        QTest::newRow("drop-down, right edge") << true << 119 << QList<int>{0, 0, 1, 0};
    }
    void clicks()
    {
        QFETCH(bool, dropDown);
        QFETCH(int, x);
        QFETCH(QList<int>, counts);
        Button b("Filter", nullptr);
        b.setDropDown(dropDown);
        b.resize(120, 55);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        Spies spies(b);
        QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(x, 20));
        QCOMPARE(spies.counts(), counts);
        QVERIFY(!b.isDown());
    }

    // A double-click: the first click, then DblClick; no second Click.
    void doubleClick()
    {
        Button b("Tick", nullptr);
        b.resize(112, 34);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        Spies spies(b);
        const QPoint p(30, 15);
        QTest::mousePress(&b, Qt::LeftButton, {}, p);
        QTest::mouseRelease(&b, Qt::LeftButton, {}, p);
        QTest::mouseDClick(&b, Qt::LeftButton, {}, p);
        QTest::mouseRelease(&b, Qt::LeftButton, {}, p);
        QCOMPARE(spies.counts(), (QList<int>{1, 1, 0, 1}));
    }

    // Keyboard, click() and the simulated actions.
    void otherWaysToClick()
    {
        Button b("Refresh", nullptr);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        b.setFocus();
        Spies spies(b);
        QTest::keyClick(&b, Qt::Key_Space);
        b.click();
        QCOMPARE(spies.counts(), (QList<int>{2, 0, 0, 2}));
        b.performClick();
        b.performDblClick();
        b.performDropDownClick();
        QCOMPARE(spies.counts(), (QList<int>{3, 1, 1, 2}));
        b.setEnabled(false);
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(spies.click.count(), 3);
    }

    void colours()
    {
        Button b("Mark as Complete", nullptr);
        QCOMPARE(b.backColor(), 0x8000000Fu);
        QCOMPARE(b.foreColor(), colours::Black);
        b.setBackColor(RGB(69, 90, 100));
        b.setForeColor(colours::White);
        QCOMPARE(b.backColor(), RGB(69, 90, 100));
        QCOMPARE(b.foreColor(), colours::White);
        b.resize(75, 55);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        QCOMPARE(pixelAt(b, QPoint(4, 4)), QColor(69, 90, 100));
    }

    // The tick of the selected panel: every state drawn yellow.
    void stateColours()
    {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *other = new Button("Other", &window);
        auto *tick = new Button("", &window);
        layout->addWidget(other);
        layout->addWidget(tick);
        tick->setMinimumSize(112, 34);
        other->setMinimumSize(112, 34);   // the probed corner stays clear of the caption
        tick->setBackColor(colours::Yellow);
        tick->setPressedColor(colours::Yellow);
        tick->setFocusColor(colours::Yellow);
        tick->setHoverColor(colours::Yellow);
        tick->setAppearance(4);
        QCOMPARE(tick->appearance(), 4);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        tick->setFocus();
        QVERIFY(tick->hasFocus());
        QCOMPARE(pixelAt(*tick, QPoint(5, 5)), QColor(255, 255, 0));
        tick->setDown(true);
        QCOMPARE(pixelAt(*tick, QPoint(5, 5)), QColor(255, 255, 0));

        // Without a pressed colour a pressed button is darker than its back colour; a
        // focus colour, once set, is drawn while the button has the focus.
        other->setBackColor(RGB(200, 200, 200));
        other->setDown(true);
        const QColor pressed = pixelAt(*other, QPoint(5, 5));
        QVERIFY2(pressed.lightness() < QColor(200, 200, 200).lightness(), qPrintable(pressed.name()));
        other->setDown(false);
        other->setFocusColor(colours::Green);
        other->setFocus();
        QCOMPARE(pixelAt(*other, QPoint(5, 5)), QColor(0, 255, 0));
    }

    // The caption keeps the narrow margin the forms were designed for: a caption that fits
    // its designed width stays on one line; a longer one wraps.
    void captionWrapsOnlyWhenTooWide_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<double>("points");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dropDown");
        QTest::addColumn<int>("lines");
        // The report window's export button: 80.6 px of text in 1320 x 510 twips.
        QTest::newRow("Export to Excel, as designed") << "Export to Excel" << 9.0 << QSize(88, 34) << false << 1;
        QTest::newRow("Export to Excel, too narrow") << "Export to Excel" << 9.0 << QSize(70, 34) << false << 2;
        QTest::newRow("Filter with its drop-down part") << "Filter" << 9.75 << QSize(156, 55) << true << 1;
        QTest::newRow("Mark as Complete on the kitchen bar") << "Mark as Complete" << 9.0 << QSize(75, 55) << false << 2;
    }
    void captionWrapsOnlyWhenTooWide()
    {
        QFETCH(QString, caption);
        QFETCH(double, points);
        QFETCH(QSize, size);
        QFETCH(bool, dropDown);
        QFETCH(int, lines);
        Button b(caption, nullptr);
        b.setFont(pointFont(QStringLiteral("Arial"), points));
        b.setBackColor(colours::White);
        b.setDropDown(dropDown);
        b.resize(size);
        QCOMPARE(captionLines(b), lines);
    }

    void picture()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("tick.bmp");
        QPixmap pm(32, 24);
        pm.fill(Qt::darkGreen);
        QVERIFY(pm.save(file, "BMP"));
        Button b;
        QVERIFY(!b.hasPicture());
        b.setPicture(file);
        QVERIFY(b.hasPicture());
        QCOMPARE(b.iconSize(), QSize(32, 24));
        b.setPicture(dir.filePath("missing.bmp"));
        QVERIFY(!b.hasPicture());
        b.setPicture(QString());
        QVERIFY(!b.hasPicture());
    }

    // The quotes window's buttons: light blue with a grey-green border, white pictures
    // parts see-through.
    void borderAndTransparentColours()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("logo.bmp");
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 8; y < 16; ++y)
            for (int x = 12; x < 20; ++x)
                image.setPixelColor(x, y, Qt::darkGreen);
        QVERIFY(image.save(file, "BMP"));

        Button b;
        b.setBackColor(0xF2DDBD);
        b.setPicture(file);
        b.resize(80, 40);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        const QPoint middle(40, 20), whitePart(40 - 12, 20);
        QCOMPARE(pixelAt(b, middle + QPoint(-1, -1)), QColor(Qt::darkGreen));
        QCOMPARE(pixelAt(b, whitePart), QColor(Qt::white));
        QVERIFY(pixelAt(b, QPoint(0, 20)) != vbColor(0xC3CECE));

        b.setBorderColor(0xC3CECE);
        b.setTransparentColor(colours::White);
        QCOMPARE(b.borderColor(), 0xC3CECEu);
        QCOMPARE(b.transparentColor(), colours::White);
        QCOMPARE(pixelAt(b, QPoint(0, 20)), vbColor(0xC3CECE));
        QCOMPARE(pixelAt(b, whitePart), vbColor(0xF2DDBD));
        QCOMPARE(pixelAt(b, middle + QPoint(-1, -1)), QColor(Qt::darkGreen));
        // A picture set later is drawn with the same transparent colour.
        b.setPicture(file);
        QCOMPARE(pixelAt(b, whitePart), vbColor(0xF2DDBD));
    }

    // The picture people look at (only when VELTRIX_SCREENSHOTS=1).
    void demoScreenshot()
    {
        QWidget bar;
        bar.setAutoFillBackground(true);
        QPalette pal = bar.palette();
        pal.setColor(QPalette::Window, vbColor(RGB(69, 90, 100)));
        bar.setPalette(pal);
        auto *layout = new QHBoxLayout(&bar);
        const QStringList captions = {"Menu", "Mark as Complete", "Refresh", "Filter", "New Orders"};
        for (const QString &caption : captions) {
            auto *b = new Button(caption, &bar);
            b->setFixedSize(75, 55);
            b->setBackColor(caption == "New Orders" ? colours::Red : RGB(69, 90, 100));
            b->setForeColor(colours::White);
            b->setDropDown(caption == "Filter");
            layout->addWidget(b);
        }
        auto *tick = new Button("", &bar);
        tick->setMinimumSize(112, 34);
        tick->setBackColor(colours::Yellow);
        layout->addWidget(tick);
        auto *label = new Button("Customer", &bar);   // a disabled button used as a label
        label->setEnabled(false);
        label->setBackColor(0xF5F5F5);
        layout->addWidget(label);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        saveScreenshot(&bar, "platform", "button");
        // What the picture shows: the bar's buttons in their back colours, the tick yellow.
        const QImage shown = bar.grab().toImage();
        for (auto *b : bar.findChildren<Button *>()) {
            const QColor expected = vbColor(b == tick ? colours::Yellow : b->backColor());
            QCOMPARE(QColor(shown.pixel(b->geometry().topLeft() + QPoint(4, 4))), expected);
        }
    }
};

QTEST_MAIN(TestButton)
#include "test_button.moc"
