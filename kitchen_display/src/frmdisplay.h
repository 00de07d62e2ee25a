#pragma once
// The 10-panel order screen.
#include "kdsstate.h"
#include "kitchencalls.h"
#include "orderinbox.h"

#include <QByteArray>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <vx/button.h>
#include <vx/grid.h>
#include <vx/offthread.h>

namespace kds {

// The controls of one order panel.
struct OrderPanel {
    QFrame *Frame = nullptr;
    QLabel *lblTableNo = nullptr;
    QLabel *lblID = nullptr;
    QLabel *lblView = nullptr;
    QLabel *lblCust = nullptr;
    QLabel *lblCashier = nullptr;
    QLabel *lblTime = nullptr;
    QLabel *lblDel = nullptr;
    std::array<vx::Grid *, 4> Grid{};   // Grid<n>_0 .. Grid<n>_3
    vx::Button *cmdTick = nullptr;
};

class frmDisplay : public QWidget {
    Q_OBJECT
public:
    explicit frmDisplay(KdsState &s, QWidget *parent = nullptr);
    ~frmDisplay() override;

    KdsState &state;

    static constexpr int PanelCount = 10;
    static constexpr int MaxPages = 200;

    // ---- controls -------------------------------------------------------------------
    QWidget *Frame0 = nullptr;                  // container of the ten panels
    std::array<OrderPanel, PanelCount + 1> panel{};   // index 1..10
    QFrame *frmWarn1 = nullptr;                 // red bar of panel 1 with cmdUp1 / cmdDown1
    vx::Button *cmdUp1 = nullptr;
    vx::Button *cmdDown1 = nullptr;

    QWidget *Frame100 = nullptr;                // hidden container of the order list
    vx::Grid *Grid0 = nullptr;                  // the order list (never seen)
    vx::Button *cmdUP0 = nullptr;
    vx::Button *cmdDOWN0 = nullptr;

    vx::Grid *GridMenu = nullptr;               // pop-up list (menu / delivery companies)

    QWidget *Picture2 = nullptr;                // button bar
    vx::Button *cmdMenu = nullptr;
    vx::Button *cmdDone = nullptr;
    vx::Button *cmdRefresh = nullptr;
    vx::Button *cmdClear = nullptr;
    vx::Button *cmdFilter = nullptr;
    vx::Button *cmdPrint = nullptr;
    vx::Button *cmdPageUp = nullptr;
    vx::Button *cmdPageDown = nullptr;
    vx::Button *cmdNew = nullptr;
    QLabel *lblArea = nullptr;

    QTimer Timer1;   // picking poll, 300 ms
    QTimer Timer2;   // dispatch poll, 500 ms
    QLabel *lblStatus = nullptr;   // on the bar: a folder or database that did not answer

    QFrame *Frame(int n) const { return panel[n].Frame; }
    vx::Grid *Grid(int n, int k) const { return panel[n].Grid[k]; }

    // ---- screen state ---------------------------------------------------------------
    QString orderQuery;
    std::int16_t filterMode = 0;          // 0 none, 2 delivery-company filter
    QString filterCompany;
    std::int16_t pageNumber = 1;
    std::array<std::int16_t, MaxPages + 1> pageHistory{};   // index 1..200
    std::int16_t nextStartRow = 1;
    std::int16_t backStartRow = 1;
    QByteArray alertSound;

    // panel filling
    std::int16_t currentPanel = 1;
    std::uint8_t slotsOfOrder = 0;
    std::uint8_t usedSlots = 0;
    std::uint8_t screenRow = 1;
    std::uint8_t slotsPerRow = 5;
    std::int16_t panelCount = PanelCount;
    vx::Grid *currentPanelGrid = nullptr;
    std::int16_t listRow = 0;

    // import and signals
    QString fileName;
    std::int32_t currentOrderId = 0;
    QStringList lineFields;
    QString completedOrderId;

