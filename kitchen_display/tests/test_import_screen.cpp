// The picking station's import as seen and heard: the alert sound, the order screen after an
// import, the strip that names a kitchen folder that did not answer.
#include <QtTest>

#include "import_fixture.h"

#include <vx/screenshot.h>
#include <vx/twips.h>

using namespace importtest;

// QtTest runs each private slot below as a test, and soundImage_data supplies the rows that
// soundImage is run with, once per row.
class TestImportScreen : public QObject {
    Q_OBJECT
private slots:
    void soundImage_data();
    void soundImage();
    void missingSoundFileImportsSilently();
    void screenAfterImport();
    void stallIsNamedAboveTheBar();
};

void TestImportScreen::soundImage_data()
{
    // Each row gives the bytes written to SoundFile.wav and the bytes StoreSound is expected to
    // return for that file.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("image");
    // The explicit length of 12 keeps the embedded NUL bytes. Without a size, the QByteArray
    // constructor would stop at the first NUL and store only "RIFF\x10".
    QTest::newRow("as it is") << QByteArray("RIFF\x10\0\0\0WAVE", 12) << QByteArray("RIFF\x10\0\0\0WAVE", 12);
    // Only spaces are trimmed from the ends, and the NUL stops the trimming. Of the 12 bytes (2
    // spaces, "RIFF", 2 spaces, "x", space, NUL, space), the two leading spaces and the final
    // space go, which leaves the 9 bytes "RIFF  x \0".
    QTest::newRow("blanks trimmed") << QByteArray("  RIFF  x \0 ", 12) << QByteArray("RIFF  x \0", 9);
    QTest::newRow("only blanks") << QByteArray("    ") << QByteArray();
    // CR, LF and tab count as content rather than blanks, so the image equals the file byte for
    // byte.
    QTest::newRow("other white space kept") << QByteArray("\r\nRIFF\t") << QByteArray("\r\nRIFF\t");
}

void TestImportScreen::soundImage()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, image);
    // The file written here is the one that the relative, differently cased name in the second
    // comparison is expected to reach.
    vx::test::ProgramFolder folder;
    folder.writeBytes("SoundFile.wav", file);
    QCOMPARE(kds::frmDisplay::StoreSound(folder.file("SoundFile.wav")), image);
    QCOMPARE(kds::frmDisplay::StoreSound("\\soundfile.WAV"), image);   // any letter case, below the program folder
}

void TestImportScreen::missingSoundFileImportsSilently()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    // The folder never received SoundFile.wav, so StoreSound has no file to read and is expected
    // to give empty bytes rather than fail.
    p.form->alertSound = kds::frmDisplay::StoreSound(p.folder.file("SoundFile.wav"));
    QVERIFY(p.form->alertSound.isEmpty());
    p.drop("a.txt", ExampleOrder);
    p.tick();
    QVERIFY(messages.shown.empty());
    QCOMPARE(p.orderIds().size(), 1);
    // The player is called exactly once, with the empty image, so the order still arrives even
    // though no sound can be heard.
    QCOMPARE(sound.played, QList<QByteArray>{QByteArray()});   // handed over regardless; nothing audible
}

void TestImportScreen::screenAfterImport()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.form->Form_Load();
    // With the timer stopped, files are imported only by the explicit tick below, after all three
    // drops are in place.
    p.form->Timer1.stop();
    // Builds one comma-separated line of 16 fields per item: description, quantity, blank, item
    // type, table, cashier, customer, "20" plus the order number, three blanks, the order number,
    // three blanks and the item's last value. For example:
    // "Cheeseburger,2,,0,12,Maria,,201051,,,,1051,,,,101".
    const auto file = [](const QString &table, const QString &cashier, const QString &customer, const QString &orderNo,
                         const QList<QStringList> &items) {
        QStringList lines;
        for (const QStringList &i : items)
            lines << QStringList{i[0], i[1], "", i[2], table, cashier, customer, "20" + orderNo, "", "", "", orderNo,
                                 "", "", "", i[3]}
                         .join(',');
        return lines;
    };
    p.drop("1051.txt", file("12", "Maria", "", "1051",
                            {{"Cheeseburger", "2", "0", "101"}, {"No pickles", "1", "1", ""}, {"Fries large", "2", "0", "102"},
                             {"Cola 500ml", "2", "0", "103"}}));
    p.drop("1052.txt", file("4", "Tom", "J. Smith", "1052",
                            {{"Margherita 30cm", "1", "0", "201"}, {"Extra cheese", "1", "1", ""},
                             {"Garlic bread", "1", "0", "202"}}));
    p.drop("1053.txt", file("7", "Anna", "Mrs O'Brien", "1053",
                            {{"Fish & chips", "3", "0", "301"}, {"Tartare sauce", "3", "1", ""}, {"Lemonade", "2", "0", "302"}}));
    p.tick();
    p.form->resize(vx::twips(20220), vx::twips(10305 + 1095));

    QVERIFY(messages.shown.empty());
    const QList<int> ids = p.orderIds();
    QCOMPARE(ids.size(), 3);
    for (int id : ids)
        QVERIFY(p.shown(id));
    // After an import of orders that nobody has viewed, the new-orders button must be showing.
    QVERIFY(!p.form->cmdNew->isHidden());
    vx::saveScreenshot(p.form.get(), "orderwall", "frmDisplay_new_orders");
}

// A kitchen folder that did not answer is named in a strip just above the bar until it answers.
void TestImportScreen::stallIsNamedAboveTheBar()
{
    PickingStation p;
    p.form->resize(vx::twips(20220), vx::twips(10305 + 1095));
    p.form->show();
    // Waiting for exposure lets the layout settle, so the strip's geometry compared below is
    // final.
    QVERIFY(QTest::qWaitForWindowExposed(p.form.get()));
    p.form->noteStall("/srv/kitchen");
    QVERIFY(p.form->lblStatus->isVisibleTo(p.form.get()));
    QCOMPARE(p.form->lblStatus->text(), QString("The kitchen folder /srv/kitchen did not answer within 10 s; it is tried again."));
    // QRect::bottom() is top plus height minus one, so adding 1 places the strip's last pixel row
    // directly above Picture2, with no gap and no overlap.
    QCOMPARE(p.form->lblStatus->geometry().bottom() + 1, p.form->Picture2->y());
    QCOMPARE(p.form->lblStatus->width(), p.form->width());
    vx::saveScreenshot(p.form.get(), "orderwall", "frmDisplay_stalled");
    p.form->clearStall();
    // After clearStall the strip is hidden again, which frees the space above the bar.
    QVERIFY(p.form->lblStatus->isHidden());
}

// QTEST_MAIN builds the application object and runs the slots. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestImportScreen)
#include "test_import_screen.moc"
