/*
 * Runs the hotel link window. It reads the address, port and reply wait from ROOMLINK.ini, opens a
 * TCP link, asks the hotel for its in-house list, shows the rooms in a grid, then posts the sale
 * from Hotel.txt to the room the user picks. CommState tells Winsock1_DataArrival where each read
 * goes: 1 while the list is gathered, 2 once a posting is under way, 0 otherwise. Timer1 polls the
 * socket until it connects or fails, and Timer2 polls until a whole list has arrived, then parses
 * and lists it. A posting is recorded before it is sent and again when PostingReply reports it
 * charged; the charge then leads to a history copy, the SUCCESS answer file and the removal of
 * Hotel.txt. Unloaded marks that the window has ended, and each path that waits on a question
 * checks it afterwards.
 */
#include "form1.h"

#include "frmsetup.h"
#include "roomlinkjournal.h"
#include "roomrules.h"
#include "roomstate.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextCursor>
#include <vx/formkit.h>
#include <vx/button.h>
#include <vx/failpoint.h>
#include <vx/clock.h>
#include <vx/colour.h>
#include <vx/grid.h>
#include <vx/ini.h>
#include <vx/loadicon.h>
#include <vx/jsonerror.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/programexit.h>
#include <vx/safefile.h>
#include <vx/textfile.h>
#include <vx/timerguard.h>
#include <vx/twips.h>


