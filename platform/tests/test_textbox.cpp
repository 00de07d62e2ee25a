// The text box's key filter against every way text gets in.
#include <QtTest>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <vx/textbox.h>

namespace {

// An amount filter that looks at the box: Backspace, digits, and one ".".
struct AmountFilter {
    // The filter reads the box's current text so that it can refuse a second "." once one is
    // present.
    vx::TextBox *box;
    // Every code the filter was handed, in order, recorded before any change. The tests only check
    // that it is not empty.
    QList<int> seen;
    // KeyAscii is passed in and out: setting it to 0 refuses the character, and 8 (Backspace)
    // passes through unchanged.
    void operator()(int &KeyAscii)
    {
        seen.append(KeyAscii);
        const bool digit = KeyAscii >= '0' && KeyAscii <= '9';
        // For example, with the box holding "12.5", a "." gives point false, so KeyAscii becomes
        // 0.
        const bool point = KeyAscii == '.' && !box->text().contains(QLatin1Char('.'));
        if (!(KeyAscii == 8 || digit || point))
            KeyAscii = 0;
    }
};

// The routes by which text reaches the box. The data rows store them as int, and
// everyWayIsFiltered casts them back.
enum Way { Typed, CtrlV, ShiftInsert, MenuPaste, Drop, InputMethod, AsUser };

// Puts `text` into the box the given way.
void putIn(vx::TextBox &box, Way way, const QString &text)
{
    switch (way) {
    case Typed:
        // Typed text is sent one key per character, so the filter refuses keys singly. A newline
        // is sent as the Return key.
        for (const QChar ch : text) {
            if (ch == QLatin1Char('\n'))
                QTest::keyClick(&box, Qt::Key_Return);
            else
                QTest::keyClicks(&box, QString(ch));
        }
        break;
    case CtrlV:
        // The three paste routes first overwrite the system clipboard with the text.
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        break;
    case ShiftInsert:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&box, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case MenuPaste: {
        QGuiApplication::clipboard()->setText(text);
        // The test owns the returned menu; unique_ptr deletes it once the paste has run.
        std::unique_ptr<QMenu> menu(box.createContextMenu());
        QAction *paste = nullptr;
        // The last action whose text starts with "&Paste" is used. A failed QVERIFY here returns
        // from putIn and marks the test failed.
        for (QAction *a : menu->actions())
            if (a->text().startsWith(QLatin1String("&Paste")))
                paste = a;
        QVERIFY(paste);
        QVERIFY(paste->isEnabled());
        paste->trigger();
        break;
    }
    case Drop: {
        QMimeData data;
        data.setText(text);
        // The point is two pixels inside the right edge at mid-height; with the 300 by 30 box of
        // the test that is (298, 15).
        const QPoint at(box.width() - 2, box.height() / 2);   // after the text
        // A drag enter is sent before the drop, carrying the same data, as a real drag would.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &drop);
        break;
    }
    case InputMethod: {
        // A commit inserts the whole string in one event, without any key events.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(&box, &commit);
        break;
    }
    case AsUser:
        box.insertAsUser(text);
        break;
    }
}

} // namespace

class TestTextBox : public QObject {
    Q_OBJECT
private slots:
    void everyWayIsFiltered_data();
    void everyWayIsFiltered();
    void filterSeesTheTextAsItWouldStand();
    void filterMayChangeCharacters();
    void programTextIsNotFiltered();
    void refusedTextLeavesNoTrace();
    void keysThatAreNotCharacters();
    void withoutFilterItIsALineEdit();
};

