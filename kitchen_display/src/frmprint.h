#pragma once
// The docket printer: a window without controls that is never shown. PrintDetail reads
// the docket lines that the order screen left in PrintDetail.txt and sends the docket, with
// the header texts of KdsState, to the receipt printer as one raw job of ESC/POS data.
#include "kdsstate.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vx/rawprinter.h>

namespace kds {

// The printer queue that receives the dockets.
inline const QString DocketPrinter = QStringLiteral("Generic / Text Only (Copy 2)");

// The raw docket, as the pieces written to the printer one by one, ESC/POS throughout.
// Opening: initialise, double-strike on.
QList<QByteArray> DocketOpening();
// The rest: the four header texts centred in double height, a blank line, the lines (one
// that starts with "<B>" in double height, without those three characters), two line feeds,
// double-strike off, feed and cut. Texts in the ANSI code page, each followed by CR LF.
QList<QByteArray> DocketBody(const QStringList &header, const QStringList &lines);

class frmPrint : public QWidget {
    Q_OBJECT
public:
    explicit frmPrint(KdsState &s);

    KdsState &state;

    // Printing state.
    struct DocInfo {
        QString docName;
        QString outputFile;   // none: the job goes to the printer
        QString dataType;
    };
    QString printerName;
    // Shared with the delivery that endDoc waits for, which outlives a window released meanwhile.
    std::shared_ptr<vx::RawPrinter> printer = std::make_shared<vx::RawPrinter>();
    bool lastResult = false;      // result of the last printer call (not acted on)
    qint64 bytesWritten = 0;      // by the last write
    DocInfo docInfo;
    int jobNumber = 0;
    QByteArray piece;             // the piece being written
    int lineCount = 0;
    QStringList lines;

    // Prints the docket. On success the window unloads itself (the next print starts from a
    // new one); when PrintDetail.txt cannot be read it writes PrintCompleteFail, ends the
    // job (only the opening sequences were sent) and stays loaded. Ending the job waits for
    // its delivery while serving events: a print asked for meanwhile uses a new window
    // (delivering()), and nothing of this one is touched once it has gone.
    void PrintDetail();
    bool delivering() const { return m_delivering; }

private:
    void writePiece(const QByteArray &bytes);
    // False when the window went while the job was delivered.
    bool endJob();
    bool m_delivering = false;
};

} // namespace kds
