#pragma once
// Raw print jobs on a named printer: open the printer, start a document (data type "RAW"),
// start a page, write bytes, end the page, end the document, close. The bytes are passed
// on unchanged (printer command sequences included).
//
// Where a job goes, when its document ends:
// - VELTRIX_PRINTER_DIR set: into a new file <dir>/<queue>-<n>.prn, n the first number
//   from 1 on that no file holds yet (the folder is made when missing). For tests, and for
//   anyone without a printer.
// - Otherwise: to CUPS, as `lp -d <queue> -o raw -t <document name>` with the bytes on its
//   standard input. Without lp, or when lp refuses the job (no such queue), nothing is
//   printed and nothing is reported.
// <queue> is the printer name with every character outside A-Z, a-z, 0-9, "_" and "-"
// replaced by "_": "Generic / Text Only (Copy 2)" is the queue "Generic___Text_Only__Copy_2_".
//
// endDoc waits for the delivery off the calling thread and serves the application's events
// meanwhile, so a window stays answering while lp hangs; a job lp has not taken within 30 s
// (or whose wait ended because the application quits) counts as not delivered. A caller
// whose window may close during that wait must not touch it afterwards unless it is alive.
//
// Every call returns whether it did its part; a call out of order (a write before a
// document was started, a second open) fails and changes nothing. The results may be
// ignored: a job that cannot be delivered simply prints nothing.
#include <QByteArray>
#include <QString>

class QObject;

namespace vx {

// A document the print system converts itself (a PDF), handed over as endDoc hands over a raw
// job: to VELTRIX_PRINTER_DIR's folder when set (<queue>-<n>.prn, the queue "default" for no
// printer), else to `lp [-d <printer>] [-n <copies>] [-t <title>]` with the bytes on its
// standard input (no printer: the default destination). Waited for off the calling thread
// while its events are served, at most 30 s; the wait ends early when `context` (when given)
// goes away or the application quits (*gaveUp then set, when given). Empty when the job was
// taken, else why not.
QString printDocument(const QString &printer, const QString &title, int copies, const QByteArray &data,
                      const QObject *context = nullptr, bool *gaveUp = nullptr);

class RawPrinter {
public:
    RawPrinter() = default;
    ~RawPrinter();   // closes the printer; a document not ended is dropped
    RawPrinter(const RawPrinter &) = delete;
    RawPrinter &operator=(const RawPrinter &) = delete;

    // Takes the printer of that name; false for an empty name or when already open.
    // Whether the queue exists shows only when the document is delivered.
    bool open(const QString &printerName);
    // Starts a document; returns its job number (1, 2, ... within the program), 0 when the
    // printer is not open, a document is already started or the data type is not "RAW"
    // (compared without regard to case).
    int startDoc(const QString &documentName, const QString &dataType);
    bool startPage();   // needs a started document
    // Appends the bytes to the document; returns the number of bytes taken (0 when no
    // document is started).
    qint64 write(const QByteArray &bytes);
    bool endPage();     // needs a started page
    // Ends the document and delivers its bytes (see above); false when nothing was started
    // or the job could not be delivered.
    bool endDoc();
    // Releases the printer; a document not ended is dropped. False when not open.
    bool close();

    bool isOpen() const { return m_open; }
    QString printerName() const { return m_name; }

    // The queue name of a printer name (see above).
    static QString queueName(const QString &printerName);
    // The variable that sends jobs to files.
    static constexpr const char *PrinterDirVariable = "VELTRIX_PRINTER_DIR";

private:
    bool deliver() const;
    QString m_name;
    QString m_document;
    QByteArray m_data;
    bool m_open = false;
    bool m_inDoc = false;
    bool m_inPage = false;
};

} // namespace vx
