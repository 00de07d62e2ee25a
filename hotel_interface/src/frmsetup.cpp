/*
 * Builds a fixed-size dialog with two disabled caption panels, two entry boxes and Save and Close
 * buttons for the hotel system's address and port. The boxes stay empty until Form_Load is called,
 * since the constructor does not read the ini. Save trims both entries, writes them to the
 * settings section of RoomlinkIni(), copies them into the main window's shared state and its two
 * caption panels, then accepts. Close rejects and writes nothing.
 */
#include "frmsetup.h"

#include "form1.h"
#include "roomstate.h"

#include <vx/button.h>
#include <vx/colour.h>
#include <vx/ini.h>
#include <vx/loadicon.h>
#include <vx/twips.h>

namespace hotel {

namespace {

// A disabled button serves as a caption: it draws like the window's other panels but takes no
// clicks or focus.
vx::Button *makeLabel(QWidget *parent, const QString &name, const QString &caption, QRect geometry)
{
    auto *b = new vx::Button(caption, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setEnabled(false);
    b->setBackColor(vx::colours::ButtonFace);
    b->setBorderColor(0x7F0000);
    return b;
}

QLineEdit *makeEdit(QWidget *parent, const QString &name, QRect geometry)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(11.25);
    e->setFont(f);
    e->setGeometry(geometry);
    return e;
}

} // namespace

frmSetup::frmSetup(Form1 &m, QWidget *parent) : QDialog(parent), main(m)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Setup"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Sizes and rectangles are given in twips and converted by vx::twips and vx::twipsRect.
    setFixedSize(vx::twips(6180), vx::twips(2250));
    cmdSetup = makeLabel(this, QStringLiteral("cmdSetup"), QStringLiteral("IP Address"), vx::twipsRect(270, 405, 2535, 375));
    txtIP = makeEdit(this, QStringLiteral("txtIP"), vx::twipsRect(2790, 405, 3075, 375));
    MyButton1 = makeLabel(this, QStringLiteral("MyButton1"), QStringLiteral("Port Number"), vx::twipsRect(270, 855, 2535, 375));
    txtPort = makeEdit(this, QStringLiteral("txtPort"), vx::twipsRect(2790, 855, 3075, 375));
    cmdSave = new vx::Button(QStringLiteral("Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setGeometry(vx::twipsRect(2520, 1530, 1635, 555));
    cmdClose = new vx::Button(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(vx::twipsRect(4230, 1530, 1635, 555));
    setTabOrder(txtIP, txtPort);
    txtIP->setFocus();
    connect(cmdSave, &vx::Button::Click, this, &frmSetup::cmdSave_Click);
    connect(cmdClose, &vx::Button::Click, this, &frmSetup::cmdClose_Click);
    // Centres the dialog over the parent; without a parent it keeps its default position.
    if (parent) {
        const QPoint centre = parent->geometry().center();
        move(centre - rect().center());
    }
}

void frmSetup::Form_Load()
{
    vx::LoadIcon(this);
    txtIP->setText(vx::ReadINI(RoomlinkIni(), QStringLiteral("settings"), QStringLiteral("IP"), QString()));
    txtPort->setText(vx::ReadINI(RoomlinkIni(), QStringLiteral("settings"), QStringLiteral("Port"), QString()));
}

void frmSetup::cmdSave_Click()
{
    // The trimmed texts are what the ini stores and what the main window shows, so the two agree.
    const QString ip = txtIP->text().trimmed();
    const QString port = txtPort->text().trimmed();
    vx::WriteINI(RoomlinkIni(), QStringLiteral("settings"), QStringLiteral("IP"), ip);
    vx::WriteINI(RoomlinkIni(), QStringLiteral("settings"), QStringLiteral("Port"), port);
    // The main window takes the new values directly, without reading the ini again.
    main.state.ServerIP = ip;
    main.state.ServerPort = port;
    main.txtIP->setCaption(ip);
    main.txtPort->setCaption(port);
    accept();
}

void frmSetup::cmdClose_Click()
{
    reject();
}

} // namespace hotel