    // selection and marking
    QString currentGridName;              // "n_k" of the grid last clicked
    vx::Grid *currentLineGrid = nullptr;
    int currentRow = 0;
    std::int32_t selectedOrderId = 0;     // order id the selection was made on
    bool overrideFlag = false;

    // ---- load, list, paging ---------------------------------------------------------
    void Form_Load();
    void ExtractOrderFromDB(bool flag = false);
    void LoadOrders();
    void InitialDisplayofOrders();
    void ReadAndDisplayOrders(std::int16_t startRow);
    void RefreshWindow();
    void LoadNewOrders();
    void ClearScreen();
    void cmdPageUp_Click();
    void cmdPageDown_Click();
    void cmdRefresh_Click();
    void cmdNew_Click();
    void cmdClear_Click();

    // ---- panels ---------------------------------------------------------------------
    void FormatGrids();
    void ResetAllFrames();
    void SetTransparentCol();
    void SetFramebackCol();
    // Fills panel currentPanel with order orderId as rs holds it (as OrderWithLines reads it).
    void ShowItems(std::int32_t orderId, vx::db::Recordset rs);
    void SetupMultipleCols();
    bool PositionTheGrid(QFrame *frame);
    void Form_Resize();

    // ---- import (picking station) ---------------------------------------------------
    void Timer1_Timer();
    void checkFornewOrders();
    bool LoadTheOrderIntoTheDB(const QString &name);

    // ---- signals (dispatch station) -------------------------------------------------
    void Timer2_Timer();
    void CheckForResults();
    bool LoadPickingScreenOrders();   // false when the read timed out or the window went
    void RemovetheFileFromtheOrder();
    void ExtractTheOrderNumber();
    void RemoveOrderFromList();

    // ---- selection and marking ------------------------------------------------------
    void SetFrameCol(std::int16_t panelNo, const QString &gridName);
    void MarkFrameViewed(std::int32_t orderId);
    void markMainGrid(std::int32_t orderId);
    void MarkItem(const QString &comment);
    void ScrollUp(vx::Grid *grid);
    void ScrollDown(vx::Grid *grid);

    // ---- completion -----------------------------------------------------------------
    void MarkJobDone(const QString &panelText);
    void SetOrderAsPicked(std::int32_t orderId, std::int16_t panelNo);
    // Whether the order is stored picked, after the override prompt when it is not (an
    // override stores it picked). Nothing when the read timed out (named in the strip), failed
    // (fail is called with its description) or the window went away.
    std::optional<bool> isPicked(std::int32_t orderId, const std::function<void(const QString &)> &fail);
    void DisplayMessage(const QString &text);
    void cmdDone_Click();

    // ---- alert sound ----------------------------------------------------------------
    static QByteArray StoreSound(const QString &path);
    void SoundAlarm();

    // ---- members added by the panels and list code ----------------------------------
    void resetScreenState();   // the screen state a load and "New Orders" start from
    // (end panels)
    // ---- members added by the import, sound and signals code ------------------------
    // The order file being imported, parsed whole before anything is written.
    struct ImportedFile;
    // Inserts the tblOrder row (after the refund append for a refund file); returns its id.
    // Runs inside the import's transaction on c; throws vx::db::Error. Touches no window.
    static std::int32_t AddTheOrderHeader(vx::db::Connection &c, const ImportedFile &file);
    // Appends the refund copy of the file's lines to the order numbered orderNo, if any.
    static void AddRefundItemToOrder(vx::db::Connection &c, const QString &orderNo, const ImportedFile &file);

    // KDSOrders: the files imported, rejected, and those that could not be taken out. Shared
    // with the tick's work off the window's thread, which may outlive a wait that timed out.
    std::shared_ptr<OrderInbox> inbox =
        std::make_shared<OrderInbox>(OrderInbox::Place{state.AppDir, state.KdsPath, state.KdsPath}, false);
    QStringList completedOrderIds;                // every id read from OrderCompleted

