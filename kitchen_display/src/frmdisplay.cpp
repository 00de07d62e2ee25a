// The order screen's controls and the wiring of their events.
#include "frmdisplay.h"

#include "frmlargescreen.h"
#include "orderscreen.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <vx/clickfilter.h>
#include <vx/colour.h>
#include <vx/formkit.h>
#include <vx/offthread.h>
#include <vx/twips.h>

namespace kds {

// Controls are built before connectEvents, which wires signals on them.
frmDisplay::frmDisplay(KdsState &s, QWidget *parent) : QWidget(parent, Qt::Window), state(s)
{
    setObjectName(QStringLiteral("frmDisplay"));
    buildControls();
    connectEvents();
    // The inbox's first look at its folder, off the window's thread; a folder that does not
    // answer is left to the picking poll, which names it.
    const std::shared_ptr<OrderInbox> box = inbox;
    // The result is not used; any failure is left to the picking poll, as stated above.
    state.Shares.run<bool>(state.KdsPath, [box] { box->startWatching(); return true; }, KdsState::ShareTimeoutMs, this);
}

frmDisplay::~frmDisplay() = default;

void frmDisplay::buildControls()
{
    const QFont narrow14 = vx::pointFont(QStringLiteral("Arial Narrow"), 14.25);
    const QFont narrow11 = vx::pointFont(QStringLiteral("Arial Narrow"), 11.25);
    const QFont narrow9 = vx::pointFont(QStringLiteral("Arial Narrow"), 9.75);
    const std::uint32_t darkGrey = vx::RGB(64, 64, 64);

    Frame0 = new QWidget(this);
    Frame0->setObjectName(QStringLiteral("Frame0"));
    // Grey container of the ten panels, 20220 by 10305 twips.
    Frame0->setGeometry(vx::twipsRect(0, 0, 20220, 10305));
    vx::setBackColour(Frame0, vx::RGB(128, 128, 128));

    for (int n = 1; n <= PanelCount; ++n) {
        OrderPanel &p = panel[n];
        const QString sn = QString::number(n);
        p.Frame = new QFrame(Frame0);
        p.Frame->setObjectName(QStringLiteral("Frame") + sn);
        p.Frame->setFrameShape(QFrame::NoFrame);
        p.Frame->setGeometry(vx::twipsRect(0, 0, 3840, 5070));
        vx::setBackColour(p.Frame, vx::colours::White);
        // Each panel is created hidden at the container's origin and shown as orders fill it.
        p.Frame->hide();

        p.lblTableNo = orderscreen::Label(p.Frame, QStringLiteral("lblTableNo") + sn, 45, 45);
        p.lblTableNo->setFont(narrow14);
        vx::setTextColour(p.lblTableNo, vx::RGB(0, 0, 255));
        p.lblID = orderscreen::Label(p.Frame, QStringLiteral("lblID") + sn, 1350, 45);
        p.lblView = orderscreen::Label(p.Frame, QStringLiteral("lblView") + sn, 1935, 45);
        p.lblView->hide();
        p.lblCust = orderscreen::Label(p.Frame, QStringLiteral("lblCust") + sn, 1350, 405);
        p.lblCust->setFont(narrow11);
        p.lblCust->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        p.lblCust->setGeometry(vx::twipsRect(1350, 405, 2445, 300));
        vx::setTextColour(p.lblCust, darkGrey);

        for (int k = 0; k < 4; ++k) {
            auto *g = new vx::Grid(p.Frame);
            g->setObjectName(QStringLiteral("Grid%1_%2").arg(n).arg(k));
            g->setCols(5);
            g->setRows(1);
            g->setGeometry(vx::twipsRect(0, 720, 3795, 3795));
            // Grids after the first are moved right by k times their width plus 50 twips; for k =
            // 2 that is twice twips(3795) plus twips(50) in pixels.
            if (k > 0)
                g->move(g->x() + k * (g->width() + vx::twips(50)), g->y());
            p.Grid[k] = g;
        }

        p.cmdTick = new vx::Button(p.Frame);
        p.cmdTick->setObjectName(QStringLiteral("cmdTick") + sn);
        p.cmdTick->setGeometry(vx::twipsRect(90, 4545, 1680, 510));
        p.cmdTick->setCaption(QString(QChar(0x2714)));
        p.cmdTick->hide();

        p.lblCashier = orderscreen::Label(p.Frame, QStringLiteral("lblCashier") + sn, 1980, 4545);
        p.lblCashier->setFont(narrow9);
        vx::setTextColour(p.lblCashier, darkGrey);
        p.lblTime = orderscreen::Label(p.Frame, QStringLiteral("lblTime") + sn, 3150, 4800);
        p.lblTime->setFont(narrow9);
        p.lblTime->setGeometry(vx::twipsRect(3150, 4800, 555, 375));
        vx::setTextColour(p.lblTime, darkGrey);
        p.lblDel = orderscreen::Label(p.Frame, QStringLiteral("lblDel") + sn, 2655, 90);
        p.lblDel->hide();
    }

    // The red bar is a child of panel 1 only; its arrows scroll panel 1's fourth grid (see
    // connectEvents).
    frmWarn1 = new QFrame(panel[1].Frame);
    frmWarn1->setObjectName(QStringLiteral("frmWarn1"));
    frmWarn1->setGeometry(vx::twipsRect(11475, 4500, 3795, 570));
    vx::setBackColour(frmWarn1, vx::RGB(255, 0, 0));
    cmdUp1 = new vx::Button(QString(QChar(0x25B2)), frmWarn1);
    cmdUp1->setObjectName(QStringLiteral("cmdUp1"));
    cmdUp1->setGeometry(vx::twipsRect(1035, 30, 795, 510));
    cmdDown1 = new vx::Button(QString(QChar(0x25BC)), frmWarn1);
    cmdDown1->setObjectName(QStringLiteral("cmdDown1"));
    cmdDown1->setGeometry(vx::twipsRect(1860, 30, 795, 510));

    // Grid0 lives in a container that stays hidden, so the order list is kept but never seen.
    Frame100 = new QWidget(this);
    Frame100->setObjectName(QStringLiteral("Frame100"));
    Frame100->hide();
    Grid0 = new vx::Grid(Frame100);
    Grid0->setObjectName(QStringLiteral("Grid0"));
    Grid0->setCols(5);
    Grid0->setRows(1);
    cmdUP0 = new vx::Button(QStringLiteral("Up"), Frame100);
    cmdDOWN0 = new vx::Button(QStringLiteral("Down"), Frame100);
    cmdUP0->hide();
    cmdDOWN0->hide();

    GridMenu = new vx::Grid(this);
    GridMenu->setObjectName(QStringLiteral("GridMenu"));
    GridMenu->hide();

    Picture2 = orderscreen::ButtonBar(this);
    std::tie(cmdMenu, cmdDone, cmdRefresh, cmdClear, cmdFilter) =
        orderscreen::SharedBarButtons(Picture2, QStringLiteral("cmdRefresh"));
    cmdPrint = orderscreen::BarButton(Picture2, QStringLiteral("cmdPrint"), QStringLiteral("Print"), 8955, 1125);
    cmdPageUp = orderscreen::BarButton(Picture2, QStringLiteral("cmdPageUp"), QString(QChar(0x25B2)), 10935, 1125);
    cmdPageDown = orderscreen::BarButton(Picture2, QStringLiteral("cmdPageDown"), QString(QChar(0x25BC)), 12105, 1125);
    cmdNew = orderscreen::BarButton(Picture2, QStringLiteral("cmdNew"), QStringLiteral("New Orders"), 13860, 1125);
    cmdNew->setBackColor(vx::RGB(255, 0, 0));
    // New Orders starts hidden and disabled.
    cmdNew->hide();
    cmdNew->setEnabled(false);
    // "Close" keeps to the bar's right end, just before the area caption (resizeEvent).
    MyButton2 = orderscreen::BarButton(Picture2, QStringLiteral("MyButton2"), QStringLiteral("Close"), 15120, 1125);

    lblArea = orderscreen::AreaLabel(Picture2);
    // Shown only while the kitchen folder does not answer: a strip just above the bar.
    lblStatus = kitchen.buildStrip(*Picture2);

    // Intervals are set here, but neither timer is started.
    Timer1.setInterval(300);
    Timer2.setInterval(500);
}

void frmDisplay::connectEvents()
{
    for (int n = 1; n <= PanelCount; ++n) {
        OrderPanel &p = panel[n];
        const QString first = QStringLiteral("%1_0").arg(n);
        // Clicks on the frame and its captions select the panel's first grid, "n_0".
        const auto selectFirst = [this, n, first] { SetFrameCol(std::int16_t(n), first); };
        vx::onClick(p.Frame, state.handler(selectFirst));
        for (QLabel *l : {p.lblCashier, p.lblCust, p.lblTableNo, p.lblTime})
            vx::onClick(l, state.handler(selectFirst));
        // Only panels 1 to 8 take ID clicks, the four grids and the double-click marking; panels 9
        // and 10 wire grid 0 only, so for n = 9 the loop runs once.
        if (n <= 8)
            vx::onClick(p.lblID, state.handler(selectFirst));
        const int grids = n <= 8 ? 4 : 1;
        for (int k = 0; k < grids; ++k) {
            const QString name = QStringLiteral("%1_%2").arg(n).arg(k);
            // Each grid click passes its own "n_k" name so the selection knows which grid holds
            // it.
            connect(p.Grid[k], &vx::Grid::Click, this, state.handler([this, n, name] { SetFrameCol(std::int16_t(n), name); }));
            if (n <= 8)
                connect(p.Grid[k], &vx::Grid::DblClick, this, state.handler([this] { MarkItem(QString()); }));
        }
        // A tick double-click completes panel n, passing the panel number as text.
        connect(p.cmdTick, &vx::Button::DblClick, this, state.handler([this, n] { MarkJobDone(QString::number(n)); }));
    }
    connect(cmdUp1, &vx::Button::Click, this, state.handler([this] { ScrollUp(Grid(1, 3)); }));
    connect(cmdDown1, &vx::Button::Click, this, state.handler([this] { ScrollDown(Grid(1, 3)); }));
    connect(cmdDone, &vx::Button::Click, this, state.handler(this, &frmDisplay::cmdDone_Click));
    connect(cmdRefresh, &vx::Button::Click, this, state.handler(this, &frmDisplay::cmdRefresh_Click));
    connect(cmdClear, &vx::Button::Click, this, state.handler(this, &frmDisplay::cmdClear_Click));
    connect(cmdPageUp, &vx::Button::Click, this, state.handler(this, &frmDisplay::cmdPageUp_Click));
    connect(cmdPageDown, &vx::Button::Click, this, state.handler(this, &frmDisplay::cmdPageDown_Click));
    connect(cmdNew, &vx::Button::Click, this, state.handler(this, &frmDisplay::cmdNew_Click));
    connect(cmdMenu, &vx::Button::Click, this, state.handler(this, &frmDisplay::cmdMenu_Click));
    connect(cmdFilter, &vx::Button::Click, this, state.handler(this, &frmDisplay::cmdFilter_Click));
    connect(cmdFilter, &vx::Button::DropDownClick, this, state.handler(this, &frmDisplay::cmdFilter_DropDownClick));
    connect(GridMenu, &vx::Grid::Click, this, state.handler(this, &frmDisplay::GridMenu_Click));
    // A plain widget has no click signal, so the bar's click is caught through vx::onClick.
    vx::onClick(Picture2, state.handler([this] { Picture2_Click(); }));
    connect(cmdPrint, &vx::Button::Click, this, state.handler(this, &frmDisplay::cmdPrint_Click));
    connect(MyButton2, &vx::Button::Click, this, state.handler(this, &frmDisplay::MyButton2_Click));
    connect(&Timer1, &QTimer::timeout, this, state.handler(this, &frmDisplay::Timer1_Timer));
    connect(&Timer2, &QTimer::timeout, this, state.handler(this, &frmDisplay::Timer2_Timer));
}

void frmDisplay::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The bar is placed at the foot before Form_Resize and the Close button, which are laid out
    // against it.
    Picture2->setGeometry(0, height() - vx::twips(1095), width(), vx::twips(1095));
    kitchen.placeStrip();
    Form_Resize();
    const int gap = vx::twips(180);
    // Close sits one gap left of the area caption but never nearer than one gap to New Orders; for
    // example, with a 12 px gap, the caption at 900 and a 75 px button it goes to 813, unless New
    // Orders ends past 800, which pushes it right.
    MyButton2->move(qMax(cmdNew->geometry().right() + 1 + gap, lblArea->x() - gap - MyButton2->width()),
                    MyButton2->y());
}

void frmDisplay::closeEvent(QCloseEvent *e)
{
    // The enlarged view is closed before the base class handles the close.
    CloseLargeScreen(state);
    QWidget::closeEvent(e);
}

} // namespace kds
