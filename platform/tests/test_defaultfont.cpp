// The application's default font: set while the application object is made, whatever the
// desktop proposed before, and kept over the fonts a desktop theme gives classes of controls.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <vx/button.h>
#include <vx/formkit.h>

class TestDefaultFont : public QObject {
    Q_OBJECT
private slots:
    void controlsWithoutAFontTakeIt()
    {
        QCOMPARE(QApplication::font(), vx::defaultFont());
        QWidget window;
        auto *label = new QLabel(QStringLiteral("Customer Name"), &window);
        auto *button = new vx::Button(QStringLiteral("Mark as Complete"), &window);
        auto *designed = new QLabel(QStringLiteral("PICKING"), &window);
        designed->setFont(vx::pointFont(QStringLiteral("Arial"), 15.75));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(button)}) {
            QCOMPARE(w->font().family(), QStringLiteral("Liberation Sans"));
            QCOMPARE(w->font().pointSizeF(), 8.25);
            QCOMPARE(QFontInfo(w->font()).family(), QStringLiteral("Liberation Sans"));   // installed
        }
        QCOMPARE(designed->font().family(), QStringLiteral("Arial"));
        QCOMPARE(designed->font().pointSizeF(), 15.75);
    }
};

int main(int argc, char *argv[])
{
    // The desktop's own font, in place before the application object is made.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    QApplication app(argc, argv);
    // What a desktop theme does next: fonts of its own for classes of controls.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 14), "QPushButton");
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 14), "QLabel");
    TestDefaultFont test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_defaultfont.moc"
