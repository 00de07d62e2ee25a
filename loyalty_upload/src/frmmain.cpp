/*
 * The main window lists the stations of the chosen store, collects their card and points files
 * into merged work files, shows those files in two grids and uploads them. Form_Load reads the
 * stores and the current store's stations, then recovers what a killed run left. Collect runs
 * CollectStationFiles once for cards and once for points, reads both merged files into the grids,
 * and enables Upload only when a grid has lines and every work file could be read. While a
 * collection waits it serves events, so the Busy flag turns further clicks away and turns Exit
 * into an exit request. Unallocated mode rereads the points from the unallocated files, and an
 * upload ends it.
 */
#include "frmmain.h"

#include "collect.h"
#include "frmupdating.h"
#include "gridlines.h"
#include "loyalstate.h"
#include "loyaltyfiles.h"
#include "mdmain.h"
#include "mdopendatabase.h"
#include "upload.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <vx/formkit.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/programexit.h>
#include <vx/twips.h>

namespace loyal {

namespace {

// Background colours for the Active cell of the station grid: LightGreen for an active station,
// Red for an inactive one.
constexpr std::uint32_t LightGreen = 0xC0FFC0;
constexpr std::uint32_t Red = 0xFF;

// Every toolbar button shares the same top, size and font, so callers space them 1980 twips apart,
// 1860 wide plus a 120 gap: 180, 2160, 4140, 6120.
vx::Button *makeButton(QWidget *parent, const QString &name, const QString &caption, int left)
{
    return vx::newButton(parent, name, caption, vx::twipsRect(left, 135, 1860, 465),
                         vx::pointFont(QStringLiteral("Arial"), 9));
}

// A dark title strip above a grid, placed in twips with a fixed height of 465.
QLabel *makeCaptionBar(QWidget *parent, const QString &caption, int left, int top, int width)
{
    auto *l = new QLabel(caption, parent);
    l->setFont(vx::pointFont(QStringLiteral("Arial"), 12, true));
    l->setAlignment(Qt::AlignCenter);
    l->setAutoFillBackground(true);
    l->setStyleSheet(QStringLiteral("background-color: #404040; color: white;"));
    l->setGeometry(vx::twipsRect(left, top, width, 465));
    return l;
}

// The grid starts with one row, the header row, and callers grow it as lines arrive.
vx::Grid *makeGrid(QWidget *parent, const QString &name, int left, int top, int width, int height, int cols,
                   double fontSize)
{
    auto *g = new vx::Grid(parent);
    g->setObjectName(name);
    g->setGeometry(vx::twipsRect(left, top, width, height));
    g->setCols(cols);
    g->setRows(1);
    g->setDefaultFont(QStringLiteral("Arial"), fontSize);
    g->setReadOnly(true);
    return g;
}

} // namespace

// Builds the whole window in code: the button bar, the store list and three grids. The card and
// points grids stay hidden until a collection fills them. Handlers are connected after every
// widget exists, and the window is centred on the primary screen when there is one.
frmMain::frmMain(LoyalState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Collect and Upload Points data"));
    resize(vx::twips(14955), vx::twips(9135));
    setFont(vx::pointFont(QStringLiteral("Arial"), 9));

    auto *bar = new QWidget(this);
    bar->setGeometry(vx::twipsRect(0, 0, 14955, 735));
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("background-color: #d4d0c8;"));
    cmdCollect = makeButton(bar, QStringLiteral("cmdCollect"), QStringLiteral("Collect Data"), 180);
    cmdUpload = makeButton(bar, QStringLiteral("cmdUpload"), QStringLiteral("Upload Data"), 2160);
    // Upload stays off until a collection or an unallocated reread has shown lines from readable
    // work files.
    cmdUpload->setEnabled(false);
    cmdUnallocPoints = makeButton(bar, QStringLiteral("cmdUnallocPoints"), QStringLiteral("UnAllocated Points"), 4140);
    cmdUnallocPoints->setForeColor(0xFF);
    // Enabled only when Form_Load finds unallocated points on disk, or when an upload leaves
    // points unallocated.
    cmdUnallocPoints->setEnabled(false);
    cmdClose = makeButton(bar, QStringLiteral("cmdClose"), QStringLiteral("Exit"), 6120);
    auto *lblStore = new QLabel(QStringLiteral("Store"), bar);
    lblStore->setObjectName(QStringLiteral("lblStore"));
    lblStore->setFont(vx::pointFont(QStringLiteral("Arial"), 9.75));
    lblStore->setGeometry(vx::twipsRect(9405, 225, 600, 300));
    cbStore = new QComboBox(bar);
    cbStore->setObjectName(QStringLiteral("cbStore"));
    cbStore->setFont(vx::pointFont(QStringLiteral("Arial"), 9.75));
    cbStore->setGeometry(vx::twipsRect(10080, 180, 2940, 375));

