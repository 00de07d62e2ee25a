#pragma once
// The progress window shown while station files are collected.
#include <QLabel>
#include <QWidget>

namespace loyal {

struct LoyalState;

class frmUpdating : public QWidget {
    Q_OBJECT
public:
    explicit frmUpdating(QWidget *parent = nullptr);

    QLabel *lblInfo = nullptr;   // the step
    QLabel *lblTill = nullptr;   // the station
};

// Shows the progress window (made when none is shown) and lets it paint.
frmUpdating &ShowUpdating(LoyalState &state);
// Sets a label's text and redraws the progress window.
void SetUpdatingInfo(LoyalState &state, const QString &info, const QString &till = QString());
// Closes and deletes the progress window when it is shown.
void UnloadUpdating(LoyalState &state);

} // namespace loyal
