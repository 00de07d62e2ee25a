#pragma once
// The main window: store choice, station list, collected cards and points, upload.
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <vx/button.h>
#include <vx/grid.h>

#include "upload.h"

namespace loyal {

struct LoyalState;

class GridLines;

class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(LoyalState &state, QWidget *parent = nullptr);

    vx::Button *cmdCollect = nullptr;
    vx::Button *cmdUpload = nullptr;
    vx::Button *cmdUnallocPoints = nullptr;
    vx::Button *cmdClose = nullptr;
    QComboBox *cbStore = nullptr;
    vx::Grid *GridLoc = nullptr;
    vx::Grid *GridCards = nullptr;
    vx::Grid *GridPoints = nullptr;

    bool Loading = false;              // Form_Load is running
    bool UnallocatedMode = false;      // the points grid shows UNALLOCATEDPOINTS.TXT
    bool UnallocatedPointsFlag = false;// the last points upload left points unallocated
    bool Busy = false;                 // a collection or upload runs
    bool ExitRequested = false;        // Exit came while busy: the program ends at the next step
    QStringList UnreadableWorkFiles;   // merged files that existed but could not be read
    bool reportUnreadableWorkFiles();  // says so; true when there were any
    GridLines *CardRows = nullptr;     // the merged lines shown in GridCards
    GridLines *PointRows = nullptr;    // ... and in GridPoints

    void Form_Load();
    void getStores();
    void GetLocs();
    void cbStore_Click();
    void cmdClose_Click();
    void cmdCollect_Click();
    void cmdUpload_Click();
    void cmdUnallocPoints_Click();

    void CopyCardFileAcross();
    void CopyPointsFileAcross();
    void CollectData();
    void CollectPoints();
    void UploadData();
    Outcome UploadCards();
    Outcome UploadPoints();

    // Messages of the last collection about station files not (wholly) collected.
    QStringList CollectErrors;
    // ... about damaged station files and refused entries of the record of claims.
    QStringList CollectWarnings;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct BusyScope {
        explicit BusyScope(frmMain &f) : form(f)
        {
            form.Busy = true;
            form.cbStore->setEnabled(false);
        }
        ~BusyScope()
        {
            form.Busy = false;
            form.cbStore->setEnabled(true);
        }
        frmMain &form;
    };

    LoyalState &m_state;
    QPointer<QObject> m_collecting;   // while a collection runs; Exit deletes it, which ends its waits
    void requestExit();
    void copyFilesAcross(const QString &step, const QString &stationFile, const QString &mergedFile);
    bool readWorkFile(const QString &name, GridLines &rows);
};

} // namespace loyal