    // OrderCompleted taken from KDSOrders: the ids it held, and a message when it was set aside.
    struct CompletedFile {
        bool found = false;   // there was one (or one left half taken)
        QStringList ids;
        QString message;
    };
    // Takes KDSOrders' OrderCompleted when there is one (no window is touched).
    static CompletedFile TakeCompletedFile(const QString &ordersFolder, const QString &failedFolder);
    static void ShowCompletedMessage(const QString &message);
    // Names a folder or database that did not answer in the status area, once, until one answers.
    void noteStall(const QString &what) { kitchen.noteStall(what); }
    void clearStall() { kitchen.clearStall(); }
    int lastTickImported = 0;                     // orders the last picking tick stored
    bool orderNewFailed = false;                  // the last OrderNew could not be written (said once)
    // (end import)
    // ---- members added by the selection, marking and completion code ---------------
    // The order id a panel label holds; 0 when it holds no number.
    static std::int32_t captionOrderId(const QString &caption);
    // The order the user selected, when panel panelNo is shown and still holds it; else 0.
    // What "Mark as Complete", the tick and the docket act on.
    std::int32_t selectedOrderOn(std::int16_t panelNo) const;
    // Stores the order and all its lines picked (one transaction), hides the panel and
    // signals PickedOrder. False, after the "ERROR 2" message, when nothing was stored.
    bool pickOrder(std::int32_t orderId, std::int16_t panelNo);
    // (end marking)
    // ---- members added by the menu, print and recall code --------------------------
    vx::Button *MyButton2 = nullptr;      // "Close" on the button bar
    std::int16_t popupMode = 0;           // popupmenu::Closed / MenuOpen / FilterOpen
    void cmdMenu_Click();
    void cmdFilter_Click();
    void cmdFilter_DropDownClick();
    void ShowMenu();
    // False, after a message, when the companies could not be read (nothing is shown).
    bool ShowFilter();
    bool LoadDelCo();
    void GridMenu_Click();
    void MyButton2_Click();
    void CloseForm();
    void Picture2_Click();
    void DisplayCloseOrders();
    void cmdPrint_Click();
    // (end menu)
    // ---- members added by the off-thread reads ---------------------------------------
    // What a rebuild reads from the kitchen database: the order list (when asked for) and the
    // orders a page may show, each with its lines, in list order.
    struct PageRows {
        bool listRead = false;
        vx::db::Recordset list;
        QString listError;                    // the list query failed
        std::vector<std::pair<std::int32_t, vx::db::Recordset>> orders;
        QString linesError;                   // the lines of the order after the last read failed
        std::optional<QString> noDatabase;    // the database cannot be opened
    };
    struct ListQuery {
        QString sql;
        QVariantList params;
    };
    // Reads on its own connection to databaseFile (touches no window): the list when given,
    // then the orders of up to `count` ids, from list row startRow when the list was read.
    static PageRows ReadRows(const QString &databaseFile, const std::optional<ListQuery> &list,
                             QList<std::int32_t> ids, int startRow, int count);
    // The order list's query for the station's kind and filter.
    ListQuery orderListQuery() const;
    // Runs ReadRows off the window's thread with the share's time-out. Nothing when it timed
    // out (named in the status strip; a rebuild is then tried again by the next poll) or the
    // window went away while waiting: the caller then returns at once, touching nothing.
    std::optional<PageRows> readRows(bool withList, std::int16_t startRow, bool withLines);
    void applyList(const PageRows &rows);
    void fillPage(std::int16_t startRow, const PageRows &rows);
    void startPages(const PageRows &rows);   // page 1 from rows, the page history cleared
    bool rebuildPending = false;             // a rebuild timed out: the next poll tries again
    // The window's calls on the kitchen folder off its thread, and its status strip.
    KitchenCalls kitchen{state, *this};
    // kitchen.onDatabase(work): what the recall window runs through its order screen.
    std::optional<QString> writeOffThread(std::function<void(vx::db::Connection &)> work)
    {
        return kitchen.onDatabase(std::move(work));
    }
    // (end off-thread reads)

protected:
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;   // closes the enlarged view

private:
    void buildControls();
    void connectEvents();
};

} // namespace kds
