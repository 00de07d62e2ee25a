// The main menu's buttons and the "Saved" notice in the point sizes they were designed in,
// fractions kept (Arial 21.75 is not 21).
#include <QtTest>

#include "frmsaved.h"
#include "mdiform1.h"
#include "pawnstate.h"

#include <vx/button.h>
#include <vx/screenshot.h>
#include <vx/testfolder.h>

using namespace pawn;

// Checks the fonts with exact QCOMPARE on family and pointSizeF. Because the comparison uses the
// floating-point size, a size rounded to a whole point fails. menuButtons builds the main window
// against a fresh PawnState; savedNotice also saves a screenshot of the notice.
class TestFormFonts : public QObject {
    Q_OBJECT
private slots:
    void menuButtons()
    {
        vx::test::ProgramFolder folder;
        PawnState state;
        MDIForm1 m(state);
        // findChildren searches recursively, so the count of six includes any vx::Button nested
        // deeper under Picture1, not only its direct children.
        const QList<vx::Button *> bar = m.Picture1->findChildren<vx::Button *>();
        QCOMPARE(bar.size(), 6);
        for (const vx::Button *b : bar) {
            QCOMPARE(b->font().family(), QStringLiteral("Arial"));
            QCOMPARE(b->font().pointSizeF(), 9.75);
        }
    }

    void savedNotice()
    {
        frmSaved notice;
        // Stopped before the checks so the notice's Timer cannot fire while its label is read and
        // photographed.
        notice.Timer.stop();
        QCOMPARE(notice.lblSaved->text(), QStringLiteral("Saved"));
        QCOMPARE(notice.lblSaved->font().family(), QStringLiteral("Arial"));
        QCOMPARE(notice.lblSaved->font().pointSizeF(), 21.75);
        vx::saveScreenshot(&notice, QStringLiteral("pledgebook"), QStringLiteral("frmSaved"));
    }
};

QTEST_MAIN(TestFormFonts)
#include "test_formfonts.moc"
