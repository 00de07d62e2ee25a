// The eight-panel screen's controls and the wiring of their events.
#include "form2.h"

#include "orderscreen.h"
#include "popupmenu.h"

#include <QResizeEvent>
#include <vx/clickfilter.h>
#include <vx/colour.h>
#include <vx/formkit.h>
#include <vx/twips.h>

namespace kds {

namespace {

// Background of the frame that holds the eight panels, showing between them.
constexpr std::uint32_t Grey = 0x808080;
// Background of the selected cells in each panel's grid.
constexpr std::uint32_t SelectedCells = 0xC0C0C0;

} // namespace

Form2::Form2(KdsState &s, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), state(s)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("FORM"));
    // The window's design size in twips; resizeEvent then lays out the bar and the list to the
    // real size.
    resize(vx::twips(15120), vx::twips(10545));
    // Controls must exist before connectEvents, which connects to each of them.
    buildControls();
    connectEvents();
    // The inbox's first look at its folder, off the window's thread; a folder that does not
    // answer is left to the import tick, which names it.
    const std::shared_ptr<OrderInbox> box = inbox;
    state.Shares.run<bool>(state.KdsPath, [box] { box->startWatching(); return true; }, KdsState::ShareTimeoutMs, this);
}

// The enlarged view is kept in state and is built on this form, so it is closed with it.
Form2::~Form2()
{
    closeLargeScreen();
}

