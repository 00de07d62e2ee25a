/*
 * Builds and runs the dashboard's main window. The constructor builds a top bar with Exit and
 * Refresh and a minutes box, three tabs (a financial grid with report buttons, an open-tables grid
 * and the station list GridLocs), and hidden master-path labels, then hands the window's open life
 * to the shared state. Form_Load reads the station list from the store's Setup.mdb into GridLocs,
 * restores the tab saved in the settings and then loads the detail; every tab change saves the new
 * tab. A report button runs its report at once, but while a refresh is running the request is only
 * remembered together with the financial grid's active cell. Closing stops the timer and ends the
 * window's open life.
 */
#include "frmmain.h"

#include "dashstate.h"
#include "frmupdating.h"
#include "mdmain.h"
#include "mdopendatabase.h"
#include "reports.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <vx/formkit.h>
#include <vx/button.h>
#include <vx/colour.h>
#include <vx/dbconnect.h>
#include <vx/grid.h>
#include <vx/ini.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/settings.h>
#include <vx/textbox.h>
#include <vx/twips.h>

namespace dash {

namespace {

// Application and section names under which the selected tab is saved and read back with the key
// DASHBOARD.
const QString App = QStringLiteral("VELTRIX");
const QString Comms = QStringLiteral("COMMS");
constexpr std::uint32_t TopBarColour = 0xEEEAE7;
constexpr std::uint32_t CaptionBlue = 0xFF0000;

QFont arial(double points, bool bold = false) { return vx::pointFont(QStringLiteral("Arial"), points, bold); }

vx::Button *makeButton(QWidget *parent, const QString &name, const QString &caption, QRect twipsGeometry)
{
    return vx::newButton(parent, name, caption, twipsGeometry, arial(9));
}

QLabel *makeCaption(QWidget *parent, const QString &text, int left, int top)
{
    auto *l = new QLabel(text, parent);
    l->setFont(arial(12, true));
    vx::setTextColour(l, CaptionBlue);
    // The position is given in twips and converted to pixels by vx::twips.
    l->move(vx::twips(left), vx::twips(top));
    // Sizes the label to fit its bold 12-point text.
    l->adjustSize();
    return l;
}

vx::Grid *makeGrid(QWidget *parent, const QString &name, QRect twipsGeometry)
{
    auto *g = new vx::Grid(parent);
    g->setObjectName(name);
    g->setGeometry(twipsGeometry);
    g->setDefaultFont(QStringLiteral("Arial"), 9);
    g->setGridColor(0xC0C0C0);
    return g;
}

} // namespace

// ---- plain rules ------------------------------------------------------------------------

QString SetupDatabasePath(const QString &appDir, const QString &store)
{
    // A store name containing a slash or backslash, or equal to "." or "..", would leave the
    // stores folder, so it gives an empty path. LoadAllLocations reports an empty path as "not a
    // folder name". For example, "Main" gives appDir\stores\Main\Setup.mdb, while "..\x" gives an
    // empty path.
    if (store.contains(QLatin1Char('\\')) || store.contains(QLatin1Char('/')) || store == QLatin1String(".")
        || store == QLatin1String(".."))
        return {};
    return vx::paths::join(appDir, QStringLiteral("\\stores\\") + store + QStringLiteral("\\Setup.mdb"));
}

std::optional<int> StoredTab(const QString &text)
{
    bool ok = false;
    const int tab = text.trimmed().toInt(&ok);
    // Only 0, 1 and 2 name one of the three tabs; "3", "-1" or "abc" give nullopt, so Form_Load
    // keeps tab 0.
    if (!ok || tab < 0 || tab > 2)
        return std::nullopt;
    return tab;
}

// ---- the window -------------------------------------------------------------------------

frmMain::frmMain(DashState &s, QWidget *parent)
    : QWidget(parent), state(s)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Dashboard"));
    setFont(arial(9));
    resize(vx::twips(16095), vx::twips(9510));
    // Centres the window on the primary screen's available area; without a screen the window keeps
    // its position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    buildTopBar();

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setFont(arial(9.75));
    SSTab1->setGeometry(vx::twipsRect(225, 1080, 15630, 8295));
    // The tab height is 520 twips, converted to pixels.
    SSTab1->setStyleSheet(QStringLiteral("QTabBar::tab { height: %1px; }").arg(qRound(520.0 / vx::TwipsPerPixel)));
    auto *financial = new QWidget();
    auto *openTables = new QWidget();
    auto *locations = new QWidget();
    SSTab1->addTab(financial, QStringLiteral("  Financial  "));
    SSTab1->addTab(openTables, QStringLiteral("  Open Tables/Orders  "));
    SSTab1->addTab(locations, QStringLiteral("  Locations  "));
    buildFinancialTab(financial);
    buildOpenTablesTab(openTables);
    buildLocationsTab(locations);
    SSTab1->setCurrentIndex(0);
    // The handler is connected after the tab is set to 0, so that initial choice saves no setting.
    // m_currentTab is updated before the handler runs, and the handler receives the previous tab.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int) {
        const int previous = m_currentTab;
        m_currentTab = SSTab1->currentIndex();
        SSTab1_Click(previous);
    });

    // Hidden, outside the visible client area.
    lblMasterPath = new QLabel(this);
    lblMasterPath->setObjectName(QStringLiteral("lblMasterPath"));
    // The label is parked at negative coordinates and hidden, yet LoadAllLocations still writes
    // the master folder into it.
    lblMasterPath->setGeometry(-2000, -2000, 400, 20);
    lblMasterPath->hide();
    lblMasterCaption = new QLabel(QStringLiteral("master path"), this);
    lblMasterCaption->setObjectName(QStringLiteral("lblMasterCaption"));
    lblMasterCaption->setGeometry(-2000, -2040, 400, 20);
    lblMasterCaption->hide();
    picWaiters = new QWidget(this);
    picWaiters->setObjectName(QStringLiteral("picWaiters"));
    picWaiters->setGeometry(-2000, -1960, 120, 40);
    lblWaiters = new QLabel(QStringLiteral("waiters"), picWaiters);
    lblWaiters->setObjectName(QStringLiteral("lblWaiters"));
    lblWaiters->setGeometry(4, 4, 100, 20);
    picWaiters->hide();

    // With an interval of 0, the timer fires on the next pass of the event loop once it has been
    // started.
    Timer1.setInterval(0);
    connect(&Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    // Other code can read this context through state.MainOpen; it ends when closeEvent calls
    // m_life.closed(), which lets a running collection stop early.
    state.MainOpen = m_life.openContext();
}

