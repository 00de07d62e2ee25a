// Plain rules: status texts, the port number, the sale file, the accountpost text, numbers of
// the in-house list, the reply wait, the history file name, the journal.
#include <QtTest>

#include "roomlinkjournal.h"
#include "roomrules.h"

#include <vx/clock.h>
#include <vx/testfolder.h>

using namespace hotel;

// Data-driven Qt tests of free functions from the rules and journal headers; each _data slot
// builds a table, and QtTest runs the matching slot once per row, pulling the columns in with
// QFETCH.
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
    void saleProblem_data();
    void saleProblem();
    void numbersAsText_data();
    void numbersAsText();
    void replyWait_data();
    void replyWait();
    void journalLine();
    void postingSuccess_data();
    void postingSuccess();
    void historyFileName_data();
    void historyFileName();
    void longHistoryFileName_data();
    void longHistoryFileName();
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
    // A state outside the listed ones gives empty text, and the error state reads the same as
    // closed.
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
    // A fraction is accepted and rounded half to even, so 80.5 gives 80 rather than 81.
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
    // A port of -1 in the table marks text that must fail, and the error out-parameter must then
    // hold "Type mismatch".
    if (port < 0) {
        QVERIFY(!got);
        QCOMPARE(error, QString("Type mismatch"));
    } else {
        QCOMPARE(got.value_or(-1), port);
    }
}

void TestRules::inHouseRequestIsTheBareText()
{
    // Checking 21 characters pins the text to exactly the quoted pair, with no enclosing braces
    // and no trailing newline.
    QCOMPARE(InHouseRequest.size(), 21);
    QCOMPARE(InHouseRequest, QString(R"("request" : "inhouse")"));
}

void TestRules::accountPost_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("resno");
    QTest::addColumn<QString>("split");
    QTest::addColumn<QString>("text");
    // The six fixed lines are docket, terminal, waiter, date, time and tip; every later line is
    // one sale line of five comma-separated fields.
    const QStringList head = {"1234", "Main Bar", "W1", "08/11/2019", "09:45", "15.00"};
    const QString start = R"({"request":"accountpost","resno":"65460","split":"A","docket":"1234","terminal":"Main Bar",)"
                          R"("waiter":"W1","date":"08/11/2019","time":"09:45",)";
    // The tip and unitcost go into the JSON unquoted, exactly as written, while qty stays a quoted
    // string.
    QTest::newRow("one line") << head + QStringList{"Coke,Beverages,Charge,2,25.00"} << "65460" << "A"
                              << start + R"("tip":15.00,"lineitems":[{"item":"Coke","category":"Beverages","type":"Charge","qty":"2","unitcost":25.00}]})";
    QTest::newRow("six lines") << head << "65460" << "A" << start + R"("tip":15.00,"lineitems":[]})";
    // Fields are taken by position after splitting at commas: a sixth field is dropped, and the
    // comma in "Hot, Drinks" shifts " Drinks" into type, "Charge" into qty and 1 into unitcost.
    QTest::newRow("two lines, extra field left out")
        << head + QStringList{"Coke,Beverages,Charge,2,25.00,x", "Tea,Hot, Drinks,Charge,1,12.00"} << "65460" << "A"
        << start + R"("tip":15.00,"lineitems":[{"item":"Coke","category":"Beverages","type":"Charge","qty":"2","unitcost":25.00},)"
                   R"({"item":"Tea","category":"Hot","type":" Drinks","qty":"Charge","unitcost":1}]})";
    // Because numbers are copied bare, an empty tip or unit cost leaves nothing after the colon;
    // AccountPostText does not check the sale.
    QTest::newRow("empty tip and unit cost unchanged")
        << QStringList{"1234", "Main Bar", "W1", "08/11/2019", "09:45", "", "Coke,Beverages,Charge,2,"} << "65460" << "A"
        << start + R"("tip":,"lineitems":[{"item":"Coke","category":"Beverages","type":"Charge","qty":"2","unitcost":}]})";
    // Missing fields come out empty: "" for the quoted strings, nothing at all for unitcost.
    QTest::newRow("short sale line gets empty fields")
        << head + QStringList{"Coke,Beverages"} << "65460" << "A"
        << start + R"("tip":15.00,"lineitems":[{"item":"Coke","category":"Beverages","type":"","qty":"","unitcost":}]})";
    // A quote in a value cannot add or change members.
    QTest::newRow("quotes and backslashes escaped")
        << QStringList{"1234", "Main \"Bar\"", "W\\1", "08/11/2019", "09:45", "15.00"} << R"(65460","resno":"1)" << "A"
        << R"({"request":"accountpost","resno":"65460\",\"resno\":\"1","split":"A","docket":"1234",)"
           R"("terminal":"Main \"Bar\"","waiter":"W\\1","date":"08/11/2019","time":"09:45","tip":15.00,"lineitems":[]})";
    // Windows-1252 characters go as they are (the link sends their bytes); any other as \u.
    QTest::newRow("outside Windows-1252 escaped")
        << QStringList{"1234", QString::fromUtf8("Caf\u00e9 \u0141\u00f3d\u017a \u017d\u20ac"), "W1", "08/11/2019", "09:45",
                       "15.00", QString::fromUtf8("T\u00ea,\U0001F600,\u0081,1,2.00")}
        << QString::fromUtf8("\u4e2d") << "A"
        << QString::fromUtf8(R"({"request":"accountpost","resno":"\u4e2d","split":"A","docket":"1234",)"
                             "\"terminal\":\"Caf\u00e9 \\u0141\u00f3d\\u017a \u017d\u20ac\","
                             R"("waiter":"W1","date":"08/11/2019","time":"09:45","tip":15.00,"lineitems":[)"
                             "{\"item\":\"T\u00ea\",\"category\":\"\\ud83d\\ude00\",\"type\":\"\\u0081\","
                             R"("qty":"1","unitcost":2.00}]})");
}