void Form2::buildControls()
{
    const QFont narrow14 = vx::pointFont(QStringLiteral("Arial Narrow"), 14.25);

    // The order list.
    Frame10 = new QWidget(this);
    Frame10->setObjectName(QStringLiteral("Frame10"));
    // Only this height is later recomputed by resizeEvent; the width stays.
    Frame10->setGeometry(vx::twipsRect(45, 45, 3435, 9825));
    Grid0 = new vx::Grid(Frame10);
    Grid0->setObjectName(QStringLiteral("Grid0"));
    Grid0->setGeometry(vx::twipsRect(0, 0, 3435, 9015));
    // One column each for ColOrderId, ColTime, ColTableNo and ColCompany.
    Grid0->setCols(4);
    // Header row only; the list rows are added when the orders are read.
    Grid0->setRows(1);
    Grid0->setDefaultFont(QStringLiteral("Arial Narrow"), 12);
    Grid0->setDefaultRowHeight(45);
    Grid0->setSelectionModeCode(1);
    Grid0->setScrollBars(false);
    Grid0->setColumnWidthUnits(ColTableNo, 110);
    Grid0->setExtendLastCol(true);
    // Page-scroll buttons for the list, hidden from the start.
    cmdUP0 = new vx::Button(QString(QChar(0x25B2)), Frame10);
    cmdUP0->setObjectName(QStringLiteral("cmdUP0"));
    cmdUP0->setGeometry(vx::twipsRect(630, 9135, 900, 645));
    cmdUP0->hide();
    cmdDOWN0 = new vx::Button(QString(QChar(0x25BC)), Frame10);
    cmdDOWN0->setObjectName(QStringLiteral("cmdDOWN0"));
    cmdDOWN0->setGeometry(vx::twipsRect(1710, 9135, 900, 645));
    cmdDOWN0->hide();

    // The eight panels, two rows of four.
    Frame0 = new QWidget(this);
    Frame0->setObjectName(QStringLiteral("Frame0"));
    Frame0->setGeometry(vx::twipsRect(3555, 45, 16260, 9855));
    vx::setBackColour(Frame0, Grey);
    // Each panel is 3795 twips wide and the lefts step by 3870, leaving 75 twips of grey between
    // panels.
    constexpr int Lefts[4] = {0, 3870, 7740, 11610};
    // Panels are numbered 1 to 8, matching the event handlers and panel numbers; panel[0] is never
    // built.
    for (int n = 1; n <= PanelCount; ++n) {
        Form2Panel &p = panel[n];
        const QString sn = QString::number(n);
        const bool topRow = n <= 4;
        p.Frame = new QFrame(Frame0);
        p.Frame->setObjectName(QStringLiteral("Frame") + sn);
        p.Frame->setFrameShape(QFrame::NoFrame);
        // For n = 6: (6 - 1) % 4 = 1 gives left 3870, and n > 4 gives top 4995, so it is the
        // second panel of the bottom row.
        p.Frame->setGeometry(vx::twipsRect(Lefts[(n - 1) % 4], topRow ? 0 : 4995, 3795, 4890));
        p.Frame->hide();

        p.lblTableNo = orderscreen::Label(p.Frame, QStringLiteral("lblTableNo") + sn, 45, 45);
        p.lblTableNo->setFont(narrow14);
        vx::setTextColour(p.lblTableNo, vx::colours::Blue);
        p.lblTableNo->setText(QStringLiteral(" Table No"));
        p.lblTableNo->adjustSize();
        p.lblTime = orderscreen::Label(p.Frame, QStringLiteral("lblTime") + sn, 3150, 45);
        // Replaces the position given to Label with a fixed 555-twip box, so the right alignment
        // has room.
        p.lblTime->setGeometry(vx::twipsRect(3150, 45, 555, 375));
        p.lblTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Design-time placeholder text; it is replaced when an order is loaded.
        p.lblTime->setText(QStringLiteral(" 12.59"));
        p.lblCashier = orderscreen::Label(p.Frame, QStringLiteral("lblCashier") + sn, 45, 405);
        p.lblCashier->setText(QStringLiteral(" Cashier"));
        p.lblCashier->adjustSize();
        p.lblCust = orderscreen::Label(p.Frame, QStringLiteral("lblCust") + sn, 3660, 405);
        p.lblCust->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        p.lblCust->setText(QStringLiteral(" "));
        p.lblCust->adjustSize();
        // Stays hidden; its text is what captionOrderId reads to find the panel's order.
        p.lblID = orderscreen::Label(p.Frame, QStringLiteral("lblID") + sn, 1350, 45);
        p.lblID->hide();

        p.Grid = new vx::Grid(p.Frame);
        p.Grid->setObjectName(QStringLiteral("Grid") + sn);
        // The bottom row's grid starts 45 twips higher than the top row's, and the warning bar
        // below moves up by the same amount.
        p.Grid->setGeometry(vx::twipsRect(0, topRow ? 810 : 765, 3795, 4155));
        // One column per panel grid column, ColLineId through ColKind.
        p.Grid->setCols(5);
        p.Grid->setRows(1);
        p.Grid->setScrollBars(false);
        p.Grid->setSelectionBackColor(SelectedCells);

        p.frmWarn = new QFrame(p.Frame);
        p.frmWarn->setObjectName(QStringLiteral("frmWarn") + sn);
        p.frmWarn->setFrameShape(QFrame::NoFrame);
        // Sits over the bottom of the grid; it is shown only for orders of more than WarnAbove
        // lines.
        p.frmWarn->setGeometry(vx::twipsRect(0, topRow ? 4185 : 4140, 3930, 780));
        vx::setBackColour(p.frmWarn, vx::colours::Red);
        p.frmWarn->hide();
        p.cmdBig = new vx::Button(QStringLiteral("\u25BC  \u25BC  \u25BC"), p.frmWarn);
        p.cmdBig->setObjectName(QStringLiteral("cmdBig") + sn);
        p.cmdBig->setGeometry(vx::twipsRect(45, 45, 3705, 645));
        p.cmdBig->setBackColor(vx::colours::Red);
        p.cmdBig->setForeColor(vx::colours::White);
    }

    // The pop-up list above the button bar.
    GridMenu = new vx::Grid(this);
    GridMenu->setObjectName(QStringLiteral("GridMenu"));
    GridMenu->setGeometry(vx::twipsRect(405, 7785, 3405, 2415));
    // The shared popup format comes first; setRows(1) then leaves just the header until a menu or
    // company list fills it.
    popupmenu::FormatPopupGrid(GridMenu);
    GridMenu->setRows(1);
    GridMenu->hide();

    // The button bar.
    Picture2 = orderscreen::ButtonBar(this);
    // SharedBarButtons returns the five bar buttons in this order; the name passed is the object
    // name for the refresh button.
    std::tie(cmdMenu, cmdDone, cmdNewOrder, cmdClear, cmdFilter) =
        orderscreen::SharedBarButtons(Picture2, QStringLiteral("cmdNewOrder"));
    // Created but kept hidden; the window is closed through the "Close App" menu row instead.
    MyButton2 = new vx::Button(QStringLiteral("Close"), Picture2);
    MyButton2->setObjectName(QStringLiteral("MyButton2"));
    MyButton2->setGeometry(vx::twipsRect(11115, 90, 1125, 825));
    MyButton2->hide();

    // Its horizontal position is set in Form_Resize, measured from the right edge.
    lblArea = orderscreen::AreaLabel(Picture2);
    // Shown only while the kitchen folder does not answer: a strip just above the bar.
    lblStatus = kitchen.buildStrip(*Picture2);

    // Only the interval is set here; nothing in this file starts the timer.
    Timer1.setInterval(300);
}

