// Plain rules: status texts, the port number, the accountpost text, the history file name.
#include <QtTest>

#include "roomrules.h"

using namespace hotel;

class TestRules : public QObject {
    Q_OBJECT
private slots:
    void statusText_data();
    void statusText();
    void portNumber_data();
    void portNumber();
    void inHouseRequestIsTheBareText();
    void accountPost_data();
    void accountPost();
    void saleFromLines_data();
    void saleFromLines();
    void postingSuccess_data();
    void postingSuccess();
    void historyFileName_data();
    void historyFileName();
    void jsonEnd_data();
    void jsonEnd();
};

void TestRules::statusText_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("closed") << 0 << "Not connected to the server";
    QTest::newRow("resolving") << 4 << "Resolving Host";
    QTest::newRow("connecting") << 6 << "Connecting to the server";
    QTest::newRow("connected") << 7 << "Connected to the server";
    QTest::newRow("peer closing") << 8 << "Peer is closing";
    QTest::newRow("error") << 9 << "Not connected to the server";
    QTest::newRow("unknown") << 10 << "";
}

void TestRules::statusText()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    QCOMPARE(StatusText(state), text);
}

void TestRules::portNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");   // -1: not a number
    QTest::newRow("digits") << "5050" << 5050;
    QTest::newRow("blanks around") << " 5050 " << 5050;
    QTest::newRow("half to even") << "80.5" << 80;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("digits and a letter") << "5050a" << -1;
}

void TestRules::portNumber()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    QString error;
    const auto got = PortNumber(text, &error);
    if (port < 0) {
        QVERIFY(!got);
        QCOMPARE(error, QString("Type mismatch"));
    } else {
        QCOMPARE(got.value_or(-1), port);
    }
}

void TestRules::inHouseRequestIsTheBareText()
{
    QCOMPARE(InHouseRequest.size(), 21);
    QCOMPARE(InHouseRequest, QString(R"("request" : "inhouse")"));
}

void TestRules::accountPost_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("resno");
    QTest::addColumn<QString>("split");
    QTest::addColumn<QString>("text");
    const QStringList head = {"1234", "Main Bar", "W1", "08/11/2019", "09:45", "15.00"};
    const QString start = R"({"request":"accountpost","resno":"65460","split":"A","docket":"1234","terminal":"Main Bar",)"
                          R"("waiter":"W1","date":"08/11/2019","time":"09:45",)";
    QTest::newRow("one line") << head + QStringList{"Coke,Beverages,Charge,2,25.00"} << "65460" << "A"
                              << start + R"("tip":15.00,"lineitems":[{"item":"Coke","category":"Beverages","type":"Charge","qty":"2","unitcost":25.00}]})";
    QTest::newRow("six lines") << head << "65460" << "A" << start + R"("tip":15.00,"lineitems":[]})";
    QTest::newRow("two lines, extra field left out")
        << head + QStringList{"Coke,Beverages,Charge,2,25.00,x", "Tea,Hot, Drinks,Charge,1,12.00"} << "65460" << "A"
        << start + R"("tip":15.00,"lineitems":[{"item":"Coke","category":"Beverages","type":"Charge","qty":"2","unitcost":25.00},)"
                   R"({"item":"Tea","category":"Hot","type":" Drinks","qty":"Charge","unitcost":1}]})";
    QTest::newRow("empty tip and unit cost unchanged")
        << QStringList{"1234", "Main Bar", "W1", "08/11/2019", "09:45", "", "Coke,Beverages,Charge,2,"} << "65460" << "A"
        << start + R"("tip":,"lineitems":[{"item":"Coke","category":"Beverages","type":"Charge","qty":"2","unitcost":}]})";
    QTest::newRow("short sale line gets empty fields")
        << head + QStringList{"Coke,Beverages"} << "65460" << "A"
        << start + R"("tip":15.00,"lineitems":[{"item":"Coke","category":"Beverages","type":"","qty":"","unitcost":}]})";
    // A quote in a value cannot add or change members.
    QTest::newRow("quotes and backslashes escaped")
        << QStringList{"1234", "Main \"Bar\"", "W\\1", "08/11/2019", "09:45", "15.00"} << R"(65460","resno":"1)" << "A"
        << R"({"request":"accountpost","resno":"65460\",\"resno\":\"1","split":"A","docket":"1234",)"
           R"("terminal":"Main \"Bar\"","waiter":"W\\1","date":"08/11/2019","time":"09:45","tip":15.00,"lineitems":[]})";
}