namespace hotel {

QString RoomlinkIni()
{
    // The path is rebuilt on each call, and Form_Load reads three settings through it.
    return vx::paths::join(vx::paths::appDir(), QStringLiteral("\\ROOMLINK.ini"));
}

namespace {

constexpr std::uint32_t DarkGrey = 0x404040;
constexpr std::uint32_t DarkBlue = 0x7F0000;
constexpr std::uint32_t LightYellow = 0x80FFFF;
constexpr std::uint32_t LightRed = 0x8080FF;
constexpr std::uint32_t LightGreen = 0x80FF80;
// Used as the title of the messages about posting to a room.
const QString RoomCharge = QStringLiteral("Room Charge");
const QString NotConnected = QStringLiteral("Not currently connected to host");

QFont arial(double points) { return vx::pointFont(QStringLiteral("Arial"), points); }

vx::Button *makeButton(QWidget *parent, const QString &name, const QString &caption, QRect geometry)
{
    return vx::newButton(parent, name, caption, geometry, arial(9.75));
}

// A disabled button that only shows a caption.
vx::Button *makePanel(QWidget *parent, const QString &name, const QString &caption, QRect geometry)
{
    auto *b = makeButton(parent, name, caption, geometry);
    b->setEnabled(false);
    b->setForeColor(DarkGrey);
    b->setBorderColor(DarkBlue);
    return b;
}

// Builds a widget that is never shown. The form owns it as its parent, and it carries sale details
// or texts between steps.
template <class T> T *hidden(QWidget *parent, const QString &name)
{
    auto *w = new T(parent);
    w->setObjectName(name);
    w->hide();
    return w;
}

} // namespace

Form1::Form1(RoomState &s, QWidget *parent)
    : QWidget(parent), state(s), QuietTimer(s.Clock), Reply(s.Clock)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("VELTRIX -  Roomlink integration"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(arial(9.75));
    resize(vx::twips(22290), vx::twips(9915));
    // Centred on the primary screen when there is one; with none, the position is left to the
    // window system.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Label11 = new QLabel(QStringLiteral("Current Status:"), this);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setGeometry(vx::twipsRect(405, 255, 3345, 330));
    vx::setTextColour(Label11, DarkGrey);
    Label3 = makePanel(this, QStringLiteral("Label3"), QString(), vx::twipsRect(360, 540, 4110, 420));
    Label12 = new QLabel(QStringLiteral("Result of the last communication"), this);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label12->setGeometry(vx::twipsRect(5850, 250, 3885, 330));
    vx::setTextColour(Label12, DarkGrey);
    Label12->hide();
    lblResult = makePanel(this, QStringLiteral("lblResult"), QString(), vx::twipsRect(5805, 540, 4110, 420));
    lblResult->hide();

    Grid1 = new vx::Grid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setGeometry(vx::twipsRect(360, 1035, 12570, 2310));
    Grid1->setCols(5);
    Grid1->setRows(1);
    Grid1->setReadOnly(true);
    Grid1->setSelectionModeCode(1);
    Grid1->setExtendLastCol(true);
    Grid1->setDefaultRowHeight(30);
    Grid1->setDefaultFont(QStringLiteral("Arial"), 9.75);
    Grid1->setGridColor(0xC0C0C0);
    Grid1->setBackColorBkg(0xE0E0E0);
    Grid1->setColumnWidthUnits(0, 12);
    // Row 0 is the heading row, and Grid1_Click ignores clicks on it through fixedRows.
    Grid1->setFixedRows(1);
    connect(Grid1, &vx::Grid::Click, this, &Form1::Grid1_Click);

    txtRes = new QLineEdit(this);
    txtRes->setObjectName(QStringLiteral("txtRes"));
    txtRes->setGeometry(vx::twipsRect(13005, 1035, 2535, 375));
    txtRes->setAlignment(Qt::AlignCenter);
    // The reservation is not typed: only Grid1_Click fills it, and cmdProcess_Click refuses to
    // post while it is empty.
    txtRes->setEnabled(false);

    cmdProcess = makeButton(this, QStringLiteral("cmdProcess"), QStringLiteral("Process"), vx::twipsRect(13005, 1485, 2535, 555));
    cmdProcess->setForeColor(0x0000FF);
    // Process stays disabled until ParseExtractedData finds a Hotel.txt to load.
    cmdProcess->setEnabled(false);
    cmdReconnect = makeButton(this, QStringLiteral("cmdReconnect"), QStringLiteral("Re-Connect"),
                              vx::twipsRect(13005, 2115, 2535, 555));
    cmdSetup = makeButton(this, QStringLiteral("cmdSetup"), QStringLiteral("Setup"), vx::twipsRect(13005, 2745, 2535, 555));
    cmdClose = makeButton(this, QStringLiteral("cmdClose"), QStringLiteral("Close"), vx::twipsRect(13005, 3375, 2535, 555));
    MyButton2 = makePanel(this, QStringLiteral("MyButton2"), QStringLiteral("IP Address"), vx::twipsRect(13005, 4410, 2535, 375));
    txtIP = makePanel(this, QStringLiteral("txtIP"), QString(), vx::twipsRect(13005, 4770, 2535, 375));
    MyButton3 = makePanel(this, QStringLiteral("MyButton3"), QStringLiteral("Port Number"), vx::twipsRect(13005, 5175, 2535, 375));
    txtPort = makePanel(this, QStringLiteral("txtPort"), QString(), vx::twipsRect(13005, 5535, 2535, 375));
    connect(cmdProcess, &vx::Button::Click, this, &Form1::cmdProcess_Click);
    connect(cmdReconnect, &vx::Button::Click, this, &Form1::cmdReconnect_Click);
    connect(cmdSetup, &vx::Button::Click, this, &Form1::cmdSetup_Click);
    connect(cmdClose, &vx::Button::Click, this, &Form1::cmdClose_Click);

    txtOriginal = hidden<QPlainTextEdit>(this, QStringLiteral("txtOriginal"));
    txtOriginal->setFont(QFont(QStringLiteral("Courier New")));
    txtSerialized = hidden<QPlainTextEdit>(this, QStringLiteral("txtSerialized"));
    txtItem = hidden<QLineEdit>(this, QStringLiteral("txtItem"));
    // txtItem holds the request that GetData sends once the link is up.
    txtItem->setText(InHouseRequest);
    txtDocket = hidden<QLineEdit>(this, QStringLiteral("txtDocket"));
    txtTerminal = hidden<QLineEdit>(this, QStringLiteral("txtTerminal"));
    txtWaiter = hidden<QLineEdit>(this, QStringLiteral("txtWaiter"));
    txtDate = hidden<QLineEdit>(this, QStringLiteral("txtDate"));
    txtTime = hidden<QLineEdit>(this, QStringLiteral("txtTime"));
    txtTip = hidden<QLineEdit>(this, QStringLiteral("txtTip"));
    lstItems = hidden<QListWidget>(this, QStringLiteral("lstItems"));

    // Neither timer starts here: Form_Load starts Timer2, and StartProcess starts Timer1. Timer1
    // polls the socket every 300 ms, and Timer2 checks every 500 ms whether a list has arrived.
    Timer1.setInterval(300);
    Timer2.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    connect(&Timer2, &QTimer::timeout, this, &Form1::Timer2_Timer);
    connect(&QuietTimer, &OneShot::timeout, this, &Form1::QuietTimer_Timer);
    connect(&Reply, &PostingReply::charged, this, &Form1::PostingCharged);
    connect(&Reply, &PostingReply::failed, this, &Form1::PostingError);
    connect(&Winsock1, &TcpLink::DataArrival, this, &Form1::Winsock1_DataArrival);
}

Form1::~Form1()
{
    // Every timer and the reply wait are stopped, so none of them fires into a window being
    // destroyed.
    Timer1.stop();
    Timer2.stop();
    QuietTimer.stop();
    Reply.linkRestarted();
}

// ---- link -------------------------------------------------------------------------------

void Form1::Form_Load()
{
    Timer2.start();
    Bag = vx::JsonBag();
    // Settings are read again on every load. A missing key gives an empty text, which ConnectDB
    // passes on to PortNumber.
    state.ServerIP = vx::ReadINI(RoomlinkIni(), QStringLiteral("settings"), QStringLiteral("IP"), QString());
    state.ServerPort = vx::ReadINI(RoomlinkIni(), QStringLiteral("settings"), QStringLiteral("Port"), QString());
    state.ReplyWaitMs =
        ReplyWaitMs(vx::ReadINI(RoomlinkIni(), QStringLiteral("settings"), QStringLiteral("ReplyWait"), QString()));
    txtIP->setCaption(state.ServerIP);
    txtPort->setCaption(state.ServerPort);
    vx::LoadIcon(this);
    WriteJournal(QString());
    WriteJournal(QStringLiteral("Loading..."));
    // A stale HOTEL_RESPONSE.TXT is removed before the link opens; when it cannot be removed,
    // RemoveEarlierResponse ends the program.
    RemoveEarlierResponse();
    StartProcess();
}

void Form1::StartProcess()
{
    // 1 marks the in-house list as awaited, so Winsock1_DataArrival adds every read to the
    // gathered text.
    CommState = 1;
    // A reply can only come on the link it was sent on.
    Reply.linkRestarted();
    // Leftovers of a list from an earlier link are dropped, and so is ListArrived, so Timer2
    // cannot parse them.
    ResetGathering();
    ListArrived = false;
    ConnectDB();
    Timer1.start();
}

void Form1::ConnectDB()
{
    WriteJournal(QStringLiteral("Start Connect to Server"));
    Timer1.start();
    QString error;
    // An invalid port fills error and skips the connect. A failure reported by Connect lands in
    // the same variable, so both reach the journal the same way, while Timer1 goes on showing the
    // socket state.
    const auto port = PortNumber(state.ServerPort, &error);
    if (port) {
        Winsock1.RemoteHost = state.ServerIP;
        Winsock1.RemotePort = *port;
        error = Winsock1.Connect();
    }
    if (!error.isEmpty())
        WriteJournal(QStringLiteral("Error in Module ConnectDB. Error ") + error);
}

void Form1::Timer1_Timer()
{
    // The guard handles Timer1 for this tick. Connected and Error call keepStopped to end the
    // polling, while PeerClosing closes the socket and keeps polling, so the next tick sees it
    // closed.
    vx::TimerGuard guard(Timer1);
    // Yellow while polling, turned red below once the link has failed.
    Label3->setBackColor(LightYellow);
    const int st = Winsock1.State();
    const QString text = StatusText(st);
    if (st == TcpLink::Connected) {
        guard.keepStopped();
        ExtractRoomData();
    } else if (st == TcpLink::PeerClosing) {
        Winsock1.Close();
    } else if (st == TcpLink::Error) {
        Winsock1.Close();
        guard.keepStopped();
        Label3->setBackColor(LightRed);
    }
    Label3->setCaption(text);
}

void Form1::ExtractRoomData()
{
    // Timer1 is stopped before the send so the request goes out once. processEvents lets pending
    // events, socket ones included, run before Timer2 starts waiting for the list.
    Timer1.stop();
    GetData();
    QCoreApplication::processEvents();
    Timer2.start();
}

void Form1::GetData()
{
    // Without a connection nothing is sent, and Label3 says so.
    if (Winsock1.State() == TcpLink::Connected)
        Winsock1.SendData(txtItem->text());
    else
        Label3->setCaption(NotConnected);
}

void Form1::Winsock1_DataArrival(qint64)
{
    const QString data = Winsock1.GetData();
    if (CommState == 1) {
        // The list may come in many reads: it is complete when its closing bracket has
        // arrived (anything glued after it is dropped), or when the hotel pauses.
        Gathered += data;
        // The result is used to cut Gathered, so it counts over everything gathered, not this read
        // alone, and up to and including the closing bracket. For example, with "[[1]]x" gathered,
        // left(5) keeps "[[1]]".
        const qsizetype end = ListEnd.feed(data);
        if (end >= 0)
            InHouseArrived(Gathered.left(end));
        else
            QuietTimer.start(QuietMs);
        return;
    }
    // Outside the list, Reply decides whether the read belongs to an awaited posting, and its text
    // so far is shown whole.
    if (Reply.arrival(data)) {
        txtOriginal->clear();
        OriginalText = Reply.text();
        txtOriginal->setPlainText(OriginalText);
        return;
    }
    // Nothing outstanding: shown, but not taken as a posting reply, and a list still
    // waiting to be listed stays as it arrived.
    if (!ListArrived) {
        txtOriginal->clear();
        OriginalText = data;
        txtOriginal->setPlainText(OriginalText);
    }
}

void Form1::QuietTimer_Timer()
{
    // This only acts while the list is still awaited; a pause with nothing gathered leaves
    // CommState at 1.
    if (CommState == 1 && !Gathered.isEmpty())
        InHouseArrived(Gathered);
}

// text is taken by value because QuietTimer_Timer passes Gathered itself, which ResetGathering
// empties on the next line.
void Form1::InHouseArrived(QString text)
{
    ResetGathering();
    CommState = 0;
    txtOriginal->clear();
    OriginalText = text;
    txtOriginal->setPlainText(OriginalText);
    ListArrived = true;
    WriteJournal(QStringLiteral("Comms 1 data received"));
    // Timer2_Timer parses only when this caption and ListArrived are both set.
    lblResult->setCaption(QStringLiteral("Received Data"));
}

void Form1::ResetGathering()
{
    QuietTimer.stop();
    Gathered.clear();
    ListEnd.reset();
}

void Form1::cmdReconnect_Click()
{
    WriteJournal(QStringLiteral("Reconnect Clicked"));
    // Unloaded is read after the question, as a reply may have ended the window while it was open.
    if (!LeaveOutstandingPosting(QStringLiteral("Re-Connect")) || Unloaded)
        return;
    // A socket left in any state but closed (also a dropped or failed link) is closed first,
    // so one press always starts a new connection.
    if (Winsock1.State() != TcpLink::Closed)
        Winsock1.Close();
    // Only the heading row is kept until the new list is shown.
    Grid1->setRows(1);
    lblResult->hide();
    Label12->hide();
    StartProcess();
}

void Form1::Disconnect()
{
    Winsock1.Close();
}

void Form1::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The height follows the screen, and the width stays as it is.
    if (const QScreen *screen = this->screen())
        Grid1->resize(Grid1->width(), screen->geometry().height() - vx::twips(2000));
}

