/*
 * Starts the correction program: it holds a single-instance lock, clears leftover restore files,
 * then loads the correction window and runs the event loop.
 */
#include <QApplication>

#include "frmcorrection.h"
#include "mdopendatabase.h"

#include <vx/loadicon.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/programlock.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    vx::MessageService::setAppTitle(QStringLiteral("Tallyfix"));
    const vx::ProgramLock lock = vx::ProgramLock::holdOrExit(QStringLiteral("Tallyfix"));
    // This runs before the form loads, so a .restoring copy left by a killed restore is gone
    // before anything is opened.
    tally::RemoveRestoreLeftovers(vx::paths::appDir());
    tally::frmCorrection form(vx::paths::appDir());
    vx::LoadIcon(&form);
    form.Form_Load();
    form.showMaximized();
    return app.exec();
}