void TestTextBox::everyWayIsFiltered_data()
{
    // The way column holds the Way as int. The other columns are the text before, the text given,
    // and the text expected after.
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("after");
    const struct { const char *name; Way way; } ways[] = {
        {"typed", Typed},   {"Ctrl+V", CtrlV}, {"Shift+Insert", ShiftInsert}, {"context menu", MenuPaste},
        {"drop", Drop},     {"input method", InputMethod}, {"as user", AsUser}};
    for (const auto &w : ways) {
        // Typed keys are refused one at a time, so good keys around a bad one stay in. The other
        // ways refuse the whole string if any character is refused. For example, "0.5" after
        // "12.5" typed gives '0' accepted, '.' refused and '5' accepted, so "12.505"; pasted, it
        // gives "12.5".
        const bool oneByOne = w.way == Typed;   // typed keys are dropped one at a time
        QTest::addRow("%s: amount", w.name) << int(w.way) << "" << "900.50" << "900.50";
        QTest::addRow("%s: minus sign", w.name) << int(w.way) << "" << "-900" << (oneByOne ? "900" : "");
        QTest::addRow("%s: second point", w.name) << int(w.way) << "12.5" << "0.5" << (oneByOne ? "12.505" : "12.5");
        QTest::addRow("%s: letter at the end", w.name) << int(w.way) << "7" << "5x" << (oneByOne ? "75" : "7");
        // Typed, the Return key reaches the filter as 13 and is refused, leaving "85". The other
        // ways pass the newline to the filter, it is refused, and nothing goes in.
        QTest::addRow("%s: line break", w.name) << int(w.way) << "" << "85\n" << (oneByOne ? "85" : "");
    }
}

void TestTextBox::everyWayIsFiltered()
{
    QFETCH(int, way);
    QFETCH(QString, before);
    QFETCH(QString, given);
    vx::TextBox box;
    // A fixed size gives the drop a known point after the text.
    box.resize(300, 30);
    AmountFilter filter{&box, {}};
    // The lambda holds filter by reference, so seen collects across every call.
    box.setKeyFilter([&filter](int &k) { filter(k); });
    box.setText(before);
    // With the cursor at the end, the given text goes after the before text.
    box.setCursorPosition(int(before.size()));
    box.show();
    // The box is shown and waited on so that keys, drops and input-method events reach a visible
    // widget.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy edited(&box, &QLineEdit::textEdited);

    putIn(box, Way(way), given);

    QTEST(box.text(), "after");
    // A textEdited signal must be emitted exactly when the text changed, so a wholly refused
    // insert emits nothing.
    QCOMPARE(edited.isEmpty(), box.text() == before);
    // Even a route whose text is refused must have passed through the filter.
    QVERIFY(!filter.seen.isEmpty());
}

void TestTextBox::filterSeesTheTextAsItWouldStand()
{
    vx::TextBox box;
    QStringList texts;
    box.setKeyFilter([&](int &) { texts.append(box.text() + QLatin1Char('|') + QString::number(box.cursorPosition())); });
    box.setText(QStringLiteral("AB"));
    box.setCursorPosition(1);
    QVERIFY(box.insertAsUser(QStringLiteral("xyz")));
    // The filter runs before each character with the text as it would stand at that point. For 'x'
    // the box is "AB" with the cursor at 1, for 'y' it is "AxB" at 2, and for 'z' it is "AxyB" at
    // 3.
    QCOMPARE(texts, QStringList({"AB|1", "AxB|2", "AxyB|3"}));
    QCOMPARE(box.text(), QStringLiteral("AxyzB"));
    QCOMPARE(box.cursorPosition(), 4);

    // Over a selection: the first character sees it, the next ones the text without it.
    texts.clear();
    // This selects "xyz", with the cursor at 4. The first character sees the selection still in
    // place; the second sees "A1B" with the cursor at 2.
    box.setSelection(1, 3);
    QVERIFY(box.insertAsUser(QStringLiteral("12")));
    QCOMPARE(texts.first(), QStringLiteral("AxyzB|4"));
    QCOMPARE(texts.last(), QStringLiteral("A1B|2"));
    QCOMPARE(box.text(), QStringLiteral("A12B"));

    // Past the length limit the rest is left out, as typed keys would be.
    box.setMaxLength(5);
    // The cursor sits after "A12" with length 4 and a limit of 5, so only '3' fits, giving
    // "A123B".
    box.setCursorPosition(3);
    QVERIFY(box.insertAsUser(QStringLiteral("345")));
    QCOMPARE(box.text(), QStringLiteral("A123B"));
}

