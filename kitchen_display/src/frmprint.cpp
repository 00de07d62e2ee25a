/*
 * Builds a docket as a list of raw byte pieces and sends it through the shared RawPrinter.
 * PrintDetail keeps a fixed order: open, startDoc, startPage, the opening pieces, reading
 * PrintDetail.txt, the body pieces, then endJob. Every printer call's result lands in lastResult
 * and is not checked. After a complete docket the window unloads itself, and endJob guards against
 * the window vanishing while delivery waits.
 */
#include "frmprint.h"

#include <QPointer>
#include <vx/paths.h>
#include <vx/textfile.h>

namespace kds {

namespace {

const QByteArray Initialise("\x1B\x40", 2);
const QByteArray DoubleStrikeOn("\x1B\x47\x01", 3);
const QByteArray DoubleStrikeOff("\x1B\x47\x00", 3);
const QByteArray Centred("\x1B\x61\x01", 3);
const QByteArray LeftAligned("\x1B\x61\x00", 3);
const QByteArray DoubleHeight("\x1B\x21\x10", 3);
const QByteArray NormalSize("\x1B\x21\x00", 3);
const QByteArray FeedAndCut("\x1D\x56\x42\x00", 4);
const QByteArray LineFeed("\x0A", 1);

const QString BoldMark = QStringLiteral("<B>");

// Each text goes out in Windows-1252 followed by CR LF.
QByteArray textLine(const QString &text) { return vx::text::encode1252(text) + QByteArrayLiteral("\r\n"); }

// Runtime error numbers and descriptions of a file that cannot be read.
constexpr int FileNotFound = 53;
constexpr int FileAccessError = 75;

} // namespace

QList<QByteArray> DocketOpening() { return {Initialise, DoubleStrikeOn}; }

// For the lines "<B>Burger" and "Chips" the result is: Centred, DoubleHeight, the four header
// lines, NormalSize, LeftAligned, LineFeed, DoubleHeight, "Burger", NormalSize, "Chips", and then
// the closing pieces.
QList<QByteArray> DocketBody(const QStringList &header, const QStringList &lines)
{
    QList<QByteArray> pieces{Centred, DoubleHeight};
    for (const QString &text : header)
        pieces << textLine(text);
    pieces << NormalSize << LeftAligned << LineFeed;
    for (const QString &line : lines) {
        if (line.startsWith(BoldMark)) {
            pieces << DoubleHeight << textLine(line.mid(BoldMark.size()));
        } else {
            pieces << NormalSize << textLine(line);
        }
    }
    pieces << NormalSize << QByteArray("\x0A\x0A", 2) << NormalSize << DoubleStrikeOff << FeedAndCut;
    return pieces;
}

frmPrint::frmPrint(KdsState &s) : QWidget(nullptr), state(s)
{
    setObjectName(QStringLiteral("frmPrint"));
    // Never shown.
    setAttribute(Qt::WA_DontShowOnScreen);
}

void frmPrint::writePiece(const QByteArray &bytes)
{
    piece = bytes;
    // lastResult is true only when the whole piece was written.
    bytesWritten = printer->write(piece);
    lastResult = bytesWritten == piece.size();
}

bool frmPrint::endJob()
{
    const QPointer<frmPrint> alive(this);
    // A local copy of the shared printer keeps the job alive if the window is released during
    // endDoc. While it waits, delivering() reports true.
    const std::shared_ptr<vx::RawPrinter> job = printer;
    m_delivering = true;
    lastResult = job->endPage();
    const bool delivered = job->endDoc();
    job->close();
    // The alive check comes before any member is touched after the wait.
    if (!alive)
        return false;
    m_delivering = false;
    lastResult = delivered;
    return true;
}

void frmPrint::PrintDetail()
{
    // A job that cannot be delivered prints nothing and says nothing: results are kept only.
    printerName = DocketPrinter;
    docInfo = DocInfo{printerName, QString(), QStringLiteral("RAW")};
    lines.clear();
    lineCount = 0;
    lastResult = printer->open(printerName);
    jobNumber = printer->startDoc(docInfo.docName, docInfo.dataType);
    lastResult = printer->startPage();
    for (const QByteArray &bytes : DocketOpening())
        writePiece(bytes);

    const QString detail = vx::paths::join(state.AppDir, QStringLiteral("\\PrintDetail.txt"));
    const std::optional<QStringList> read = vx::text::readLines(detail);
    if (!read) {
        // A file that exists but cannot be read gets the access error; a file that is absent gets
        // not found.
        const bool missing = !vx::paths::fileExists(detail);
        const int number = missing ? FileNotFound : FileAccessError;
        const QString description = missing ? QStringLiteral("File not found") : QStringLiteral("Path/File access error");
        vx::text::writeText(vx::paths::join(state.AppDir, QStringLiteral("\\PrintCompleteFail")),
                            QStringLiteral("LoadDetailNew %1\r\n%2\r\n").arg(number).arg(description));
        // The job started is ended and the printer released; the window stays loaded, unless
        // a print asked for meanwhile took its place.
        if (endJob() && state.frmPrint != this)
            state.release(this);
        return;
    }
    lines = *read;
    lineCount = int(lines.size());

    const QStringList header{state.PrintTableNo, state.PrintCashier, state.PrintTime, state.PrintCustomer};
    for (const QByteArray &bytes : DocketBody(header, lines))
        writePiece(bytes);

    // Unload: the next print starts from a new window.
    if (state.frmPrint == this)
        state.frmPrint = nullptr;
    if (endJob())
        state.release(this);
}

} // namespace kds