void TestRules::accountPost()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, resno);
    QFETCH(QString, split);
    QFETCH(QString, text);
    // SaleFromLines feeds AccountPostText, so these rows also check how the lines are split into a
    // sale.
    QCOMPARE(AccountPostText(SaleFromLines(lines), resno, split), text);
}

void TestRules::saleFromLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<int>("items");
    // The tip keeps its blanks, and only lines after the sixth become items.
    QTest::newRow("full") << QStringList{"1", "T", "W", "D", "H", " 5.00 ", "a,b,c,1,2", "d,e,f,1,2"} << " 5.00 " << 2;
    QTest::newRow("six") << QStringList{"1", "T", "W", "D", "H", "5.00"} << "5.00" << 0;
    // With fewer than six lines the tip is empty and no items are made.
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
    // An empty file has no docket line to compare against.
    if (!lines.isEmpty())
        QCOMPARE(s.Docket, lines[0]);
}

void TestRules::saleProblem_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("problem");   // after "The sale cannot be posted: "; "" none
    const QStringList head = {"1234", "Main Bar", "W1", "08/11/2019", "09:45"};
    QTest::newRow("complete") << head + QStringList{"15.00", "Coke,Beverages,Charge,2,25.00"} << "";
    // A tip of "0" with no sale lines is a complete sale.
    QTest::newRow("no sale lines") << head + QStringList{"0"} << "";
    QTest::newRow("blanks around numbers, extra field")
        << head + QStringList{" 5.00\t", "Coke,Beverages,Charge,2, 25.00 ,x"} << "";
    QTest::newRow("empty file") << QStringList{} << "Hotel.txt has no docket number (line 1).";
    QTest::newRow("five lines") << head << "Hotel.txt has no tip (line 6).";
    QTest::newRow("empty tip") << head + QStringList{""} << "the tip in Hotel.txt (line 6) is empty.";
    QTest::newRow("tip not a number") << head + QStringList{"15,00"} << "the tip in Hotel.txt (line 6) is not a number: 15,00";
    QTest::newRow("tip with a no-break space")
        << head + QStringList{QString::fromUtf8("15.00\u00a0")}
        << QString::fromUtf8("the tip in Hotel.txt (line 6) is not a number: 15.00\u00a0");
    QTest::newRow("short sale line") << head + QStringList{"1.00", "Coke,Beverages,Charge,2,1.00", "Tea,Hot"}
                                     << "sale line 2 of Hotel.txt (line 8) has no type.";
    // An empty line still yields one empty item field, so the first missing field is the category.
    QTest::newRow("empty sale line") << head + QStringList{"1.00", ""} << "sale line 1 of Hotel.txt (line 7) has no category.";
    // A quantity of only blanks counts as empty once trimmed.
    QTest::newRow("empty quantity") << head + QStringList{"1.00", "Coke,Beverages,Charge, ,1.00"}
                                    << "the quantity of sale line 1 of Hotel.txt (line 7) is empty.";
    QTest::newRow("empty unit cost") << head + QStringList{"1.00", "Coke,Beverages,Charge,2,"}
                                     << "the unit cost of sale line 1 of Hotel.txt (line 7) is empty.";
    // A number may not start with a redundant zero or end in a bare point, yet 0.00 and negative
    // values such as -0.5 pass.
    QTest::newRow("tip with a leading zero") << head + QStringList{"015.00"}
                                             << "the tip in Hotel.txt (line 6) is not a number: 015.00";
    QTest::newRow("zero tip, negative unit cost") << head + QStringList{"0.00", "Refund,Food,Charge,1,-0.5"} << "";
    QTest::newRow("unit cost with a leading zero") << head + QStringList{"1.00", "Coke,Beverages,Charge,2,00"}
                                                   << "the unit cost of sale line 1 of Hotel.txt (line 7) is not a number: 00";
    QTest::newRow("unit cost with a bare point") << head + QStringList{"1.00", "Coke,Beverages,Charge,2,25."}
                                                 << "the unit cost of sale line 1 of Hotel.txt (line 7) is not a number: 25.";
    QTest::newRow("unit cost not a number") << head + QStringList{"1.00", "Coke,Beverages,Charge,2,R25"}
                                            << "the unit cost of sale line 1 of Hotel.txt (line 7) is not a number: R25";
}

