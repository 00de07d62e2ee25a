#pragma once
// The button control the programs use, on a QPushButton: caption, colours, picture,
// enabled, visible, and the Click, DblClick and DropDownClick events.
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
    void setAppearance(int style) { m_appearance = style; }
    int appearance() const { return m_appearance; }
    void setPicture(const QString &imageFile);   // missing file: no picture
    // A drop-down part on the right side; a click there raises DropDownClick.
    void setDropDown(bool on);
    bool hasDropDown() const { return m_dropDown; }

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

private:
    void applyStyle();
    std::uint32_t m_back = 0x8000000F;
    std::uint32_t m_fore = 0x000000;
    std::uint32_t m_pressed = 0x8000000F;
    std::uint32_t m_focus = 0x8000000F;
    std::uint32_t m_hover = 0x8000000F;
    int m_appearance = 0;
    bool m_dropDown = false;
};

} // namespace vx
