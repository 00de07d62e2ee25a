// The date picker: a date value shown in a custom format with a drop-down calendar.
#include "vx/datepicker.h"

#include <QLocale>
#include <QtTest>

using namespace vx;

class TestDatePicker : public QObject {
    Q_OBJECT
private slots:
    // Fixes the default locale to C so that month abbreviations such as "Jun" and "Dec" come out
    // the same on every machine that runs the test.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Each row pairs a date and a format with the exact text the picker must show; the third row
    // uses 29 February 2024, a leap day, with a numeric format.
    void showsTheValueInTheCustomFormat_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::newRow("report") << QDate(2024, 6, 5) << "dd MMM yyyy" << "05 Jun 2024";
        QTest::newRow("year end") << QDate(2023, 12, 31) << "dd MMM yyyy" << "31 Dec 2023";
        QTest::newRow("short") << QDate(2024, 2, 29) << "dd/MM/yyyy" << "29/02/2024";
    }
    void showsTheValueInTheCustomFormat()
    {
        QFETCH(QDate, date);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        DatePicker p;
        // The format is set before the value, and the shown text is still expected in that format.
        p.setCustomFormat(format);
        p.setValue(date);
        QCOMPARE(p.value(), date);
        QCOMPARE(p.customFormat(), format);
        QCOMPARE(p.text(), shown);
    }

    void holdsADateWithACalendar()
    {
        DatePicker p;
        QVERIFY(p.calendarPopup());
        p.setValue(QDate(2024, 6, 5));
        p.setValue(QDate());   // ignored
        QCOMPARE(p.value(), QDate(2024, 6, 5));
        // The picker holds a date-time; after setting a date, its time part must read midnight.
        QCOMPARE(p.dateTime().time(), QTime(0, 0));
        // Checks only that the range reaches back to 1900 or earlier, leaving the exact minimum
        // open.
        QVERIFY(p.minimumDate() <= QDate(1900, 1, 1));
    }
};

QTEST_MAIN(TestDatePicker)
#include "test_datepicker.moc"