void Form1::closeEvent(QCloseEvent *e)
{
    // The close box leaves no answer file; while the room may still be charged it asks first.
    // (A "Success" taken while the question is open has ended the window already.)
    if (!Unloaded && !LeaveOutstandingPosting(QStringLiteral("Close")) && !Unloaded) {
        e->ignore();
        return;
    }
    // The link and every timer stop, so no handler runs after the window has closed.
    Timer1.stop();
    Timer2.stop();
    QuietTimer.stop();
    Reply.linkRestarted();
    Winsock1.Close();
    QWidget::closeEvent(e);
}

// ---- in-house list ----------------------------------------------------------------------

void Form1::Timer2_Timer()
{
    vx::TimerGuard guard(Timer2);
    // The caption test keeps a posting's reply out: SendData clears the caption, and PostingError
    // and PostingCharged set other ones.
    if (ListArrived && lblResult->caption() == QLatin1String("Received Data")) {
        guard.keepStopped();
        ParseExtractedData();
    }
}

void Form1::ParseExtractedData()
{
    Timer2.stop();
    // ListArrived is cleared first, so each arrival is parsed once.
    ListArrived = false;
    ParseData();
    ListRooms();
    // Without a Hotel.txt the rooms are still listed, but Process stays disabled.
    if (Files.saleExists()) {
        WriteJournal(QStringLiteral("Reading Hotel file"));
        loadSalesDetails();
        cmdReconnect->setEnabled(true);
        cmdProcess->setEnabled(true);
        WriteJournal(QStringLiteral("File read"));
        // Only a sale that was read is looked up in the posting book, and a match warns before
        // anything is posted.
        if (const auto earlier = SaleLoaded ? EarlierPosting(LoadedSale) : std::nullopt) {
            WriteJournal(QStringLiteral("Sale already sent: ") + earlier->State);
            QString text = EarlierPostingText(*earlier);
            if (earlier->State == Charged)
                text += QStringLiteral("\r\n\r\nClose tells the POS that the sale was charged.");
            vx::MessageService::msgBox(text, vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, RoomCharge);
        }
    }
    Label3->setBackColor(LightGreen);
}