    makeCaptionBar(this, QStringLiteral("Pos Locations"), 135, 720, 14460);
    GridLoc = makeGrid(this, QStringLiteral("GridLoc"), 135, 1215, 14460, 1905, 5, 8.25);
    GridLoc->setGridColor(0xC0C0C0);
    makeCaptionBar(this, QStringLiteral("New Cards Registered"), 135, 3195, 7035);
    GridCards = makeGrid(this, QStringLiteral("GridCards"), 135, 3690, 7035, 6675 - 1230, 4, 9);
    GridCards->setExtendLastCol(true);
    GridCards->hide();
    makeCaptionBar(this, QStringLiteral("Card Sales"), 7155, 3195, 7440);
    GridPoints = makeGrid(this, QStringLiteral("GridPoints"), 7155, 3690, 7440, 6675 - 1230, 9, 9);
    GridPoints->hide();
    // Each merged-file line is split into fields, and the card grid shows the first three from
    // column 1; a line with fewer fields leaves the missing cells empty, because
    // QStringList::value returns a default string past the end.
    CardRows = new GridLines(GridCards, [](vx::Grid &grid, int row, const QString &line) {
        const QStringList f = SplitFields(line);
        grid.setRowTexts(row, 1, {f.value(0), f.value(1), f.value(2)});
    });
    // The points grid shows six fields and keeps the whole line in column 7, which CollectPoints
    // sets to zero width.
    PointRows = new GridLines(GridPoints, [](vx::Grid &grid, int row, const QString &line) {
        const QStringList f = SplitFields(line);
        grid.setRowTexts(row, 1, {f.value(0), f.value(1), f.value(2), f.value(3), f.value(4), f.value(5), line});
    });

