// Starts the built loyaltypush executable unattended in a temporary program folder.
#include <QtTest>

#include <QProcess>
#include <vx/programexit.h>

#include "loyal_fixture.h"

using loyaltest::LoyalFolder;

class TestE2E : public QObject {
    Q_OBJECT
private slots:
    void withoutStoreShowsMessageAndEnds();
    void windowStaysOpen();
};

namespace {

QString exe()
{
    return vx::test::executable("loyaltypush");
}

} // namespace

void TestE2E::withoutStoreShowsMessageAndEnds()
{
    LoyalFolder f;
    vx::SettingsStore().remove("VELTRIX", "COMMS", "STORENAME");
    QProcess p;
    p.setProcessEnvironment(f.folder.environment());
    p.start(exe(), {});
    QVERIFY(p.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains("MSGBOX No Store Selected: VELTRIX backoffice needs to be opened first and a store selected. "
                          "This will register a store.\\nNo store has been registered."),
             qPrintable(err));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), int(vx::ExitFatal));
}

void TestE2E::windowStaysOpen()
{
    LoyalFolder f;
    f.addStation(1, "Stations/Till1");
    f.folder.writeLines("Stations/Till1/CARD_REGISTRATION.TXT", {"6001,0825550101"});
    QProcess p;
    p.setProcessEnvironment(f.folder.environment());
    p.start(exe(), {});
    QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
    QVERIFY(!p.waitForFinished(1500));   // the window waits for the user
    p.kill();
    p.waitForFinished();
    QVERIFY(!p.readAllStandardError().contains("MSGBOX"));
    QVERIFY(f.folder.exists("Stations/Till1/CARD_REGISTRATION.TXT"));   // nothing collected unasked
}

QTEST_GUILESS_MAIN(TestE2E)
#include "test_e2e.moc"
