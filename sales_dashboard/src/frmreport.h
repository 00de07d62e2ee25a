#pragma once
// The report window: one station's report in Grid1 with its title, "Close" and "Export to
// Excel" (the grid written to DashboardSales.xlsx beside the program and opened with the
// desktop's spreadsheet program).
#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include <vx/windowlife.h>

namespace vx {
class Button;
class Grid;
}

namespace dash {

struct DashState;

// The export file's name in the program folder.
inline const QString ExportFileName = QStringLiteral("DashboardSales.xlsx");
// The longest an export may take.
constexpr int ExportTimeoutMs = 30 * 60 * 1000;

// The message after an export that cut rows (grid rows, numbered as in the report) at the
// spreadsheet's cell limit; the first twenty are named.
QString CutRowsMessage(const QList<int> &rows);

class frmFin : public QWidget {
    Q_OBJECT
public:
    explicit frmFin(DashState &state, QWidget *parent = nullptr);

    DashState &state;

    vx::Button *cmdClose = nullptr;
    vx::Button *cmdExcel = nullptr;
    QLabel *lblInfo = nullptr;
    vx::Grid *Grid1 = nullptr;

    // Opens the exported file; vx::process::shellOpen unless a test replaces it. Its
    // failure is not reported.
    std::function<bool(const QString &)> openSpreadsheet;

    void Form_Load();          // runs CopyTheDatabase
    // Shows the progress window for a moment; copies nothing and returns false.
    bool CopyTheDatabase();
    void cmdClose_Click();
    // Writes Grid1 to a temporary file (off the window's thread; the window answers
    // meanwhile and the button waits), then puts it in place of the export file and opens
    // it. A text too long for a spreadsheet cell is cut at its limit, with a message naming
    // the rows cut. When the file cannot be written (a full disk) or the old one cannot be
    // replaced: a message, and the old file stays as it was. True when the file was written.
    bool cmdExcel_Click();
    bool exporting() const { return m_exporting; }
    // Whether the window was closed: it is deleted once no handler of it runs, and never
    // shown again (reportWindow makes a new one).
    bool isClosed() const { return m_life.isClosed(); }

    // The path of the export file.
    QString exportPath() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    vx::WindowLife m_life{this, true};
    bool m_exporting = false;
};

// The open report window of the state; a new one when there is none (also when the last one
// was closed).
frmFin &reportWindow(DashState &state);

} // namespace dash