void Form1::ParseData()
{
    WriteJournal(QStringLiteral("Start parsing"));
    try {
        Bag.setJson(OriginalText);
    } catch (const vx::JsonError &e) {
        vx::MessageService::msgBox(QStringLiteral("Error ") + QString::number(e.number()) + QStringLiteral("\r\n\r\n")
                                       + e.description(),
                                   vx::MsgButtons::Ok, vx::MsgIcon::None, AppTitle);
        // ErrorPosition gives a 1-based position taken from the error text, and the one character
        // there is selected: position 5 selects from 4 to 5, the fifth character. characterCount
        // includes a closing paragraph mark, hence minus one, and a position outside the text
        // selects nothing.
        if (const auto p = ErrorPosition(e.description())) {
            QTextCursor c(txtOriginal->document());
            const int length = txtOriginal->document()->characterCount() - 1;
            if (*p >= 1 && *p <= length) {
                c.setPosition(*p - 1);
                c.setPosition(*p, QTextCursor::KeepAnchor);
                txtOriginal->setTextCursor(c);
            }
        }
        // ListRooms then works from the same Bag and reports what it cannot find.
        ListBag = Bag;
        return;
    }
    SerializedText = Bag.json();
    txtSerialized->setPlainText(SerializedText);
    // A second parse through NumbersAsText fills the grid; if that parse fails, the plain parse is
    // listed instead.
    try {
        ListBag = vx::JsonBag();
        ListBag.setJson(NumbersAsText(OriginalText));
    } catch (const vx::JsonError &) {
        ListBag = Bag;
    }
    WriteJournal(QStringLiteral("Data parsed"));
}

