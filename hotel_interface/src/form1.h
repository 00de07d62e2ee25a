#pragma once
// The main window: the link to the hotel system, the in-house list, and posting the POS
// sale of Hotel.txt to the picked room.
#include "oneshot.h"
#include "posting.h"
#include "roomrules.h"
#include "salefiles.h"
#include "tcplink.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <vx/jsonbag.h>

namespace vx {
class Button;
class Grid;
}

namespace hotel {

struct RoomState;

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(RoomState &state, QWidget *parent = nullptr);
    ~Form1() override;

    RoomState &state;

    // Visible controls.
    QLabel *Label11 = nullptr;
    vx::Button *Label3 = nullptr;        // status panel
    QLabel *Label12 = nullptr;
    vx::Button *lblResult = nullptr;     // result panel
    vx::Grid *Grid1 = nullptr;
    QLineEdit *txtRes = nullptr;
    vx::Button *cmdProcess = nullptr;
    vx::Button *cmdReconnect = nullptr;
    vx::Button *cmdSetup = nullptr;
    vx::Button *cmdClose = nullptr;
    vx::Button *MyButton2 = nullptr;
    vx::Button *txtIP = nullptr;
    vx::Button *MyButton3 = nullptr;
    vx::Button *txtPort = nullptr;

    // Hidden holders.
    QPlainTextEdit *txtOriginal = nullptr;   // the last arrival
    QPlainTextEdit *txtSerialized = nullptr; // the last posting, or the re-serialised list
    // The exact texts behind the two boxes (a text box would change line ends and
    // no-break spaces): what is parsed, tested and sent.
    QString OriginalText;
    QString SerializedText;
    QLineEdit *txtItem = nullptr;            // the in-house request
    QLineEdit *txtDocket = nullptr;
    QLineEdit *txtTerminal = nullptr;
    QLineEdit *txtWaiter = nullptr;
    QLineEdit *txtDate = nullptr;
    QLineEdit *txtTime = nullptr;
    QLineEdit *txtTip = nullptr;
    QListWidget *lstItems = nullptr;

    QTimer Timer1;   // socket status, 300 ms
    QTimer Timer2;   // arrival of the in-house list, 500 ms
    // Ends the gathering of an in-house list, or judges a posting's reply without "Success"
    // as an error, once the hotel system has sent nothing for QuietMs.
    int QuietMs = 1000;
    OneShot QuietTimer;
    TcpLink Winsock1;
    // The reply to the posting sent on the link.
    PostingReply Reply;
    // The files shared with the POS, the history copies and the posting records.
    SaleFiles Files;

    vx::JsonBag Bag;
    // The in-house list as listed: parsed from the reply with its numbers kept as the texts
    // the hotel sent (Bag itself after a failed parse).
    vx::JsonBag ListBag;
    std::uint8_t CommState = 0;   // 1 in-house request, 2 posting, 0 after any arrival
    QString SelectedCustomer;
    QString SelectedSplit;
    bool Unloaded = false;        // the window was unloaded by Close or a successful posting
    // What has arrived so far of the in-house list (CommState 1); it may come in several reads.
    QString Gathered;
    JsonEnd ListEnd;
    bool ListArrived = false;     // a whole in-house list waits for Timer2
    QString SaleRefusal;          // why the loaded sale cannot be posted ("" when it can)
    // The bytes of Hotel.txt as the last listing loaded them (SaleLoaded: they could be read).
    QByteArray LoadedSale;
    bool SaleLoaded = false;
    // The sale and the pick as the last posting sent them: what a "Success" charged.
    struct Posting {
        QByteArray Sale;
        QString Reservation, Customer, Split;
    };
    Posting Posted;

    // Link (start, status, request, arrivals).
    void Form_Load();
    void StartProcess();
    void ConnectDB();
    void Timer1_Timer();
    void ExtractRoomData();
    void GetData();
    void Winsock1_DataArrival(qint64 bytesTotal);
    void QuietTimer_Timer();
    void cmdReconnect_Click();
    void Disconnect();

    // In-house list.
    void Timer2_Timer();
    void ParseExtractedData();
    void ParseData();
    void ListRooms();
    void Grid1_Click();

    // Posting.
    void loadSalesDetails();
    void cmdProcess_Click();
    void CreateDetail();
    void SendData();
    // The hotel charged the room: record, then the POS is told (TellCharged).
    void PostingCharged(PostingReply::When when);
    void PostingError();          // the reply holds no "Success"
    // History copy, "SUCCESS" for the POS, then the sale file goes (when it still holds the
    // sale charged).
    void TellCharged(const Posting &charged);
    // The history copy; false when it could not be made.
    bool CreateABackupOfTheFile(const Posting &charged);
    // Hotel.txt goes when it still holds the sale charged; otherwise the user is told.
    void RemoveChargedSale(const QByteArray &sale);
    void CreateSuccessNote(const QString &str);
    // Writes HOTEL_RESPONSE.TXT; when it cannot be written, says so and ends the program with
    // the fatal exit code, leaving the sale file and the posting record in place.
    void WriteResponse(const QString &str);
    void Unload();
    // The record of a posting of the sale with these bytes.
    std::optional<PostingRecord> EarlierPosting(const QByteArray &sale);
    // Records the state of the posting sent (Posted); false, with a message, when it cannot
    // be kept.
    bool RecordPosting(const QString &state);
    // Removes a HOTEL_RESPONSE.TXT and temporaries an earlier run left; when the answer file
    // cannot be removed, says so and ends the program with the fatal exit code.
    void RemoveEarlierResponse();
    // While a posting is outstanding, whether the user wants to `action` all the same.
    bool LeaveOutstandingPosting(const QString &action);
    void cmdClose_Click();

    // Set-up.
    void cmdSetup_Click();

private:
    void InHouseArrived(QString text);
    void ResetGathering();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
};

} // namespace hotel
