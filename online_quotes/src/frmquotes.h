#pragma once
// The online quotes window: asks the POS web-server program for quotes or purchase orders,
// lists the downloaded documents and saves or deletes the picked one.
#include <QLabel>
#include <QWidget>
#include <vx/button.h>
#include <vx/dbconnect.h>
#include <vx/grid.h>

#include "documents.h"
#include "webserverruns.h"

namespace quotes {

// "Online Ordering", 33 blanks, "Version:" and the version.
QString QuotesCaption(const QString &version);

// Program folder + "\downloads".
QString DownloadsFolder();
// The record of web-server runs in the program folder (webserverruns.h).
QString WebServerRunPath();

// A document file is listed and saved only when it has stayed unchanged over this tick.
constexpr int DocumentTickMs = 500;
// The most a document file may hold.
constexpr qint64 DocumentLimit = 16LL << 20;

class frmQuotes : public QWidget {
    Q_OBJECT
public:
    explicit frmQuotes(QWidget *parent = nullptr);
    ~frmQuotes() override;

    vx::Button *cmdClose;
    vx::Button *cmdCheck;
    vx::Button *cmdSave;
    vx::Button *cmdDelete;
    vx::Button *cmdShow;
    vx::Button *cmdCheckPurchase;
    vx::Button *cmdSavePurchase;
    vx::Button *cmdDeletePurchase;
    vx::Button *cmdShowPurch;
    vx::Button *MyButton1;
    vx::Grid *Grid1;
    QLabel *Label1;

    // The current document kind.
    QString HeaderTable, ItemsTable, WebCommand, FilePrefix;
    // The header values of the document imported last.
    DocFields Doc;
    // The master database connection, opened anew at every save.
    vx::ConnectionPtr Connection;

    void Form_Load();
    void cmdClose_Click();
    void cmdCheck_Click();
    void cmdCheckPurchase_Click();
    void cmdShow_Click();
    void cmdShowPurch_Click();
    void cmdSave_Click();
    void cmdSavePurchase_Click();
    void cmdDelete_Click();
    void cmdDeletePurchase_Click();
    void Grid1_Click();

    void LoadInvoiceHeaders();
    // False when the web-server program could not be started, or the window was closed
    // while it ran (the program then runs on by itself).
    bool ConnectToCloud();
    // Lists the whole documents of FilePrefix (unchanged over a tick, waited for when
    // needed); none while a web-server run of this copy or of the record runs. Clears the
    // pick.
    void AllFiles();
    void LoadIntOGrid(const QString &fileName, int row);
    static void AddLinesToGrid(vx::Grid *grid);

    // Claims the listed document file, imports it once and removes it after the commit. A
    // file that changed since it was listed is put back and not saved.
    enum class Upload { Saved, SavedBefore, NotSaved };
    Upload UploadQuoteDatabase(const QString &fileName);

    // Removes the listed document file; a file changed since it was listed is kept.
    enum class Removal { Removed, Changed, Failed };
    Removal DeleteDocument(const QString &fileName);

    // Whether the web-server program started by a check of this window is running.
    bool webServerRunning() const { return m_webServerRuns > 0; }
    // The fetching note in Label1, naming the runs.
    void showFetching(const QList<WebServerRun> &runs);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setKind(const DocumentKind &kind);
    void saveSelected(const DocumentKind &kind, const QString &noun);
    void deleteSelected(const QString &question, const QString &noun);
    // The file name of the document picked in the current list; "" when none is.
    QString selectedFile() const;
    // The document file of a grid name, inside the downloads folder; "" otherwise.
    static QString documentPath(const QString &fileName);

    int m_webServerRuns = 0;
    QString m_removalError;   // why the last DeleteDocument failed
    bool m_closed = false;
    Looks m_looks;   // the documents seen by the listings, with their stamps
};

} // namespace quotes
