#include "mdmain.h"

#include "frmdispatch.h"
#include "frmdisplay.h"
#include "frmsplash.h"
#include "module1.h"

#include <QApplication>
#include <vx/ini.h>
#include <vx/messages.h>
#include <vx/paths.h>

namespace kds {

namespace {

void makeExchangeFolder(KdsState &s, const QString &folder)
{
    if (vx::paths::dirExists(folder))
        return;
    if (!vx::paths::makeDir(folder)) {
        vx::MessageService::msgBox(QStringLiteral("The folder ") + folder
                                       + QStringLiteral(" could not be created. The kitchen display cannot run without it."),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, QStringLiteral("Folder Error"));
        EndProgram(s);
    }
}

} // namespace

std::int16_t ReadNumberSetting(KdsState &s, const QString &key, int defaultValue)
{
    const QString text = vx::ReadINI(s.iniFile(), QStringLiteral("SETTINGS"), key, defaultValue);
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < -32768 || value > 32767) {
        vx::MessageService::msgBox(QStringLiteral("The setting ") + key + QStringLiteral(" in ") + s.iniFile()
                                       + QStringLiteral(" is not a whole number: \"") + text + QStringLiteral("\""),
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
    makeExchangeFolder(s, vx::paths::join(s.KdsPath, QStringLiteral("\\KDSorders")));
    makeExchangeFolder(s, s.resultFolder());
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
