/*
 * Report window over tblSummary that lists rows due for repurchase between two dates, optionally
 * filtered by customer name, or rows that are late and not completed. A drop-down button opens a
 * hidden list to pick the report, and Show runs the matching query through runReport. runReport
 * reconnects to the pawn database inside WhileBusy, fills the grid with FillReportRows, closes the
 * connection and then writes headers and widths with FormatReport. The sms button builds a
 * reminder from SMS_Comment.txt and the selected row, then opens the SMS window modally. Closing
 * clears state.ReportWindow if it points here, and ShowReportForm creates the window and shows it
 * as a child window.
 */
#include "frmreport.h"

#include "busywait.h"
#include "frmsms.h"
#include "mdiform1.h"
#include "opendatabase.h"
#include "pawnrules.h"
#include "pawnstate.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <vx/button.h>
#include <vx/clock.h>
#include <vx/colour.h>
#include <vx/datepicker.h>
#include <vx/dbconnect.h>
#include <vx/grid.h>
#include <vx/messages.h>
#include <vx/numbers.h>
#include <vx/paths.h>
#include <vx/textfile.h>
#include <vx/twips.h>

namespace pawn {

namespace {

// The trailing space lets a WHERE clause follow directly.
const QString SelectColumns = QStringLiteral(
    "SELECT id,CustID,BuyNumber,TransType,TotalPurchaseCost,TotalRepurchCost,"
    "PurchaseDate,RepurchaseDate,Fees,GoodsCollected,Comment,Custname,Cell,"
    "Paymentmade,Paydate from tblSummary ");

// Repurchase dates are stored as YYYY-MM-DD (a time may follow); compare the date part.
const QString RepurchaseDay = QStringLiteral("substr(RepurchaseDate,1,10)");

// ISO text "YYYY-MM-DD" matches the substr of the stored date, so string comparison in SQL orders
// by day.
QString isoDate(const QDate &d) { return d.toString(Qt::ISODate); }

// A stored date as "dd MMM yyyy"; text that is not a date is shown as it is.
QString dateCell(const QString &stored)
{
    // Only the first ten characters are parsed, so a stored value with a time after the date still
    // shows as a date.
    const QDate d = QDate::fromString(stored.left(10), Qt::ISODate);
    return d.isValid() ? EntryDateText(d) : stored;
}

// A NULL in any column read this way throws, and runReport catches it and shows "Invalid use of
// Null (column)" instead of the report.
QString textCell(const vx::db::Recordset &rs, const QString &column)
{
    if (rs.isNull(column))
        throw vx::db::Error(QStringLiteral("Invalid use of Null (%1)").arg(column));
    return rs.text(column);
}

QString moneyCell(const vx::db::Recordset &rs, const QString &column)
{
    // A NULL amount becomes an empty cell rather than an error.
    return rs.isNull(column) ? QString() : vx::FormatMoney(rs.number(column));
}

// A width of 0 keeps the id and custid columns in the grid at no width. Both loops start at column
// 1, so the entry for column 0 is never read.
struct ReportColumn {
    const char *header;
    int width;
};
// The indexes match the cells array in FillReportRows and the cellText reads in cmdSMS_Click: 4 is
// CELL, 8 is REPURCHASE and 10 is REPURCHASE DATE.
constexpr ReportColumn Columns[ReportColumns] = {
    {"", -1},           {"id", 0},          {"custid", 0},
    {"CUSTOMER NAME", 250}, {"CELL", 100},  {"DOC NUMBER", 100},
    {"TRANS TYPE", 100}, {"TOTAL PURCHASE", 100}, {"REPURCHASE", 100},
    {"PURCHASE DATE", 100}, {"REPURCHASE DATE", 100}, {"FEES", 100},
    {"COMMENT", 100},   {"PAYMENT MADE", 100}, {"PAY DATE", 100},
};

} // namespace

vx::db::Recordset QueryDueCustomers(vx::db::Connection &c, const QDate &start, const QDate &end,
                                    const QString &search)
{
    // Both bounds are inclusive, so equal start and end dates select that one day.
    QString sql = SelectColumns + QStringLiteral("WHERE ") + RepurchaseDay + QStringLiteral(" >= ? AND ")
                  + RepurchaseDay + QStringLiteral(" <= ? ");
    QVariantList params{isoDate(start), isoDate(end)};
    const QString name = search.trimmed();
    // A blank or spaces-only search adds no name filter.
    if (!name.isEmpty()) {
        // The search text is matched literally: % and _ in it are no wildcards.
        QString pattern = name;
        // The backslash is escaped first; otherwise the backslashes added for % and _ would be
        // doubled again. For example, "a_b" becomes the parameter "%a\_b%".
        pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        sql += QStringLiteral("AND CUSTNAME LIKE ? ESCAPE '\\' ");
        params << QStringLiteral("%") + pattern + QStringLiteral("%");
    }
    sql += QStringLiteral("order by ID");
    return c.query(sql, params);
}

vx::db::Recordset QueryLateCustomers(vx::db::Connection &c, const QDate &today)
{
    // The late report has no lower bound. Every uncompleted row whose repurchase day is today or
    // earlier is listed.
    return c.query(SelectColumns + QStringLiteral("WHERE ") + RepurchaseDay
                       + QStringLiteral(" <= ? AND completed =0 order by ID"),
                   {isoDate(today)});
}

void FillReportRows(vx::Grid &grid, vx::db::Recordset &rs)
{
    // Row 0 is the header, so N records need N+1 rows. No records leaves only the header row.
    grid.setRows(rs.recordCount() + 1);
    int row = 1;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++row) {
        // The array follows the column order of Columns, and element 0 is never written.
        const QString cells[ReportColumns] = {
            QString(),
            rs.text(QStringLiteral("id")),
            textCell(rs, QStringLiteral("CustID")),
            textCell(rs, QStringLiteral("Custname")),
            textCell(rs, QStringLiteral("Cell")),
            textCell(rs, QStringLiteral("BuyNumber")),
            textCell(rs, QStringLiteral("TransType")),
            moneyCell(rs, QStringLiteral("TotalPurchaseCost")),
            moneyCell(rs, QStringLiteral("TotalRepurchCost")),
            dateCell(textCell(rs, QStringLiteral("PurchaseDate"))),
            dateCell(textCell(rs, QStringLiteral("RepurchaseDate"))),
            moneyCell(rs, QStringLiteral("Fees")),
            textCell(rs, QStringLiteral("Comment")),
            moneyCell(rs, QStringLiteral("Paymentmade")),
            rs.isNull(QStringLiteral("Paydate")) ? QString() : rs.text(QStringLiteral("Paydate")),
        };
        for (int col = 1; col < ReportColumns; ++col)
            grid.setCellText(row, col, cells[col]);
    }
}

