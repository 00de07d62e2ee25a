// The order screens' captions in the point sizes they were designed in, fractions kept
// (Arial Narrow 14.25 is not 14).
#include <QLabel>
#include <QtTest>

#include "form2.h"
#include "frmdisplay.h"
#include "frmlargescreen.h"
#include "kdsstate.h"

#include <memory>

using namespace kds;

// Each row names a window, a label's object name, a font family and a point size with its
// fraction; a numbered name such as lblCust10 or lblCashier5 picks one panel's caption out of the
// several a window holds.
class TestFormFonts : public QObject {
    Q_OBJECT
private slots:
    void designedPointSizes_data();
    void designedPointSizes();
};

void TestFormFonts::designedPointSizes_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::newRow("panel order number") << "frmDisplay" << "lblTableNo1" << "Arial Narrow" << 14.25;
    QTest::newRow("panel customer") << "frmDisplay" << "lblCust10" << "Arial Narrow" << 11.25;
    QTest::newRow("panel cashier") << "frmDisplay" << "lblCashier5" << "Arial Narrow" << 9.75;
    QTest::newRow("panel time") << "frmDisplay" << "lblTime7" << "Arial Narrow" << 9.75;
    QTest::newRow("area caption") << "frmDisplay" << "lblArea" << "Arial" << 15.75;
    QTest::newRow("eight panels: table number") << "Form2" << "lblTableNo8" << "Arial Narrow" << 14.25;
    QTest::newRow("eight panels: area caption") << "Form2" << "lblArea" << "Arial" << 15.75;
    QTest::newRow("enlarged view: table number") << "frmLargeScreen" << "lblTableNo1" << "Arial Narrow" << 14.25;
    QTest::newRow("enlarged view: cashier") << "frmLargeScreen" << "lblCashier1" << "Arial Narrow" << 11.25;
}

void TestFormFonts::designedPointSizes()
{
    QFETCH(QString, form);
    QFETCH(QString, control);
    QFETCH(QString, family);
    QFETCH(double, points);
    KdsState state;
    frmDisplay display(state);
    Form2 eight(state);
    auto *large = new frmLargeScreen(state, eight);   // a child of the eight-panel screen
    // The form column picks which of the three windows is searched; any name other than frmDisplay
    // or Form2 falls through to the enlarged view.
    QWidget *window = form == "frmDisplay" ? static_cast<QWidget *>(&display)
                      : form == "Form2"    ? static_cast<QWidget *>(&eight)
                                           : static_cast<QWidget *>(large);
    // A label counts only when its own top-level window is the chosen form, so same-named labels
    // in a separate window parented below it, such as the enlarged view under Form2, are not
    // counted in a Form2 row.
    QList<QLabel *> found;
    for (QLabel *l : window->findChildren<QLabel *>(control))
        if (l->window() == window)
            found << l;
    // Exactly one match is required: a name repeated within one window, or missing from it, fails
    // the row before the font is read.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0]->font().family(), family);
    // pointSizeF keeps the fraction, so a caption set to 14.25 but rounded to whole points reads
    // 14 here and fails.
    QCOMPARE(found[0]->font().pointSizeF(), points);
}

QTEST_MAIN(TestFormFonts)
#include "test_formfonts.moc"