void TestTextBox::filterMayChangeCharacters()
{
    vx::TextBox box;
    // The filter upper-cases letters, turns '#' into 8, which then deletes like Backspace, and
    // turns 0xE9 into 'E'.
    box.setKeyFilter([](int &k) {
        if (k >= 'a' && k <= 'z')
            k -= 32;
        else if (k == '#')
            k = 8;   // a backspace
        else if (k == 0xE9)
            k = 'E';
    });
    QGuiApplication::clipboard()->setText(QStringLiteral("ab#c\u00e9"));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    // The paste "ab#cé" gives A, then B, then a backspace removing B, then C, then E, so "ACE".
    QCOMPARE(box.text(), QStringLiteral("ACE"));
    QTest::keyClicks(&box, QStringLiteral("d#x"));
    // The typed keys "d#x" give D, a backspace removing D, then X.
    QCOMPARE(box.text(), QStringLiteral("ACEX"));
    QVERIFY(box.setTextAsUser(QStringLiteral("new")));
    QCOMPARE(box.text(), QStringLiteral("NEW"));
    box.undo();
    // One undo restores the text as it was before setTextAsUser, so the replacement counts as one
    // undo step.
    QCOMPARE(box.text(), QStringLiteral("ACEX"));
}

void TestTextBox::programTextIsNotFiltered()
{
    vx::TextBox box;
    int calls = 0;
    box.setKeyFilter([&](int &k) { ++calls; k = 0; });
    box.setText(QStringLiteral("-900"));
    box.insert(QStringLiteral("x"));
    // setText and insert from the program bypass the filter entirely, which calls staying 0
    // confirms.
    QCOMPARE(box.text(), QStringLiteral("-900x"));
    QCOMPARE(calls, 0);
    // setTextAsUser returns false when the filter refuses, and leaves the text unchanged.
    QVERIFY(!box.setTextAsUser(QStringLiteral("1")));
    QCOMPARE(box.text(), QStringLiteral("-900x"));
}

void TestTextBox::refusedTextLeavesNoTrace()
{
    vx::TextBox box;
    QSignalSpy changed(&box, &QLineEdit::textChanged);
    // A filter that writes to the box (as a form's handler may) before it refuses.
    box.setKeyFilter([&](int &k) {
        if (box.text().isEmpty())
            box.setText(QStringLiteral("0"));
        if (k == '-')
            k = 0;
    });
    box.setText(QStringLiteral("12"));
    box.setSelection(0, 1);
    changed.clear();
    // Here the text is not empty, so the filter does not write; the '-' is then refused. The whole
    // insertion is undone, leaving text, selection and textChanged as before.
    QVERIFY(!box.insertAsUser(QStringLiteral("5-")));
    QCOMPARE(box.text(), QStringLiteral("12"));
    QCOMPARE(box.selectedText(), QStringLiteral("1"));
    QVERIFY(changed.isEmpty());
    // An accepted text keeps what the handler did along the way.
    box.setText(QString());
    QVERIFY(box.insertAsUser(QStringLiteral("5")));
    // With the box empty, the filter's write of "0" stays, and the accepted '5' follows it.
    QCOMPARE(box.text(), QStringLiteral("05"));
}

void TestTextBox::keysThatAreNotCharacters()
{
    vx::TextBox box;
    QList<int> seen;
    box.setKeyFilter([&](int &k) {
        seen.append(k);
        if (k == 13)
            k = 0;
    });
    box.setText(QStringLiteral("123"));
    box.setCursorPosition(3);
    QSignalSpy returned(&box, &QLineEdit::returnPressed);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClick(&box, Qt::Key_Home);
    QTest::keyClick(&box, Qt::Key_Delete);
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);   // select all, not a character
    // Backspace reaches the filter as 8 and Return as 13. Home, Delete and Ctrl+A do not reach it.
    QCOMPARE(seen, QList<int>({8, 13}));
    // Starting from "123" with the cursor at 3, Backspace gives "12", Return is refused, Home
    // moves to 0, and Delete leaves "2".
    QCOMPARE(box.text(), QStringLiteral("2"));
    QCOMPARE(box.selectedText(), QStringLiteral("2"));
    // Because Return was refused, returnPressed is not emitted.
    QVERIFY(returned.isEmpty());
}

void TestTextBox::withoutFilterItIsALineEdit()
{
    vx::TextBox box;
    QGuiApplication::clipboard()->setText(QStringLiteral("-5 x"));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(&box, QStringLiteral("!"));
    // Without a filter, the pasted and typed characters all go in unchanged.
    QCOMPARE(box.text(), QStringLiteral("-5 x!"));
}

// QTEST_MAIN creates a QApplication, which the widget tests need.
QTEST_MAIN(TestTextBox)
#include "test_textbox.moc"
