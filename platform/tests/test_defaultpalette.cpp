// The application's palette: the light one the windows were designed on, set while the
// application object is made, whatever the desktop proposed before, and kept over the
// palettes a desktop theme gives classes of controls. Colours a window sets stay.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <vx/colour.h>
#include <vx/formkit.h>

namespace {

// A dark desktop theme's colours: light text on dark faces, black text boxes.
QPalette darkPalette()
{
    QPalette p(QColor(0x35, 0x35, 0x35), QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    p.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    p.setColor(QPalette::Text, QColor(0xF5, 0xF5, 0xF5));
    p.setColor(QPalette::Base, QColor(0x00, 0x00, 0x00));
    return p;
}

int lightness(QRgb rgb)
{
    return QColor::fromRgb(rgb).lightness();
}

} // namespace

class TestDefaultPalette : public QObject {
    Q_OBJECT
private slots:
    void controlsWithoutColoursTakeTheLightPalette()
    {
        QWidget window;
        window.resize(400, 300);
        auto *label = new QLabel(QStringLiteral("Current Values"), &window);
        label->setGeometry(10, 10, 150, 20);
        auto *box = new QLineEdit(&window);
        box->setGeometry(10, 40, 150, 24);
        auto *table = new QTableWidget(2, 2, &window);
        table->setHorizontalHeaderLabels({QStringLiteral("Cash"), QStringLiteral("Card")});
        table->setGeometry(10, 80, 250, 100);
        auto *button = new QPushButton(QStringLiteral("Save"), &window);
        button->setGeometry(10, 190, 80, 30);
        // A window's own back colour only (its text colour from the palette), and both.
        auto *backOnly = new QLabel(QStringLiteral("1234.00"), &window);
        backOnly->setGeometry(200, 10, 100, 20);
        vx::setBackColour(backOnly, vx::RGB(0xE0, 0xE0, 0xE0));
        auto *both = new QLabel(QStringLiteral("5"), &window);
        both->setGeometry(200, 40, 100, 20);
        vx::setBackColour(both, vx::RGB(0x00, 0xFF, 0xFF));
        vx::setTextColour(both, vx::colours::White);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QColor black(Qt::black), white(Qt::white), face = vx::vbColor(vx::colours::ButtonFace);
        for (QWidget *w : {&window, static_cast<QWidget *>(label), static_cast<QWidget *>(box),
                           static_cast<QWidget *>(table), static_cast<QWidget *>(table->horizontalHeader()),
                           static_cast<QWidget *>(button)}) {
            const QPalette p = w->palette();
            QCOMPARE(p.color(QPalette::Window), face);
            QCOMPARE(p.color(QPalette::WindowText), black);
            QCOMPARE(p.color(QPalette::Base), white);
            QCOMPARE(p.color(QPalette::Text), black);
            QCOMPARE(p.color(QPalette::Button), face);
            QCOMPARE(p.color(QPalette::ButtonText), black);
        }
        QCOMPARE(backOnly->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
        QCOMPARE(backOnly->palette().color(QPalette::WindowText), black);
        QCOMPARE(both->palette().color(QPalette::Window), QColor(0x00, 0xFF, 0xFF));
        QCOMPARE(both->palette().color(QPalette::WindowText), white);

        // As drawn: an empty text box is white inside, a caption's darkest pixels are dark.
        const QImage image = window.grab().toImage();
        QCOMPARE(QColor(image.pixel(box->geometry().center())), white);
        int darkest = 255;
        const QRect caption = label->geometry();
        for (int y = caption.top(); y <= caption.bottom(); ++y)
            for (int x = caption.left(); x <= caption.right(); ++x)
                darkest = qMin(darkest, lightness(image.pixel(x, y)));
        QVERIFY2(darkest < 80, qPrintable(QStringLiteral("darkest caption pixel %1").arg(darkest)));
    }
};

int main(int argc, char *argv[])
{
    // The desktop's own palette, in place before the application object is made.
    QApplication::setPalette(darkPalette());
    QApplication app(argc, argv);
    // What a desktop theme does next: palettes of its own for classes of controls.
    for (const char *className : {"QLabel", "QLineEdit", "QAbstractButton", "QHeaderView", "QAbstractItemView"})
        QApplication::setPalette(darkPalette(), className);
    TestDefaultPalette test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_defaultpalette.moc"