void Form1::ListRooms()
{
    WriteJournal(QStringLiteral("Start List Rooms"));
    try {
        // Bag items are counted from 1, and item 1 of the list holds the rooms.
        const vx::JsonBag rooms = ListBag.item(1).toBag();
        const int n = rooms.count();
        // The grid takes at most 32767 rooms. More raise Overflow, which the catch below reports
        // like any other error.
        if (n > 32767)
            throw vx::JsonError::runtime(vx::jsonerr::Overflow);
        Grid1->setRows(n + 1);
        for (int i = 1; i <= n; ++i) {
            const vx::JsonBag room = rooms.item(i).toBag();
            QString values[4];
            // All four values are read before any cell is written, so if a read throws, none of
            // this row's cells is written.
            for (int k = 1; k <= 4; ++k)
                values[k - 1] = room.item(k).toString();
            for (int k = 1; k <= 4; ++k)
                Grid1->setCellText(i, k, values[k - 1]);
            Grid1->setCellAlignment(i, 2, 6);
        }
        const QStringList headings = {QStringLiteral("Room"), QStringLiteral("Customer"), QStringLiteral("Res"),
                                      QStringLiteral("Split")};
        for (int k = 1; k <= 4; ++k) {
            Grid1->setCellText(0, k, headings[k - 1]);
            Grid1->setColumnAlignment(k, 10);
        }
        for (int i = 1; i <= n; ++i)
            Grid1->setCellAlignment(i, 2, 6);   // the column alignment above covers every cell
        // Column 0, set to 12 units in the constructor, has no heading. Columns 1 to 4 carry room,
        // customer, reservation and split.
        Grid1->setColumnWidthUnits(1, 200);
        Grid1->setColumnWidthUnits(2, 330);
        Grid1->setColumnWidthUnits(3, 160);
        WriteJournal(QStringLiteral("Rooms Listed"));
    } catch (const vx::JsonError &e) {
        const QString text = QStringLiteral("Error in listing rooms. Error ") + e.description();
        vx::MessageService::msgBox(text, vx::MsgButtons::Ok, vx::MsgIcon::None, AppTitle);
        WriteJournal(text);
    }
}

void Form1::Grid1_Click()
{
    const int r = Grid1->activeRow();
    // Only a room row is a customer (a click beside the cells keeps the last pick).
    if (r < Grid1->fixedRows() || r >= Grid1->rows())
        return;
    // Columns 2 to 4 are customer, reservation and split, as the headings name them.
    SelectedCustomer = Grid1->cellText(r, 2);
    txtRes->setText(Grid1->cellText(r, 3));
    SelectedSplit = Grid1->cellText(r, 4);
}

// ---- posting ----------------------------------------------------------------------------

void Form1::loadSalesDetails()
{
    lstItems->clear();
    const vx::files::ReadResult read = Files.readSale();
    // LoadedSale keeps the bytes even when the read failed; SaleLoaded tells whether they can be
    // used.
    SaleLoaded = read.ok();
    LoadedSale = read.bytes;
    // A second start by the POS compares its Hotel.txt with this.
    if (SaleLoaded) {
        // The mark holds the sale's hash. A failure to keep it is only journaled, and loading goes
        // on.
        if (const vx::files::Status kept = Files.keepLoadedMark(SaleHash(LoadedSale)); !kept)
            WriteJournal(QStringLiteral("Fingerprint of the sale not kept, as ") + kept.text());
    } else
        Files.clearLoadedMark();
    vx::failpoint("roomlink.sale-loaded");
    // Hotel.txt is decoded as windows-1252, and a file that could not be read gives no lines.
    const QStringList lines = read ? vx::text::splitLines(vx::text::decode1252(read.bytes)) : QStringList();
    const Sale sale = SaleFromLines(lines);
    // An empty SaleRefusal means the sale can be posted. Any other text is shown by
    // cmdProcess_Click and blocks the posting.
    SaleRefusal = read ? SaleProblem(lines)
                       : QStringLiteral("The sale cannot be posted: Hotel.txt cannot be read, as ")
                             + read.status.text(SaleFiles::SaleLimit) + QLatin1Char('.');
    // The hidden fields keep the sale until CreateDetail reads it back.
    txtDocket->setText(sale.Docket);
    txtTerminal->setText(sale.Terminal);
    txtWaiter->setText(sale.Waiter);
    txtDate->setText(sale.Date);
    txtTime->setText(sale.Time);
    txtTip->setText(sale.Tip);
    lstItems->addItems(sale.Items);
}

