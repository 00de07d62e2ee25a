/*
 * A line edit whose typed, pasted, dropped, middle-clicked and input-method text passes through a
 * per-character filter. Each character is converted to a Windows-1252 code and handed to m_filter.
 * The filter may leave the code as it is, change it, or set it to 0 to reject the whole input;
 * code 8 means backspace. simulate replays the characters against a copy of the box's state and
 * then restores what the box showed. applyAsUser then writes the result back as a single insert
 * that replaces only the part that differs.
 */
#include <vx/textbox.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <vx/textfile.h>

namespace vx {

namespace {

int ansiCode(QChar ch)
{
    return static_cast<unsigned char>(text::encode1252(QString(ch)).at(0));
}

QChar fromAnsi(int code)
{
    const QString s = text::decode1252(QByteArray(1, char(code)));
    // A code with no Windows-1252 character becomes '?'.
    return s.isEmpty() ? QChar(u'?') : s.at(0);
}

} // namespace

TextBox::TextBox(QWidget *parent) : QLineEdit(parent) {}

TextBox::State TextBox::current() const
{
    State s;
    s.text = text();
    s.cursor = cursorPosition();
    // With no selection, the State keeps its own selection values, which showState and simulate
    // read as "none" when the start is negative.
    if (hasSelectedText()) {
        s.selectionStart = selectionStart();
        s.selectionLength = int(selectedText().size());
    }
    return s;
}

void TextBox::showState(const State &s)
{
    // Calls setText only when the text differs, so an unchanged text keeps its cursor and edit
    // history.
    if (text() != s.text)
        QLineEdit::setText(s.text);
    if (s.selectionStart >= 0 && s.selectionLength > 0) {
        // The cursor stays at the end it had.
        if (s.cursor == s.selectionStart)
            setSelection(s.selectionStart + s.selectionLength, -s.selectionLength);
        else
            setSelection(s.selectionStart, s.selectionLength);
    } else {
        deselect();
        setCursorPosition(s.cursor);
    }
}

// Example: text "ab" with the cursor at 2, chars "c", and a filter that turns 'c' into 'C' gives
// "abC" with changed true. A filter code of 0 at any character gives accepted false, and the loop
// stops there.
TextBox::Outcome TextBox::simulate(const State &start, const QString &chars)
{
    const State saved = current();
    Outcome out;
    out.state = start;
    State &s = out.state;
    {
        // Signals stay blocked while intermediate states are shown, so listeners see none of the
        // replay.
        const QSignalBlocker quiet(this);
        out.accepted = true;
        for (const QChar ch : chars) {
            // Each character is filtered while the box shows the state so far, so the filter sees
            // what a typist would see.
            showState(s);
            const int given = ansiCode(ch);
            int code = given;
            m_filter(code);
            const State before = s;
            s = current();   // the handler may have changed the box
            // A filter that edits the box itself also counts as a change, even if its code is
            // kept.
            out.changed = out.changed || s.text != before.text;
            if (code == 0) {
                out.accepted = false;
                break;
            }
            out.changed = out.changed || code != given;
            // Typing over a selection deletes it first; a backspace then stops there, as it would
            // for a real key.
            if (s.selectionStart >= 0) {
                s.text.remove(s.selectionStart, s.selectionLength);
                s.cursor = s.selectionStart;
                s.selectionStart = -1;
                s.selectionLength = 0;
                if (code == 8)
                    continue;
            } else if (code == 8) {
                if (s.cursor > 0)
                    s.text.remove(--s.cursor, 1);
                continue;
            }
            if (s.text.size() >= maxLength())
                continue;   // as a key beyond the length: not put in
            s.text.insert(s.cursor++, code == given ? ch : fromAnsi(code));
        }
        // Puts back what the box showed before the replay; the result exists only in out.
        showState(saved);
    }
    return out;
}

void TextBox::applyAsUser(const State &target)
{
    const QString old = text();
    const QString &now = target.text;
    if (old != now) {
        // Example: "hello" to "help!" gives a prefix of 3 and a suffix of 0, so "lo" is selected
        // and "p!" is inserted. The suffix limit of shorter - prefix keeps the two ends from
        // overlapping.
        const qsizetype shorter = std::min(old.size(), now.size());
        qsizetype prefix = 0;
        while (prefix < shorter && old[prefix] == now[prefix])
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
            ++suffix;
        const int replaced = int(old.size() - prefix - suffix);
        if (replaced > 0)
            setSelection(int(prefix), replaced);
        else {
            deselect();
            setCursorPosition(int(prefix));
        }
        QLineEdit::insert(now.mid(prefix, now.size() - prefix - suffix));
    }
    deselect();
    setCursorPosition(target.cursor);
}

bool TextBox::insertAsUser(const QString &chars)
{
    if (isReadOnly())
        return false;
    if (!m_filter) {
        QLineEdit::insert(chars);
        return true;
    }
    // Without a filter the text goes in unchanged; with one, a rejected character leaves the box
    // untouched.
    const Outcome o = simulate(current(), chars);
    if (!o.accepted)
        return false;
    applyAsUser(o.state);
    return true;
}

bool TextBox::setTextAsUser(const QString &chars)
{
    if (!m_filter) {
        selectAll();
        QLineEdit::insert(chars);
        return true;
    }
    // Starts from an empty State, so the filtered characters replace the whole text.
    const Outcome o = simulate(State{}, chars);
    if (!o.accepted)
        return false;
    applyAsUser(o.state);
    return true;
}

bool TextBox::pasteAsUser()
{
    const QString clip = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    // An empty clipboard with nothing selected leaves nothing to do, which still counts as
    // success.
    if (clip.isEmpty() && !hasSelectedText())
        return true;
    return insertAsUser(clip);
}

QMenu *TextBox::createContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    if (!m_filter)
        return menu;
    // The menu's Paste: by its name where the menu names its actions, else by its text.
    const QString pasteText = QLineEdit::tr("&Paste");
    // Both ways of matching are checked, since this code does not rely on the action's object name
    // being set.
    for (QAction *action : menu->actions()) {
        if (action->objectName() != QLatin1String("edit-paste") && !action->text().startsWith(pasteText))
            continue;
        // Removes the menu's own connection to the box, so only the filtered paste runs.
        disconnect(action, nullptr, this, nullptr);
        connect(action, &QAction::triggered, this, [this] { pasteAsUser(); });
    }
    return menu;
}

void TextBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    // The popup does not block, so the menu deletes itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        if (m_filter) {
            pasteAsUser();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (!m_filter || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    int given = -1;
    const QString typed = event->text();
    switch (event->key()) {
    case Qt::Key_Backspace: given = 8; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: given = 13; break;
    case Qt::Key_Escape: given = 27; break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    // Tab, Backtab and Delete keep given at -1, so they get the default handling and bypass the
    // filter.
    case Qt::Key_Delete: break;
    default:
        // Shortcuts with Ctrl (copy, cut, undo, select all) are not characters.
        if (typed.isEmpty() || typed.at(0).unicode() < 32 || typed.at(0).unicode() == 127
            || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
            break;
        // Text of several characters from one key goes through the full replay, as typed text
        // does.
        if (typed.size() > 1) {
            insertAsUser(typed);
            event->accept();
            return;
        }
        given = ansiCode(typed.at(0));
    }
    if (given < 0) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    int code = given;
    m_filter(code);
    if (code == 0) {
        event->accept();
        return;
    }
    // An unchanged code is handled by QLineEdit, so Return and Escape keep their usual behaviour.
    if (code == given) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    if (code == 8)
        backspace();
    else
        QLineEdit::insert(QString(fromAnsi(code)));
}

void TextBox::inputMethodEvent(QInputMethodEvent *event)
{
    // Events that only update the composition commit nothing, so there is nothing to filter.
    if (!m_filter || isReadOnly() || event->commitString().isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    State start = current();
    // The replacement range is relative to the cursor; it is cut from the start state before the
    // commit is replayed.
    if (event->replacementLength() > 0) {
        const int from = std::clamp(start.cursor + event->replacementStart(), 0, int(start.text.size()));
        start.text.remove(from, event->replacementLength());
        start.cursor = from;
        start.selectionStart = -1;
        start.selectionLength = 0;
    }
    const Outcome o = simulate(start, event->commitString());
    // When the filter keeps every character as it is, the event is passed on unaltered.
    if (o.accepted && !o.changed) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Ends the composition without committing its text; the filtered result, if accepted, is then
    // written as one edit.
    QInputMethodEvent ended;   // ends the composition, commits nothing
    QLineEdit::inputMethodEvent(&ended);
    if (o.accepted)
        applyAsUser(o.state);
}

void TextBox::dropEvent(QDropEvent *event)
{
    if (!m_filter || isReadOnly() || !event->mimeData()->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    State start;
    start.text = text();
    // Starts from the drop point with no selection, because a drop inserts at that point.
    start.cursor = cursorPositionAt(event->position().toPoint());
    const Outcome o = simulate(start, event->mimeData()->text());
    if (o.accepted && !o.changed) {
        QLineEdit::dropEvent(event);
        return;
    }
    if (!o.accepted) {
        event->ignore();
        QDragLeaveEvent leave;   // takes the drop cursor away
        QLineEdit::dragLeaveEvent(&leave);
        return;
    }
    // A copy action keeps the drag source from deleting text that was moved from it.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    applyAsUser(o.state);
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Routes the primary-selection paste through the filter; where the platform has no selection,
    // the release gets the default handling.
    if (m_filter && event->button() == Qt::MiddleButton && !isReadOnly()
        && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        insertAsUser(QGuiApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

} // namespace vx
