// The entry and report windows on a desktop whose own font is 12 pt: their captions take
// the suite's default font and fit their controls (no half lines, no cut words).
#include <QtTest>

#include "frmbuystock.h"
#include "frmreport.h"
#include "pawnstate.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionButton>
#include <vx/button.h>
#include <vx/clock.h>
#include <vx/datepicker.h>
#include <vx/formkit.h>
#include <vx/testfolder.h>

using namespace pawn;

namespace {

// Where the control draws its caption, and the text drawn there.
struct Caption {
    QRect area;
    int flags = 0;
    QString text;
    QFont font;
};

Caption captionOf(QWidget *w)
{
    if (auto *b = qobject_cast<vx::Button *>(w)) {
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        return {b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b),
                int(Qt::AlignCenter | Qt::TextWordWrap), b->text(), b->font()};
    }
    if (auto *l = qobject_cast<QLabel *>(w))
        return {l->contentsRect(), int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0), l->text(),
                l->font()};
    if (auto *d = qobject_cast<vx::DatePicker *>(w)) {
        // The date's box inside the picker, less the line edit's own margin of 2 px a side.
        auto *edit = d->findChild<QLineEdit *>();
        const QRect box = edit->contentsRect().marginsRemoved(edit->textMargins()).adjusted(2, 0, -2, 0);
        return {box, int(Qt::AlignLeft | Qt::AlignVCenter), d->text(), d->font()};
    }
    return {};
}

// The caption's text drawn in its control's font lies wholly inside its area.
void verifyFits(QWidget *w, const QString &expected)
{
    QVERIFY2(w, qPrintable(expected));
    const Caption c = captionOf(w);
    QCOMPARE(c.text, expected);
    QCOMPARE(c.font.family(), vx::defaultFont().family());
    QCOMPARE(c.font.pointSizeF(), vx::defaultFont().pointSizeF());
    const QRect drawn = QFontMetrics(c.font).boundingRect(c.area, c.flags, c.text);
    QVERIFY2(c.area.contains(drawn),
             qPrintable(QStringLiteral("\"%1\" needs %2 x %3 px, has %4 x %5")
                            .arg(c.text)
                            .arg(drawn.width())
                            .arg(drawn.height())
                            .arg(c.area.width())
                            .arg(c.area.height())));
}

} // namespace

class TestCaptions : public QObject {
    Q_OBJECT
private slots:
    void entryCaptions_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Item Description") << "lblItemCaption" << "Item Description";
        QTest::newRow("Serial Number") << "lblSerialCaption" << "Serial Number";
        QTest::newRow("Re-Purchase Cost") << "lblRePurchaseCaption" << "Re-Purchase Cost";
    }
    void entryCaptions()
    {
        QFETCH(QString, control);
        QFETCH(QString, caption);
        vx::test::ProgramFolder folder;
        PawnState state;
        state.TransactionType = QStringLiteral("LOAN");
        frmBuyStock form(state);
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        verifyFits(form.findChild<QWidget *>(control), caption);
    }

    void reportBar()
    {
        vx::test::ProgramFolder folder;
        vx::Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
        PawnState state;
        frmReport form(state);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QLabel *customer = nullptr;
        for (QLabel *l : form.findChildren<QLabel *>())
            if (l->text() == QStringLiteral("Customer Name"))
                customer = l;
        verifyFits(customer, QStringLiteral("Customer Name"));
        verifyFits(form.dtStart, QStringLiteral("13 Dec 2026"));
        verifyFits(form.dtEnd, QStringLiteral("13 Dec 2026"));
    }
};

int main(int argc, char *argv[])
{
    // The desktop's own font, in place before the program makes its application object.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    QApplication app(argc, argv);
    TestCaptions test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_captions.moc"