frmMain::~frmMain()
{
    // Stopping the timer prevents a tick during destruction. The shared pointer is cleared only if
    // it still names this window.
    Timer1.stop();
    if (state.MainWindow == this)
        state.MainWindow = nullptr;
}

void frmMain::buildTopBar()
{
    picTop = new QWidget(this);
    picTop->setObjectName(QStringLiteral("picTop"));
    picTop->setAutoFillBackground(true);
    vx::setBackColour(picTop, TopBarColour);
    // The bar spans the window's full width; resizeEvent keeps it that way.
    picTop->setGeometry(0, 0, width(), vx::twips(915));

    cmdClose = makeButton(picTop, QStringLiteral("cmdClose"), QStringLiteral("Exit"), vx::twipsRect(225, 135, 1635, 600));
    cmdRefresh = makeButton(picTop, QStringLiteral("cmdRefresh"), QStringLiteral("Refresh"),
                            vx::twipsRect(2115, 135, 1635, 600));
    // The pictures of the two buttons: the style's own close and reload icons.
    cmdClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    cmdRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    cmdRefresh->setToolTip(QStringLiteral("<b>Refresh</b><br>Collect sales from the POS terminals"));
    // The blanks in the caption leave room for txtMin, which sits on top of this disabled button;
    // raise() keeps the box above it.
    cmdTime = makeButton(picTop, QStringLiteral("cmdTime"), QStringLiteral("Refresh every         minutes"),
                         vx::twipsRect(4095, 195, 2400, 510));
    cmdTime->setEnabled(false);
    cmdTime->setFont(arial(7.5));
    txtMin = new vx::TextBox(picTop);
    txtMin->setText(QStringLiteral("60"));
    txtMin->setObjectName(QStringLiteral("txtMin"));
    txtMin->setFont(arial(8));
    txtMin->setGeometry(vx::twipsRect(5355, 350, 300, 240));
    txtMin->setFrame(false);
    txtMin->setAlignment(Qt::AlignCenter);
    txtMin->setAutoFillBackground(true);
    txtMin->setStyleSheet(QStringLiteral("QLineEdit { background: %1; }").arg(vx::vbColor(0xFFFF80).name()));
    txtMin->setToolTip(QStringLiteral("Collect Sales from the tills every few minutes. maximum 60. Minimum 1"));
    // Typed, pasted, dropped or composed: every character passes the box's key filter.
    txtMin->setKeyFilter([this](int &KeyAscii) { txtMin_KeyPress(KeyAscii); });
    txtMin->raise();

    connect(cmdClose, &vx::Button::Click, this, &frmMain::cmdClose_Click);
    connect(cmdRefresh, &vx::Button::Click, this, &frmMain::cmdRefresh_Click);
    // Every accepted change of the minutes text reaches txtMin_Change.
    connect(txtMin, &QLineEdit::textChanged, this, &frmMain::txtMin_Change);
}

