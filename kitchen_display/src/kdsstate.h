#pragma once
// The kitchen display's program-wide state, shared by its windows. One instance per
// running program, so two stations can run side by side in one process.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>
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

    // A handler of a window may serve events (a wait off the window's thread, a prompt, a
    // print) and a window may be closed meanwhile. No window is deleted while any handler
    // runs: release() deletes it once the last running handler has returned. Every event of
    // the program's windows is connected through handler().
    class Handling {
    public:
        explicit Handling(KdsState &s) : m_state(s) { ++m_state.m_handlers; }
        ~Handling();
        Handling(const Handling &) = delete;
        Handling &operator=(const Handling &) = delete;

    private:
        KdsState &m_state;
    };
    std::function<void()> handler(std::function<void()> f);
    template <class W>
    std::function<void()> handler(W *window, void (W::*member)())
    {
        return handler([window, member] { (window->*member)(); });
    }
    // Deletes the window, closed by its caller, now when no handler runs, else after the last.
    void release(QWidget *window);

    KdsState();
    ~KdsState();   // deletes the windows left, released or not
    KdsState(const KdsState &) = delete;
    KdsState &operator=(const KdsState &) = delete;

    QString iniFile() const;            // program folder + "\KDS.INI"
    QString posconfigFile() const;      // program folder + "\Posdata\Posconfig.ini"
    QString ordersFolder() const;       // KdsPath + "\KDSOrders"
    QString resultFolder() const;       // KdsPath + "\KDSResult"
    QString databaseFile() const;       // KdsPath + "\Posdata\KDS.mdb"
    // The same below a KdsPath given: for work off the window's thread, which may outlive the
    // state when its share stopped answering, and so takes a copy of KdsPath.
    static QString ordersFolderOf(const QString &kdsPath);
    static QString resultFolderOf(const QString &kdsPath);
    static QString databaseFileOf(const QString &kdsPath);

private:
    int m_handlers = 0;
    std::vector<QPointer<QWidget>> m_released;
};

} // namespace kds
