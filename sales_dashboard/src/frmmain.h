#pragma once
// The dashboard's main window: the top bar (Exit, Refresh, the refresh interval box), and
// the tabs Financial, Open Tables/Orders and Locations.
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vx/textbox.h>

#include "stationfiles.h"
#include <vx/windowlife.h>

namespace vx {
class Button;
class Grid;
}

namespace dash {

struct DashState;

// ---- plain rules of the window ---------------------------------------------------------

// The station query of the store's Setup.mdb.
inline const QString StationQuery =
    QStringLiteral("SELECT id,description,connectdetail,tillactive from tblLocations order by id");

// The store's Setup.mdb: <program folder>\stores\<store>\Setup.mdb. Empty when the store
// name would lead outside the stores folder (a separator, "." or "..").
QString SetupDatabasePath(const QString &appDir, const QString &store);

// The tab stored in the settings value COMMS / DASHBOARD; none when it is not 0, 1 or 2.
std::optional<int> StoredTab(const QString &text);

// Whether a character typed into the interval box is kept: backspace, ".", "/", the digits
// and codes outside 0 to 255.
bool KeepIntervalChar(int keyAscii);

// The timer interval of the interval box's text: the leading number, in seconds, as
// milliseconds (rounded). 0 when the text does not start with a number.
int IntervalMilliseconds(const QString &text);

// An open-table file of the master's Resdat folder is listed unless its name ends in "F".
bool IsListedOpenTable(const QString &fileName);

// Fields 1 to 11 of an open-table file name (split at "_"; the eleventh keeps any
// extension). False with a message when the name has fewer than 11 fields; `fields` then
// holds those it has.
bool OpenTableFields(const QString &fileName, QStringList *fields, QString *error);

// Replaces <program folder>\Resdat with a copy of <masterFolder>\Resdat, read off the
// window's thread as `wait` says (stationfiles.h). False when the master's folder is
// missing, does not answer in time or cannot be copied (the old copy is gone then too).
// When both name the same folder nothing is deleted or copied, and the result tells whether
// it exists. Only plain files and folders are copied, into a work folder first (folders 0777
// less the umask), which then takes the local copy's place. *error says why a master's folder
// that exists was not copied, or an old copy could not be removed; it is empty otherwise.
// *names, when given, gets the copy's files as listed before it took the local copy's place
// (another copy of the program on the same folder may replace the local copy meanwhile).
bool CopyTheResdatFromMaster(DashState &state, const QString &masterFolder, const ShareWait &wait,
                             QString *error = nullptr, QStringList *names = nullptr);

// ---- the window ------------------------------------------------------------------------

class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(DashState &state, QWidget *parent = nullptr);
    ~frmMain() override;

    DashState &state;

    // Whether closing deletes the window (once no handler of it runs); off for a window
    // that is not made with new.
    void setDeleteWhenClosed(bool on) { m_life.setDeleteWhenClosed(on); }
    bool isClosed() const { return m_life.isClosed(); }

    // Top bar.
    QWidget *picTop = nullptr;
    vx::Button *cmdClose = nullptr;
    vx::Button *cmdRefresh = nullptr;
    vx::Button *cmdTime = nullptr;   // disabled; a label around txtMin
    vx::TextBox *txtMin = nullptr;   // the interval box; its key filter is txtMin_KeyPress
    QTimer Timer1;                   // timed refresh; interval 0 (never started) at load

    QTabWidget *SSTab1 = nullptr;

    // Tab 0: Financial.
    QLabel *lblFinancial = nullptr;
    vx::Button *cmdViewJournal = nullptr;
    vx::Button *cmdVoid = nullptr;
    vx::Button *cmdFin = nullptr;
    vx::Grid *GridFin = nullptr;     // filled by the collection and its totals row

    // Tab 1: Open Tables/Orders.
    QLabel *lblOpenTables = nullptr; // caption label "Open Tables"
    QLabel *Label1 = nullptr;        // "No Open Tables"
    vx::Button *cmdDelete = nullptr;
    vx::Button *cmdView = nullptr;
    vx::Grid *GridTab = nullptr;

    // Tab 2: Locations.
    QLabel *lblLocations = nullptr;
    vx::Grid *GridLocs = nullptr;

    QLabel *lblMasterPath = nullptr; // hidden; receives the master folder
    QLabel *lblMasterCaption = nullptr; // hidden label "master path"
    QWidget *picWaiters = nullptr;   // hidden panel holding the label "waiters"
    QLabel *lblWaiters = nullptr;

    // Form state.
    QString DashboardIniPath;        // program folder + "\DASHBOARD_CONFIG.INI"
    std::int16_t LocationCount = 0;  // rows of tblLocations read by LoadAllLocations
    QString MasterFolder;            // POS_STATIONS / Masterpath of Posconfig.ini

    // Start-up and station list.
    void Form_Load();
    void LoadAllLocations();
    void cmdClose_Click();
    void SSTab1_Click(int PreviousTab);

    // Refresh.
    void LoadTheDetail();
    void cmdRefresh_Click();
    void Timer1_Timer();
    void txtMin_Change();
    void txtMin_KeyPress(int &KeyAscii);
    bool refreshing() const { return m_refreshing; }
    // Whether Form_Load has ended (its first refresh included).
    bool loaded() const { return m_loaded; }

    // Open tables.
    void LoadTheOpenTables();                          // the files of the local copy
    void LoadTheOpenTables(const QStringList &files);  // these files, listed in this order
    void SetupTableGrid();
    void ShowNoOpenTables();
    void ShowOpenTables();
    void cmdView_Click();
    void ViewTabDetail();
    void cmdDelete_Click();

    // Reports of the financial tab. One asked for during a refresh (whose grid is being
    // rebuilt) runs, for the row then active, when the refresh ends.
    void cmdFin_Click();
    void cmdViewJournal_Click();
    void cmdVoid_Click();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildTopBar();
    void buildFinancialTab(QWidget *page);
    void buildOpenTablesTab(QWidget *page);
    void buildLocationsTab(QWidget *page);
    void refreshWithTimerOff();
    void collectOnce();
    enum class Report { None, Financial, Journal, Voids };
    void askForReport(Report report);
    void runReport(Report report);
    vx::WindowLife m_life{this};
    QString m_tablesError;   // the open tables' copy failure said last
    int m_currentTab = 0;
    bool m_refreshing = false;
    bool m_loaded = false;
    Report m_pendingReport = Report::None;
    int m_pendingRow = 0;
    int m_pendingCol = 0;
};

} // namespace dash
