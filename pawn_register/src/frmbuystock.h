#pragma once
// Buy and loan entry: the customer picked in the POS accounts program, up to three items,
// the fee and the repurchase terms; Save numbers the ticket, stores the summary row, posts
// to the customer's account and shows the ticket.
#include "pawnrules.h"
#include "pawnstate.h"
#include <vx/windowlife.h>

#include <QLabel>
#include <QWidget>
#include <vx/button.h>
#include <vx/grid.h>
#include <vx/textbox.h>

namespace pawn {

class frmBuyStock : public QWidget {
    Q_OBJECT
public:
    // Builds the window and runs its Load (the transaction type is read from the state).
    explicit frmBuyStock(PawnState &s, QWidget *parent = nullptr);

    PawnState &state;

    // Banner.
    QWidget *Picture1 = nullptr;
    vx::Button *lblType = nullptr;
    vx::Button *cmdSave = nullptr;
    vx::Button *cmdClose = nullptr;
    // Customer, ticket number and date.
    vx::Button *lblCustomerCaption = nullptr;
    vx::TextBox *txtCustomer = nullptr;
    vx::Button *MyButton3 = nullptr;   // "Search"
    vx::Button *lblBuyNumber = nullptr;
    vx::Button *lblDateCaption = nullptr;
    vx::TextBox *txtDate = nullptr;
    // Item boxes and their captions.
    vx::Button *lblItemCaption = nullptr;
    vx::TextBox *txtItem = nullptr;
    vx::Button *lblMakeCaption = nullptr;
    vx::TextBox *txtMake = nullptr;
    vx::Button *lblModelCaption = nullptr;
    vx::TextBox *txtModel = nullptr;
    vx::Button *lblSerialCaption = nullptr;
    vx::TextBox *txtSerial = nullptr;
    vx::Button *lblPurchaseCaption = nullptr;
    vx::TextBox *txtPurchase = nullptr;
    vx::Button *lblLoandaysCaption = nullptr;
    vx::TextBox *txtLoandays = nullptr;
    vx::Button *lblRePurchaseCaption = nullptr;
    vx::TextBox *txtRePurchase = nullptr;
    vx::Button *cmdAdd = nullptr;
    vx::Button *cmdDelete = nullptr;
    vx::Grid *Grid1 = nullptr;
    vx::Button *lblCommentCaption = nullptr;
    vx::TextBox *txtComment = nullptr;
    // Summary panel.
    QWidget *Picture2 = nullptr;
    QLabel *lblSummary = nullptr;
    vx::TextBox *txtTotalCost = nullptr;
    vx::TextBox *txtFees = nullptr;
    vx::TextBox *txtTotalRePurchCost = nullptr;
    vx::TextBox *txtRepurchDate = nullptr;
    // Hidden holders of the picked customer.
    QLabel *lblCustID = nullptr;
    QLabel *lblAddress = nullptr;
    QLabel *lblPassport = nullptr;
    QLabel *lblTel = nullptr;
    // Hidden, never filled.
    vx::TextBox *txtReleaseDate = nullptr;
    vx::TextBox *txtRetail = nullptr;

    // Handlers.
    void Form_Load();
    void MyButton3_Click();
    void cmdAdd_Click();
    void cmdDelete_Click();
    void cmdClose_Click();
    void cmdSave_Click();
    // Key handlers take the character code and set it to 0 to drop the key. The boxes'
    // handlers are their text boxes' key filters, so they see pasted and dropped text too.
    void Form_KeyPress(int &KeyAscii);
    void txtPurchase_KeyPress(int &KeyAscii);
    void txtRePurchase_KeyPress(int &KeyAscii);
    void txtLoandays_KeyPress(int &KeyAscii);

    bool VerifyBox();
    void AddDetails();
    // Fills and shows the ticket.
    void CreatetheprintForm();

    // Closed: it never opens again, and handlers still running leave it alone.
    bool isClosed() const { return m_life.isClosed(); }

    // Item rows in the grid (the header row not counted).
    int itemCount() const { return Grid1->rows() - 1; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    vx::WindowLife m_life{this};   // deleted once closed and no handler of it runs
    QList<ItemAmounts> m_itemAmounts;   // one per item row, in the grid's order
    vx::Currency m_fee;                 // the fee when the first row was added
    void buildControls();
    void Unload();
};

} // namespace pawn
