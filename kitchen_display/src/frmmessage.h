#pragma once
// The Ok/Override prompt of the dispatch station. Each showing starts with the answer "OK"
// (MessageReply = "OK"), so closing it without a button answers "OK".
#include "kdsstate.h"

#include <QDialog>
#include <QLabel>
#include <vx/button.h>

namespace kds {

class frmMessage : public QDialog {
    Q_OBJECT
public:
    explicit frmMessage(KdsState &s, QWidget *parent = nullptr);

    KdsState &state;

    QLabel *Label1 = nullptr;       // text and back colour set by whoever shows the window
    vx::Button *MyButton1 = nullptr;   // "Ok"
    vx::Button *MyButton2 = nullptr;   // "Override"

    void MyButton1_Click();
    void MyButton2_Click();

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace kds
