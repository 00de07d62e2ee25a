#pragma once
// The cloud update launcher's window: one button that asks the POS web-server program to
// write the store's data to the cloud and waits for it.
#include <QPushButton>
#include <QWidget>

namespace cloud {

// How long the settings store may take to be written (its lock waits 10 s).
constexpr int CommandWriteTimeoutMs = 15000;

// Leaves "WRITETOCLOUD" in WEB\COMMS of the settings store, then runs the web-server
// program by its bare name in a normal window and waits for it to end. A command that could
// not be written is reported and nothing is started. False when the command was not written
// or the program could not be started (a message says either). The write runs off the
// window's thread; it ends early when `context` goes away.
bool WriteToCloud(const QObject *context = nullptr);

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);

    QPushButton *Command1;

    void Command1_Click();
};

} // namespace cloud
