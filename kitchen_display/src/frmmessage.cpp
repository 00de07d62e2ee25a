/*
 * Builds the modal Ok/Override prompt. Each button stores its answer in KdsState::MessageReply
 * ("OK" or "OVER") and then accepts. The window centres itself on its screen each time it is
 * shown. The caller sets the label's text.
 */
#include "frmmessage.h"

#include <vx/colour.h>

#include <QFont>
#include <QScreen>
#include <vx/twips.h>

namespace kds {

frmMessage::frmMessage(KdsState &s, QWidget *parent) : QDialog(parent), state(s)
{
    setObjectName(QStringLiteral("frmMessage"));
    setWindowTitle(QString());
    setModal(true);
    setFixedSize(vx::twips(9120), vx::twips(4695));
    vx::setBackColour(this, 0xE0E0E0);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(QFont(QStringLiteral("Arial"), 18, QFont::Bold));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    // Word wrap inside a fixed box keeps long messages within the area above the buttons.
    Label1->setGeometry(vx::twipsRect(240, 240, 8640, 2535));

    const QFont buttonFont(QStringLiteral("Arial"), 16, QFont::Bold);
    MyButton1 = new vx::Button(QStringLiteral("Ok"), this);
    MyButton1->setObjectName(QStringLiteral("MyButton1"));
    MyButton1->setGeometry(vx::twipsRect(720, 3120, 3360, 1215));
    MyButton2 = new vx::Button(QStringLiteral("Override"), this);
    MyButton2->setObjectName(QStringLiteral("MyButton2"));
    MyButton2->setGeometry(vx::twipsRect(5040, 3120, 3360, 1215));
    for (vx::Button *b : {MyButton1, MyButton2}) {
        b->setFont(buttonFont);
        b->setBackColor(vx::colours::White);
        b->setForeColor(vx::colours::Black);
    }
    connect(MyButton1, &vx::Button::Click, this, &frmMessage::MyButton1_Click);
    connect(MyButton2, &vx::Button::Click, this, &frmMessage::MyButton2_Click);

    // Until a button answers, the answer is "OK".
    state.MessageReply = QStringLiteral("OK");
}

void frmMessage::MyButton1_Click()
{
    state.MessageReply = QStringLiteral("OK");
    accept();
}

void frmMessage::MyButton2_Click()
{
    // "OVER" is the only answer other than the "OK" default.
    state.MessageReply = QStringLiteral("OVER");
    accept();
}

void frmMessage::showEvent(QShowEvent *e)
{
    // Centring happens after the base showEvent, so frameGeometry already includes the window's
    // real size. Available geometry leaves out the areas the desktop reserves.
    QDialog::showEvent(e);
    if (QScreen *screen = this->screen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

} // namespace kds
