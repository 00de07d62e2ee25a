#pragma once
// The progress window shown around the reading of the station list and every refresh.
#include <QLabel>
#include <QWidget>

#include <vx/windowlife.h>

namespace dash {

struct DashState;

class frmUpdating : public QWidget {
    Q_OBJECT
public:
    explicit frmUpdating(QWidget *parent = nullptr);

    QLabel *lblCaption = nullptr;   // "Collecting data....please wait"
    QLabel *lblTill = nullptr;      // progress text of the collection
    QLabel *lblTask = nullptr;

    // Closed (by the program or the window system): deleted once ShowUpdating no longer
    // serves events for it, and never shown again.
    bool isClosed() const { return life.isClosed(); }
    vx::WindowLife life{this, true};

protected:
    void closeEvent(QCloseEvent *event) override;
};

// Shows the progress window (state.Updating; a new one when none is open, also when the last
// one was closed) and lets it paint. The window returned may be closed by the events served
// here; use it at once or look it up again with UpdatingWindow.
frmUpdating &ShowUpdating(DashState &state);
// The progress window while it is open, else null.
frmUpdating *UpdatingWindow(DashState &state);
// Closes the progress window when it is open; it is deleted once no handler of it runs.
// Closing the last window ends the program (while its event loop runs).
void UnloadUpdating(DashState &state);

} // namespace dash
