#pragma once
// The kitchen display's program-wide state, shared by its windows. One instance per
// running program, so two stations can run side by side in one process.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vx/database.h>
#include <vx/dbconnect.h>
#include <vx/offthread.h>

namespace vx { class Grid; }

namespace kds {

struct KdsState {
    QString AppDir;                    // the program folder

    vx::ConnectionPtr KdsConnection;   // created on first use, open only within an operation
    vx::db::Recordset KdsRecordset;

    std::int16_t DisplayType = 0;
    std::int16_t GridFontSize = 0;
    std::int16_t GridRowHeight = 0;
    std::int16_t QtyColumnWidth = 0;
    std::int16_t DescColumnWidth = 0;
    std::int16_t StationLocation = 0;  // 1 picking station, anything else dispatch
    QString KdsPath;                   // root of the kitchen database and exchange folders

    std::int16_t SelectedPanel = 0;    // 1..10, 0 before the first selection
    bool OrderRecalled = false;
    QString MessageReply;              // "OK" or "OVER"
    std::uint8_t ConfirmReply = 0;     // 0 yes, 1 no

    QPointer<vx::Grid> PrintGrid;
    QString PrintTableNo, PrintCashier, PrintTime, PrintCustomer;
    std::int16_t LargeScreenPanel = 0;

    // Windows; each is loaded while its pointer is set. The state deletes what is left.
    QPointer<QWidget> frmSplash, frmDisplay, frmDispatch, frmPrint, frmOldOrders,
        frmLargeScreen, frmSetup;

    // Calls on KdsPath (the exchange folders and the kitchen database), run off the window's
    // thread: a share that stops answering or a held lock never freezes a window.
    vx::ShareCalls Shares;
    static constexpr int ShareTimeoutMs = 10000;

    KdsState();
    ~KdsState();
    KdsState(const KdsState &) = delete;
    KdsState &operator=(const KdsState &) = delete;

    QString iniFile() const;            // program folder + "\KDS.INI"
    QString posconfigFile() const;      // program folder + "\Posdata\Posconfig.ini"
    QString ordersFolder() const;       // KdsPath + "\KDSOrders"
    QString resultFolder() const;       // KdsPath + "\KDSResult"
    QString databaseFile() const;       // KdsPath + "\Posdata\KDS.mdb"
};

} // namespace kds
