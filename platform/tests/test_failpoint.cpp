// Failpoints: which passings fire, and that a fired point ends the process at once.
#include "vx/failpoint.h"

#include <QProcess>
#include <QtTest>

class TestFailpoint : public QObject {
    Q_OBJECT
private slots:
    // As the rows show: a bare name fires at every passing, "name:n" fires only at passing n,
    // entries are separated by a comma and a space, and a count that is not a number never fires.
    void fires_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("passing");
        QTest::addColumn<bool>("fires");
        QTest::newRow("unset") << "" << "a" << 1 << false;
        QTest::newRow("named") << "a" << "a" << 1 << true;
        QTest::newRow("every passing") << "a" << "a" << 7 << true;
        // Names must match whole: a setting of "ab" does not fire "a", and (next row) a setting of
        // "a" does not fire "ab".
        QTest::newRow("other") << "ab" << "a" << 1 << false;
        QTest::newRow("prefix") << "a" << "ab" << 1 << false;
        QTest::newRow("nth") << "a:3" << "a" << 3 << true;
        QTest::newRow("before nth") << "a:3" << "a" << 2 << false;
        QTest::newRow("list") << "x, a:2" << "a" << 2 << true;
        QTest::newRow("bad count") << "a:z" << "a" << 1 << false;
    }
    void fires()
    {
        QFETCH(QString, setting);
        QFETCH(QString, name);
        QFETCH(int, passing);
        QFETCH(bool, fires);
        // The setting is handed in directly as a UTF-8 C string, so these rows do not depend on
        // the environment of the test process.
        QCOMPARE(vx::failpointFires(setting.toUtf8().constData(), name.toUtf8().constData(), passing), fires);
    }

    // The test binary runs itself as the child: it passes "b" once, then "a" twice.
    void killsTheProcess_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("killed");
        QTest::addColumn<QString>("output");
        // The child prints "a1" after passing "a" once and "a2" after the second passing, so a
        // fire at the second passing leaves only "a1" on the output.
        QTest::newRow("none") << "" << false << "a1 a2 done";
        QTest::newRow("first") << "a" << true << "";
        QTest::newRow("second") << "a:2" << true << "a1";
        QTest::newRow("never reached") << "a:3" << false << "a1 a2 done";
    }
    void killsTheProcess()
    {
        QFETCH(QString, setting);
        QFETCH(bool, killed);
        QFETCH(QString, output);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // VELTRIX_FAILPOINT carries the setting to the child, and VX_FAILPOINT_CHILD makes main
        // take the child path instead of running the tests.
        env.insert("VELTRIX_FAILPOINT", setting);
        env.insert("VX_FAILPOINT_CHILD", "1");
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {});
        // Ten seconds at most; a child that hangs fails the test here instead of blocking it.
        QVERIFY(p.waitForFinished(10000));
        // A fired point must end the child as a crash, not as a normal exit with a code.
        QCOMPARE(p.exitStatus() == QProcess::CrashExit, killed);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), output);
        // Standard error names the point only when it fired.
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()).contains("FAILPOINT a"), killed);
    }
};

int main(int argc, char **argv)
{
    // Child mode: no application object and no tests, just the fixed run of points "b", "a", "a".
    if (qEnvironmentVariableIsSet("VX_FAILPOINT_CHILD")) {
        vx::failpoint("b");
        for (int i = 1; i <= 2; ++i) {
            vx::failpoint("a");
            // No space before the first item, so a full run prints exactly "a1 a2 done".
            std::printf(i == 1 ? "a%d" : " a%d", i);
            // Flushes after each item so that what was printed before a fired point still reaches
            // the parent when the process ends at once.
            std::fflush(stdout);
        }
        std::printf(" done\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestFailpoint t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_failpoint.moc"