void FormatReport(vx::Grid &grid)
{
    // Headers are rewritten after every fill, because FillReportRows sets only the rows below the
    // header.
    for (int col = 1; col < ReportColumns; ++col) {
        grid.setCellText(0, col, QString::fromLatin1(Columns[col].header));
        grid.setColumnWidthUnits(col, Columns[col].width);
    }
}

QString ReminderMessage(const QString &commentFile, const QString &repurchase,
                        const QString &repurchaseDate)
{
    // A missing file gives an empty message, and the SMS window still opens with an empty text.
    if (!vx::paths::fileExists(commentFile))
        return QString();
    // An unreadable file gives an empty list, and value() yields "" for absent lines. For example,
    // lines "Pay" and "by" with 100.00 and a date give "Pay 100.00\r\nby " plus the date and
    // "\r\n".
    const QStringList lines = vx::text::readLines(vx::paths::resolve(commentFile)).value_or(QStringList());
    return lines.value(0) + QLatin1Char(' ') + repurchase + QStringLiteral("\r\n") + lines.value(1)
           + QLatin1Char(' ') + repurchaseDate + QStringLiteral("\r\n");
}

frmReport::frmReport(PawnState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("Report"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    resize(vx::twips(19000), vx::twips(9000));

    picMenu = new QWidget(this);
    // Its own role: it would take the window's (Base, white) and not fill with its colour.
    picMenu->setBackgroundRole(QPalette::Window);
    vx::setBackColour(picMenu, 0xF0F0F0);

    auto label = [this](const QString &text, int left, int top) {
        auto *l = new QLabel(text, picMenu);
        l->setGeometry(vx::twipsRect(left, top, 1600, 285));
        return l;
    };
    label(QStringLiteral("Start date"), 120, 120);
    dtStart = new vx::DatePicker(picMenu);
    dtStart->setGeometry(vx::twipsRect(120, 420, 1800, 400));
    label(QStringLiteral("End Date"), 2040, 120);
    dtEnd = new vx::DatePicker(picMenu);
    dtEnd->setGeometry(vx::twipsRect(2040, 420, 1800, 400));
    for (vx::DatePicker *p : {dtStart, dtEnd})
        p->setCustomFormat(QStringLiteral("dd MMM yyyy"));

    label(QStringLiteral("Report"), 3960, 120);
    // lstReport acts as a combo box: its caption is the chosen report, and List1 is the floating
    // list it opens.
    lstReport = new vx::Button(QString(), picMenu);
    lstReport->setObjectName(QStringLiteral("lstReport"));
    lstReport->setDropDown(true);
    lstReport->setGeometry(vx::twipsRect(3960, 420, 2600, 400));
    // List1 is a child of the window, not of picMenu, so it can hang below the bar over the grid.
    List1 = new QListWidget(this);
    List1->hide();

    label(QStringLiteral("Customer Name"), 6680, 120);
    txtSearch = new QLineEdit(picMenu);
    txtSearch->setMaxLength(20);
    txtSearch->setGeometry(vx::twipsRect(6680, 420, 3000, 400));

    auto button = [this](const char *name, const QString &caption, int left) {
        auto *b = new vx::Button(caption, picMenu);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(vx::twipsRect(left, 300, 1500, 600));
        return b;
    };
    cmdShow = button("cmdShow", QStringLiteral("Show Report"), 9900);
    cmdSMS = button("cmdSMS", QStringLiteral("sms"), 11520);
    cmdClose = button("cmdClose", QStringLiteral("Close"), 13140);

    Grid1 = new vx::Grid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setCols(ReportColumns);
    Grid1->setDefaultFont(QStringLiteral("Arial"), 9);
    Grid1->setDefaultRowHeight(25);

    connect(lstReport, &vx::Button::Click, this, &frmReport::ShowList);
    connect(lstReport, &vx::Button::DropDownClick, this, &frmReport::ShowList);
    connect(List1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *it) { List1_Click(List1->row(it)); });
    connect(List1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *it) { List1_DblClick(List1->row(it)); });
    connect(cmdShow, &vx::Button::Click, this, &frmReport::cmdShow_Click);
    connect(cmdSMS, &vx::Button::Click, this, &frmReport::cmdSMS_Click);
    connect(cmdClose, &vx::Button::Click, this, &frmReport::cmdClose_Click);

    // Form_Load runs last, after every control it sets exists.
    Form_Load();
}

