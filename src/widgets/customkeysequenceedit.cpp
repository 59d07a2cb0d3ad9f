/*
 * Lets the base class record the key press, then cuts the result down to its last combination. A
 * key first has to pass the input method check; if the user declines the switch, the key is
 * dropped. Backspace empties the field without emitting editFinished().
 */
#include "widgets/customkeysequenceedit.h"

#include "core/inputmethod.h"
#include "core/utils.h"

#include <QKeyEvent>
#include <QMessageBox>

CustomKeySequenceEdit::CustomKeySequenceEdit(QWidget* parent)
    : QKeySequenceEdit(parent)
{
}

void CustomKeySequenceEdit::keyPressEvent(QKeyEvent* e)
{
    if (!inputMethod::currentInputMethodIsABC()) {
        const int answer = Utils::showMacWindowMessage(
            MsgInformation, this,
            tr("The current input method doesn't support shortcut keys. Please click \"OK\" button to switch to "
               "system default input method."),
            MsgBtnOkCancel);
        if (answer != QMessageBox::Ok)
            return;
        inputMethod::setInputMethodABC();
    }
    if (e->key() == Qt::Key_Backspace) {
        clear();
        return;
    }
    QKeySequenceEdit::keyPressEvent(e);
    // Only the last combination counts, and only one with a modifier that
    // is not Alt alone: a bare key or Alt+key would type text elsewhere.
    const QStringList parts = keySequence().toString(QKeySequence::PortableText).split(QStringLiteral(", "));
    // "Ctrl+A, Ctrl+B" becomes "Ctrl+B"; "F5" and "Alt+X" become empty, while "Ctrl+Alt+X" passes
    // because Ctrl is written before Alt.
    QString last = parts.isEmpty() ? QString() : parts.last();
    if (last.startsWith(QLatin1String("Alt+")) || !last.contains(QLatin1Char('+')))
        last.clear();
    // A rejected key leaves the field blank, and editFinished() is still emitted.
    setKeySequence(QKeySequence(last, QKeySequence::PortableText));
    emit editFinished();
}

bool CustomKeySequenceEdit::event(QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick)
        return true;
    return QKeySequenceEdit::event(e);
}