void frmMain::buildFinancialTab(QWidget *page)
{
    lblFinancial = makeCaption(page, QStringLiteral("Financial Summary"), 225, 300);
    cmdViewJournal = makeButton(page, QStringLiteral("cmdViewJournal"), QStringLiteral("View The Journal"),
                                vx::twipsRect(4320, 180, 1635, 600));
    cmdVoid = makeButton(page, QStringLiteral("cmdVoid"), QStringLiteral("View Voids"), vx::twipsRect(6030, 180, 1635, 600));
    cmdFin = makeButton(page, QStringLiteral("cmdFin"), QStringLiteral("Show Financial"), vx::twipsRect(7740, 180, 1635, 600));
    GridFin = makeGrid(page, QStringLiteral("GridFin"), vx::twipsRect(60, 945, 15450, 6810));
    // 24 columns, matching FinColumns; only the caption row exists until a collection adds station
    // rows.
    GridFin->setCols(24);
    GridFin->setRows(1);
    GridFin->setDefaultRowHeight(25);
    connect(cmdViewJournal, &vx::Button::Click, this, &frmMain::cmdViewJournal_Click);
    connect(cmdVoid, &vx::Button::Click, this, &frmMain::cmdVoid_Click);
    connect(cmdFin, &vx::Button::Click, this, &frmMain::cmdFin_Click);
}

void frmMain::buildOpenTablesTab(QWidget *page)
{
    lblOpenTables = makeCaption(page, QStringLiteral("Open Tables"), 225, 270);
    Label1 = new QLabel(QStringLiteral("No Open Tables"), page);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(arial(12, true));
    vx::setTextColour(Label1, 0x0000FF);
    Label1->move(vx::twips(2340), vx::twips(225));
    Label1->adjustSize();
    Label1->hide();
    cmdDelete = makeButton(page, QStringLiteral("cmdDelete"), QStringLiteral("Delete Table"),
                           vx::twipsRect(4320, 135, 1680, 600));
    cmdView = makeButton(page, QStringLiteral("cmdView"), QStringLiteral("View Details"), vx::twipsRect(6075, 135, 1680, 600));
    GridTab = makeGrid(page, QStringLiteral("GridTab"), vx::twipsRect(60, 945, 15045, 6765));
    GridTab->setCols(13);
    GridTab->setRows(1);
    GridTab->setSelectionModeCode(1);
    connect(cmdDelete, &vx::Button::Click, this, &frmMain::cmdDelete_Click);
    connect(cmdView, &vx::Button::Click, this, &frmMain::cmdView_Click);
}

void frmMain::buildLocationsTab(QWidget *page)
{
    lblLocations = makeCaption(page, QStringLiteral("POS Locations"), 225, 270);
    GridLocs = makeGrid(page, QStringLiteral("GridLocs"), vx::twipsRect(60, 945, 15045, 6765));
    GridLocs->setDefaultRowHeight(25);
}

void frmMain::closeEvent(QCloseEvent *e)
{
    // The base handler runs first. If the event ends up rejected, the window stays open with its
    // timer and open life untouched.
    QWidget::closeEvent(e);
    if (!e->isAccepted())
        return;
    Timer1.stop();
    m_life.closed();
}

void frmMain::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // resize() in the constructor runs before buildTopBar, so picTop may still be null here.
    if (picTop)
        picTop->setGeometry(0, 0, width(), vx::twips(915));
}

// ---- start-up and station list ------------------------------------------------------

void frmMain::Form_Load()
{
    // Loading is skipped when the window was already closed.
    if (isClosed())
        return;
    const vx::WindowLife::Handler running(m_life);
    DashboardIniPath = DashboardIniFile(state);
    LoadAllLocations();
    // The stored tab first: the window shows during the first refresh.
    const QString stored = vx::GetSetting(App, Comms, QStringLiteral("DASHBOARD"), QStringLiteral("0"));
    if (const auto tab = StoredTab(stored))
        SSTab1->setCurrentIndex(*tab);
    LoadTheDetail();
    // The window counts as loaded only if it is still open after loading, since events during the
    // load may close it.
    m_loaded = !isClosed();
}

