#pragma once
#include <QWidget>
#include <array>
#include <vx/button.h>
#include <vx/grid.h>

namespace kds {

// The window of DISPLAY_TYPE 1: an empty order list, three hidden order panels and a bar
// with "Refresh", "Menu" (disabled) and "Close". It has no behaviour.
class frmDispatch : public QWidget {
    Q_OBJECT
public:
    explicit frmDispatch(QWidget *parent = nullptr);
    vx::Grid *Grid0;
    std::array<QWidget *, 3> Frames{};
    vx::Button *cmdRefresh, *cmdMenu, *cmdClose;
};

} // namespace kds
