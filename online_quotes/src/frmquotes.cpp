/*
 * Lists the document files that a web-server program downloads into the downloads folder in a
 * grid, then saves a picked one into the database or deletes it. The check buttons set the
 * document kind, write a request to the settings store, run the web-server program, wait for it,
 * and list again. The show buttons only switch the file prefix and list. Each listing (AllFiles)
 * records in m_looks the stamp of every file it saw. Save and delete first claim the file with a
 * non-replacing rename and compare its stamp with that look, so a file that changed after listing
 * is put back, the documents are listed again, and each outcome is logged.
 */
#include "frmquotes.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <utility>
#include <vx/colour.h>
#include <vx/failpoint.h>
#include <vx/loadicon.h>
#include <vx/messages.h>
#include <vx/offthread.h>
#include <vx/paths.h>
#include <vx/safefile.h>
#include <vx/settings.h>
#include <vx/shellwait.h>
#include <vx/textfile.h>
#include <vx/twips.h>

#include "mdopendatabase.h"
#include "quoteslog.h"
#include "webserverruns.h"

namespace quotes {

// Puts 33 spaces between the title and "Version:", with no space after the colon: version "2.1"
// gives "Online Ordering", 33 spaces, then "Version:2.1".
QString QuotesCaption(const QString &version)
{
    return QStringLiteral("Online Ordering") + QString(33, QLatin1Char(' '))
        + QStringLiteral("Version:") + version;
}

// Every listing, save and delete works in this folder; documentPath rejects names that lead
// outside it.
QString DownloadsFolder()
{
    return vx::paths::resolve(QStringLiteral("\\downloads"));
}

// The record of web-server runs; AllFiles and ConnectToCloud both read it, and ConnectToCloud adds
// and removes runs in it.
QString WebServerRunPath()
{
    return vx::paths::resolve(QLatin1Char('\\') + WebServerRunFile);
}

namespace {

// All buttons share one set of colours and font; only caption, place, size and enabled state
// differ from one call to the next.
vx::Button *makeButton(QWidget *parent, const QString &caption, int left, int top, int width,
                       int height, bool enabled)
{
    auto *b = new vx::Button(caption, parent);
    b->setGeometry(vx::twipsRect(left, top, width, height));
    b->setBackColor(0xF2DDBD);
    b->setBorderColor(0xC3CECE);
    b->setTransparentColor(vx::colours::White);
    b->setFont(QFont(QStringLiteral("Arial"), 9));
    b->setEnabled(enabled);
    return b;
}

} // namespace

// Save and delete buttons start disabled, and only Grid1_Click enables them. Form_Load runs last
// because it places MyButton1 and centres the window from the size fixed here.
frmQuotes::frmQuotes(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Online Ordering"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(vx::twips(11640), vx::twips(8970));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    MyButton1 = makeButton(this, QString(), 10305, 0, 1050, 1050, false);
    cmdClose = makeButton(this, QStringLiteral("Close"), 180, 0, 1050, 1050, true);
    cmdCheck = makeButton(this, QStringLiteral("Check for New Quotes"), 1260, 0, 1395, 1050, true);
    // Each save/delete pair splits the 1050-high column: one button at top 0 with height 525, one
    // at top 520, so they overlap by 5.
    cmdSave = makeButton(this, QStringLiteral("Save the quote"), 2655, 0, 1395, 525, false);
    cmdDelete = makeButton(this, QStringLiteral("Delete the Quote"), 2655, 520, 1395, 525, false);
    cmdShow = makeButton(this, QStringLiteral("Unuploaded Quotes"), 4050, 0, 1395, 1050, true);
    cmdCheckPurchase = makeButton(this, QStringLiteral("Check for New Purchases"), 5985, 0, 1395, 1050, true);
    cmdSavePurchase = makeButton(this, QStringLiteral("Save the Purchase"), 7380, 0, 1395, 525, false);
    cmdDeletePurchase = makeButton(this, QStringLiteral("Delete the Purchase"), 7380, 520, 1395, 525, false);
    cmdShowPurch = makeButton(this, QStringLiteral("Unuploaded Purchases"), 8775, 0, 1395, 1050, true);

    // Column 5 holds the file name that selectedFile reads back; columns 1 to 4 hold the parts of
    // that name.
    Grid1 = new vx::Grid(this);
    Grid1->setGeometry(vx::twipsRect(45, 1620, 11535, 7305));
    Grid1->setCols(6);
    Grid1->setRows(1);
    Grid1->setDefaultRowHeight(22);
    Grid1->setDefaultFont(QStringLiteral("Arial"), 9);
    Grid1->setSelectionBackColor(0xFFFF00);
    Grid1->setGridColor(0xC0C0C0);
    Grid1->setSelectionModeCode(1);
    Grid1->setFixedRows(1);   // the heading row is never picked
    Grid1->hide();

    setObjectName(QStringLiteral("frmQuotes"));
    const std::pair<QWidget *, const char *> named[] = {
        {MyButton1, "MyButton1"}, {cmdClose, "cmdClose"}, {cmdCheck, "cmdCheck"}, {cmdSave, "cmdSave"},
        {cmdDelete, "cmdDelete"}, {cmdShow, "cmdShow"}, {cmdCheckPurchase, "cmdCheckPurchase"},
        {cmdSavePurchase, "cmdSavePurchase"}, {cmdDeletePurchase, "cmdDeletePurchase"},
        {cmdShowPurch, "cmdShowPurch"}, {Grid1, "Grid1"}};
    for (const auto &[widget, name] : named)
        widget->setObjectName(QLatin1String(name));

    // Label1 shows messages in place of the grid; AllFiles shows one of the two.
    Label1 = new QLabel(QStringLiteral("Label1"), this);
    Label1->move(vx::twips(225), vx::twips(1305));
    Label1->adjustSize();
    Label1->hide();
    Label1->setObjectName(QStringLiteral("Label1"));

    connect(cmdClose, &vx::Button::Click, this, &frmQuotes::cmdClose_Click);
    connect(cmdCheck, &vx::Button::Click, this, &frmQuotes::cmdCheck_Click);
    connect(cmdCheckPurchase, &vx::Button::Click, this, &frmQuotes::cmdCheckPurchase_Click);
    connect(cmdShow, &vx::Button::Click, this, &frmQuotes::cmdShow_Click);
    connect(cmdShowPurch, &vx::Button::Click, this, &frmQuotes::cmdShowPurch_Click);
    connect(cmdSave, &vx::Button::Click, this, &frmQuotes::cmdSave_Click);
    connect(cmdSavePurchase, &vx::Button::Click, this, &frmQuotes::cmdSavePurchase_Click);
    connect(cmdDelete, &vx::Button::Click, this, &frmQuotes::cmdDelete_Click);
    connect(cmdDeletePurchase, &vx::Button::Click, this, &frmQuotes::cmdDeletePurchase_Click);
    connect(Grid1, &vx::Grid::Click, this, &frmQuotes::Grid1_Click);

    Form_Load();
}

frmQuotes::~frmQuotes()
{
    // Connection is opened only by a save (Opencn), so it may never have been opened.
    vx::CloseConnection(Connection);
}

void frmQuotes::Form_Load()
{
    // The disabled, caption-less strip behind the buttons, across the whole top.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : width();
    // The strip starts 20 twips left of the window and reaches 100 twips past the screen width, so
    // no edge of it shows. Without a screen, the window's own width is used.
    MyButton1->setGeometry(vx::twips(-20), 0, screenWidth + vx::twips(100), vx::twips(1050));
    MyButton1->lower();
    Label1->setText(QString());
    vx::LoadIcon(this);
    setWindowTitle(QuotesCaption(QCoreApplication::applicationVersion()));
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

void frmQuotes::cmdClose_Click()
{
    close();
}

// The four fields are read later: WebCommand by ConnectToCloud, FilePrefix by AllFiles and
// Grid1_Click, and all four by UploadQuoteDatabase, which builds a DocumentKind back from them.
void frmQuotes::setKind(const DocumentKind &kind)
{
    HeaderTable = kind.headerTable;
    ItemsTable = kind.itemsTable;
    WebCommand = kind.webCommand;
    FilePrefix = kind.filePrefix;
}

void frmQuotes::closeEvent(QCloseEvent *event)
{
    m_closed = true;   // a wait for the web-server program ends with the window
    QWidget::closeEvent(event);
}

// The list is refreshed whatever the request's outcome, unless the window was closed during the
// wait.
void frmQuotes::cmdCheck_Click()
{
    setKind(QuoteKind());
    LoadInvoiceHeaders();
    if (!m_closed)
        AllFiles();
}

void frmQuotes::cmdCheckPurchase_Click()
{
    setKind(PurchaseKind());
    LoadInvoiceHeaders();
    if (!m_closed)
        AllFiles();
}

void frmQuotes::LoadInvoiceHeaders()
{
    // A failed or interrupted request leaves the listing to the caller and writes no log line.
    if (!ConnectToCloud())
        return;
    AllFiles();
    Log(QStringLiteral("Check for New Quotes from the cloud"));
}

// Returns true only when both settings were written, the program ran to its end, and the window is
// still open. The wait stops early once m_closed is set.
bool frmQuotes::ConnectToCloud()
{
    const QString app = QStringLiteral("VELTRIX"), web = QStringLiteral("WEB");
    // The web-server program acts on the command it reads: one that could not be written
    // would have it fetch what an earlier request asked for.
    if (!vx::SaveSetting(app, web, QStringLiteral("LISTQUOTE"), QStringLiteral("ALL"))
        || !vx::SaveSetting(app, web, QStringLiteral("COMMS"), WebCommand)) {
        vx::MessageService::msgBox(QStringLiteral("The request for the web server program could not be written to "
                                                  "the settings store, so nothing was fetched. Try again in a "
                                                  "moment.\r\n\r\nSettings store: ")
                                       + QDir::toNativeSeparators(vx::SettingsStore::defaultPath()),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        return false;
    }
    const QString program = vx::paths::resolve(QStringLiteral("\\VELTRIX_WEBSERVER.EXE"));
    const QString runs = WebServerRunPath();
    // Nothing is listed, and so nothing picked, while the program writes the documents; the
    // run is kept in the program folder, so that a copy started while it goes on after this
    // one ended holds the listing too.
    ++m_webServerRuns;
    // The counter is raised before this listing and lowered only after the wait, so it covers
    // every listing asked for while the program runs.
    AllFiles();
    WebServerRun run;
    const bool ran = vx::ShellAndWait(
        QLatin1Char('"') + program + QLatin1Char('"'), vx::process::WindowStyle::MinimizedNoFocus,
        [this] { return m_closed; },
        [&](qint64 processId) {
            // Only a run with a positive process id is recorded and shown.
            run = RunOf(processId);
            if (run.processId > 0) {
                AddRun(runs, run);
                // The new run is appended when the live list lacks it, so the message counts this
                // run too.
                QList<WebServerRun> alive = AliveRuns(runs);
                if (!alive.contains(run))
                    alive.append(run);
                if (!m_closed)
                    showFetching(alive);
            }
        });
    --m_webServerRuns;
    // A run is left in the record when the window closed mid-wait, so other copies still hold
    // their listing as the comment above describes.
    if (ran && !m_closed && run.processId > 0)
        RemoveRun(runs, run);
    return ran && !m_closed;
}

// Only the prefix changes; the table names and web command stay as the last check or save set
// them.
void frmQuotes::cmdShow_Click()
{
    FilePrefix = QuoteKind().filePrefix;
    AllFiles();
}

void frmQuotes::cmdShowPurch_Click()
{
    FilePrefix = PurchaseKind().filePrefix;
    AllFiles();
}

namespace {

// Gives Look::since; the steady clock does not jump when the wall clock is reset.
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Compared with file change times, which WholeDocuments takes in nanoseconds since 1970.
qint64 wallNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void showLabel(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setFont(QFont(QStringLiteral("arial"), 12));
    // adjustSize after the font change, so the label fits the new text at the new size.
    label->adjustSize();
    label->show();
}

} // namespace

void frmQuotes::showFetching(const QList<WebServerRun> &runs)
{
    showLabel(Label1, FetchingMessage(runs));
}

void frmQuotes::AllFiles()
{
    Grid1->hide();
    Grid1->setRows(1);
    // The pick belongs to the list: a new list has none.
    Grid1->setActiveCell(-1, -1);
    Grid1->setCurrentItem(nullptr);
    Grid1->clearSelection();
    // While any run is alive or this copy waits on one, the grid stays hidden with only its
    // heading row, and m_looks is not refreshed.
    const QList<WebServerRun> alive = AliveRuns(WebServerRunPath());
    if (webServerRunning() || !alive.isEmpty()) {
        showFetching(alive);
        return;
    }

    const QString folder = DownloadsFolder();
    RestoreClaims(folder);   // files of a save that was stopped are listed again
    const QStringList names = ListDocuments(folder, FilePrefix);
    // A file changed less than a tick ago, with no earlier look of the same stamp, is left out. If
    // its stamp is unchanged after a tick, its look from this call is then old enough, so the
    // second call includes it.
    QStringList whole = WholeDocuments(folder, names, m_looks, steadyMs(), wallNs(), DocumentTickMs);
    // Files still changing after the wait stay out until a later listing.
    if (whole.size() < names.size()) {
        // A tick passes while the window is served; a listing asked for meanwhile is redone
        // by this one.
        vx::serveEventsUntil([] { return false; }, DocumentTickMs, this);
        whole = WholeDocuments(folder, names, m_looks, steadyMs(), wallNs(), DocumentTickMs);
    }

    Grid1->setAutoRedraw(false);
    if (!whole.isEmpty())
        Grid1->setRows(int(whole.size()) + 2);   // one empty row stays at the end
    int row = 0;
    for (const QString &name : whole)
        LoadIntOGrid(name, ++row);
    const int widths[6] = {0, 250, 250, 250, 0, 0};
    for (int col = 0; col < 6; ++col)
        Grid1->setColumnWidthUnits(col, widths[col]);
    for (int col = 1; col <= 4; ++col)
        Grid1->setColumnAlignment(col, 10);
    const QStringList headings{QStringLiteral("Store"), QStringLiteral("Customer"),
                               QStringLiteral("Invoice Number"), QStringLiteral("DateTime"),
                               QStringLiteral("file")};
    for (int col = 1; col <= 5; ++col)
        Grid1->setCellText(0, col, headings.at(col - 1));
    Grid1->setAutoRedraw(true);

    // Fewer than 2 rows happens only when no document was whole.
    if (Grid1->rows() < 2) {
        showLabel(Label1, QStringLiteral("There is nothing to upload."));
    } else {
        Grid1->show();
        Label1->hide();
    }
}

void frmQuotes::LoadIntOGrid(const QString &fileName, int row)
{
    // Grows the grid when row would land on the trailing empty row. With AllFiles' sizing the
    // largest row is rows() - 2, so this does not fire from there.
    if (row >= Grid1->rows() - 1)
        AddLinesToGrid(Grid1);
    // GridParts gives four parts, empty where the name lacks them.
    const QStringList parts = GridParts(fileName);
    for (int col = 1; col <= 4; ++col)
        Grid1->setCellText(row, col, parts.at(col - 1));
    Grid1->setCellText(row, 5, fileName);
}

void frmQuotes::AddLinesToGrid(vx::Grid *grid)
{
    // From a lone heading row the grid goes to 3 rows (heading, one row, empty row); otherwise one
    // row is added.
    if (grid->rows() == 1)
        grid->setRows(2);
    grid->setRows(grid->rows() + 1);
}

void frmQuotes::Grid1_Click()
{
    // Row 0 is the heading and picks nothing.
    if (Grid1->activeRow() < 1)
        return;
    // Any prefix other than the purchase one enables the quote buttons.
    if (FilePrefix != PurchaseKind().filePrefix) {
        cmdSave->setEnabled(true);
        cmdDelete->setEnabled(true);
    } else {
        cmdSavePurchase->setEnabled(true);
        cmdDeletePurchase->setEnabled(true);
    }
}

QString frmQuotes::documentPath(const QString &fileName)
{
    const QString folder = DownloadsFolder();
    const QString path = vx::paths::join(folder, fileName);
    // An empty result is how save and delete learn that the name leads outside the downloads
    // folder.
    return vx::paths::isInside(folder, path) ? path : QString();
}

namespace {

// The log texts of one kind, each followed by the file name.
struct LogTexts {
    QString saved, savedBefore, notSaved, deleted, notDeleted;
};

const LogTexts &logTexts(const QString &noun)
{
    static const LogTexts quote{QStringLiteral("Saved quote "), QStringLiteral("Removed quote saved before "),
                                QStringLiteral("Quote not saved "), QStringLiteral("Deleted quote "),
                                QStringLiteral("Quote not deleted ")};
    static const LogTexts purchase{QStringLiteral("Purchase quote "),
                                   QStringLiteral("Removed purchase saved before "),
                                   QStringLiteral("Purchase not saved "), QStringLiteral("Deleted Purchase "),
                                   QStringLiteral("Purchase not deleted ")};
    // Any noun other than "purchase" gets the quote texts.
    return noun == QLatin1String("purchase") ? purchase : quote;
}

} // namespace

void frmQuotes::cmdSave_Click()
{
    saveSelected(QuoteKind(), QStringLiteral("quote"));
}

void frmQuotes::cmdSavePurchase_Click()
{
    saveSelected(PurchaseKind(), QStringLiteral("purchase"));
}

void frmQuotes::saveSelected(const DocumentKind &kind, const QString &noun)
{
    // The kind is set first, because UploadQuoteDatabase builds its DocumentKind from these
    // members.
    setKind(kind);
    const QString fileName = selectedFile();
    if (fileName.isEmpty())
        return;
    const LogTexts &texts = logTexts(noun);
    switch (UploadQuoteDatabase(fileName)) {
    case Upload::Saved:
        Log(texts.saved + fileName);
        break;
    case Upload::SavedBefore:
        Log(texts.savedBefore + fileName);
        break;
    case Upload::NotSaved:
        Log(texts.notSaved + fileName);
        break;
    }
}

// Flow: open the database, claim the file, check its stamp against the listing, read it, check the
// stamp again, then import once. On any error the file is put back under its name. On success the
// claimed file is removed.
frmQuotes::Upload frmQuotes::UploadQuoteDatabase(const QString &fileName)
{
    const QString path = documentPath(fileName);
    const QString claim = path.isEmpty() ? QString() : ClaimedPath(path);
    bool claimed = false;
    // Puts the claimed file back under its name; false when that name is taken again.
    auto unclaim = [&] { return !claimed || vx::files::renameNoReplace(claim, path).ok(); };
    // Putting the file back comes before the relisting, so the new listing sees it under its own
    // name.
    auto changed = [&] {
        unclaim();
        vx::MessageService::msgBox(QStringLiteral("The document ") + fileName
                                       + QStringLiteral(" has changed since it was listed, so it was not saved. "
                                                        "The documents are listed again."),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Information);
        AllFiles();
        return Upload::NotSaved;
    };

    bool busy = false;
    Opencn(Connection, &busy);
    // Returned before any claim, so the file stays listed as it was.
    if (busy)
        return Upload::NotSaved;   // said; nothing claimed
    std::optional<ImportError> error;
    auto cannotRead = [&](const QString &why) {
        error = ImportError{true, QStringLiteral("The document file cannot be read: ") + fileName + QStringLiteral(" (")
                                      + why + QLatin1Char(')'),
                            QString()};
    };
    // The file is claimed (renamed to a name no one else uses), so that a new download of the
    // same name is neither read nor removed with it; only the whole document listed is saved.
    const auto listed = m_looks.constFind(fileName);
    QByteArray bytes;
    if (path.isEmpty()) {
        cannotRead(QStringLiteral("it is not in the downloads folder"));
    } else if (const vx::files::Status taken = vx::files::renameNoReplace(path, claim); !taken) {
        cannotRead(taken.text());
    } else {
        claimed = true;
        vx::failpoint("offerlift.after-claim");
        // Taken after the claim. SameContent ignores the change time, which the rename alters, so
        // an untouched file still matches its look.
        const vx::files::Stamp before = vx::files::stampOf(claim);
        if (listed == m_looks.cend() || !SameContent(before, listed->stamp))
            return changed();
        const vx::files::ReadResult read = vx::files::readFile(claim, DocumentLimit);
        if (!read) {
            cannotRead(read.status.text(DocumentLimit));
        } else {
            // A second stamp after the read catches a write made while the bytes were being read.
            if (!SameContent(vx::files::stampOf(claim), before))
                return changed();
            bytes = read.bytes;
        }
    }
    ImportOutcome outcome = ImportOutcome::Failed;
    // Opencn may leave Connection null without reporting busy.
    if (!error && !Connection)
        error = ImportError{true, QStringLiteral("The database is not open."), QString()};
    if (!error)
        outcome = ImportDocumentOnce(*Connection, DocumentKind{HeaderTable, ItemsTable, WebCommand, FilePrefix},
                                     DocumentFile{fileName, bytes}, Doc, error);
    if (error) {
        // When the original name was taken again in the meantime, the message names the hidden
        // claimed file so it can be found.
        const bool back = unclaim();
        vx::MessageService::msgBox(ImportErrorMessage(*error)
                                       + (back ? QString()
                                               : QStringLiteral("\r\n\r\nIts file is kept as ") + claim.section(QLatin1Char('/'), -1)),
                                   vx::MsgButtons::Ok);
        return Upload::NotSaved;
    }
    if (outcome == ImportOutcome::Imported)
        vx::failpoint("offerlift.after-commit");
    // The rows and the file's record are committed: the file goes now, also when it had
    // been saved before (and was left behind).
    const bool removed = vx::files::removeFile(claim).ok();
    if (outcome == ImportOutcome::AlreadyImported)
        vx::MessageService::msgBox(QStringLiteral("This document was saved already; it is not saved again: ")
                                       + fileName
                                       + (removed ? QString()
                                                  : QStringLiteral("\r\nIts file could not be deleted.")),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Information);
    else if (!removed)
        vx::MessageService::msgBox(QStringLiteral("The document was saved but its file could not be "
                                                  "deleted: ") + fileName,
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
    AllFiles();
    // Imported maps to Saved; Failed never reaches here, because it always comes with an error.
    return outcome == ImportOutcome::AlreadyImported ? Upload::SavedBefore : Upload::Saved;
}

void frmQuotes::cmdDelete_Click()
{
    deleteSelected(QStringLiteral("This will delete the quote. Are you sure?"), QStringLiteral("quote"));
}

void frmQuotes::cmdDeletePurchase_Click()
{
    deleteSelected(QStringLiteral("This will delete the Purchase Order. Are you sure?"),
                   QStringLiteral("purchase"));
}

// After a confirmed deletion, every outcome ends with a fresh listing, which also refreshes
// m_looks.
void frmQuotes::deleteSelected(const QString &question, const QString &noun)
{
    const QString fileName = selectedFile();
    if (fileName.isEmpty())
        return;
    if (vx::MessageService::msgBox(question + QStringLiteral("\r\n\r\n") + fileName, vx::MsgButtons::YesNo,
                                   vx::MsgIcon::Question, QStringLiteral("Delete "))
        != vx::MsgResult::Yes)
        return;
    const LogTexts &texts = logTexts(noun);
    switch (DeleteDocument(fileName)) {
    case Removal::Removed:
        Log(texts.deleted + fileName);
        break;
    case Removal::Changed:
        Log(texts.notDeleted + fileName);
        vx::MessageService::msgBox(QStringLiteral("The document ") + fileName
                                       + QStringLiteral(" has changed since it was listed, so it was not deleted. "
                                                        "The documents are listed again."),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Information);
        break;
    case Removal::Failed:
        Log(texts.notDeleted + fileName);
        vx::MessageService::msgBox(QStringLiteral("The document file could not be deleted: ") + fileName
                                       + (m_removalError.isEmpty() ? QString() : QStringLiteral("\r\n") + m_removalError),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        break;
    }
    AllFiles();
}

frmQuotes::Removal frmQuotes::DeleteDocument(const QString &fileName)
{
    // Cleared on each call; deleteSelected shows it only for Failed.
    m_removalError.clear();
    const QString path = documentPath(fileName);
    if (path.isEmpty()) {
        m_removalError = QStringLiteral("it is not in the downloads folder");
        return Removal::Failed;
    }
    // Claimed first, like a save, so that only the document listed is removed: a file
    // replaced or grown since is put back and kept.
    const QString claim = ClaimedPath(path);
    if (const vx::files::Status taken = vx::files::renameNoReplace(path, claim); !taken) {
        m_removalError = taken.text();
        return Removal::Failed;
    }
    vx::failpoint("offerlift.delete-after-claim");
    const auto listed = m_looks.constFind(fileName);
    // Same check as a save, without reading the file: it rejects a file that is missing from the
    // last listing or whose stamp no longer matches.
    if (listed == m_looks.cend() || !SameContent(vx::files::stampOf(claim), listed->stamp)) {
        if (!vx::files::renameNoReplace(claim, path))
            m_removalError = QStringLiteral("its file is kept as ") + claim.section(QLatin1Char('/'), -1);
        return Removal::Changed;
    }
    if (const vx::files::Status removed = vx::files::removeFile(claim); !removed) {
        m_removalError = removed.text();
        // The claimed file is renamed back so it appears in the next listing.
        vx::files::renameNoReplace(claim, path);
        return Removal::Failed;
    }
    return Removal::Removed;
}

QString frmQuotes::selectedFile() const
{
    // A document row always holds its file name, whatever parts the name lacks; the
    // heading row and the trailing empty row hold none.
    const int row = Grid1->activeRow();
    // An empty result makes save and delete return before anything is claimed.
    return row >= 1 && row < Grid1->rows() ? Grid1->cellText(row, 5) : QString();
}

} // namespace quotes
