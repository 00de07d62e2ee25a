#pragma once
// The main window: a button bar over the area in which the entry and report windows open.
#include "pawnstate.h"

#include <QMainWindow>
#include <QMdiArea>
#include <vx/button.h>

namespace pawn {

class MDIForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIForm1(PawnState &s, QWidget *parent = nullptr);
    ~MDIForm1() override;

    PawnState &state;

    QWidget *Picture1 = nullptr;   // the button bar
    vx::Button *MyButton4 = nullptr;   // "Accounts"
    vx::Button *MyButton1 = nullptr;   // "Buy Stock"
    vx::Button *MyButton5 = nullptr;   // "Loan"
    vx::Button *MyButton6 = nullptr;   // " Saved Docs"
    vx::Button *MyButton3 = nullptr;   // "Report"
    vx::Button *MyButton2 = nullptr;   // "Exit"
    QMdiArea *mdiArea = nullptr;

    void MyButton4_Click();
    void MyButton1_Click();
    void MyButton5_Click();
    void MyButton6_Click();
    void MyButton3_Click();
    void MyButton2_Click();

    // Shows the entry window for the state's transaction type, or brings the open one
    // forward (it keeps the type it was opened with).
    void ShowBuyStock();

signals:
    // The main window was unloaded: the program ends.
    void unloaded();

protected:
    void closeEvent(QCloseEvent *event) override;
};

// Shows a window inside the main window when there is one (as a sub-window, centred in its
// area when `centre`), else as a window of its own.
void ShowChildWindow(PawnState &state, QWidget *window, bool centre = false);

} // namespace pawn