void Form1::cmdProcess_Click()
{
    // A posting that may charge the room is sent once: not again while its reply is awaited.
    if (Reply.outstanding()) {
        vx::MessageService::msgBox(QStringLiteral("The posting is waiting for the hotel's reply."), vx::MsgButtons::Ok,
                                   vx::MsgIcon::Information, RoomCharge);
        return;
    }
    // The checks run in this order: a reply awaited, a customer chosen, the sale postable, the
    // user's confirmation, then a warning when the posting book already holds this sale.
    if (txtRes->text().isEmpty()) {
        vx::MessageService::msgBox(QStringLiteral("Select a customer.      "), vx::MsgButtons::Ok,
                                   vx::MsgIcon::Information, RoomCharge);
        return;
    }
    if (!SaleRefusal.isEmpty()) {
        WriteJournal(SaleRefusal);
        vx::MessageService::msgBox(SaleRefusal, vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, RoomCharge);
        return;
    }
    if (vx::MessageService::msgBox(QStringLiteral("You are posting the sale to this customer: ") + SelectedCustomer,
                                   vx::MsgButtons::YesNo, vx::MsgIcon::Information, RoomCharge)
        == vx::MsgResult::No)
        return;
    // Bytes identical to an earlier posting's sale find it through the hash, whatever state that
    // posting is in.
    if (const auto earlier = EarlierPosting(LoadedSale)) {
        if (vx::MessageService::msgBox(EarlierPostingText(*earlier) + QStringLiteral("\r\n\r\nPost it again?"),
                                       vx::MsgButtons::YesNo, vx::MsgIcon::Exclamation, RoomCharge, 1)
            != vx::MsgResult::Yes)
            return;
    }
    // A late "Success" taken while a question was open has told the POS and ended the window.
    if (Unloaded)
        return;
    // The result panels appear only once a posting is sent.
    lblResult->show();
    Label12->show();
    txtOriginal->clear();
    OriginalText.clear();
    WriteJournal(QStringLiteral("PROCESS ROOM: ") + txtRes->text());
    CreateDetail();
    SendData();
}

void Form1::CreateDetail()
{
    Sale sale;
    sale.Docket = txtDocket->text();
    sale.Terminal = txtTerminal->text();
    sale.Waiter = txtWaiter->text();
    sale.Date = txtDate->text();
    sale.Time = txtTime->text();
    sale.Tip = txtTip->text();
    for (int i = 0; i < lstItems->count(); ++i)
        sale.Items.append(lstItems->item(i)->text());
    // The reservation and split come from the grid pick; the rest comes from the loaded sale.
    SerializedText = AccountPostText(sale, txtRes->text(), SelectedSplit);
    txtSerialized->setPlainText(SerializedText);
    WriteJournal(QStringLiteral("File Created"));
}

void Form1::SendData()
{
    // Any value but 1 sends the reads that follow to Reply, and 2 marks the posting as under way.
    CommState = 2;
    WriteJournal(QStringLiteral("Start file send"));
    if (Winsock1.State() == TcpLink::Connected) {
        lblResult->setCaption(QString());
        // Posted fixes what was sent, so PostingCharged records and reports this sale even if the
        // grid pick changes meanwhile.
        Posted = {LoadedSale, txtRes->text(), SelectedCustomer, SelectedSplit};
        // Recorded before it goes out: a crash after the send must not let it go out again.
        if (!RecordPosting(Sent)) {
            CommState = 0;
            return;
        }
        // The timing is set and sent() is called before the data goes out, so a reply arriving at
        // once is already awaited.
        Reply.QuietMs = QuietMs;
        Reply.ReplyWaitMs = state.ReplyWaitMs;
        Reply.sent();
        Winsock1.SendData(SerializedText);
        vx::failpoint("roomlink.after-send");
    } else {
        WriteJournal(NotConnected);
        Label3->setCaption(NotConnected);
    }
}

void Form1::PostingError()
{
    // The Sent record stays, so this sale, brought again, warns before it is posted.
    CommState = 0;
    lblResult->setCaption(QStringLiteral("Error"));
    WriteJournal(QStringLiteral("Comms2 Error "));
}

