// The eight-panel order screen while the kitchen folder does not answer or its database is
// held by another program: the window keeps answering, nothing is half done, and the work is
// done once the folder answers again.
#include <QtTest>

#include "form2_fixture.h"

#include <QDir>
#include <QSemaphore>
#include <memory>
#include <vx/databaseholder.h>

using form2test::Station;
using kds::Form2;

namespace {

const QString Stalled = QStringLiteral("The kitchen folder %1 did not answer within 10 s; it is tried again.");

// The kitchen folder stops answering: a call of its share is left blocked, and every call of
// the share times out until that one has returned (after release()).
class StalledFolder {
public:
    explicit StalledFolder(kds::KdsState &s) : m_state(s)
    {
        const auto gate = m_gate;
        const vx::OffThreadResult<bool> blocked = s.Shares.run<bool>(s.KdsPath, [gate] {
            gate->acquire();
            return true;
        }, 1);
        m_stalled = blocked.waited == vx::Waited::TimedOut && s.Shares.busy(s.KdsPath);
    }
    ~StalledFolder() { release(); }
    bool stalled() const { return m_stalled; }
    // The share answers again once the blocked call has returned.
    bool release()
    {
        if (!m_released) {
            m_gate->release();
            m_released = true;
        }
        return QTest::qWaitFor([this] { return !m_state.Shares.busy(m_state.KdsPath); }, 30000);
    }

private:
    kds::KdsState &m_state;
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    bool m_stalled = false;
    bool m_released = false;
};

// One line of an order file (16 fields).
QString orderLine(const QString &description)
{
    return QStringList{description, "1", "", "0", "5", "C07", "", "1045", "", "", "", "77", "", "", "", "501"}.join(',');
}

// An order file in the program folder's KDSOrders, older than any settle period.
void dropOrderFile(Station &st, const QString &name, const QString &description)
{
    const QString relative = "KDSorders/" + name;
    st.folder.writeLines(relative, {orderLine(description)});
    QFile f(st.folder.file(relative));
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

QStringList pendingFiles(Station &st)
{
    return QDir(st.folder.file("KDSorders")).entryList(QDir::Files, QDir::Name);
}

// Every row of the kitchen database's order tables.
QStringList databaseRows(Station &st)
{
    QStringList rows;
    for (const char *table : {"tblOrder", "tblOrderItems"}) {
        vx::db::Recordset rs = st.db.query(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table));
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            QStringList values;
            for (int c = 0; c < rs.fieldCount(); ++c)
                values << rs.value(c).toString();
            rows << QString::fromLatin1(table) + ": " + values.join('|');
        }
    }
    return rows;
}

// What the panels show: order id and line marks of each shown panel.
QStringList panelsShown(Station &st)
{
    QStringList shown;
    for (int n = 1; n <= Form2::PanelCount; ++n) {
        if (st.form->Frame(n)->isHidden())
            continue;
        QStringList marks;
        for (int r = 1; r < st.form->Grid(n)->rows(); ++r)
            marks << st.form->Grid(n)->cellText(r, Form2::ColMark);
        shown << QString::number(n) + ":" + st.form->panel[n].lblID->text() + ":" + marks.join(',');
    }
    return shown;
}

// Loads the screen with order id on panel 1 and its first line selected; the test ticks.
Form2 &loadWithPanel(Station &st, int id)
{
    Form2 &f = st.load();
    st.pick(id);
    f.Grid(1)->clickCell(1, Form2::ColDescription);
    f.Timer1.stop();
    return f;
}

// The user's acts on the screen that reach the kitchen folder.
void act(Station &st, const QString &action, int otherOrder)
{
    Form2 &f = *st.form;
    if (action == "import tick")
        f.Timer1_Timer();
    else if (action == "list click")
        st.pick(otherOrder);
    else if (action == "line mark")
        f.Grid(1)->doubleClickCell(1, Form2::ColDescription);
    else if (action == "mark as complete")
        f.cmdDone->performClick();
    else if (action == "refresh")
        f.cmdNewOrder->performClick();
    else if (action == "filter")
        f.cmdFilter->performClick();
    else
        QFAIL(qPrintable("unknown action " + action));
}

} // namespace