// Every click goes through state.handler, which wraps each slot connected here.
void Form2::connectEvents()
{
    for (int n = 1; n <= PanelCount; ++n) {
        const Form2Panel &p = panel[n];
        // n is captured by value, so each panel's handler keeps its own panel number.
        const auto select = [this, n] { SetFrameCol(std::int16_t(n)); };
        // Clicking anywhere on a panel, its labels included, selects that panel.
        for (QWidget *w : std::initializer_list<QWidget *>{p.Frame, p.lblTableNo, p.lblTime, p.lblCashier, p.lblCust, p.lblID})
            vx::onClick(w, state.handler(select));
        connect(p.Grid, &vx::Grid::Click, this, state.handler(select));
        // A double-click marks with an empty comment, which toggles the active line's picked mark.
        connect(p.Grid, &vx::Grid::DblClick, this, state.handler([this] { MarkItem(QString()); }));
        connect(p.cmdBig, &vx::Button::Click, this, state.handler([this, n] { cmdBig_Click(std::int16_t(n)); }));
    }
    connect(Grid0, &vx::Grid::Click, this, state.handler(this, &Form2::Grid0_Click));
    connect(cmdUP0, &vx::Button::Click, this, state.handler(this, &Form2::cmdUP0_Click));
    connect(cmdDOWN0, &vx::Button::Click, this, state.handler(this, &Form2::cmdDOWN0_Click));
    connect(cmdDone, &vx::Button::Click, this, state.handler(this, &Form2::cmdDone_Click));
    connect(cmdNewOrder, &vx::Button::Click, this, state.handler(this, &Form2::cmdNewOrder_Click));
    connect(cmdClear, &vx::Button::Click, this, state.handler(this, &Form2::cmdClear_Click));
    connect(cmdMenu, &vx::Button::Click, this, state.handler(this, &Form2::cmdMenu_Click));
    connect(cmdFilter, &vx::Button::Click, this, state.handler(this, &Form2::cmdFilter_Click));
    // Both the button face and its drop-down part open the company filter.
    connect(cmdFilter, &vx::Button::DropDownClick, this, state.handler(this, &Form2::cmdFilter_Click));
    connect(GridMenu, &vx::Grid::Click, this, state.handler(this, &Form2::GridMenu_Click));
    connect(MyButton2, &vx::Button::Click, this, state.handler(this, &Form2::MyButton2_Click));
    // A click on the bar's empty area closes any open popup.
    vx::onClick(Picture2, state.handler([this] { Picture2_Click(); }));
    connect(&Timer1, &QTimer::timeout, this, state.handler(this, &Form2::Timer1_Timer));
}

void Form2::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The bar is pinned to the bottom at a fixed 1095-twip height and the full width.
    Picture2->setGeometry(0, height() - vx::twips(1095), width(), vx::twips(1095));
    // Placed after the bar has moved, since the strip sits just above it.
    kitchen.placeStrip();
    // The list frame follows the window height, 200 twips short of it.
    Frame10->resize(Frame10->width(), height() - vx::twips(200));
    Form_Resize();
}

void Form2::Form_Resize()
{
    // Keeps the area label 300 twips from the right edge at its current height.
    lblArea->move(width() - lblArea->width() - vx::twips(300), lblArea->y());
}

} // namespace kds