void TestRules::saleProblem()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, problem);
    // An empty expected text means no problem and is compared as it is; otherwise the fixed prefix
    // is put in front.
    QCOMPARE(SaleProblem(lines), problem.isEmpty() ? problem : "The sale cannot be posted: " + problem);
}

void TestRules::numbersAsText_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("text");
    // Every JSON number, whatever its form, becomes a string with its spelling kept, so a 20-digit
    // integer keeps every digit.
    QTest::newRow("numbers of every form")
        << R"({"a":[12345678901234567890,-1.50e+3,0,7E2]})"
        << R"({"a":["12345678901234567890","-1.50e+3","0","7E2"]})";
    // Digits inside strings, names and escaped quotes are left alone, so the scan must follow
    // string state and backslash escapes.
    QTest::newRow("digits inside strings and names untouched")
        << R"({"1":"2 \"3\" \\","n":4})" << R"({"1":"2 \"3\" \\","n":"4"})";
    // true, false, null and the original whitespace pass through unchanged.
    QTest::newRow("words and blanks") << "[ true , null,false,-5 ]" << R"([ true , null,false,"-5" ])";
}

void TestRules::numbersAsText()
{
    QFETCH(QString, json);
    QFETCH(QString, text);
    QCOMPARE(NumbersAsText(json), text);
}

