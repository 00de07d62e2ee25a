#pragma once
// The correction window: pick a cashier, type the new split of the turnover, save.
#include "totals.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace vx {
class Button;
class TextBox;
}

namespace tally {

class frmCorrection : public QWidget {
    Q_OBJECT
public:
    // folder: the program folder (Posdata below it).
    explicit frmCorrection(const QString &folder, QWidget *parent = nullptr);

    void Form_Load();
    void cmdList_Click();
    void List1_Click(const QString &name);
    void List1_LostFocus();
    void txtCashier_GotFocus();
    void Amount_GotFocus(QLineEdit *box);
    // The key filter of the amount boxes, for every character the user puts in (typed,
    // pasted, dropped): KeyAscii is set to 0 when it is dropped.
    void Amount_KeyPress(QLineEdit *box, int &KeyAscii);
    void Amount_Change(QLineEdit *box);
    void cmdCalc_Click();
    void cmdSave_Click();
    void cmdClose_Click();

    void LoadCashiers();
    void LoadButtonnames();
    void SumTotal();
    bool CheckTotals();
    // The journal lines of a correction that replaced `replaced` (the row as Save read it).
    bool WriteToJournal(const CashierTotals &replaced);
    // Journals and stores the correction; false (reported) when nothing was saved. When the
    // cashier's turnover changed since it was shown, the figures are shown again.
    bool AdjustTotals();
    void ClearAll();
    NewAmounts Amounts() const;

    QString Folder;
    QString ConfigPath;
    CashierTotals Current;

    QWidget *Picture1;
    QLabel *lblTitle;
    QLabel *lblSelect;
    QLineEdit *txtCashier;
    vx::Button *cmdList;
    QListWidget *List1;
    QLabel *lblCurrentHeading, *lblNewHeading;
    QLabel *lblTurnoverCaption, *lblCashCaption, *lblCard1Caption, *lblCard2Caption, *lblChargeCaption;
    QLabel *lblTurnover, *lblCash, *lblCard1, *lblCard2, *lblCharge;
    QLineEdit *txtTotal;
    vx::TextBox *txtCash, *txtCard1, *txtCard2, *txtCharge;
    vx::Button *cmdCalc, *cmdSave, *cmdClose;
    QPlainTextEdit *txtInstructions;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace tally
