/*
 * Builds the enlarged view of one panel and keeps it tied to that panel on Form2. The constructor
 * lays out the widgets at fixed twip positions and wires the grid and buttons. Form_Load then
 * formats the grid from the KdsState settings and moves the window beside the panel's column,
 * using LargeScreenLeft. A double-click or Mark moves the active cell on the panel's own grid and
 * marks it there through Form2, so every change happens on Form2 and not here. Close goes through
 * CloseLargeScreen, which clears KdsState::frmLargeScreen before it hides and releases the window.
 */
#include "frmlargescreen.h"

#include "form2.h"
#include "orderscreen.h"

#include <vx/colour.h>
#include <vx/formkit.h>
#include <vx/twips.h>

namespace kds {

namespace {

constexpr std::uint32_t FrameGrey = 0xE0E0E0;
constexpr std::uint32_t DarkGrey = 0x404040;
constexpr std::uint32_t DarkBlue = 0xC00000;
constexpr std::uint32_t SelectedCells = 0xC0C0C0;
constexpr int BorderWidth = 1;   // pixels

} // namespace

// Worked example with containerLeft 10 and viewWidth 500. Panel 6 gives column 1; if panel 2 sits
// at left 300 with width 280, the result is 10 + 300 + 280 = 590, just right of the column. Panel
// 7 gives column 2; if panel 3 sits at left 870, the result is 10 + 870 - 500 = 380, so the view
// ends at that column's left edge.
std::optional<int> LargeScreenLeft(int panelNo, int containerLeft, const std::array<QRect, 4> &firstRow,
                                   int viewWidth)
{
    if (panelNo < 1 || panelNo > 8)
        return std::nullopt;
    // Panels 5 to 8 share the columns of panels 1 to 4, so the first row's rectangles are enough.
    // The view is placed level with the panels' top whatever the row.
    const int column = (panelNo - 1) % 4;   // 0..3
    const QRect &frame = firstRow[std::size_t(column)];
    if (column < 2)
        return containerLeft + frame.left() + frame.width();
    return containerLeft + frame.left() - viewWidth;
}

void CloseLargeScreen(KdsState &s)
{
    // The state's pointer is cleared before hide, so a second call made while hiding finds nothing
    // and does nothing.
    if (QWidget *view = s.frmLargeScreen) {
        s.frmLargeScreen = nullptr;
        view->hide();
        s.release(view);
    }
}

// The screen is the parent, but the window is a separate frameless top-level window, so the frame
// draws its own border.
frmLargeScreen::frmLargeScreen(KdsState &s, Form2 &screen)
    : QFrame(&screen, Qt::Window | Qt::FramelessWindowHint), state(s), form2(screen)
{
    setObjectName(QStringLiteral("frmLargeScreen"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(BorderWidth);
    vx::setTextColour(this, vx::colours::Black);   // the border's colour
    // The size is the design's inner size plus the border on both sides. Frame1 is shifted by the
    // border width, so the box is drawn around it and not over it.
    setFixedSize(vx::twips(7485) + 2 * BorderWidth, vx::twips(9375) + 2 * BorderWidth);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::NoFrame);
    Frame1->setGeometry(vx::twipsRect(0, 0, 7440, 9300).translated(BorderWidth, BorderWidth));
    vx::setBackColour(Frame1, FrameGrey);

    const auto label = [this](const QString &name, int left, int top) {
        return orderscreen::Label(Frame1, name, left, top);
    };
    lblTableNo1 = label(QStringLiteral("lblTableNo1"), 225, 0);
    lblTableNo1->setFont(vx::pointFont(QStringLiteral("Arial Narrow"), 14.25));
    vx::setTextColour(lblTableNo1, vx::colours::Blue);
    lblCashier1 = label(QStringLiteral("lblCashier1"), 225, 360);
    lblCashier1->setFont(vx::pointFont(QStringLiteral("Arial Narrow"), 11.25));
    vx::setTextColour(lblCashier1, DarkGrey);
    lblTime1 = label(QStringLiteral("lblTime1"), 3330, 0);
    // The time label gets a fixed box, so its right alignment lines the text up at the box's right
    // edge.
    lblTime1->setGeometry(vx::twipsRect(3330, 0, 555, 375));
    lblTime1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblCust1 = label(QStringLiteral("lblCust1"), 3840, 360);
    lblCust1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblID1 = label(QStringLiteral("lblID1"), 1350, 0);
    lblID1->hide();

    Grid1 = new vx::Grid(Frame1);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setGeometry(vx::twipsRect(180, 675, 4605, 8610));
    // The five columns are addressed by the Form2::Col constants in Form_Load and Grid1_DblClick.
    Grid1->setCols(5);
    Grid1->setRows(1);
    Grid1->setDefaultFont(QStringLiteral("Arial Narrow"), 14.25);
    Grid1->setSelectionBackColor(SelectedCells);
    Grid1->setScrollBars(false);

    cmdClose = new vx::Button(QStringLiteral("Close"), Frame1);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(vx::twipsRect(4905, 675, 2310, 825));
    cmdMark = new vx::Button(QStringLiteral("Mark"), Frame1);
    cmdMark->setObjectName(QStringLiteral("cmdMark"));
    cmdMark->setGeometry(vx::twipsRect(4905, 1575, 2310, 825));
    for (vx::Button *b : {cmdClose, cmdMark})
        b->setForeColor(DarkBlue);

    connect(Grid1, &vx::Grid::DblClick, this, state.handler(this, &frmLargeScreen::Grid1_DblClick));
    connect(cmdMark, &vx::Button::Click, this, state.handler(this, &frmLargeScreen::cmdMark_Click));
    connect(cmdClose, &vx::Button::Click, this, state.handler(this, &frmLargeScreen::cmdClose_Click));
}

void frmLargeScreen::Form_Load()
{
    // A width of zero hides the line id, mark and kind columns; they stay in the grid as data.
    Grid1->setColumnWidthUnits(Form2::ColLineId, 0);
    Grid1->setColumnWidthUnits(Form2::ColQty, state.QtyColumnWidth);
    Grid1->setColumnWidthUnits(Form2::ColDescription, state.DescColumnWidth);
    Grid1->setColumnWidthUnits(Form2::ColMark, 0);
    Grid1->setColumnWidthUnits(Form2::ColKind, 0);
    Grid1->setDefaultRowHeight(state.GridRowHeight);
    // Row 0 gets height zero, so the header row takes no space.
    Grid1->setRowHeightUnits(0, 0);
    Grid1->setDefaultFont(QStringLiteral("Arial Narrow"), state.GridFontSize);
    Grid1->setAutoRedraw(true);

    // Beside the panel's column, level with the top of the panels.
    std::array<QRect, 4> firstRow;
    // The panels' rectangles are in Frame0's coordinates, hence Frame0's left edge is passed as
    // containerLeft.
    for (int n = 1; n <= 4; ++n)
        firstRow[std::size_t(n - 1)] = form2.Frame(n)->geometry();
    const auto left = LargeScreenLeft(state.LargeScreenPanel, form2.Frame0->x(), firstRow, width());
    if (left) {
        // LargeScreenLeft answers in form2's coordinates. This is a top-level window, so its
        // position is mapped to screen coordinates through form2's origin. The top comes from
        // Frame0.
        const QPoint origin = form2.mapToGlobal(QPoint(0, 0));
        move(origin.x() + *left, origin.y() + form2.Frame0->y());
    }
}

void frmLargeScreen::Grid1_DblClick()
{
    // The row is copied as it stands, so Grid1's rows must match the panel grid's rows one for
    // one. A panel outside 1..PanelCount does nothing.
    const int n = state.LargeScreenPanel;
    if (n < 1 || n > Form2::PanelCount)
        return;
    vx::Grid *g = form2.Grid(n);
    g->setActiveCell(Grid1->activeRow(), Form2::ColQty);
    g->setFocus();
    // Focus and the active cell are set on the panel's grid first, so the marking applies to the
    // row chosen here.
    form2.MarkItem(QString());
}

void frmLargeScreen::cmdMark_Click()
{
    // Mark acts exactly like a double-click on the grid.
    Grid1_DblClick();
}

void frmLargeScreen::cmdClose_Click()
{
    CloseLargeScreen(state);
}

} // namespace kds
