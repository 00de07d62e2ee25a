// The order screens' button bar on a desktop whose own font is 12 pt: the bar's captions
// take the suite's default font and fit their 75 px buttons.
#include <QtTest>

#include "form2.h"
#include "frmdisplay.h"
#include "kdsstate.h"

#include <QApplication>
#include <QStyleOptionButton>
#include <vx/button.h>
#include <vx/formkit.h>

using namespace kds;

class TestCaptions : public QObject {
    Q_OBJECT
private slots:
    void barButtons_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("caption");
        for (const char *form : {"frmDisplay", "Form2"}) {
            QTest::addRow("%s: Mark as Complete", form) << form << "cmdDone" << "Mark as Complete";
            QTest::addRow("%s: Clear Screen", form) << form << "cmdClear" << "Clear Screen";
        }
    }
    void barButtons()
    {
        QFETCH(QString, form);
        QFETCH(QString, control);
        QFETCH(QString, caption);
        KdsState state;
        frmDisplay display(state);
        Form2 eight(state);
        QWidget *window = form == "frmDisplay" ? static_cast<QWidget *>(&display) : static_cast<QWidget *>(&eight);
        vx::Button *b = nullptr;
        for (vx::Button *found : window->findChildren<vx::Button *>(control))
            if (found->window() == window)
                b = found;
        QVERIFY(b);
        QCOMPARE(b->caption(), caption);
        QCOMPARE(b->width(), 75);
        QCOMPARE(b->font().family(), vx::defaultFont().family());
        QCOMPARE(b->font().pointSizeF(), vx::defaultFont().pointSizeF());

        // Where the button draws its caption (word-wrapped, centred): every line whole.
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        const QRect area = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
        const QRect drawn = b->fontMetrics().boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, caption);
        QVERIFY2(area.contains(drawn), qPrintable(QStringLiteral("needs %1 x %2 px, has %3 x %4")
                                                      .arg(drawn.width())
                                                      .arg(drawn.height())
                                                      .arg(area.width())
                                                      .arg(area.height())));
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