void frmReport::Form_Load()
{
    dtStart->setValue(vx::Clock::today());
    dtEnd->setValue(vx::Clock::today());
    List1->clear();
    // cmdShow_Click compares the caption with these exact strings to choose the query.
    List1->addItems({ReportDue, ReportLate});
    lstReport->setCaption(ReportDue);
}

void frmReport::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const int bar = vx::twips(1200);
    // The bar is 1200 twips high and the grid fills the rest, 100 twips short of the right edge.
    // qMax keeps both sizes non-negative in a tiny window.
    picMenu->setGeometry(0, 0, width(), bar);
    Grid1->setGeometry(0, bar, qMax(0, width() - vx::twips(100)), qMax(0, height() - bar));
}

void frmReport::ShowList()
{
    // A second click on the button hides the list again.
    if (!List1->isHidden()) {
        List1->hide();
        return;
    }
    // Adding picMenu's position turns the button's position into window coordinates, and the
    // height fits every item.
    List1->setGeometry(picMenu->x() + lstReport->x(),
                       picMenu->y() + lstReport->y() + lstReport->height(), lstReport->width(),
                       List1->sizeHintForRow(0) * List1->count() + 2 * List1->frameWidth());
    List1->show();
    List1->raise();
}

void frmReport::List1_Click(int index)
{
    // row() gives -1 for an item not in the list, so such calls are dropped.
    if (index < 0 || index >= List1->count())
        return;
    lstReport->setCaption(List1->item(index)->text());
    List1->hide();
}

