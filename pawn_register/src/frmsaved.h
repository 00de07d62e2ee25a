#pragma once
// The short "Saved" notice after a Save: borderless, centred on the screen, closes itself
// at the first tick of its timer, 750 ms after it was made.
#include <QDialog>
#include <QLabel>
#include <QTimer>

namespace pawn {

class frmSaved : public QDialog {
    Q_OBJECT
public:
    explicit frmSaved(QWidget *parent = nullptr);

    QWidget *Frame1 = nullptr;   // the white inner frame
    QLabel *Image1 = nullptr;
    QLabel *lblSaved = nullptr;
    QTimer Timer;

    static constexpr int NoticeMs = 750;

    void Timer_Timer();
};

} // namespace pawn
