#pragma once
// The set-up window: address and port of the hotel system in ROOMLINK.ini.
#include <QDialog>
#include <QLineEdit>

namespace vx {
class Button;
}

namespace hotel {

class Form1;

class frmSetup : public QDialog {
    Q_OBJECT
public:
    explicit frmSetup(Form1 &main, QWidget *parent = nullptr);

    Form1 &main;
    vx::Button *cmdSetup = nullptr;    // "IP Address" label
    QLineEdit *txtIP = nullptr;
    vx::Button *MyButton1 = nullptr;   // "Port Number" label
    QLineEdit *txtPort = nullptr;
    vx::Button *cmdSave = nullptr;
    vx::Button *cmdClose = nullptr;

    void Form_Load();
    void cmdSave_Click();
    void cmdClose_Click();
};

} // namespace hotel
