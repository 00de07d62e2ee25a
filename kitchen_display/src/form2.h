#pragma once
// The eight-panel order screen: the open orders in a list at the left and up to eight of
// them in panels (two rows of four), put there by a click in the list. It imports order
// files from the program folder's KDSOrders, marks lines and whole orders picked, and never
// completes an order. A red bar under a long order opens the enlarged view frmLargeScreen.
#include "kdsstate.h"
#include "kitchencalls.h"
#include "orderfile.h"
#include "orderinbox.h"
#include "orderscreen.h"

#include <QFrame>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include <vx/button.h>
#include <vx/grid.h>

namespace kds {

// ---- rules of the eight-panel screen, as plain functions ----------------------------------
namespace form2 {

constexpr int PanelCount = 8;
constexpr int WarnAbove = 5;          // an order of more lines shows its panel's warning bar
constexpr int ListPageRows = 12;      // the list's scroll buttons move by this many rows
constexpr int ClearedGridRows = 30;   // rows of a panel grid after "Clear Screen"

// List modes of the screen: what the last press of "Menu" / "Filter" opened.
constexpr int ListModeNone = 0;
constexpr int ListModeMenu = 1;
constexpr int ListModeFilter = 2;

struct Query {
    QString sql;
    QVariantList params;
};

// The order list's query. A company chosen in the filter (list mode 2) lists the open
// orders of that company, on either station (every open order when the company is empty);
// otherwise a picking station lists the open orders and a dispatch station the completed,
// uncollected ones, newest first. Open orders come unviewed first, then by id.
Query OrderListQuery(bool picking, int listMode, const QString &company);

// One order line as this screen stores it: description, quantity and item type as the file
// writes them, without defaults.
struct ImportLine {
    QString description;
    double qty = 0;
    qint64 itemType = 0;
};

struct ImportFile {
    orderfile::Header header;        // its refund flag is not used: "REFUND" is a description
    std::vector<ImportLine> lines;   // one per text line, the first included
};

// Reads an order file for this screen: the header from the first line (at least 12 fields),
// every line an order line with field 0 as description, field 1 as quantity (a number; empty
// is one piece) and field 3 as item type (a whole number). nullopt, with the reason naming the line, when the
// file is empty, its first line is too short, or a line lacks a field or holds no number
// where one belongs: such a file is not imported at all.
std::optional<ImportFile> ParseOrderFile(const QStringList &lines, const QString &fileName,
                                         QString *reason = nullptr);

} // namespace form2

// The controls of one panel.
struct Form2Panel {
    QFrame *Frame = nullptr;
    QLabel *lblTableNo = nullptr;
    QLabel *lblTime = nullptr;
    QLabel *lblCashier = nullptr;
    QLabel *lblCust = nullptr;
    QLabel *lblID = nullptr;        // hidden: the tblOrder id of the panel's order
    vx::Grid *Grid = nullptr;       // the order's lines
    QFrame *frmWarn = nullptr;      // red bar of an order of more than five lines
    vx::Button *cmdBig = nullptr;   // opens the enlarged view
};

class Form2 : public QWidget {
    Q_OBJECT
public:
    explicit Form2(KdsState &s, QWidget *parent = nullptr);
    ~Form2() override;

    KdsState &state;

    static constexpr int PanelCount = form2::PanelCount;

    // Panel grid columns.
    static constexpr int ColLineId = orderscreen::ColLineId, ColQty = orderscreen::ColQty,
                         ColDescription = orderscreen::ColDescription, ColMark = orderscreen::ColMark,
                         ColKind = orderscreen::ColKind;
    // Order list columns.
    static constexpr int ColOrderId = 0, ColTime = 1, ColTableNo = 2, ColCompany = 3;

    // ---- controls -------------------------------------------------------------------
    QWidget *Frame10 = nullptr;                     // holds the order list
    vx::Grid *Grid0 = nullptr;                      // the order list
    vx::Button *cmdUP0 = nullptr;
    vx::Button *cmdDOWN0 = nullptr;
    QWidget *Frame0 = nullptr;                      // holds the eight panels
    std::array<Form2Panel, PanelCount + 1> panel{}; // index 1..8
    QWidget *Picture2 = nullptr;                    // button bar
    vx::Button *cmdMenu = nullptr;
    vx::Button *cmdDone = nullptr;
    vx::Button *cmdNewOrder = nullptr;              // "Refresh"
    vx::Button *cmdClear = nullptr;
    vx::Button *cmdFilter = nullptr;
    vx::Button *MyButton2 = nullptr;                // "Close", never shown
    QLabel *lblArea = nullptr;
    vx::Grid *GridMenu = nullptr;                   // pop-up menu and company list
    QLabel *lblStatus = nullptr;                    // above the bar: a kitchen folder that did not answer
    QTimer Timer1;                                  // import tick, 300 ms (picking station)

