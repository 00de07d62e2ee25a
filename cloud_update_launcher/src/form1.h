#pragma once
// The cloud update launcher's window: one button that asks the POS web-server program to
// write the store's data to the cloud and waits for it.
#include <QPushButton>
#include <QWidget>

namespace cloud {

// Leaves "WRITETOCLOUD" in WEB\COMMS of the settings store, then runs the web-server
// program by its bare name in a normal window and waits for it to end. False when the
// program could not be started (a message says so).
bool WriteToCloud();

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);

    QPushButton *Command1;

    void Command1_Click();
};

} // namespace cloud