void Form1::PostingCharged(PostingReply::When when)
{
    CommState = 0;
    lblResult->setCaption(QStringLiteral("Success"));
    if (when == PostingReply::AfterError)
        WriteJournal(QStringLiteral("Comms2 Success after an error was shown"));
    else if (when == PostingReply::AfterWait)
        WriteJournal(QStringLiteral("Comms2 Success after the reply wait"));
    // A failure here is journaled inside RecordPosting, and the charge is still reported to the
    // POS.
    RecordPosting(Charged);
    TellCharged(Posted);
    // Only a late charge needs a message; within the wait the window just closes.
    if (when != PostingReply::WithinWait)
        vx::MessageService::msgBox(QStringLiteral("The hotel has now reported the sale as charged to reservation ")
                                       + Posted.Reservation + QStringLiteral(" (") + Posted.Customer
                                       + QStringLiteral("), after the error shown before. The POS is told."),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Information, RoomCharge);
    Unload();
}

void Form1::TellCharged(const Posting &charged)
{
    // The copy is written first, so the sale is saved before its file may go.
    const bool copied = CreateABackupOfTheFile(charged);
    // WriteResponse calls ProgramExit::endProgram when the answer file cannot be written.
    WriteResponse(QStringLiteral("SUCCESS"));
    vx::failpoint("roomlink.after-response");
    // The sale file goes only once the POS can learn of the charge; its record stays, so the
    // same sale brought again is not charged again without a warning.
    if (copied) {
        WriteJournal(QStringLiteral("Backup file created"));
        RemoveChargedSale(charged.Sale);
    }
}

void Form1::RemoveChargedSale(const QByteArray &sale)
{
    // removeSale gets the bytes that were charged, and its result tells apart a file that was
    // removed, changed, gone or could not be removed.
    const SaleFiles::RemovalResult result = Files.removeSale(sale);
    QString text;
    switch (result.removal) {
    case SaleFiles::Removal::Removed:
        return;
    case SaleFiles::Removal::Changed:
        WriteJournal(QStringLiteral("Hotel.txt not removed: it holds another sale"));
        text = QStringLiteral("The sale was charged to the room, but Hotel.txt now holds another sale, written after "
                              "this one was loaded. That sale was not sent; Hotel.txt is left as it is.");
        break;
    case SaleFiles::Removal::Gone:
        WriteJournal(QStringLiteral("Hotel.txt not removed: it is gone"));
        text = QStringLiteral("The sale was charged to the room, but Hotel.txt was removed after the sale was "
                              "loaded. Its copy in Roomlink_History holds the sale charged.");
        break;
    case SaleFiles::Removal::Failed:
        WriteJournal(QStringLiteral("Hotel.txt not removed, as ") + result.status.text());
        text = QStringLiteral("The sale was charged to the room, but Hotel.txt could not be removed, as ")
               + result.status.text() + QStringLiteral(". The record of the posting is kept, so the sale is not "
                                                       "posted again without a warning.");
        break;
    }
    vx::MessageService::msgBox(text, vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, AppTitle);
}

bool Form1::CreateABackupOfTheFile(const Posting &charged)
{
    // The name is built from the posting's customer, reservation and split and the time now.
    const QString name = HistoryFileName(charged.Customer, charged.Reservation, charged.Split, vx::Clock::now());
    // processEvents keeps the window answering between the file steps.
    if (Files.makeHistoryFolder())
        QCoreApplication::processEvents();
    const bool copied = Files.writeHistoryCopy(name, charged.Sale);
    QCoreApplication::processEvents();
    // Without its copy the sale file stays where it is. The room is charged all the same.
    if (!copied) {
        WriteJournal(QStringLiteral("Backup file not created: ") + name);
        vx::MessageService::msgBox(QStringLiteral("The sale was charged to the room, but its copy could not be "
                                                  "saved in Roomlink_History as ")
                                       + name + QStringLiteral(". Hotel.txt is left in place."),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, AppTitle);
    }
    return copied;
}

std::optional<PostingRecord> Form1::EarlierPosting(const QByteArray &sale)
{
    // A PostingBook is built on each lookup, and the sale is found by the hash of its bytes.
    return PostingBook(Files.recordPath()).find(SaleHash(sale));
}

bool Form1::RecordPosting(const QString &state)
{
    // The record is keyed by the hash of the sent bytes and carries the reservation, customer and
    // split; put returns an empty text on success.
    const QString failure = PostingBook(Files.recordPath())
                                .put({SaleHash(Posted.Sale), state, QString(), Posted.Reservation, Posted.Customer,
                                      Posted.Split});
    if (failure.isEmpty())
        return true;
    WriteJournal(QStringLiteral("Posting record not written: ") + failure);
    // A charge that cannot be recorded keeps the record of its send ("SENT").
    if (state == Sent)
        vx::MessageService::msgBox(
            QStringLiteral("The posting was not sent: ROOMLINK_POSTING.TXT could not be written, as ") + failure
                + QLatin1Char('.'),
            vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, RoomCharge);
    return false;
}

