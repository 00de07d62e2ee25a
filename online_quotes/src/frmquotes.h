#pragma once
// The online quotes window: asks the POS web-server program for quotes or purchase orders,
// lists the downloaded documents and saves or deletes the picked one.
#include <QLabel>
#include <QWidget>
#include <vx/button.h>
#include <vx/dbconnect.h>
#include <vx/grid.h>

#include "documents.h"

namespace quotes {

// "Online Ordering", 33 blanks, "Version:" and the version.
QString QuotesCaption(const QString &version);

// Program folder + "\downloads".
QString DownloadsFolder();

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
    bool ConnectToCloud();   // false when the web-server program could not be started
    void AllFiles();
    void LoadIntOGrid(const QString &fileName, int row);
    static void AddLinesToGrid(vx::Grid *grid);
    // True when the document was imported, or had been before (its file is deleted).
    bool UploadQuoteDatabase(const QString &fileName);

private:
    void setKind(const DocumentKind &kind);
    void saveSelected(const DocumentKind &kind, const QString &logText);
    void deleteSelected(const QString &question, const QString &logText);
    // The file name of the picked document row; "" when no document row is picked.
    QString selectedFile() const;
    // The document file of a grid name, inside the downloads folder; "" otherwise.
    static QString documentPath(const QString &fileName);
};

} // namespace quotes
