#include "mdmain.h"

#include "frmdispatch.h"
#include "frmdisplay.h"
#include "frmsplash.h"
#include "module1.h"

#include <QApplication>
#include <QRegularExpression>
#include <cmath>
#include <vx/numbers.h>
#include <vx/ini.h>
#include <vx/messages.h>
#include <vx/offthread.h>
#include <vx/paths.h>
#include <vx/safefile.h>

namespace kds {

namespace {

// Makes the exchange folders when missing and removes the temporaries that a writer killed
// earlier left in them, off the window's thread. The folder that could not be made, if any; a
// share that does not answer in time is left to the polls, which name it and try again.
void makeExchangeFolders(KdsState &s)
{
    const vx::OffThreadResult<QString> made = s.Shares.run<QString>(
        s.KdsPath,
        [kdsPath = s.KdsPath] {
            for (const QString &folder : {vx::paths::join(kdsPath, QStringLiteral("\\KDSorders")), KdsState::resultFolderOf(kdsPath)}) {
                if (!vx::paths::dirExists(folder) && !vx::paths::makeDir(folder))
                    return folder;
                vx::files::removeStaleTemporaries(vx::paths::resolve(folder));
            }
            return QString();
        },
        KdsState::ShareTimeoutMs);
    if (made.done() && !made.value.isEmpty()) {
        vx::MessageService::msgBox(QStringLiteral("The folder ") + made.value
                                       + QStringLiteral(" could not be created. The kitchen display cannot run without it."),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, QStringLiteral("Folder Error"));
        EndProgram(s);
    }
}

// The text starts with a number by the leading-number rule (blanks, tabs and line feeds
// left out): digits, after a sign or a decimal point too, or "&H" / "&O" with a digit.
bool StartsWithNumber(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("[ \\t\\n]")));
    static const QRegularExpression number(QStringLiteral("^(?:[+-]?\\.?[0-9]|&[Hh][0-9A-Fa-f]|&[Oo][0-7])"));
    return number.match(text).hasMatch();
}

} // namespace

std::int16_t ReadNumberSetting(KdsState &s, const QString &key, int defaultValue)
{
    const QString text = vx::ReadINI(s.iniFile(), QStringLiteral("SETTINGS"), key, defaultValue);
    // Read by the leading-number rule and rounded to a whole number (halves to the even one).
    const double value = StartsWithNumber(text) ? std::nearbyint(vx::LeadingNumber(text)) : std::nan("");
    if (!(value >= -32768 && value <= 32767)) {
        vx::MessageService::msgBox(QStringLiteral("The setting ") + key + QStringLiteral(" in ") + s.iniFile()
                                       + QStringLiteral(" is not a number from -32768 to 32767: \"") + text
                                       + QStringLiteral("\""),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, QStringLiteral("Settings Error"));
        EndProgram(s);
    }
    return std::int16_t(value);
}

void LoadSettings(KdsState &s)
{
    s.GridFontSize = ReadNumberSetting(s, QStringLiteral("GRID_FONTSIZE"), 11);
    s.GridRowHeight = ReadNumberSetting(s, QStringLiteral("ROWHEIGHT"), 28);
    s.QtyColumnWidth = ReadNumberSetting(s, QStringLiteral("COLQTY_WIDTH"), 50);
    s.DescColumnWidth = ReadNumberSetting(s, QStringLiteral("COLDESC_WIDTH"), 255);
    makeExchangeFolders(s);
}

void Main(KdsState &s)
{
    vx::MessageService::setAppTitle(QStringLiteral("Orderwall"));
    s.DisplayType = ReadNumberSetting(s, QStringLiteral("DISPLAY_TYPE"), 0);
    s.KdsPath = vx::ReadINI(s.posconfigFile(), QStringLiteral("PRINTER_SETUP"), QStringLiteral("KDSPATH"), s.AppDir);
    LoadSettings(s);

    auto *splash = new frmSplash();
    s.frmSplash = splash;
    splash->show();
    QApplication::processEvents();

    if (s.DisplayType == 0) {
        auto *display = new frmDisplay(s);
        s.frmDisplay = display;
        display->Form_Load();
        display->showMaximized();
    } else if (s.DisplayType == 1) {
        auto *dispatch = new frmDispatch();
        s.frmDispatch = dispatch;
        dispatch->show();
    }
}

} // namespace kds
