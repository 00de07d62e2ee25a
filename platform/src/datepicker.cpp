/*
 * Date edit with a popup calendar, a fixed date range and a changeable display format; text()
 * returns exactly what the box shows.
 */
#include "vx/datepicker.h"

#include <QLineEdit>

namespace vx {

DatePicker::DatePicker(QWidget *parent) : QDateEdit(QDate::currentDate(), parent)
{
    setCalendarPopup(true);
    setMinimumDate(QDate(1753, 1, 1));
    setMaximumDate(QDate(9999, 12, 31));
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
}

void DatePicker::setValue(const QDate &d)
{
    // An invalid date leaves the shown date as it was.
    if (d.isValid())
        setDate(d);
}

void DatePicker::setCustomFormat(const QString &format)
{
    setDisplayFormat(format);
}

QString DatePicker::text() const
{
    return lineEdit()->text();
}

} // namespace vx
