#pragma once
#include <QLabel>
#include <QWidget>

namespace kds {

// "Loading..." while the order screen loads; the order screen unloads it.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);
    QLabel *Label1;
};

} // namespace kds
