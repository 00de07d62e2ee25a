#pragma once
// The main window in a program folder of its own, against a loopback hotel system.
#include <QtTest>
#include <vx/closedport.h>

#include "form1.h"
#include "hotel_fixture.h"
#include "posting.h"
#include "roomstate.h"

#include <QDir>
#include <algorithm>
#include <memory>
#include <vx/button.h>
#include <vx/clock.h>
#include <vx/grid.h>
#include <vx/messages.h>
#include <vx/programexit.h>
#include <vx/screenshot.h>
#include <vx/smalldisk.h>

using namespace hotel;
using namespace hoteltest;

using ReplyScript = QList<QPair<int, QByteArray>>;   // (ms after the posting, bytes)

inline int postings(const HotelServer &hotel)
{
    return int(std::count_if(hotel.received.begin(), hotel.received.end(),
                             [](const QByteArray &r) { return r.contains("accountpost"); }));
}

// The window's pause and reply-wait timers run on `clock`, which moves only when the test says.
struct Station {
    vx::test::ProgramFolder folder;
    vx::MessageScript messages;
    HotelServer hotel;
    DrivenClock clock;
    RoomState state;
    std::unique_ptr<Form1> form;

    explicit Station(bool withSale = true, const QByteArray &rooms = ThreeRooms)
    {
        state.Clock = &clock;
        hotel.inHouseReply = rooms;
        writeIni(folder, "127.0.0.1", QString::number(hotel.port()));
        if (withSale)
            folder.writeLines("Hotel.txt", SaleLines);
        form = std::make_unique<Form1>(state);
    }
    // Starts the window and waits until the list is shown.
    bool startAndList()
    {
        form->Form_Load();
        return QTest::qWaitFor([&] { return journal(folder).contains("File read") || journal(folder).contains("Rooms Listed"); },
                               10000)
               && QTest::qWaitFor([&] { return form->Label3->backColor() == 0x80FF80u; }, 10000);
    }
    // Seconds the posting waits for "Success" (key ReplyWait); set before the start.
    void setReplyWait(const QString &seconds)
    {
        writeIni(folder, "127.0.0.1", QString::number(hotel.port()), seconds);
    }
    void pick(int row)
    {
        form->Grid1->clickCell(row, 1);
    }
    // ms pass for the pause and reply-wait timers.
    void pass(qint64 ms) { clock.advance(ms); }
    // The n-th posting has reached the hotel.
    bool posted(int n = 1)
    {
        return QTest::qWaitFor([&] { return postings(hotel) >= n; }, 10000);
    }
    // The hotel sends bytes; true once the window has taken them as (part of) the posting's
    // reply, or a "Success" in them ended it.
    bool answer(const QByteArray &bytes)
    {
        hotel.send(bytes);
        return QTest::qWaitFor(
            [&] { return form->Unloaded || form->Reply.text().endsWith(QString::fromLatin1(bytes)); }, 10000);
    }
    // The hotel answers with the script's pieces, each at its time after sentAt.
    bool play(const ReplyScript &script, qint64 sentAt)
    {
        for (const auto &[ms, bytes] : script) {
            clock.advance(std::max<qint64>(0, sentAt + ms - clock.elapsedMs()));
            if (!answer(bytes))
                return false;
        }
        return true;
    }
};
