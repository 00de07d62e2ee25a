// make_demo <folder>: creates a demo program folder for the suite. Files that exist are
// kept as they are.
#include "demodata.h"

#include <vx/database.h>

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <exception>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    // Exactly one non-empty argument is accepted; anything else prints usage and returns 2, apart
    // from the 1 used when creation fails.
    if (args.size() != 2 || args.at(1).isEmpty()) {
        err << "Usage: make_demo <folder>\n"
               "Creates a demo program folder (existing files are kept).\n";
        return 2;
    }
    // Made absolute and cleaned first, so the last printed line names the folder in one form
    // however the argument was spelled.
    const QString folder = QDir::cleanPath(QDir(args.at(1)).absolutePath());
    try {
        const vx::demo::Result result = vx::demo::makeDemoFolder(folder, QDateTime::currentDateTime());
        for (const QString &path : result.created)
            out << "created " << path << '\n';
        for (const QString &path : result.kept)
            out << "kept    " << path << '\n';
    } catch (const vx::db::Error &e) {
        // vx::db::Error is caught ahead of std::exception and reports through description(); both
        // failures return 1.
        err << "make_demo: " << e.description() << '\n';
        return 1;
    } catch (const std::exception &e) {
        err << "make_demo: " << e.what() << '\n';
        return 1;
    }
    // Printed last, after every created and kept line; the tests read it as the final output line.
    out << folder << '\n';
    return 0;
}
