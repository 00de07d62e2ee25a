// The pop-up list of the button bar ("Menu" and "Filter"), "Close" and the recall window.
#include "frmdisplay.h"
#include "frmlargescreen.h"
#include "frmoldorders.h"
#include "module1.h"
#include "popupmenu.h"

#include <vx/messages.h>

namespace kds {

namespace menu = popupmenu;

void frmDisplay::cmdMenu_Click()
{
    CloseLargeScreen(state);
    GridMenu->hide();
    popupMode = menu::ModeAfterPress(popupMode, menu::MenuOpen);
    if (popupMode == menu::MenuOpen)
        ShowMenu();
}

void frmDisplay::cmdFilter_Click()
{
    CloseLargeScreen(state);
    GridMenu->hide();
    popupMode = menu::ModeAfterPress(popupMode, menu::FilterOpen);
    const QPointer<frmDisplay> alive(this);
    if (popupMode == menu::FilterOpen && !ShowFilter() && alive)
        popupMode = menu::Closed;
}

void frmDisplay::cmdFilter_DropDownClick() { cmdFilter_Click(); }

void frmDisplay::ShowMenu()
{
    menu::FormatPopupGrid(GridMenu);
    menu::FillPopup(GridMenu, menu::MenuTexts());
    menu::ShowPopupOver(GridMenu, cmdMenu, Picture2);
}

bool frmDisplay::ShowFilter()
{
    if (!LoadDelCo())
        return false;   // the window may be gone
    filterMode = 2;
    menu::ShowPopupOver(GridMenu, cmdFilter, Picture2);
    return true;
}

bool frmDisplay::LoadDelCo()
{
    // Read off the window's thread: a time-out shows no list (named in the status strip).
    const QPointer<frmDisplay> alive(this);
    const auto companies = std::make_shared<QStringList>();
    const auto ran = std::make_shared<bool>(false);
    const std::optional<QString> error = writeOffThread([companies, ran](vx::db::Connection &c) {
        *ran = true;
        *companies = menu::DeliveryCompanies(c);
    });
    if (!alive || !error || !*ran)
        return false;
    if (!error->isEmpty()) {
        vx::MessageService::msgBox(QStringLiteral("Error reading the delivery companies. ") + *error,
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        return false;
    }
    menu::FormatPopupGrid(GridMenu);
    menu::FillPopup(GridMenu, *companies);
    return true;
}

void frmDisplay::GridMenu_Click()
{
    const int row = GridMenu->activeRow();
    if (row < 1)
        return;   // beside the rows: nothing chosen
    const QString text = GridMenu->cellText(row, 1);
    GridMenu->hide();
    const std::int16_t shown = popupMode;
    popupMode = menu::Closed;

    if (shown == menu::FilterOpen) {
        // The order list is reloaded once with this company (empty: any company).
        filterMode = 2;
        filterCompany = text;
        ExtractOrderFromDB(false);
        return;
    }
    if (shown != menu::MenuOpen)
        return;
    switch (row) {
    case menu::CloseApp:
        CloseForm();
        break;
    case menu::NoStock:
    case menu::LowStock:
    case menu::InsufficientStock:
        MarkItem(text.trimmed());
        break;
    case menu::RecallOrder:
        DisplayCloseOrders();
        break;
    default:
        break;
    }
}

void frmDisplay::MyButton2_Click() { CloseForm(); }

void frmDisplay::CloseForm()
{
    // Unload: no more polls; the program ends when its last window has closed.
    CloseLargeScreen(state);
    Timer1.stop();
    Timer2.stop();
    GridMenu->hide();
    close();
    state.release(this);
}

void frmDisplay::Picture2_Click() { GridMenu->hide(); }

void frmDisplay::DisplayCloseOrders()
{
    // The list is read off the window's thread; the screen may be closed meanwhile.
    const QPointer<frmDisplay> alive(this);
    const QPointer<frmOldOrders> recall = new frmOldOrders(state, this);
    recall->Form_Load();
    if (!alive || !recall)
        return;
    if (recall->listUnanswered) {
        state.release(recall);   // the folder did not answer (named in the status strip): not opened
        return;
    }
    state.frmOldOrders = recall;
    vx::MessageService::showModal(recall);
    if (recall && state.frmOldOrders == recall) {
        // Closed without its buttons (its close box, or unattended): released as they release it.
        state.frmOldOrders = nullptr;
        recall->hide();
        state.release(recall);
    }
    if (alive && state.OrderRecalled)
        RefreshWindow();
}

} // namespace kds
