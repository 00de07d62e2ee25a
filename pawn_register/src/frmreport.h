#pragma once
// The report window: "Customers due" (repurchase date between two dates, optionally a name
// search) and "Late Customers" (repurchase date reached, not completed) of tblSummary,
// with the SMS reminder for a listed row.
#include <QDate>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vx/database.h>

#include <vx/windowlife.h>

class QLineEdit;
class QListWidget;
class QLabel;

namespace vx {
class Button;
class DatePicker;
class Grid;
}

namespace pawn {

struct PawnState;

inline const QString ReportDue = QStringLiteral("Customers due");
inline const QString ReportLate = QStringLiteral("Late Customers");
constexpr int ReportColumns = 15;

// The due selection: repurchase date from start to end (dates only), the customer name
// containing search (trimmed; ignored when empty), by id.
vx::db::Recordset QueryDueCustomers(vx::db::Connection &c, const QDate &start, const QDate &end,
                                    const QString &search);
// The late selection: repurchase date up to today and Completed = 0, by id.
vx::db::Recordset QueryLateCustomers(vx::db::Connection &c, const QDate &today);

// Writes the records into rows 1.. of a report grid (row count = records + 1). A Null in a
// text column other than Paymentmade and Paydate throws vx::db::Error after the rows before
// it were written.
void FillReportRows(vx::Grid &grid, vx::db::Recordset &rs);
// Header texts of row 0 and the column widths.
void FormatReport(vx::Grid &grid);

// The reminder for a row: line 1 of the comment file, " ", the repurchase amount, CR LF,
// line 2, " ", the repurchase date, CR LF. "" when the file is missing.
QString ReminderMessage(const QString &commentFile, const QString &repurchase,
                        const QString &repurchaseDate);

class frmReport : public QWidget {
    Q_OBJECT
public:
    explicit frmReport(PawnState &state, QWidget *parent = nullptr);

    QWidget *picMenu = nullptr;
    vx::DatePicker *dtStart = nullptr;
    vx::DatePicker *dtEnd = nullptr;
    vx::Button *lstReport = nullptr;
    QListWidget *List1 = nullptr;
    QLineEdit *txtSearch = nullptr;
    vx::Button *cmdShow = nullptr;
    vx::Button *cmdSMS = nullptr;
    vx::Button *cmdClose = nullptr;
    vx::Grid *Grid1 = nullptr;

    void Form_Load();
    void ShowList();
    void List1_Click(int index);
    void List1_DblClick(int index);
    void cmdShow_Click();
    void cmdSMS_Click();
    void cmdClose_Click();

    void ShowReport();     // "Customers due"
    void ShowBalances();   // "Late Customers"

    bool isClosed() const { return m_life.isClosed(); }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    vx::WindowLife m_life{this};   // deleted once closed and no handler of it runs
    void runReport(const std::function<vx::db::Recordset(vx::db::Connection &)> &query);
    PawnState &m_state;
};

// Opens the report window maximised inside the main window (a plain window without one).
frmReport *ShowReportForm(PawnState &state);

} // namespace pawn
