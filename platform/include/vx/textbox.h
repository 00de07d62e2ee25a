#pragma once
// The text box the forms use, on a QLineEdit: its key filter (the form's KeyPress handler)
// sees every character the user puts in, however it comes: typed, pasted (Ctrl+V,
// Shift+Insert, the context menu's Paste, the middle button), dropped, or committed by an
// input method. Text of more than one character goes through the filter character by
// character, each against the text as it would stand by then; when the filter drops any of
// them, none of the text goes in. setText and insert by the program are not filtered.
#include <QLineEdit>
#include <functional>

class QMenu;

namespace vx {

class TextBox : public QLineEdit {
    Q_OBJECT
public:
    // Gets the character's ANSI code (Windows-1252; "?" for a character outside it; 8 for
    // Backspace, 13 for Enter, 27 for Escape) and sets it to 0 to drop the character, or to
    // another code to put that character in instead (8: a backspace). While it runs, the
    // box shows the text as it stands before that character.
    using KeyFilter = std::function<void(int &KeyAscii)>;

    explicit TextBox(QWidget *parent = nullptr);

    void setKeyFilter(KeyFilter filter) { m_filter = std::move(filter); }
    bool hasKeyFilter() const { return bool(m_filter); }

    // Puts text in at the cursor, over the selection, as the user would. False, and
    // nothing changed, when the filter drops a character.
    bool insertAsUser(const QString &text);
    // Replaces the whole text as the user would, as if typed into the emptied box.
    bool setTextAsUser(const QString &text);
    // The clipboard's text through insertAsUser.
    bool pasteAsUser();
    // The standard context menu, its Paste going through the filter.
    QMenu *createContextMenu();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct State {
        QString text;
        int cursor = 0;
        int selectionStart = -1;   // -1: nothing selected
        int selectionLength = 0;
    };
    struct Outcome {
        bool accepted = false;
        bool changed = false;      // the filter put other characters in than given
        State state;
    };
    State current() const;
    void showState(const State &state);
    // Runs `chars` through the filter from `start`; the box is as it was afterwards.
    Outcome simulate(const State &start, const QString &chars);
    // Makes the box show `target` as one edit by the user (signals, one undo step).
    void applyAsUser(const State &target);

    KeyFilter m_filter;
};

} // namespace vx
