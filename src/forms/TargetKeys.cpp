/*
 * Maps the plain keys 1 to 4 to a target number and, as an event filter, takes those keys before
 * the watched object sees them, handing the target's grid cell to OnTarget.
 */
#include "forms/TargetKeys.h"

#include <QEvent>
#include <QKeyEvent>

int TargetOfKey(const QKeyEvent &event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    const int key = event.key();
    // Digit key codes are consecutive, so Qt::Key_3 gives Qt::Key_3 - Qt::Key_0 = 3. The keypad
    // modifier is not in the mask, so a keypad 3 also gives 3.
    return key >= Qt::Key_1 && key <= Qt::Key_4 ? key - Qt::Key_0 : 0;
}

bool TTargetKeys::eventFilter(QObject *watched, QEvent *event)
{
    // The shortcut override is answered too, so that no shortcut of the window takes the key first.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const int target = TargetOfKey(*static_cast<QKeyEvent *>(event));
    if (target == 0)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override claims the key, so no shortcut fires. Returning false lets the
        // key press follow, and the branch below eats it.
        event->accept();
        return false;
    }
    if (OnTarget)
        OnTarget(TargetCol(target), TargetRow(target));
    // True stops the press here even with OnTarget unset.
    return true;
}
