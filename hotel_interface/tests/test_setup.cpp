// The set-up window: address and port of section "settings" of ROOMLINK.ini.
#include <QtTest>

#include "form1.h"
#include "frmsetup.h"
#include "hotel_fixture.h"
#include "roomstate.h"

#include <vx/button.h>
#include <vx/grid.h>
#include <vx/ini.h>
#include <vx/messages.h>
#include <vx/screenshot.h>

#include <QPointer>
#include <functional>

using namespace hotel;
using namespace hoteltest;

// QtTest runs each private slot below as its own test case; each one builds its own ProgramFolder,
// RoomState and Form1, so no case sees another's files or settings.
class TestSetup : public QObject {
    Q_OBJECT
private slots:
    void saveWritesTrimmedValues();
    void closeChangesNothing();
    void saveWhileConnectedKeepsTheLink();
    void reopenedAtOnceAfterEachClose();
};

namespace {

// Opens the set-up window from the main window, types ip and port and presses a button.
void runSetup(Form1 &form, vx::MessageScript &messages, const QString &ip, const QString &port, bool save,
              QStringList *shownValues = nullptr)
{
    // The handler answers every modal dialog; any dialog that is not a frmSetup gets 0 and is left
    // untouched.
    messages.modalHandler = [&](QDialog *d) {
        auto *w = qobject_cast<frmSetup *>(d);
        if (!w)
            return 0;
        // The boxes are read before anything is typed, so shownValues records what the window
        // loaded, not what the test enters.
        if (shownValues)
            *shownValues = {w->txtIP->text(), w->txtPort->text()};
        vx::saveScreenshot(w, "roomlink", "frmSetup");
        w->txtIP->setText(ip);
        w->txtPort->setText(port);
        (save ? w->cmdSave : w->cmdClose)->performClick();
        // After the button click, the dialog's own result is handed back as the modal's return
        // value.
        return w->result();
    };
    // The checks that follow each runSetup call rely on the handler having already run inside this
    // click.
    form.cmdSetup->performClick();
}

} // namespace

// Blanks around both typed values must be stripped before Save writes the ini, RoomState and the
// main window's captions, and the window must first show what the ini held.
void TestSetup::saveWritesTrimmedValues()
{
    vx::test::ProgramFolder folder;
    writeIni(folder, "10.0.0.5", "5050");
    vx::MessageScript messages;
    RoomState state;
    Form1 form(state);
    // Form_Load reads the ini into the state and captions, which the next check confirms as the
    // starting point.
    form.Form_Load();
    QCOMPARE(form.txtIP->caption(), QString("10.0.0.5"));
    QStringList shown;
    runSetup(form, messages, "  hotel.local  ", " 6060 ", true, &shown);
    QCOMPARE(shown, QStringList({"10.0.0.5", "5050"}));
    QCOMPARE(vx::ReadINI(RoomlinkIni(), "settings", "IP"), QString("hotel.local"));
    QCOMPARE(vx::ReadINI(RoomlinkIni(), "settings", "Port"), QString("6060"));
    QCOMPARE(state.ServerIP, QString("hotel.local"));
    QCOMPARE(state.ServerPort, QString("6060"));
    QCOMPARE(form.txtIP->caption(), QString("hotel.local"));
    QCOMPARE(form.txtPort->caption(), QString("6060"));

    // Without ROOMLINK.ini the window starts empty and Save creates the file.
    vx::test::ProgramFolder empty;
    // This second form is not loaded and the new folder has no ROOMLINK.ini, so the window must
    // open with both boxes empty.
    RoomState state2;
    Form1 form2(state2);
    runSetup(form2, messages, "127.0.0.1", "7070", true, &shown);
    QCOMPARE(shown, QStringList({"", ""}));
    QVERIFY(empty.exists("ROOMLINK.ini"));
    QCOMPARE(vx::ReadINI(RoomlinkIni(), "settings", "Port"), QString("7070"));
}