class TestForm2Share : public QObject {
    Q_OBJECT
private slots:
    void stalledFolderChangesNothing_data();
    void stalledFolderChangesNothing();
    void listReadAtLoadIsTriedAgain();
    void heldDatabaseKeepsTheWindowAnswering_data();
    void heldDatabaseKeepsTheWindowAnswering();
    void windowClosedWhileWritingStoresNothing_data();
    void windowClosedWhileWritingStoresNothing();
};

void TestForm2Share::stalledFolderChangesNothing_data()
{
    QTest::addColumn<QString>("action");
    for (const char *action : {"import tick", "list click", "line mark", "mark as complete", "refresh", "filter"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

// Each act gives up after the time-out: the strip names the folder, no message box is shown,
// nothing is stored and the window keeps what it shows. The next tick, with the folder
// answering, imports what waited and hides the strip.
void TestForm2Share::stalledFolderChangesNothing()
{
    QFETCH(QString, action);

    Station st;
    const int shown = st.add("12", {{"Burger"}, {"Chips"}});
    const int other = st.add("4", {{"Pizza"}});
    Form2 &f = loadWithPanel(st, shown);
    dropOrderFile(st, "new.txt", "Soup");
    const QStringList rowsBefore = databaseRows(st);
    const QStringList panelsBefore = panelsShown(st);
    const QList<int> listBefore = st.listIds();
    QVERIFY(f.lblStatus->isHidden());

    StalledFolder stall(st.state);
    QVERIFY(stall.stalled());
    act(st, action, other);
    QVERIFY(st.form);
    QVERIFY(!f.lblStatus->isHidden());
    QCOMPARE(f.lblStatus->text(), Stalled.arg(st.state.KdsPath));
    QCOMPARE(f.lblStatus->geometry().bottom() + 1, f.Picture2->y());
    QVERIFY(st.messages.shown.empty());
    QCOMPARE(databaseRows(st), rowsBefore);
    QCOMPARE(pendingFiles(st), QStringList{"new.txt"});
    QCOMPARE(st.listIds(), listBefore);
    if (action != "refresh")   // "Refresh" hides the panels before it reads
        QCOMPARE(panelsShown(st), panelsBefore);
    QVERIFY(f.GridMenu->isHidden());

    QVERIFY(stall.release());
    f.Timer1_Timer();
    QVERIFY(f.lblStatus->isHidden());
    QVERIFY(st.messages.shown.empty());
    QCOMPARE(pendingFiles(st), QStringList());
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrderItems WHERE Description = 'Soup'"), 1);
    QCOMPARE(st.listIds().size(), 3);
    QCOMPARE(st.lines(shown, "Picked"), (QVariantList{0, 0}));
}

// The list read of the load times out: the list stays empty until a tick finds the folder
// answering, which reads it (the filter's company list too once asked for again).
void TestForm2Share::listReadAtLoadIsTriedAgain()
{
    Station st;
    const int a = st.add("12", {{"Burger"}});
    const int b = st.add("4", {{"Pizza"}});
    st.db.execute("UPDATE tblOrder SET DeliveryCo = 'Mr D' WHERE ID = ?", {b});

    StalledFolder stall(st.state);
    QVERIFY(stall.stalled());
    Form2 &f = st.load();
    f.Timer1.stop();
    QCOMPARE(st.listIds(), QList<int>());
    QCOMPARE(f.lblStatus->text(), Stalled.arg(st.state.KdsPath));
    f.Timer1_Timer();   // still stalled: nothing changes
    QCOMPARE(st.listIds(), QList<int>());
    QVERIFY(!f.lblStatus->isHidden());

    QVERIFY(stall.release());
    f.Timer1_Timer();
    QVERIFY(f.lblStatus->isHidden());
    QCOMPARE(st.listIds(), (QList<int>{a, b}));
    f.cmdFilter->performClick();
    QVERIFY(!f.GridMenu->isHidden());
    QCOMPARE(f.GridMenu->rows(), 3);   // no company, "Mr D"
    QCOMPARE(f.GridMenu->cellText(2, 1), QString("Mr D"));
    QVERIFY(st.messages.shown.empty());
}

void TestForm2Share::heldDatabaseKeepsTheWindowAnswering_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    QTest::newRow("import tick") << "import tick" << "The order files could not be saved in the kitchen database: ";
    QTest::newRow("line mark") << "line mark" << " Error :";
}

// Another program holds the kitchen database's write lock while the screen writes: the window
// serves its events during the wait, the write fails whole with one message, and succeeds once
// the lock is gone.
void TestForm2Share::heldDatabaseKeepsTheWindowAnswering()
{
    QFETCH(QString, action);
    QFETCH(QString, message);

    Station st;
    const int id = st.add("12", {{"Burger"}, {"Chips"}});
    Form2 &f = loadWithPanel(st, id);
    dropOrderFile(st, "new.txt", "Soup");
    const QStringList rowsBefore = databaseRows(st);

    {
        vx::test::DatabaseHolder holder(st.dbPath, 120000);
        QVERIFY(holder.holding());
        bool acting = false;
        bool servedWhileActing = false;
        QTimer::singleShot(0, &f, [&] { servedWhileActing = acting; });
        acting = true;
        act(st, action, 0);
        acting = false;
        QVERIFY(servedWhileActing);
        QCOMPARE(int(st.messages.shown.size()), 1);
        QVERIFY2(st.messages.shown[0].text.startsWith(message), qPrintable(st.messages.shown[0].text));
        QCOMPARE(databaseRows(st), rowsBefore);
        QCOMPARE(pendingFiles(st), QStringList{"new.txt"});
        QCOMPARE(f.Grid(1)->cellText(1, Form2::ColMark), QString());
        QVERIFY(f.lblStatus->isHidden());   // the folder answered
    }   // the holder ends: the lock is gone

    act(st, action, 0);
    if (action == "import tick") {
        QCOMPARE(pendingFiles(st), QStringList());
        QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrderItems WHERE Description = 'Soup'"), 1);
    } else {
        QCOMPARE(st.lines(id, "Picked"), (QVariantList{-1, 0}));
        QCOMPARE(f.Grid(1)->cellText(1, Form2::ColMark), QString("X"));
    }
    QCOMPARE(int(st.messages.shown.size()), 1);
}

void TestForm2Share::windowClosedWhileWritingStoresNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("line mark") << "line mark";
    QTest::newRow("mark as complete") << "mark as complete";
}

// The window goes away while its write waits for a lock held elsewhere: the call returns
// touching nothing of it, and the write, which gets the lock once the holder commits, is
// never stored.
void TestForm2Share::windowClosedWhileWritingStoresNothing()
{
    QFETCH(QString, action);

    Station st;
    const int id = st.add("12", {{"Burger"}, {"Chips"}});
    Form2 &f = loadWithPanel(st, id);
    const QStringList rowsBefore = databaseRows(st);

    vx::test::DatabaseHolder holder(st.dbPath, 2000);   // well within the write's busy wait
    QVERIFY(holder.holding());
    QTimer::singleShot(0, [&st] { delete st.form.data(); });
    if (action == "line mark")
        f.MarkItem(QString());
    else
        f.cmdDone_Click();
    QVERIFY(st.form.isNull());

    QVERIFY(holder.finish());
    QVERIFY(QTest::qWaitFor([&st] { return !st.state.Shares.busy(st.state.KdsPath); }, 30000));
    QCOMPARE(databaseRows(st), rowsBefore);
    QVERIFY(st.messages.shown.empty());
}

QTEST_MAIN(TestForm2Share)
#include "test_form2_share.moc"
