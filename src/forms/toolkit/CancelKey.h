#pragma once

class QKeyEvent;

// Starts watching key presses for IsCancelKey (once per application; every window with a Cancel button
// calls it when it is created).
void WatchCancelKey();

// Whether a key press that a window's controls have passed on to the window is the Esc that clicks the
// window's Cancel button. An Esc that began while a transient window was up (a drop-down list, a menu, a
// tooltip, an input method's panel) only closes it: a drop-down list closes itself before the key press
// is delivered, which then reaches the window as if nothing had been open. Plain Esc only (no modifier).
bool IsCancelKey(QKeyEvent &event);