void Form1::RemoveEarlierResponse()
{
    bool removed = false;
    // removed reports that a file was there and went, while the returned status tells whether
    // clearing worked.
    const vx::files::Status cleared = Files.clearEarlierRun(&removed);
    if (removed)
        WriteJournal(QStringLiteral("HOTEL_RESPONSE.TXT of an earlier run removed"));
    if (cleared)
        return;
    const QString reason = cleared.text();
    WriteJournal(QStringLiteral("HOTEL_RESPONSE.TXT of an earlier run not removed, as ") + reason);
    vx::MessageService::msgBox(QStringLiteral("HOTEL_RESPONSE.TXT, left by an earlier run, cannot be removed, as ")
                                   + reason
                                   + QStringLiteral(". The POS would read it as this sale's answer, so nothing is "
                                                    "posted. Remove it, then start Roomlink again."),
                               vx::MsgButtons::Ok, vx::MsgIcon::Critical, AppTitle);
    vx::ProgramExit::endProgram(vx::ExitFatal);
}

bool Form1::LeaveOutstandingPosting(const QString &action)
{
    // The question waits modally, and meanwhile Reply may still take a charge and unload the
    // window, so callers check Unloaded afterwards.
    return !Reply.outstanding()
           || vx::MessageService::msgBox(QStringLiteral("The posting is still waiting for the hotel's reply: the "
                                                        "room may be charged. ")
                                             + action + QStringLiteral(" all the same?"),
                                         vx::MsgButtons::YesNo, vx::MsgIcon::Exclamation, RoomCharge, 1)
                  == vx::MsgResult::Yes;
}

void Form1::WriteResponse(const QString &str)
{
    const vx::files::Status written = Files.writeAnswer(str);
    if (written)
        return;
    const QString reason = written.text();
    WriteJournal(QStringLiteral("HOTEL_RESPONSE.TXT not written: ") + str + QStringLiteral(", as ") + reason);
    // Only SUCCESS gets the longer text, as the room has already been charged.
    const QString text = str == QLatin1String("SUCCESS")
                             ? QStringLiteral("The sale was charged to the room, but HOTEL_RESPONSE.TXT could not be "
                                              "written to tell the POS, as ")
                                   + reason
                                   + QStringLiteral(". Hotel.txt and the record of the posting are kept, so the sale "
                                                    "is not posted again without a warning.")
                             : QStringLiteral("HOTEL_RESPONSE.TXT could not be written, as ") + reason + QLatin1Char('.');
    vx::MessageService::msgBox(text, vx::MsgButtons::Ok, vx::MsgIcon::Critical, AppTitle);
    vx::ProgramExit::endProgram(vx::ExitFatal);
}

void Form1::Unload()
{
    // Unloaded is set before close, so closeEvent lets the window go without asking.
    Unloaded = true;
    close();
}

void Form1::CreateSuccessNote(const QString &str)
{
    // Writes str as the answer, then ends the window; cmdClose_Click uses it for CLOSE.
    WriteResponse(str);
    Unload();
}

void Form1::cmdClose_Click()
{
    WriteJournal(QStringLiteral("Close Clicked"));
    if (!LeaveOutstandingPosting(QStringLiteral("Close")))
        return;
    // A "Success" taken while the question was open has told the POS already.
    if (Unloaded)
        return;
    // The link is closed here only when connected; closeEvent closes it in any case.
    if (Winsock1.State() == TcpLink::Connected)
        Winsock1.Close();
    // A sale the hotel has charged is never reported as closed. Before a listing loaded the
    // sale, Hotel.txt is read now, once.
    QByteArray sale = LoadedSale;
    bool known = SaleLoaded;
    if (!known) {
        const vx::files::ReadResult read = Files.readSale();
        known = read.ok();
        sale = read.bytes;
    }
    // Only a Charged record turns Close into SUCCESS; a Sent one still ends with CLOSE.
    const auto earlier = known ? EarlierPosting(sale) : std::nullopt;
    if (earlier && earlier->State == Charged) {
        WriteJournal(QStringLiteral("Sale charged before: SUCCESS"));
        // Reply's wait is reset before the charge is told.
        Reply.linkRestarted();
        TellCharged({sale, earlier->Reservation, earlier->Customer, earlier->Split});
        Unload();
        return;
    }
    CreateSuccessNote(QStringLiteral("CLOSE"));
}

void Form1::cmdSetup_Click()
{
    // A new window each time, deleted here once its modal wait is over (by then none of its
    // handlers runs); the guard is empty when it went with this window meanwhile.
    const QPointer<frmSetup> setup = new frmSetup(*this, this);
    // Form_Load fills the setup window before it is shown modally.
    setup->Form_Load();
    vx::MessageService::showModal(setup);
    delete setup.data();
}

} // namespace hotel
