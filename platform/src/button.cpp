/*
 * A push button whose colours are kept as numbers, turned into QColors by vbColor and applied as a
 * style sheet that applyStyle rebuilds after every colour or drop-down change. An optional picture
 * becomes the icon, with one colour masked out. In drop-down mode a strip at the right edge is
 * painted with an arrow. A left release there emits DropDownClick instead of a click. A left
 * double click emits DblClick, and a caption without a picture is painted by paintEvent so it can
 * wrap.
 */
#include "vx/button.h"
#include "vx/colour.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace vx {

Button::Button(QWidget *parent) : QPushButton(parent)
{
    // Click follows clicked, so it is not emitted for a release in the drop-down strip, which the
    // base class ends without a click.
    connect(this, &QPushButton::clicked, this, &Button::Click);
    applyStyle();
}

Button::Button(const QString &caption, QWidget *parent) : Button(parent)
{
    setText(caption);
}

void Button::setBackColor(std::uint32_t colour)
{
    m_back = colour;
    applyStyle();
}

void Button::setForeColor(std::uint32_t colour)
{
    m_fore = colour;
    applyStyle();
}

void Button::setPressedColor(std::uint32_t colour)
{
    m_pressed = colour;
    // Each *Set flag makes the chosen colour replace applyStyle's default; focus and hover have no
    // rule at all until set.
    m_pressedSet = true;
    applyStyle();
}

void Button::setFocusColor(std::uint32_t colour)
{
    m_focus = colour;
    m_focusSet = true;
    applyStyle();
}

void Button::setHoverColor(std::uint32_t colour)
{
    m_hover = colour;
    m_hoverSet = true;
    applyStyle();
}

void Button::setBorderColor(std::uint32_t colour)
{
    m_border = colour;
    m_borderSet = true;
    applyStyle();
}

void Button::setTransparentColor(std::uint32_t colour)
{
    m_transparent = colour;
    m_transparentSet = true;
    // The transparent colour affects only the picture, so only the icon is rebuilt.
    applyPicture();
}

void Button::setPicture(const QString &imageFile)
{
    m_picture = QPixmap(imageFile);
    applyPicture();
}

void Button::applyPicture()
{
    if (m_picture.isNull()) {
        setIcon(QIcon());
        return;
    }
    // The mask is made on a copy, so a later transparent colour starts again from the unmasked
    // picture.
    QPixmap picture = m_picture;
    if (m_transparentSet)
        picture.setMask(picture.createMaskFromColor(vbColor(m_transparent), Qt::MaskInColor));
    setIcon(QIcon(picture));
    // The icon is shown at the picture's own size, never scaled.
    setIconSize(picture.size());
}

void Button::setDropDown(bool on)
{
    m_dropDown = on;
    applyStyle();
    // The arrow is painted in paintEvent, not by the style sheet, so a repaint is needed.
    update();
}

void Button::applyStyle()
{
    const QColor back = vbColor(m_back);
    // Without a pressed colour the back colour is darkened by 120: a value of 240 becomes 200.
    const QColor pressed = m_pressedSet ? vbColor(m_pressed) : back.darker(120);
    // The right padding grows by the drop-down strip plus 2 so the caption stays clear of the
    // arrow.
    QString css = QStringLiteral("QPushButton { background-color: %1; color: %2; "
                                 "border: 1px solid %3; border-radius: 2px; padding: 2px %4px 2px %5px; }")
                      .arg(back.name(), vbColor(m_fore).name(),
                           (m_borderSet ? vbColor(m_border) : back.darker(160)).name())
                      .arg(m_dropDown ? DropDownWidth + 2 : CaptionPadding)
                      .arg(CaptionPadding);
    // Later rules win: pressed over hover over focus.
    if (m_focusSet)
        css += QStringLiteral(" QPushButton:focus { background-color: %1; }").arg(vbColor(m_focus).name());
    if (m_hoverSet)
        css += QStringLiteral(" QPushButton:hover { background-color: %1; }").arg(vbColor(m_hover).name());
    css += QStringLiteral(" QPushButton:pressed { background-color: %1; }").arg(pressed.name());
    setStyleSheet(css);
}

bool Button::inDropDownPart(const QPoint &pos) const
{
    return m_dropDown && rect().contains(pos) && pos.x() >= width() - DropDownWidth;
}

bool Button::hitButton(const QPoint &pos) const
{
    // While set, the release point never counts as on the button, so QPushButton releases it
    // without emitting clicked.
    if (m_releasingInDropDown)
        return false;
    return QPushButton::hitButton(pos);
}

void Button::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton && isDown() && inDropDownPart(pos)) {
        // The base class then releases the button without a click.
        m_releasingInDropDown = true;
        QPushButton::mouseReleaseEvent(e);
        m_releasingInDropDown = false;
        e->accept();
        emit DropDownClick();
        return;
    }
    QPushButton::mouseReleaseEvent(e);
}

void Button::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Only a left double click is taken; any other goes to the base class.
    if (e->button() != Qt::LeftButton) {
        QPushButton::mouseDoubleClickEvent(e);
        return;
    }
    e->accept();
    emit DblClick();
}

void Button::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // A caption without a picture is drawn here so that it wraps onto more lines when
    // the button is narrow, and keeps its colour when the button is disabled.
    const bool ownCaption = option.icon.isNull() && !option.text.isEmpty();
    // The text is cleared so the style draws only the frame and background.
    if (ownCaption)
        option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);
    if (ownCaption) {
        const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        p.setPen(vbColor(m_fore));
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, text());
    }
    if (!m_dropDown)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    const int left = width() - DropDownWidth;
    p.setPen(vbColor(m_back).darker(160));
    // A separator marks the strip's left edge, 3 pixels in from the top and bottom.
    p.drawLine(left, 3, left, height() - 4);
    const QPointF centre(left + DropDownWidth / 2.0, height() / 2.0);
    // A downward triangle 8 pixels wide and 5 high, centred in the strip.
    const QPointF arrow[3] = {centre + QPointF(-4, -2), centre + QPointF(4, -2), centre + QPointF(0, 3)};
    p.setPen(Qt::NoPen);
    p.setBrush(vbColor(m_fore));
    p.drawPolygon(arrow, 3);
}

} // namespace vx
