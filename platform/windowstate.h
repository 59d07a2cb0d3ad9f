// Floating, sticky and non-activating windows on X11 through EWMH, without
// changing Qt window flags (which would hide and re-create a visible window).
// Main thread only.
#pragma once

#include <functional>

class QObject;
class QWidget;

namespace WindowState {

// Shows the widget's window without taking the focus, on every desktop, and
// above other windows when `above` is set (the level is left alone otherwise).
// Clicking the window does not take the focus either (its X input hint is
// false), so the application being recorded keeps the keyboard; only a click
// into one of its text fields lets it take the focus, until it loses it again.
// The requested state is kept in the dynamic properties "ovAbove", "ovSticky",
// "ovNoActivate" and "ovNoFocus", and is re-applied on each show, since the window manager
// and Qt reset _NET_WM_STATE whenever the window is mapped. Off X11 only the
// properties are recorded. Popups (menus, combo lists) are override-redirect:
// only their properties are recorded.
void makeFloating(QWidget* w, bool above);

// Puts the window above other windows, or back to the normal layer. A mapped
// window is changed at once; a hidden one gets the state on its next show.
void setAbove(QWidget* w, bool above);

// For a floating window that answers keys itself (Escape, for one): a press
// anywhere in it outside its buttons takes the keyboard, as a click into a text
// field does, until the focus goes elsewhere again. Its buttons still leave the
// keyboard with the application being recorded.
void setKeysOnPress(QWidget* w, bool on);

// The layer last asked for through makeFloating or setAbove.
bool isAbove(const QWidget* w);

// Takes focus again: clears the non-activating attribute and the input hint,
// raises and activates the window. With active false, it makes the window
// non-activating and non-focus as makeFloating does.
void setActivating(QWidget* w, bool active);

// Calls `then` once the shown widget's window is on the screen: exposed (on X11, mapped
// by the window manager), painted, and its drawing sent to the display server. Also
// once `timeoutMs` have passed, or the widget was hidden or deleted first, so that a
// window manager that never maps it holds nothing up for longer; at once when the
// widget is not shown or is on the screen already. Nothing is called once `context`
// has gone.
void whenOnScreen(QWidget* w, int timeoutMs, QObject* context, std::function<void()> then);

// True when Qt runs on its xcb platform.
bool isX11();

} // namespace WindowState
