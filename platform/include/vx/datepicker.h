#pragma once
// The date picker the programs use: a date box with a calendar that drops down, on a
// QDateEdit. It holds a date only. The display format is a Qt date format ("dd MMM yyyy");
// month names come from the system's language.
#include <QDate>
#include <QDateEdit>

namespace vx {

class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget *parent = nullptr);

    QDate value() const { return date(); }
    void setValue(const QDate &d);          // an invalid date is ignored
    QString customFormat() const { return displayFormat(); }
    void setCustomFormat(const QString &format);
    QString text() const;                   // the date as shown
};

} // namespace vx
