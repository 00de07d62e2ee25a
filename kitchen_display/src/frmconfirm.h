#pragma once
// The Yes/No prompt of the picking station. Each showing starts with the answer "NO"
// (ConfirmReply = 1), so closing it without a button answers "NO".
#include "kdsstate.h"

#include <QDialog>
#include <QLabel>
#include <cstdint>
#include <vx/button.h>

namespace kds {

class frmConfirm : public QDialog {
    Q_OBJECT
public:
    explicit frmConfirm(KdsState &s, QWidget *parent = nullptr);

    KdsState &state;

    QLabel *Label1 = nullptr;
    vx::Button *cmdYes = nullptr;
    vx::Button *cmdNo = nullptr;

    void cmdYes_Click();
    void cmdNo_Click();
    // Stores the answer (0 yes, 1 no) in ConfirmReply and closes the window.
    void CloseWin(std::uint8_t answer);
};

} // namespace kds