void TestRules::accountPost()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, resno);
    QFETCH(QString, split);
    QFETCH(QString, text);
    QCOMPARE(AccountPostText(SaleFromLines(lines), resno, split), text);
}

void TestRules::saleFromLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<int>("items");
    QTest::newRow("full") << QStringList{"1", "T", "W", "D", "H", " 5.00 ", "a,b,c,1,2", "d,e,f,1,2"} << " 5.00 " << 2;
    QTest::newRow("six") << QStringList{"1", "T", "W", "D", "H", "5.00"} << "5.00" << 0;
    QTest::newRow("three lines") << QStringList{"1", "T", "W"} << "" << 0;
    QTest::newRow("empty file") << QStringList{} << "" << 0;
}

void TestRules::saleFromLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, tip);
    QFETCH(int, items);
    const Sale s = SaleFromLines(lines);
    QCOMPARE(s.Tip, tip);
    QCOMPARE(s.Items.size(), items);
    if (!lines.isEmpty())
        QCOMPARE(s.Docket, lines[0]);
}

void TestRules::postingSuccess_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("success");
    QTest::newRow("exact") << "Success" << true;
    QTest::newRow("inside a longer text") << R"({"status":"NoSuccessful charge"})" << true;
    QTest::newRow("capitals") << "SUCCESS" << false;
    QTest::newRow("lower case") << "success" << false;
    QTest::newRow("other") << "Room not found" << false;
    QTest::newRow("empty") << "" << false;
}

void TestRules::postingSuccess()
{
    QFETCH(QString, reply);
    QFETCH(bool, success);
    QCOMPARE(IsPostingSuccess(reply), success);
}

void TestRules::historyFileName_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("resno");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Anna Smith" << "65460" << "Hotel_Anna Smith_65460_A_08Nov2019_094512.txt";
    QTest::newRow("separators and colon") << "A/B\\C:D" << "../x" << "Hotel_A_B_C_D_.._x_A_08Nov2019_094512.txt";
}

void TestRules::historyFileName()
{
    QFETCH(QString, customer);
    QFETCH(QString, resno);
    QFETCH(QString, name);
    QCOMPARE(HistoryFileName(customer, resno, "A", QDateTime(QDate(2019, 11, 8), QTime(9, 45, 12))), name);
}

// The end of the first value, with the text cut into two pieces at every place and fed one
// character at a time.
void TestRules::jsonEnd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("end");   // -1: not (yet) found
    QTest::addColumn<bool>("hopeless");
    QTest::newRow("bracket inside a string") << R"({"a":"}"}xyz)" << 9 << false;
    QTest::newRow("escaped quote and nesting") << R"([{"n":"a\"]b"},[1,[2]]]Success)" << 23 << false;
    QTest::newRow("escaped backslash ends the string") << R"({"p":"c:\\"}]{)" << 12 << false;
    QTest::newRow("blanks before") << "  \r\n\t{}tail" << 7 << false;
    QTest::newRow("incomplete") << R"({"rooms":[{"room":"101"})" << -1 << false;
    QTest::newRow("not a list") << "rooms please {}" << -1 << true;
    QTest::newRow("empty") << "" << -1 << false;
}

void TestRules::jsonEnd()
{
    QFETCH(QString, text);
    QFETCH(int, end);
    QFETCH(bool, hopeless);
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        JsonEnd finder;
        qsizetype found = finder.feed(QStringView(text).left(cut));
        if (found < 0)
            found = finder.feed(QStringView(text).mid(cut));
        QVERIFY2(found == end, qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(found)));
        QCOMPARE(finder.hopeless(), hopeless);
    }
    JsonEnd finder;
    qsizetype found = -1;
    for (const QChar c : text)
        if (found < 0)
            found = finder.feed(QStringView(&c, 1));
    QCOMPARE(found, qsizetype(end));
}

QTEST_GUILESS_MAIN(TestRules)
#include "test_rules.moc"
