#pragma once
// The enlarged view of one panel of the eight-panel screen, for orders too long for their
// panel: the panel's lines in a larger grid beside the panel's column, from which lines are
// marked exactly as a double-click on the panel's own grid marks them. One instance at a
// time, held in KdsState::frmLargeScreen; the panel shown is KdsState::LargeScreenPanel.
#include "kdsstate.h"

#include <QFrame>
#include <QLabel>
#include <QRect>
#include <QWidget>
#include <array>
#include <optional>
#include <vx/button.h>
#include <vx/grid.h>

namespace kds {

class Form2;

// Left edge of the view for a panel, in the coordinates of the panels' container's parent:
// right of the first or second column of panels (panels 1, 5 / 2, 6), left of the third or
// fourth (3, 7 / 4, 8). firstRow holds the places of panels 1 to 4 inside the container,
// whose left edge is containerLeft. nullopt for any other panel: the view is not moved.
std::optional<int> LargeScreenLeft(int panelNo, int containerLeft, const std::array<QRect, 4> &firstRow,
                                   int viewWidth);

// Closes the view when it is open (unloads and releases it); nothing otherwise.
void CloseLargeScreen(KdsState &s);

// A window without caption or title bar, in a fixed single border of one pixel that it draws
// itself (the window manager adds nothing to a frameless window); the inside keeps the
// design's size.
class frmLargeScreen : public QFrame {
    Q_OBJECT
public:
    frmLargeScreen(KdsState &s, Form2 &screen);

    KdsState &state;
    Form2 &form2;   // the screen whose panel is shown

    QFrame *Frame1 = nullptr;
    QLabel *lblTableNo1 = nullptr;
    QLabel *lblCashier1 = nullptr;
    QLabel *lblTime1 = nullptr;
    QLabel *lblCust1 = nullptr;
    QLabel *lblID1 = nullptr;   // hidden: the order id
    vx::Grid *Grid1 = nullptr;
    vx::Button *cmdClose = nullptr;
    vx::Button *cmdMark = nullptr;

    // Formats the grid from the settings and places the view beside the panel's column.
    void Form_Load();
    // Marks the line of the active row on the panel of the eight-panel screen.
    void Grid1_DblClick();
    void cmdMark_Click();
    void cmdClose_Click();
};

} // namespace kds