    connect(cmdCollect, &vx::Button::Click, this, &frmMain::cmdCollect_Click);
    connect(cmdUpload, &vx::Button::Click, this, &frmMain::cmdUpload_Click);
    connect(cmdUnallocPoints, &vx::Button::Click, this, &frmMain::cmdUnallocPoints_Click);
    connect(cmdClose, &vx::Button::Click, this, &frmMain::cmdClose_Click);
    // Filling or clearing the store list also fires this signal; cbStore_Click turns those calls
    // away through Loading.
    connect(cbStore, &QComboBox::currentIndexChanged, this, [this] { cbStore_Click(); });

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Stores must be read before GetLocs, which reads the stations of the current store. Loading keeps
// the index changes that occur while the list fills from reloading the stations.
void frmMain::Form_Load()
{
    Loading = true;
    getStores();
    GetLocs();
    // Finish what a killed run left before anything reads the work files.
    RecoverAtStart(m_state);
    // The check runs after recovery, so it sees the unallocated files as recovery left them.
    if (entryExists(workPath(m_state.AppDir, UnallocatedPoints)) || fileSize(workPath(m_state.AppDir, UnallocatedPointsOld)) != 0)
        cmdUnallocPoints->setEnabled(true);
    Loading = false;
}

// A failed connection leaves the list empty. A failed query is reported, and the stores read so
// far stay in the list. Once the connection is open, it is closed whether or not the query worked.
void frmMain::getStores()
{
    cbStore->clear();
    if (!OpenStoreCn(m_state))
        return;
    try {
        const auto rs = m_state.Cn2->query(QStringLiteral("SELECT storename FROM tblStores"));
        for (auto r = rs; !r.eof(); r.moveNext())
            cbStore->addItem(r.text(QStringLiteral("storename")));
    } catch (const vx::db::Error &e) {
        vx::MessageService::msgBox(QStringLiteral("The store list could not be read.\r\n") + e.description(),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, AppTitle);
    }
    if (cbStore->count() > 0)
        cbStore->setCurrentIndex(0);
    vx::CloseConnection(m_state.Cn2);
}

// Row n of the grid is the nth location by ID. Column 3 holds the station folder and column 4 the
// text "Active" or "NOT Active"; copyFilesAcross reads both back to build its Station list. On a
// query error the grid falls back to the header row alone, and headers and widths are set on every
// path.
void frmMain::GetLocs()
{
    GridLoc->setAutoRedraw(false);
    GridLoc->setRows(1);
    // Without a store there is no station list to read.
    if (cbStore->count() > 0 && OpenCn(m_state, cbStore->currentText())) {
        try {
            auto rs = m_state.Cn->query(QStringLiteral("SELECT * FROM tblLocations order by ID"));
            GridLoc->setRows(rs.recordCount() + 1);
            for (int n = 1; !rs.eof(); rs.moveNext(), ++n) {
                GridLoc->setCellText(n, 1, rs.text(QStringLiteral("id")));
                GridLoc->setCellText(n, 2, rs.text(QStringLiteral("Description")));
                GridLoc->setCellText(n, 3, rs.text(QStringLiteral("connectdetail")));
                GridLoc->setCellText(n, 4, rs.text(QStringLiteral("tillactive")));
                // The raw tillactive value is written first and compared as text: only "1" counts
                // as active, and it is then replaced by the label.
                const bool active = GridLoc->cellText(n, 4) == QLatin1String("1");
                GridLoc->setCellText(n, 4, active ? QStringLiteral("Active") : QStringLiteral("NOT Active"));
                GridLoc->setCellBackColor(n, 4, active ? LightGreen : Red);
            }
        } catch (const vx::db::Error &e) {
            GridLoc->setRows(1);
            vx::MessageService::msgBox(QStringLiteral("The station list could not be read.\r\n") + e.description(),
                                       vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, AppTitle);
        }
    }
    vx::CloseConnection(m_state.Cn);
    GridLoc->setCellText(0, 1, QStringLiteral("Location ID"));
    GridLoc->setCellText(0, 2, QStringLiteral("Location Name"));
    GridLoc->setCellText(0, 3, QStringLiteral("Location Path"));
    GridLoc->setCellText(0, 4, QStringLiteral("Active"));
    GridLoc->setColumnWidthUnits(2, 200);
    GridLoc->setColumnWidthUnits(3, 300);
    GridLoc->setAutoRedraw(true);
}

// The handler is ignored while the store list is being filled or while a run is going.
void frmMain::cbStore_Click()
{
    if (!Loading && !Busy)
        GetLocs();
}

// While a run is going, Exit only records the request; cmdCollect_Click checks the flag after each
// collection step.
void frmMain::cmdClose_Click()
{
    if (Busy) {
        requestExit();
        return;
    }
    close();
}

// Closing while busy becomes an exit request, and the close itself is ignored.
void frmMain::closeEvent(QCloseEvent *event)
{
    if (Busy) {
        requestExit();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void frmMain::requestExit()
{
    // While a collection waits for its stations, Exit cuts the wait short at once and the
    // program ends there: what was claimed is taken by the next run.
    ExitRequested = true;
    // Deleting the context ends CollectStationFiles' wait. When no collection is running,
    // m_collecting is null and the delete does nothing.
    delete m_collecting.data();
}

// Cards are collected before points, and each step is followed by an exit check. Both merged files
// are then read into the grids. Errors and warnings are gathered across both steps and shown only
// after the updating window is unloaded.
void frmMain::cmdCollect_Click()
{
    // One run at a time: the collection serves events while it waits for station files.
    if (Busy)
        return;
    const BusyScope busy(*this);
    ShowUpdating(m_state);
    CollectErrors.clear();
    CollectWarnings.clear();
    CopyCardFileAcross();
    // endProgram ends the run here; what was claimed on the stations is taken by the next run.
    if (ExitRequested)
        vx::ProgramExit::endProgram(vx::ExitNormal);
    CopyPointsFileAcross();
    if (ExitRequested)
        vx::ProgramExit::endProgram(vx::ExitNormal);
    // Cleared before the reads, so a file that was unreadable in an earlier run does not block
    // this upload.
    UnreadableWorkFiles.clear();
    CollectData();
    CollectPoints();
    // rows() > 1 means at least one line below the header row.
    if ((GridCards->rows() > 1 || GridPoints->rows() > 1) && !reportUnreadableWorkFiles())
        cmdUpload->setEnabled(true);
    UnloadUpdating(m_state);
    if (!CollectErrors.isEmpty())
        vx::MessageService::msgBox(QStringLiteral("Some station files could not be collected now. Their lines stay on "
                                                  "the stations for a later collection:\r\n")
                                       + CollectErrors.join(QStringLiteral("\r\n")),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, AppTitle);
    if (!CollectWarnings.isEmpty())
        vx::MessageService::msgBox(CollectWarnings.join(QStringLiteral("\r\n")), vx::MsgButtons::Ok,
                                   vx::MsgIcon::Exclamation, AppTitle);
}

// Station i is grid row i, with its folder from column 3 and its active state from the column 4
// text. hooks.stations points at state kept in m_state across runs, so a station that timed out is
// not called again until its earlier call returns.
void frmMain::copyFilesAcross(const QString &step, const QString &stationFile, const QString &mergedFile)
{
    QList<Station> stations;
    for (int i = 1; i < GridLoc->rows(); ++i)
        stations.append({i, GridLoc->cellText(i, 3), GridLoc->cellText(i, 4) == QLatin1String("Active")});
    SetUpdatingInfo(m_state, step);
    // If an exit was requested already, the collection is skipped and m_collecting stays null.
    if (ExitRequested)
        return;
    // Each collection gets a fresh context object, and the object is deleted as soon as the
    // collection returns.
    m_collecting = new QObject(this);
    CollectHooks hooks;
    // The lambda captures step by reference; this is sound only because the lambda is called
    // during CollectStationFiles, while step is alive.
    hooks.reading = [&](int row) { SetUpdatingInfo(m_state, step, QStringLiteral("Reading POS ") + QString::number(row)); };
    hooks.context = m_collecting;
    hooks.stations = &m_state.StationCalls;
    const CollectResult r = CollectStationFiles(m_state.AppDir, stationFile, mergedFile, stations, hooks);
    // If requestExit already deleted the object, the QPointer is null and nothing is deleted here.
    delete m_collecting.data();
    // A station that did not answer is said once for both of its files.
    for (const QString &error : r.errors) {
        // Only identical texts merge. Warnings are appended without this check.
        if (!CollectErrors.contains(error))
            CollectErrors << error;
    }
    CollectWarnings += r.warnings;
}

void frmMain::CopyCardFileAcross()
{
    GridCards->setRows(1);
    copyFilesAcross(QStringLiteral("Collecting Files..."), StationCardFile, MasterCards);
}

void frmMain::CopyPointsFileAcross()
{
    GridCards->setRows(1);
    copyFilesAcross(QStringLiteral("Collecting Points Files..."), StationPointsFile, MasterPoints);
}

// Each line of the work file is appended to the grid rows without its cut mark, and returning true
// keeps the reading going. A failed read adds the file name for reportUnreadableWorkFiles.
bool frmMain::readWorkFile(const QString &name, GridLines &rows)
{
    const vx::files::Status read = forEachLine(workPath(m_state.AppDir, name), [&](const QByteArray &line) {
        rows.append(WithoutCutMark(line));
        return true;
    });
    if (!read)
        UnreadableWorkFiles << name;
    return read.ok();
}

// Redraw is held off while the card rows are rebuilt from the merged card file, then the headers
// and widths are set and the grid is shown.
void frmMain::CollectData()
{
    GridCards->setRows(1);
    SetUpdatingInfo(m_state, QStringLiteral("Collecting Card Data"));
    GridCards->setAutoRedraw(false);
    CardRows->clear();
    readWorkFile(MasterCards, *CardRows);
    CardRows->show();
    GridCards->setColumnWidthUnits(1, 160);
    GridCards->setColumnWidthUnits(2, 160);
    GridCards->setCellText(0, 1, QStringLiteral("Card Number"));
    GridCards->setCellText(0, 2, QStringLiteral("Cell Number"));
    GridCards->setCellText(0, 3, QStringLiteral("Loc ID"));
    GridCards->setRowHeightUnits(0, 25);
    GridCards->setAutoRedraw(true);
    GridCards->setVisible(true);
}

void frmMain::CollectPoints()
{
    GridPoints->setRows(1);
    SetUpdatingInfo(m_state, QStringLiteral("Collecting Point Data"));
    GridPoints->setAutoRedraw(false);
    // In unallocated mode lines an interrupted re-upload left in UNALLOCATEDPOINTSOLD.TXT
    // come first: they are put back in front of the others before the upload.
    PointRows->clear();
    // In unallocated mode the master points file is not read at all.
    if (UnallocatedMode) {
        readWorkFile(UnallocatedPointsOld, *PointRows);
        readWorkFile(UnallocatedPoints, *PointRows);
    } else {
        readWorkFile(MasterPoints, *PointRows);
    }
    PointRows->show();
    GridPoints->setColumnWidthUnits(1, 120);
    // Column 7 holds the whole line from PointRows, so zero width keeps it out of view.
    GridPoints->setColumnWidthUnits(7, 0);
    const QStringList captions{QStringLiteral("Card Number"), QStringLiteral("Points"), QStringLiteral("Sale ID"),
                               QStringLiteral("Date"), QStringLiteral("Cashier"), QStringLiteral("Till"),
                               QStringLiteral("Sale Value")};
    for (int c = 0; c < captions.size(); ++c)
        GridPoints->setCellText(0, c + 1, captions[c]);
    GridPoints->setRowHeightUnits(0, 25);
    GridPoints->setAutoRedraw(true);
    GridPoints->setVisible(true);
}

// Only the points are reread; the card grid keeps what it had. UnallocatedMode stays set until an
// upload clears it.
void frmMain::cmdUnallocPoints_Click()
{
    if (Busy)
        return;
    const BusyScope busy(*this);
    UnallocatedMode = true;
    UnreadableWorkFiles.clear();
    CollectPoints();
    cmdUpload->setEnabled(!reportUnreadableWorkFiles());
    UnloadUpdating(m_state);
}

// Returns true after telling the user, naming every unreadable work file in one message.
bool frmMain::reportUnreadableWorkFiles()
{
    // An upload after an unreadable merged file would clear that file with its lines unposted.
    if (UnreadableWorkFiles.isEmpty())
        return false;
    vx::MessageService::msgBox(QStringLiteral("The file ") + UnreadableWorkFiles.join(QStringLiteral(", "))
                                   + QStringLiteral(" could not be read. Nothing is uploaded; the file is kept."),
                               vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, QStringLiteral("Upload Error"));
    return true;
}

// Whatever the outcome, the upload disables its button and ends unallocated mode, so another
// upload needs a fresh collection or reread.
void frmMain::cmdUpload_Click()
{
    if (Busy)
        return;
    const BusyScope busy(*this);
    UploadData();
    cmdUpload->setEnabled(false);
    UnallocatedMode = false;
}

// Only the grids on show are uploaded, cards before points. Points visibility is read before the
// card upload. After a points upload both grids are hidden.
void frmMain::UploadData()
{
    const bool pointsShown = GridPoints->isVisibleTo(this);
    Outcome cards = Outcome::Nothing, points = Outcome::Nothing;
    if (GridCards->isVisibleTo(this))
        cards = UploadCards();
    if (pointsShown)
        points = UploadPoints();
    ShowBusy(cards, points);
    if (pointsShown) {
        if (UnallocatedPointsFlag) {
            cmdUnallocPoints->setEnabled(true);
            vx::MessageService::msgBox(
                QStringLiteral("There were points that were no allocated to accounts. \r\n"
                               "These points have been saved and can be re-uploaded by clicking on the button "
                               "UNALLOCATED POINTS."),
                vx::MsgButtons::Ok, vx::MsgIcon::Information, QStringLiteral("Upload Error"));
        }
        GridCards->setVisible(false);
        GridPoints->setVisible(false);
    }
}

Outcome frmMain::UploadCards()
{
    return loyal::UploadCards(m_state);
}

// The flag is reset first and then set from the result, so it reflects only this upload.
Outcome frmMain::UploadPoints()
{
    UnallocatedPointsFlag = false;
    const PointsUpload result = loyal::UploadPoints(m_state, cbStore->currentText(), UnallocatedMode);
    UnallocatedPointsFlag = result.unallocated;
    return result.outcome;
}

} // namespace loyal