void frmMain::LoadAllLocations()
{
    const vx::WindowLife::Handler running(m_life);
    // There is no early return below, so UnloadUpdating is reached on every path.
    ShowUpdating(state);
    // With no Masterpath key, the program folder is used as the master folder.
    MasterFolder = vx::ReadINI(state.PosConfigPath, QStringLiteral("POS_STATIONS"), QStringLiteral("Masterpath"), state.AppDir);

    // The list is reset to the caption row and a count of 0 first, so a failed read leaves an
    // empty station list.
    GridLocs->setCols(5);
    GridLocs->setRows(1);
    LocationCount = 0;

    const QString setup = SetupDatabasePath(state.AppDir, state.RegisteredStore);
    QString failure;
    if (setup.isEmpty()) {
        failure = QStringLiteral("The store name \"") + state.RegisteredStore + QStringLiteral("\" is not a folder name.");
    } else if (!OpenDatabaseFile(state, setup)) {
        failure = state.OpenError;
    } else {
        try {
            vx::db::Recordset rs = state.Connection->query(StationQuery);
            // One row per station plus the caption row.
            GridLocs->setRows(rs.recordCount() + 1);
            LocationCount = std::int16_t(rs.recordCount());
            int k = 1;
            // k starts at 1, below the caption row. Columns 1 .. 4 hold id, description, root
            // folder and active flag, as stationsFromGrid expects.
            for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++k) {
                GridLocs->setCellText(k, 1, rs.text(QStringLiteral("id")));
                GridLocs->setCellText(k, 2, rs.text(QStringLiteral("description")));
                GridLocs->setCellText(k, 3, rs.text(QStringLiteral("connectdetail")));
                GridLocs->setCellText(k, 4, rs.text(QStringLiteral("tillactive")));
            }
        } catch (const vx::db::Error &e) {
            failure = e.description();
        }
    }
    // The shared connection is closed on every path, whether the open failed, the query threw or
    // the read succeeded.
    vx::CloseConnection(state.Connection);

    GridLocs->setCellText(0, 1, QStringLiteral("LocID"));
    GridLocs->setCellText(0, 2, QStringLiteral("Description"));
    GridLocs->setCellText(0, 3, QStringLiteral("Path"));
    GridLocs->setCellText(0, 4, QStringLiteral("Active"));
    GridLocs->setColumnWidthUnits(2, 250);
    GridLocs->setColumnWidthUnits(3, 250);

    lblMasterPath->setText(MasterFolder);
    UnloadUpdating(state);

    // The error box appears only after the updating window has been unloaded, and names the setup
    // path when there is one.
    if (!failure.isEmpty())
        vx::MessageService::msgBox(QStringLiteral("The list of POS stations could not be read from ")
                                       + (setup.isEmpty() ? QStringLiteral("the store's Setup.mdb") : setup)
                                       + QStringLiteral(".\r\nError ") + failure,
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, QStringLiteral("Database Location Error"));
}

void frmMain::SSTab1_Click(int /*PreviousTab*/)
{
    // The index is stored as text; StoredTab reads it back at the next load.
    vx::SaveSetting(App, Comms, QStringLiteral("DASHBOARD"), QString::number(SSTab1->currentIndex()));
}

void frmMain::cmdClose_Click()
{
    // close() goes through closeEvent, which stops the timer and ends the window's open life.
    close();
}

// ---- reports of the financial tab ------------------------------------------------------

void frmMain::cmdFin_Click()
{
    askForReport(Report::Financial);
}

void frmMain::cmdViewJournal_Click()
{
    askForReport(Report::Journal);
}

void frmMain::cmdVoid_Click()
{
    askForReport(Report::Voids);
}

void frmMain::askForReport(Report report)
{
    // During a refresh only the last requested report is kept, together with the active cell of
    // GridFin at the time of the click; a later click overwrites both.
    if (!m_refreshing) {
        runReport(report);
        return;
    }
    m_pendingReport = report;
    m_pendingRow = GridFin->activeRow();
    m_pendingCol = GridFin->activeCol();
}

void frmMain::runReport(Report report)
{
    // Nothing runs once the window has been closed; each report receives both grids by reference.
    if (isClosed())
        return;
    const vx::WindowLife::Handler running(m_life);
    switch (report) {
    case Report::Financial:
        ShowFinancial(state, *GridFin, *GridLocs);
        break;
    case Report::Journal:
        CopyTheJournal(state, *GridFin, *GridLocs);
        break;
    case Report::Voids:
        ShowVoids(state, *GridFin, *GridLocs);
        break;
    // Report::None marks that no report is requested and does nothing.
    case Report::None:
        break;
    }
}

} // namespace dash