void TestRules::replyWait_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("ms");
    // The setting is in seconds and yields milliseconds; empty, zero, 3601 and non-numeric text
    // all fall back to 30000 ms.
    QTest::newRow("none") << "" << 30000;
    QTest::newRow("seconds") << "2" << 2000;
    QTest::newRow("blanks around") << " 45 " << 45000;
    QTest::newRow("zero") << "0" << 30000;
    QTest::newRow("too long") << "3601" << 30000;
    QTest::newRow("not a number") << "5s" << 30000;
}

void TestRules::replyWait()
{
    QFETCH(QString, setting);
    QFETCH(int, ms);
    QCOMPARE(ReplyWaitMs(setting), ms);
}

void TestRules::journalLine()
{
    vx::test::ProgramFolder folder;   // has Posdata
    // The fixed clock makes the timestamp predictable; it is cleared again before the check, since
    // this class has no cleanup slot to do it.
    vx::Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(8, 0, 0)));
    // An empty message still writes a line.
    QVERIFY(WriteJournal(""));
    QVERIFY(WriteJournal("Loading..."));
    vx::Clock::clearFixed();
    // Each line is the quoted timestamp padded with three blanks, a comma, the quoted message and
    // CRLF, appended in call order.
    QCOMPARE(folder.readBytes("Posdata/RoomlinkJournal.txt"),
             QByteArray("\"02Mar2026 08:00:00   \",\"\"\r\n\"02Mar2026 08:00:00   \",\"Loading...\"\r\n"));
}

void TestRules::postingSuccess_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("success");
    QTest::newRow("exact") << "Success" << true;
    // Success is a case-sensitive substring test: "NoSuccessful" counts, while "SUCCESS" and
    // "success" do not.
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
    // The name joins Hotel, customer, reservation, split, date as ddMMMyyyy and time as hhmmss
    // with underscores.
    QTest::newRow("plain") << "Anna Smith" << "65460" << "Hotel_Anna Smith_65460_A_08Nov2019_094512.txt";
    // Slashes, backslashes and colons each become "_", so "../x" becomes ".._x" with no separator
    // left in it.
    QTest::newRow("separators and colon") << "A/B\\C:D" << "../x" << "Hotel_A_B_C_D_.._x_A_08Nov2019_094512.txt";
    // Tab, DEL and the C1 codes U+0081, U+008D and U+0090 each become one "_", giving five
    // underscores between A and B.
    QTest::newRow("control characters") << QString::fromUtf8("A\u0081\u008d\u0090\u007f\tB") << "1"
                                        << "Hotel_A_____B_1_A_08Nov2019_094512.txt";
    // The lone surrogate becomes "_", which with the following separator gives "__R".
    QTest::newRow("letters beyond Windows-1252 kept, a lone surrogate not")
        << QString::fromUtf8("\u0141\U0001F600") + QChar(0xD800) << "R" << QString::fromUtf8("Hotel_\u0141\U0001F600__R_A_08Nov2019_094512.txt");
}

void TestRules::historyFileName()
{
    QFETCH(QString, customer);
    QFETCH(QString, resno);
    QFETCH(QString, name);
    QCOMPARE(HistoryFileName(customer, resno, "A", QDateTime(QDate(2019, 11, 8), QTime(9, 45, 12))), name);
}

