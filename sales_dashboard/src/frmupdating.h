#pragma once
// The progress window shown around the reading of the station list and every refresh.
#include <QLabel>
#include <QWidget>

namespace dash {

struct DashState;

class frmUpdating : public QWidget {
    Q_OBJECT
public:
    explicit frmUpdating(QWidget *parent = nullptr);

    QLabel *lblCaption = nullptr;   // "Collecting data....please wait"
    QLabel *lblTill = nullptr;      // progress text of the collection
    QLabel *lblTask = nullptr;
};

// Shows the progress window (made when none is shown; state.Updating) and lets it paint.
frmUpdating &ShowUpdating(DashState &state);
// The progress window while it is shown, else null.
frmUpdating *UpdatingWindow(DashState &state);
// Closes and deletes the progress window when it is shown. Closing the last window ends
// the program (while its event loop runs).
void UnloadUpdating(DashState &state);

} // namespace dash
