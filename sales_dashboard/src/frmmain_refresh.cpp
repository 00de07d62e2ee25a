// The refresh cycle of frmMain: the first load, the "Refresh" button and the timed refresh.
#include "collect.h"
#include "dashstate.h"
#include "frmmain.h"
#include "frmupdating.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vx/grid.h>
#include <vx/messages.h>
#include <vx/numbers.h>
#include <vx/settings.h>
#include <vx/timerguard.h>

namespace dash {

bool KeepIntervalChar(int keyAscii)
{
    if (keyAscii < 0 || keyAscii > 255)
        return true;
    return keyAscii == 8 || (keyAscii >= 46 && keyAscii <= 57);
}

int IntervalMilliseconds(const QString &text)
{
    const double ms = std::round(vx::LeadingNumber(text) * 1000.0);
    if (!(ms > 0))
        return 0;
    if (ms >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(ms);
}

void frmMain::LoadTheDetail()
{
    if (m_refreshing || isClosed())
        return;   // a click or tick during the refresh's own event pass
    const vx::WindowLife::Handler running(m_life);
    collectOnce();
    if (isClosed() || m_pendingReport == Report::None)
        return;
    const Report report = std::exchange(m_pendingReport, Report::None);
    if (m_pendingRow < GridFin->rows())
        GridFin->setActiveCell(m_pendingRow, m_pendingCol);
    runReport(report);
}

void frmMain::collectOnce()
{
    m_refreshing = true;
    // The collection serves window events: "Exit" may close this window meanwhile (it is
    // deleted only after this handler), and the refresh then stops at its next step.
    struct Done {
        frmMain &w;
        ~Done()
        {
            UnloadUpdating(w.state);
            w.m_refreshing = false;
        }
    } done{*this};
    ShowUpdating(state);

    QString tablesError;
    QStringList tableFiles;
    const bool tablesCopied = CopyTheResdatFromMaster(
        state, MasterFolder, ShareWait{StationTimeoutMs(DashboardIniPath), m_life.openContext()}, &tablesError,
        &tableFiles);
    if (isClosed())
        return;   // the window was closed while the master was read
    // A copy that fails is said once, not at every refresh.
    if (!tablesError.isEmpty() && tablesError != m_tablesError)
        vx::MessageService::msgBox(QStringLiteral("The open tables of the master station could not be copied.\r\n")
                                       + tablesError,
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
    m_tablesError = tablesError;
    if (isClosed())
        return;
    if (tablesCopied) {
        ShowOpenTables();
        LoadTheOpenTables(tableFiles);
        SetupTableGrid();
    } else {
        ShowNoOpenTables();
    }

    CollectFinTotals(
        state, *GridLocs, *GridFin, LocationCount, DashboardIniPath,
        [this](int row) {
            if (frmUpdating *window = UpdatingWindow(state))
                window->lblTill->setText(progressText(row));
        },
        {}, m_life.openContext());
}

void frmMain::refreshWithTimerOff()
{
    if (m_refreshing || isClosed())
        return;
    const vx::WindowLife::Handler running(m_life);
    Timer1.stop();
    LoadTheDetail();
    if (!isClosed() && Timer1.interval() > 0)
        Timer1.start();   // on again unless the window was closed during the refresh
}

void frmMain::cmdRefresh_Click()
{
    refreshWithTimerOff();
}

void frmMain::Timer1_Timer()
{
    refreshWithTimerOff();
}

void frmMain::txtMin_Change()
{
    if (txtMin->text().isEmpty() || txtMin->text() == QLatin1String("0")) {
        const QSignalBlocker blocker(txtMin);
        txtMin->setText(QStringLiteral("1"));
    }
    vx::SaveSetting(QStringLiteral("VELTRIX"), QStringLiteral("COMMS"), QStringLiteral("dashboardTimer"), txtMin->text());
    Timer1.stop();
    Timer1.setInterval(IntervalMilliseconds(txtMin->text()));
    if (Timer1.interval() > 0)
        Timer1.start();
}

void frmMain::txtMin_KeyPress(int &KeyAscii)
{
    if (!KeepIntervalChar(KeyAscii))
        KeyAscii = 0;
}

} // namespace dash
