/*
 * Builds the dispatch window's controls and wires no events. An order list grid with one row and
 * three columns sits at the left, with three hidden frames side by side to its right. Below them
 * are Refresh, Menu and Close, with Menu disabled.
 */
#include "frmdispatch.h"

#include <vx/twips.h>

namespace kds {

frmDispatch::frmDispatch(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmDispatch"));
    setWindowTitle(QStringLiteral("Form3"));
    resize(vx::twips(15360), vx::twips(9600));
    Grid0 = new vx::Grid(this);
    Grid0->setGeometry(vx::twipsRect(120, 120, 3600, 7800));
    Grid0->setRows(1);
    Grid0->setCols(3);
    for (int i = 0; i < 3; ++i) {
        Frames[i] = new QWidget(this);
        // Each frame is 3840 twips wide and starts 3870 after the last, so the lefts are 3840,
        // 7710 and 11580, leaving 30 twips between frames.
        Frames[i]->setGeometry(vx::twipsRect(3840 + i * 3870, 120, 3840, 7800));
        Frames[i]->hide();
    }
    cmdRefresh = new vx::Button(QStringLiteral("Refresh"), this);
    cmdMenu = new vx::Button(QStringLiteral("Menu"), this);
    cmdClose = new vx::Button(QStringLiteral("Close"), this);
    cmdMenu->setEnabled(false);
    int left = 120;
    for (vx::Button *b : {cmdRefresh, cmdMenu, cmdClose}) {
        // Buttons are 1125 twips wide at a step of 1200, so their lefts are 120, 1320 and 2520.
        b->setGeometry(vx::twipsRect(left, 8160, 1125, 825));
        left += 1200;
    }
}

} // namespace kds
