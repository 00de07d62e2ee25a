#include "vx/formkit.h"

#include "vx/button.h"

namespace vx {

QFont pointFont(const QString &family, double points, bool bold)
{
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

Button *newButton(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry,
                  const QFont &font)
{
    auto *b = new Button(caption, parent);
    b->setObjectName(name);
    b->setFont(font);
    b->setGeometry(geometry);
    return b;
}

} // namespace vx