// A name that would pass the file system's limit is cut between characters, the customer
// first; the copy can then be made.
void TestRules::longHistoryFileName_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("resno");
    QTest::addColumn<QString>("customerKept");   // the start of the customer left in the name
    QTest::addColumn<QString>("resnoKept");
    // Worked limit: the fixed part takes 30 bytes, leaving 225 for customer and reservation; after
    // "65460" that is 220 bytes, or 110 two-byte é characters.
    const QString accented = QString(130, QChar(0xE9)) + QString(170, QLatin1Char('x'));   // 300 characters
    const QString fixed = "Hotel___A_08Nov2019_094512.txt";   // 30 bytes besides customer and reservation
    QTest::newRow("300 characters, 130 accented") << accented << "65460" << accented.left(110) << "65460";
    // Each emoji is 4 UTF-8 bytes and two UTF-16 units: 56 emoji are 224 bytes and fit beside "1",
    // while a 57th would need 228.
    QTest::newRow("pairs of surrogates not split")
        << QString::fromUtf8("\U0001F600").repeated(100) << "1" << QString::fromUtf8("\U0001F600").repeated(56) << "1";
    // Once the customer is cut to nothing, the reservation number is cut too, down to 225 nines.
    QTest::newRow("a long reservation number too") << QString(300, QLatin1Char('c')) << QString(300, QLatin1Char('9'))
                                                   << "" << QString(255 - fixed.size(), QLatin1Char('9'));
    // 224 c, "1" and the 30 fixed bytes make exactly 255, so nothing is cut.
    QTest::newRow("just fits") << QString(255 - fixed.size() - 1, QLatin1Char('c')) << "1"
                               << QString(255 - fixed.size() - 1, QLatin1Char('c')) << "1";
}

void TestRules::longHistoryFileName()
{
    QFETCH(QString, customer);
    QFETCH(QString, resno);
    QFETCH(QString, customerKept);
    QFETCH(QString, resnoKept);
    const QString name = HistoryFileName(customer, resno, "A", QDateTime(QDate(2019, 11, 8), QTime(9, 45, 12)));
    QCOMPARE(name, "Hotel_" + customerKept + "_" + resnoKept + "_A_08Nov2019_094512.txt");
    // The limit is counted in UTF-8 bytes, not characters.
    QVERIFY(name.toUtf8().size() <= 255);
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    // Creating the file in a temporary folder shows the file system accepts the name.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
}

// The end of the first value, with the text cut into two pieces at every place and fed one
// character at a time.
void TestRules::jsonEnd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("end");   // -1: not (yet) found
    QTest::addColumn<bool>("hopeless");
    // end is the index just past the first complete value, counted over all text fed so far: 9
    // after {"a":"}"}, with the brace inside the string ignored.
    QTest::newRow("bracket inside a string") << R"({"a":"}"}xyz)" << 9 << false;
    QTest::newRow("escaped quote and nesting") << R"([{"n":"a\"]b"},[1,[2]]]Success)" << 23 << false;
    // The string "c:\\" ends at the next quote because the backslash is itself escaped, so the
    // value ends at 12 and the trailing "]{" is not read.
    QTest::newRow("escaped backslash ends the string") << R"({"p":"c:\\"}]{)" << 12 << false;
    // Leading blanks, CR, LF and tab are skipped: 5 of them plus "{}" gives 7.
    QTest::newRow("blanks before") << "  \r\n\t{}tail" << 7 << false;
    QTest::newRow("incomplete") << R"({"rooms":[{"room":"101"})" << -1 << false;
    // hopeless is set when the first non-blank character cannot start an object or list, so more
    // text cannot help; empty text is not hopeless.
    QTest::newRow("not a list") << "rooms please {}" << -1 << true;
    QTest::newRow("empty") << "" << -1 << false;
}

void TestRules::jsonEnd()
{
    QFETCH(QString, text);
    QFETCH(int, end);
    QFETCH(bool, hopeless);
    // Cutting at every position from 0 to the size shows that a value split anywhere, even inside
    // an escape, is still found, with the second feed continuing the same finder's state.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        JsonEnd finder;
        qsizetype found = finder.feed(QStringView(text).left(cut));
        if (found < 0)
            found = finder.feed(QStringView(text).mid(cut));
        QVERIFY2(found == end, qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(found)));
        // hopeless must not depend on where the text was cut.
        QCOMPARE(finder.hopeless(), hopeless);
    }
    JsonEnd finder;
    qsizetype found = -1;
    // Feeding stops once a value is found, so text after it is never fed.
    for (const QChar c : text)
        if (found < 0)
            found = finder.feed(QStringView(&c, 1));
    QCOMPARE(found, qsizetype(end));
}

QTEST_GUILESS_MAIN(TestRules)
#include "test_rules.moc"
