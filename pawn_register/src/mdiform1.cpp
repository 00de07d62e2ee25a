/*
 * Builds the main window: a fixed-height bar of six buttons above an MDI area, and registers
 * itself in the shared state as the main window. One button runs the accounts program, two open
 * the entry window for buying or for a loan, and the others open the saved-documents folder, open
 * the report or close. ShowChildWindow places other windows into this area through that
 * registration. The entry and report windows are each kept to one instance through their pointers
 * in the state.
 */
#include "mdiform1.h"

#include "frmbuystock.h"
#include "frmreport.h"
#include "pawnrules.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <vx/colour.h>
#include <vx/formkit.h>
#include <vx/paths.h>
#include <vx/process.h>
#include <vx/shellwait.h>
#include <vx/twips.h>

namespace pawn {

MDIForm1::MDIForm1(PawnState &s, QWidget *parent) : QMainWindow(parent), state(s)
{
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QStringLiteral("Main Menu"));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Picture1 = new QWidget(central);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedHeight(vx::twips(1140));
    vx::setBackColour(Picture1, vx::colours::ButtonFace);
    const QFont font = vx::pointFont(QStringLiteral("Arial"), 9.75);
    // Each entry pairs the member pointer to fill with the handler its Click is wired to, so the
    // order of the entries sets the left-to-right order on the bar.
    const struct { vx::Button **target; const char *name; QString caption; void (MDIForm1::*handler)(); } buttons[] = {
        {&MyButton4, "MyButton4", QStringLiteral("Accounts"), &MDIForm1::MyButton4_Click},
        {&MyButton1, "MyButton1", QStringLiteral("Buy Stock"), &MDIForm1::MyButton1_Click},
        {&MyButton5, "MyButton5", QStringLiteral("Loan"), &MDIForm1::MyButton5_Click},
        {&MyButton6, "MyButton6", QStringLiteral(" Saved Docs"), &MDIForm1::MyButton6_Click},
        {&MyButton3, "MyButton3", QStringLiteral("Report"), &MDIForm1::MyButton3_Click},
        {&MyButton2, "MyButton2", QStringLiteral("Exit"), &MDIForm1::MyButton2_Click},
    };
    int left = 120;
    for (const auto &b : buttons) {
        auto *button = new vx::Button(b.caption, Picture1);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setFont(font);
        button->setGeometry(vx::twipsRect(left, 120, 1800, 900));
        button->setBackColor(vx::colours::White);
        connect(button, &vx::Button::Click, this, b.handler);
        *b.target = button;
        // Buttons are 1800 twips wide with 120-twip gaps, so the third one starts at 120 + 2 ×
        // 1920 = 3960.
        left += 1920;
    }

    mdiArea = new QMdiArea(central);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    mdiArea->setBackground(vx::vbColor(0x8000000C));   // application workspace
    layout->addWidget(Picture1);
    layout->addWidget(mdiArea, 1);
    setCentralWidget(central);

    // Set last. ShowChildWindow finds the area through this pointer and shows plain windows while
    // it is unset.
    state.MainWindow = this;
}

MDIForm1::~MDIForm1() = default;

void MDIForm1::MyButton4_Click()
{
    vx::ShellAndWait(AccountsProgramCommand(state.AppDir), vx::process::WindowStyle::NormalFocus);
}

void MDIForm1::MyButton1_Click()
{
    state.TransactionType = QStringLiteral("BUY");
    ShowBuyStock();
}

void MDIForm1::MyButton5_Click()
{
    state.TransactionType = QStringLiteral("LOAN");
    ShowBuyStock();
}

namespace {
// Brings an open child window forward; false when it is not open. A window clears its
// pointer in the state when it closes, so a closed one (its deletion still to come) is never
// shown again.
bool bringForward(QMdiArea *area, QWidget *open)
{
    if (!open)
        return false;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(open->parentWidget()))
        area->setActiveSubWindow(sub);
    open->show();
    open->raise();
    open->activateWindow();
    return true;
}
} // namespace

void MDIForm1::ShowBuyStock()
{
    if (bringForward(mdiArea, state.BuyStockWindow))
        return;
    auto *form = new frmBuyStock(state);
    state.BuyStockWindow = form;
    ShowChildWindow(state, form, true);
}

void MDIForm1::MyButton6_Click()
{
    // The folder appears with the first PDF copy; before that nothing opens and nothing
    // is said.
    vx::process::shellOpen(state.AppDir + QStringLiteral("\\SavedDocuments"));
}

void MDIForm1::MyButton3_Click()
{
    // The new window's pointer is kept, so a second click brings that window forward instead of
    // opening another.
    if (!bringForward(mdiArea, state.ReportWindow))
        state.ReportWindow = ShowReportForm(state);
}

void MDIForm1::MyButton2_Click()
{
    close();
}

void MDIForm1::closeEvent(QCloseEvent *event)
{
    // Child windows get their own close events before this window's close is accepted.
    mdiArea->closeAllSubWindows();
    event->accept();
    emit unloaded();
}

void ShowChildWindow(PawnState &state, QWidget *window, bool centre)
{
    auto *main = qobject_cast<MDIForm1 *>(state.MainWindow.data());
    if (!main) {
        window->show();
        return;
    }
    const Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // The window is wrapped in a sub-window with a title bar only; deleting on close removes the
    // wrapper and, with it, the window.
    QMdiSubWindow *sub = main->mdiArea->addSubWindow(window, flags);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->adjustSize();
    if (centre) {
        const QSize area = main->mdiArea->viewport()->size();
        // Clamped at 0, so a sub-window larger than the area goes to its top-left: a width of 1000
        // in an 800 viewport gives -100, which becomes 0.
        sub->move(std::max(0, (area.width() - sub->width()) / 2), std::max(0, (area.height() - sub->height()) / 2));
    }
    sub->show();
}

} // namespace pawn
