#pragma once
// The button control the programs use, on a QPushButton: caption, colours, picture,
// enabled, visible, and the Click, DblClick and DropDownClick events.
// Click follows QPushButton::clicked (mouse, keyboard, click()). A double-click raises
// Click for its first click and then DblClick. With the drop-down part on, the rightmost
// DropDownWidth pixels are the drop-down part: a click there raises DropDownClick only
// (no Click, no clicked). Until a pressed colour is set, a pressed button is drawn a shade
// darker than its back colour; hover and focus draw the back colour until set. The border
// is drawn a shade darker than the back colour until a border colour is set. Pixels of
// the picture in the transparent colour let the back colour show through; until one is
// set, the picture is drawn as it is. The caption keeps a narrow margin inside the border
// (3 px a side with the border), as the forms were designed for; a caption wider than that
// wraps onto more lines.
#include <QPixmap>
#include <QPushButton>
#include <cstdint>

namespace vx {

class Button : public QPushButton {
    Q_OBJECT
public:
    explicit Button(QWidget *parent = nullptr);
    Button(const QString &caption, QWidget *parent);

    QString caption() const { return text(); }
    void setCaption(const QString &caption) { setText(caption); }
    void setBackColor(std::uint32_t colour);
    std::uint32_t backColor() const { return m_back; }
    void setForeColor(std::uint32_t colour);
    std::uint32_t foreColor() const { return m_fore; }
    // Pressed, focus and hover colours (drawn when the button is in that state).
    void setPressedColor(std::uint32_t colour);
    void setFocusColor(std::uint32_t colour);
    void setHoverColor(std::uint32_t colour);
    void setBorderColor(std::uint32_t colour);
    std::uint32_t borderColor() const { return m_border; }
    bool hasBorderColor() const { return m_borderSet; }
    void setTransparentColor(std::uint32_t colour);
    std::uint32_t transparentColor() const { return m_transparent; }
    bool hasTransparentColor() const { return m_transparentSet; }
    void setAppearance(int style) { m_appearance = style; }
    int appearance() const { return m_appearance; }
    void setPicture(const QString &imageFile);   // missing file: no picture
    bool hasPicture() const { return !icon().isNull(); }
    // A drop-down part on the right side; a click there raises DropDownClick.
    void setDropDown(bool on);
    bool hasDropDown() const { return m_dropDown; }
    static constexpr int DropDownWidth = 16;
    static constexpr int CaptionPadding = 2;   // pixels between the border and the caption

    // Simulated user actions.
    void performClick() { emit Click(); }
    void performDblClick() { emit DblClick(); }
    void performDropDownClick() { emit DropDownClick(); }

signals:
    void Click();
    void DblClick();
    void DropDownClick();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void applyStyle();
    void applyPicture();
    bool inDropDownPart(const QPoint &pos) const;
    bool m_pressedSet = false;
    bool m_focusSet = false;
    bool m_hoverSet = false;
    bool m_borderSet = false;
    bool m_transparentSet = false;
    bool m_releasingInDropDown = false;
    std::uint32_t m_back = 0x8000000F;
    std::uint32_t m_fore = 0x000000;
    std::uint32_t m_pressed = 0x8000000F;
    std::uint32_t m_focus = 0x8000000F;
    std::uint32_t m_hover = 0x8000000F;
    std::uint32_t m_border = 0x8000000F;
    std::uint32_t m_transparent = 0xFFFFFF;
    QPixmap m_picture;   // as loaded, before the transparent colour is applied
    int m_appearance = 0;
    bool m_dropDown = false;
};

} // namespace vx