    QFrame *Frame(int n) const { return panel[n].Frame; }
    vx::Grid *Grid(int n) const { return panel[n].Grid; }

    // ---- window state ---------------------------------------------------------------
    std::int16_t currentPanel = 0;     // 1..8; 0 when none
    QString selectedPanel;             // panel number of the last selection; "" before it
    vx::Grid *currentPanelGrid = nullptr;
    int currentPanelRow = 0;
    int rowCounter = 0;
    QString sqlText;
    QString menuText;                  // comment of a menu row, or the company chosen
    std::int16_t listMode = form2::ListModeNone;

    // import
    QString fileName;              // the order file being read
    std::int32_t newOrderId = 0;   // id of the order row it gave

    // ---- load, list and panels ------------------------------------------------------
    // The kitchen database and KDSOrders are read and written off the window's thread
    // (kitchen). Those calls return false (or nothing) when the kitchen folder did not answer
    // in time (named in lblStatus; the window keeps what it shows, nothing is stored) or the
    // window went away while waiting: the caller then returns at once.
    void Form_Load();
    void Form_Resize();
    void FormatGrids();
    void SetFramebackCol();
    void SetTransparentCol();
    // Reads the order list of the station's kind and the list mode, which it resets. A read
    // that timed out is tried again by the next import tick.
    bool LoadOrders();
    // Loads the order onto a panel: the first hidden panel (keepPanel false; a full screen is
    // cleared first) or the current panel again (keepPanel true).
    bool LoadItems(std::int32_t orderId, bool keepPanel);
    // Selects the shown panel that holds the table's order; false when none does.
    bool IsVisible(const QString &tableNo);
    void CheckWhichGridToLoadInto(int lineCount);
    void SetGridSel(std::int16_t panelNo);
    // Stores the order viewed (the first time only).
    bool MarkAsPicked(std::int32_t orderId);

    // ---- selection, marking, commands -----------------------------------------------
    void SetFrameCol(std::int16_t panelNo);
    // Toggles the picked mark of the active line of the selected panel, with a comment
    // (a non-empty comment stores the line unpicked), and redraws that panel.
    void MarkItem(const QString &comment);
    // Stores the order picked when all its main lines are; inside the caller's transaction on c.
    static void checkIfAllPicked(vx::db::Connection &c, std::int32_t orderId);
    // Stores the order of the current panel picked with all its lines; false after an
    // error message, or when nothing was stored (no order, a time-out).
    bool MarkJobDone();
    void ClearScreen();
    void CloseForm();
    void ShowMenu();
    void ShowFilter();
    bool LoadDelCo();
    // Fills the enlarged view from panel n and shows it.
    void SetLargeScreen(std::uint8_t panelNo);

    // ---- import (picking station) ---------------------------------------------------
    void Timer1_Timer();
    bool LoadTheOrderIntoTheDB(const QString &name);
    // Inserts the tblOrder row and returns its id; runs inside the import's transaction on c
    // (touches no window).
    static std::int32_t AddTheOrderHeader(vx::db::Connection &c, const form2::ImportFile &file);
    QString ordersFolder() const;   // program folder + "\KDSOrders"
    static QString OrdersFolder(const KdsState &s);

    // ---- event handlers -------------------------------------------------------------
    void Grid0_Click();
    void cmdDone_Click();
    void cmdNewOrder_Click();
    void cmdClear_Click();
    void cmdMenu_Click();
    void cmdFilter_Click();
    void GridMenu_Click();
    void MyButton2_Click();
    void Picture2_Click();
    void cmdUP0_Click();
    void cmdDOWN0_Click();
    void cmdBig_Click(std::int16_t panelNo);

    // ---- import bookkeeping ---------------------------------------------------------
    // KDSOrders: the files imported, rejected, and those that could not be taken out. Shared
    // with the tick's work off the window's thread, which may outlive a wait that timed out.
    std::shared_ptr<OrderInbox> inbox =
        std::make_shared<OrderInbox>(OrderInbox::Place{state.AppDir, state.AppDir, state.KdsPath}, false);
    // Looks at KDSOrders and imports every order file that is ready (name, when given, is the
    // one that asked for it) off the window's thread, and reloads the list once when one was.
    OrderInbox::Outcome importOrderFile(const QString &name);

    // ---- the kitchen folder ---------------------------------------------------------
    KitchenCalls kitchen{state, *this};
    std::optional<form2::Query> pendingList;   // a list read that timed out: the next tick reads it

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void buildControls();
    void connectEvents();
    bool loadList(const form2::Query &q);
    // Fills panel n from the order with its lines (orderstore::OrderWithLines).
    void fillPanel(std::int16_t panelNo, vx::db::Recordset &rs);
    void closeLargeScreen();
};

} // namespace kds
