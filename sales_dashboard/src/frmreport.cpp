/*
 * The report window shows a grid in a window of its own, with Close and "Export to Excel" buttons
 * and an info label, all laid out in twips. Exporting snapshots the grid's sheet, writes it as an
 * xlsx file off the window's thread into a locked work folder, and then moves it over the export
 * file beside the program. Afterwards it opens that file through the openSpreadsheet hook.
 * reportWindow hands out the one open report window recorded in DashState::Report, making a new
 * one when there is none or the old one is closed.
 */
#include "frmreport.h"

#include "dashstate.h"
#include "frmupdating.h"
#include "stationfiles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <memory>
#include <vx/button.h>
#include <vx/colour.h>
#include <vx/failpoint.h>
#include <vx/grid.h>
#include <vx/messages.h>
#include <vx/offthread.h>
#include <vx/paths.h>
#include <vx/process.h>
#include <vx/twips.h>

namespace dash {

// Names at most the first 20 row numbers and counts the rest. For rows 1 to 23, it lists 1 through
// 20 and then adds " and 3 more".
QString CutRowsMessage(const QList<int> &rows)
{
    constexpr int Named = 20;
    QStringList numbers;
    for (int i = 0; i < rows.size() && i < Named; ++i)
        numbers << QString::number(rows[i]);
    QString text = QStringLiteral("These rows of the report are longer than a spreadsheet cell holds "
                                  "(32,767 characters) and were cut to fit: ")
        + numbers.join(QStringLiteral(", "));
    if (rows.size() > Named)
        text += QStringLiteral(" and %1 more").arg(rows.size() - Named);
    return text + QLatin1Char('.');
}

// Every geometry value is in twips and converted by vx::twips. Form_Load runs last, once all
// widgets exist and the window is centred.
frmFin::frmFin(DashState &s, QWidget *parent) : QWidget(parent, Qt::Window), state(s)
{
    setObjectName(QStringLiteral("frmFin"));
    setWindowTitle(QStringLiteral("Report"));
    resize(vx::twips(7455), vx::twips(9885));
    vx::setBackColour(this, 0x80000005);
    const QFont arial9(QStringLiteral("Arial"), 9);

    cmdClose = new vx::Button(this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setCaption(QStringLiteral("Close"));
    cmdClose->setFont(arial9);
    cmdClose->setGeometry(vx::twipsRect(225, 180, 1275, 510));

    cmdExcel = new vx::Button(this);
    cmdExcel->setObjectName(QStringLiteral("cmdExcel"));
    cmdExcel->setCaption(QStringLiteral("Export to Excel"));
    cmdExcel->setFont(arial9);
    cmdExcel->setGeometry(vx::twipsRect(1575, 180, 1320, 510));

    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    QFont bold12(QStringLiteral("Arial"), 12);
    bold12.setBold(true);
    lblInfo->setFont(bold12);
    lblInfo->setGeometry(vx::twipsRect(3105, 270, 4110, 375));

    Grid1 = new vx::Grid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setGeometry(vx::twipsRect(180, 810, 7125, 8880));
    Grid1->setCols(5);
    Grid1->setRows(30);
    Grid1->setExtendLastCol(true);
    Grid1->setDefaultFont(QStringLiteral("Arial"), 9);
    Grid1->setGridColor(0xC0C0C0);
    Grid1->setStyleSheet(QStringLiteral("QTableWidget { background-color: white; }"));

    // A replaceable hook; cmdExcel_Click calls it only when it is set.
    openSpreadsheet = [](const QString &path) { return vx::process::shellOpen(path); };

    connect(cmdClose, &vx::Button::Click, this, &frmFin::cmdClose_Click);
    // Goes through a lambda, which drops the bool that cmdExcel_Click returns.
    connect(cmdExcel, &vx::Button::Click, this, [this] { cmdExcel_Click(); });

    // Centred on the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Form_Load();
}

void frmFin::Form_Load() { CopyTheDatabase(); }

bool frmFin::CopyTheDatabase()
{
    ShowUpdating(state);   // painted there
    UnloadUpdating(state);
    return false;
}

void frmFin::cmdClose_Click() { close(); }

// Only an accepted close clears state.Report, and only when it points at this window, so that
// reportWindow then makes a new one.
void frmFin::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    if (state.Report == this)
        state.Report = nullptr;
    m_life.closed();
}

QString frmFin::exportPath() const { return vx::paths::join(state.AppDir, ExportFileName); }

// m_exporting and the disabled button keep a second export from starting while this one is waited
// for. The file goes to a work folder first and replaces the export file only after a successful
// write, so a failed or late write leaves the file at path as it was.
bool frmFin::cmdExcel_Click()
{
    if (m_exporting || m_life.isClosed())
        return false;
    const vx::WindowLife::Handler running(m_life);   // the window outlives this handler
    const QString path = exportPath();
    auto report = [](int number, const QString &description) {
        vx::MessageService::msgBox(
            QStringLiteral("An error occurred trying to open the file.\r\n"
                           "Check if the spreadsheet is already open.\r\n\r\nError ")
                + QString::number(number) + QStringLiteral("\r\n") + description,
            vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
    };
    auto work = std::make_shared<vx::files::LockedTempDir>(state.AppDir, ExportPrefix);
    if (!work->isValid()) {
        report(int(QFileDevice::WriteError), work->status().text());
        return false;
    }
    struct Written {
        bool ok = false;
        QString error;
        QList<int> cutRows;
        WorkFolderPtr work;   // moved here by the job: released by whoever takes the result
    };
    const QString temporary = work->filePath(ExportFileName);
    m_exporting = true;
    cmdExcel->setEnabled(false);
    // The sheet is taken on the window's thread. The work folder moves into the job, so a job that
    // outlives the wait releases it through the late handler.
    vx::OffThreadResult<Written> written = vx::readOffThread<Written>(
        [sheet = Grid1->xlsxSheet(), temporary, work = std::move(work)]() mutable {
            Written w;
            w.work = std::move(work);
            w.ok = vx::Grid::writeXlsx(sheet, temporary, &w.error, &w.cutRows);
            if (w.ok)
                vx::failpoint("tillview.export-written");
            return w;
        },
        ExportTimeoutMs, m_life.openContext(), [](Written &late) { late.work.reset(); });
    if (m_life.isClosed())
        return false;   // the window was closed meanwhile; the work folder goes with the job
    m_exporting = false;
    cmdExcel->setEnabled(true);
    if (!written.done()) {
        // Whole minutes, truncated by integer division.
        report(int(QFileDevice::TimeOutError),
               QStringLiteral("The export did not end within %1 minutes.").arg(ExportTimeoutMs / 60000));
        return false;
    }
    if (!written.value.ok) {
        written.value.work.reset();
        report(int(QFileDevice::WriteError), written.value.error);
        return false;
    }
    QString why;
    if (!ReplaceFile(temporary, path, &why)) {
        written.value.work.reset();
        report(int(QFileDevice::RemoveError), why);
        return false;
    }
    // The work folder is released before any message box waits on the user.
    written.value.work.reset();
    if (!written.value.cutRows.isEmpty())
        vx::MessageService::msgBox(CutRowsMessage(written.value.cutRows), vx::MsgButtons::Ok, vx::MsgIcon::Information);
    QApplication::processEvents();
    if (openSpreadsheet)
        openSpreadsheet(path);   // a missing or failing spreadsheet program is not reported
    return true;
}

// A recorded window is reused only when it is a frmFin that is not closed. Otherwise a new
// parentless window is made and recorded.
frmFin &reportWindow(DashState &state)
{
    if (auto *w = qobject_cast<frmFin *>(state.Report.data()); w && !w->isClosed())
        return *w;
    auto *w = new frmFin(state);
    state.Report = w;
    return *w;
}

} // namespace dash