void frmReport::List1_DblClick(int index)
{
    List1_Click(index);
    cmdShow_Click();
}

void frmReport::cmdShow_Click()
{
    // Any other caption does nothing.
    if (lstReport->caption() == ReportDue)
        ShowReport();
    else if (lstReport->caption() == ReportLate)
        ShowBalances();
}

void frmReport::runReport(const std::function<vx::db::Recordset(vx::db::Connection &)> &query)
{
    const vx::WindowLife::Handler running(m_life);
    if (m_life.isClosed())
        return;
    try {
        // Another program's lock on the pawn database is waited for without blocking the windows.
        vx::db::Recordset rs;
        // Closing first means each run of the lambda starts without a connection and opens a fresh
        // one with TryBusyMs before querying.
        WhileBusy([&] {
            vx::CloseConnection(m_state.PawnConnection);
            m_state.PawnConnection = ConnectPawnDatabase(m_state, QStringLiteral("PAWNDATA"), TryBusyMs);
            rs = query(*m_state.PawnConnection);
        });
        // Redraw stays off while the rows are filled and comes back on only at the end of this
        // path.
        Grid1->setAutoRedraw(false);
        FillReportRows(*Grid1, rs);
        rs.close();
        // The grid keeps its own copy of the text, so the connection can close before formatting.
        vx::CloseConnection(m_state.PawnConnection);
        FormatReport(*Grid1);
        Grid1->setAutoRedraw(true);
    } catch (const vx::db::Error &e) {
        // The connection is closed on error too, so none stays open after a failed report.
        vx::CloseConnection(m_state.PawnConnection);
        vx::MessageService::msgBox(QStringLiteral("Error ") + e.description());
    }
}

void frmReport::ShowReport()
{
    // The values are read before runReport, and the lambda uses them during that same call.
    const QDate start = dtStart->value(), end = dtEnd->value();
    const QString search = txtSearch->text();
    runReport([&](vx::db::Connection &c) { return QueryDueCustomers(c, start, end, search); });
}

void frmReport::ShowBalances()
{
    const QDate today = vx::Clock::today();
    runReport([&](vx::db::Connection &c) { return QueryLateCustomers(c, today); });
}

void frmReport::cmdSMS_Click()
{
    const vx::WindowLife::Handler running(m_life);
    if (m_life.isClosed())
        return;
    // Row 0 is the header, so it and out-of-range rows send nothing.
    const int row = Grid1->activeRow();
    if (row <= 0 || row >= Grid1->rows())
        return;
    const QString message = ReminderMessage(
        vx::paths::join(m_state.AppDir, QStringLiteral("SMS_Comment.txt")),
        Grid1->cellText(row, 8), Grid1->cellText(row, 10));
    frmSMS sms(m_state);   // a window of its own: no window's child outlives it
    sms.Text1->setText(message);
    // Text2 gets the CELL column of the selected row.
    sms.Text2->setText(Grid1->cellText(row, 4));
    vx::MessageService::showModal(&sms);
}

void frmReport::closeEvent(QCloseEvent *e)
{
    QWidget::closeEvent(e);
    if (!e->isAccepted())
        return;
    // The shared pointer is cleared only if it still refers to this window.
    if (m_state.ReportWindow == this)
        m_state.ReportWindow = nullptr;
    m_life.closed();
}

void frmReport::cmdClose_Click()
{
    // Inside an MDI area the sub-window is closed, so its frame goes too; otherwise the form
    // closes itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

frmReport *ShowReportForm(PawnState &state)
{
    auto *form = new frmReport(state);
    ShowChildWindow(state, form);
    // Without a sub-window the form is its own top-level window and deletes itself when closed.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        sub->showMaximized();
    else
        form->setAttribute(Qt::WA_DeleteOnClose);
    return form;
}

} // namespace pawn
