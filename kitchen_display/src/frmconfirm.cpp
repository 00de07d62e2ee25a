/*
 * A modal Yes/No prompt that records its answer in the shared KdsState rather than in the dialog's
 * result. The constructor builds a title label and two buttons, wires each button to a click
 * handler, and presets ConfirmReply to 1. Each handler passes its code to CloseWin, which stores
 * it and closes the dialog. Both answers close through accept(), so whoever shows the dialog must
 * read state.ConfirmReply afterwards to tell YES from NO.
 */
#include "frmconfirm.h"

#include <vx/colour.h>

#include <QFont>
#include <vx/twips.h>

namespace kds {

frmConfirm::frmConfirm(KdsState &s, QWidget *parent) : QDialog(parent), state(s)
{
    setObjectName(QStringLiteral("frmConfirm"));
    setWindowTitle(QStringLiteral("Confirm"));
    setModal(true);
    // Fixed at 7800 by 3540 twips, converted to pixels.
    setFixedSize(vx::twips(7800), vx::twips(3540));
    vx::setBackColour(this, vx::RGB(128, 64, 64));

    Label1 = new QLabel(QStringLiteral("Confirm"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(QFont(QStringLiteral("Arial"), 24, QFont::Bold));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(vx::twipsRect(240, 240, 7320, 975));
    vx::setTextColour(Label1, vx::colours::White);

    const QFont buttonFont(QStringLiteral("Arial"), 18, QFont::Bold);
    cmdYes = new vx::Button(QStringLiteral("YES"), this);
    cmdYes->setObjectName(QStringLiteral("cmdYes"));
    cmdYes->setGeometry(vx::twipsRect(600, 1560, 3000, 1335));
    cmdNo = new vx::Button(QStringLiteral("NO"), this);
    cmdNo->setObjectName(QStringLiteral("cmdNo"));
    cmdNo->setGeometry(vx::twipsRect(4200, 1560, 3000, 1335));
    for (vx::Button *b : {cmdYes, cmdNo}) {
        b->setFont(buttonFont);
        b->setBackColor(vx::colours::White);
        b->setForeColor(vx::colours::Black);
    }
    connect(cmdYes, &vx::Button::Click, this, &frmConfirm::cmdYes_Click);
    connect(cmdNo, &vx::Button::Click, this, &frmConfirm::cmdNo_Click);

    // Until a button answers, the answer is "NO".
    state.ConfirmReply = 1;
}

void frmConfirm::cmdYes_Click() { CloseWin(0); }

void frmConfirm::cmdNo_Click() { CloseWin(1); }

void frmConfirm::CloseWin(std::uint8_t answer)
{
    state.ConfirmReply = answer;
    // accept() serves both answers; only ConfirmReply tells them apart.
    accept();
}

} // namespace kds
