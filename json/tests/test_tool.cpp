// jsonbag_tool: standard input to standard output, exit codes and error lines.
#include <QProcess>
#include <QTest>

class TestTool : public QObject {
    Q_OBJECT
private slots:
    void runs_data();
    void runs();
};

namespace {
// The path is fixed at compile time from VELTRIX_BIN_DIR.
const QString Tool = QStringLiteral(VELTRIX_BIN_DIR "/jsonbag_tool");
}

void TestTool::runs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");

    // Blanks are dropped and text after the top level is ignored, as in the parser. The output has
    // no trailing new line.
    QTest::newRow("compact") << QStringList() << QByteArray(" { \"a\" : [1, true,null] } tail")
                             << 0 << QByteArray("{\"a\":[1,true,null]}") << QByteArray();
    QTest::newRow("indented") << QStringList{"--indent"} << QByteArray("{\"a\":1,\"b\":[true,null]}") << 0
                              << QByteArray("{\r\n    \"a\":1,\r\n    \"b\":[\r\n        true,\r\n        null\r\n    ]\r\n}")
                              << QByteArray();
    QTest::newRow("UTF-8 text") << QStringList() << QByteArray("[\"Z\xc3\xab\xe8\xb0\xb7\xf0\x9f\x98\x80\"]") << 0
                                << QByteArray("[\"Z\xc3\xab\xe8\xb0\xb7\\uD83D\\uDE00\"]") << QByteArray();
    QTest::newRow("decimal") << QStringList{"--decimal"} << QByteArray("[0.10,1e2]") << 0 << QByteArray("[0.1,100]")
                             << QByteArray();
    // A parse error exits with 1 and prints Error, the signed error number and the description,
    // then a new line, on standard output. Standard error stays empty.
    QTest::newRow("parse error") << QStringList() << QByteArray("[1,,2]") << 1 << QByteArray("Error -2147182304: Empty value at character 3\n")
                                 << QByteArray();
    QTest::newRow("empty input") << QStringList() << QByteArray() << 1 << QByteArray("Error -2147182176: Expected either { or [ at character 1\n")
                                 << QByteArray();
    // Text that ends early prints error number 5, with no position.
    QTest::newRow("unterminated") << QStringList() << QByteArray("[\"a\"") << 1 << QByteArray("Error 5: Invalid procedure call or argument\n")
                                  << QByteArray();
    // A byte-order mark is not skipped: its character, at 1, is reported as neither { nor [.
    QTest::newRow("byte-order mark") << QStringList() << QByteArray("\xef\xbb\xbf{}") << 1
                                     << QByteArray("Error -2147182176: Expected either { or [ at character 1\n")
                                     << QByteArray();
    // An unknown option exits with 2, prints the usage line on standard error and prints nothing
    // on standard output.
    QTest::newRow("unknown option") << QStringList{"--pretty"} << QByteArray("[]") << 2 << QByteArray()
                                    << QByteArray("usage: jsonbag_tool [--indent] [--decimal] < input.json\n");
}

void TestTool::runs()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    QProcess tool;
    tool.start(Tool, arguments);
    QVERIFY2(tool.waitForStarted(), qPrintable(Tool));
    tool.write(input);
    // Closing the write channel gives the tool the end of its input.
    tool.closeWriteChannel();
    QVERIFY(tool.waitForFinished(30000));
    // NormalExit rules out a crash before the exit code is compared.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), exitCode);
    QCOMPARE(tool.readAllStandardOutput(), output);
    QCOMPARE(tool.readAllStandardError(), errors);
}

QTEST_GUILESS_MAIN(TestTool)
#include "test_tool.moc"