// Close must drop the typed values: the ini file, the caption and the RoomState port stay as
// loaded.
void TestSetup::closeChangesNothing()
{
    vx::test::ProgramFolder folder;
    writeIni(folder, "10.0.0.5", "5050");
    // A raw byte snapshot catches any rewrite that changes the file's text, not only a changed
    // value.
    const QByteArray before = folder.readBytes("ROOMLINK.ini");
    vx::MessageScript messages;
    RoomState state;
    Form1 form(state);
    form.Form_Load();
    runSetup(form, messages, "1.2.3.4", "1", false);
    QCOMPARE(folder.readBytes("ROOMLINK.ini"), before);
    QCOMPARE(form.txtIP->caption(), QString("10.0.0.5"));
    QCOMPARE(state.ServerPort, QString("5050"));
}

// Saving another address and port while connected updates the captions but leaves the open socket
// alone: its state stays 7 and the server still counts one connection.
void TestSetup::saveWhileConnectedKeepsTheLink()
{
    vx::test::ProgramFolder folder;
    HotelServer hotel;
    hotel.inHouseReply = ThreeRooms;
    // The ini points at the test server's own port, so Form_Load connects to it.
    writeIni(folder, "127.0.0.1", QString::number(hotel.port()));
    vx::MessageScript messages;
    RoomState state;
    Form1 form(state);
    form.Form_Load();
    // Polls for up to 10000 ms until the grid reaches 4 rows, so the set-up runs only after the
    // server's reply has been shown.
    QTRY_COMPARE_WITH_TIMEOUT(form.Grid1->rows(), 4, 10000);
    runSetup(form, messages, "127.0.0.2", "1", true);
    QCOMPARE(form.txtPort->caption(), QString("1"));
    QCOMPARE(form.Winsock1.State(), 7);
    QCOMPARE(hotel.connections, 1);
}

// Opened, used and closed three times in one run, each time reopened at once from the handler
// that closed it (as a click queued behind the close would): a new window each time, every
// closed one gone, the last Save's values kept.
void TestSetup::reopenedAtOnceAfterEachClose()
{
    vx::test::ProgramFolder folder;
    writeIni(folder, "10.0.0.5", "5050");
    RoomState state;
    Form1 form(state);
    form.show();
    // A QPointer becomes null once its frmSetup is deleted, which is how the test checks that each
    // closed window is gone.
    QList<QPointer<frmSetup>> opened;
    // Retries until a visible modal frmSetup is active that is not the one just handled, since
    // that window may still be reported as active for a moment.
    std::function<void()> use = [&] {
        auto *w = qobject_cast<frmSetup *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible() || (!opened.isEmpty() && opened.last() == w)) {
            QTimer::singleShot(10, &form, use);   // until the window is up
            return;
        }
        opened.append(w);
        const int round = int(opened.size());
        w->txtIP->setText(QString("10.0.0.%1").arg(round));
        w->txtPort->setText(QString::number(6000 + round));
        (round == 3 ? w->cmdClose : w->cmdSave)->performClick();
        QVERIFY(!w->isVisible());
        if (round < 3) {
            // The timer is armed before the click because the click does not return until the new
            // window closes, and the timer has to fire while that window is open.
            QTimer::singleShot(0, &form, use);
            form.cmdSetup->performClick();
        }
    };
    QTimer::singleShot(0, &form, use);
    form.cmdSetup->performClick();
    // When the outermost click returns, all three nested rounds have finished.
    QCOMPARE(opened.size(), 3);
    for (const QPointer<frmSetup> &w : opened)
        QVERIFY(w.isNull());
    QVERIFY(form.findChildren<frmSetup *>().isEmpty());
    // Round 3 used Close, so round 2's values are the last ones saved.
    QCOMPARE(state.ServerIP, QString("10.0.0.2"));
    QCOMPARE(form.txtPort->caption(), QString("6002"));
    QCOMPARE(vx::ReadINI(RoomlinkIni(), "settings", "IP"), QString("10.0.0.2"));
}

QTEST_MAIN(TestSetup)
#include "test_setup.moc"
