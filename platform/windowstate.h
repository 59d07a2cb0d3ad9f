// Floating, sticky and non-activating windows on X11 through EWMH, without
// changing Qt window flags (which would hide and re-create a visible window).
// Main thread only.
#pragma once

#include <functional>

class QObject;
class QWidget;

namespace WindowState {

// Shows the widget's window on every desktop, and above other windows when `above`
// is set (the level is left alone otherwise). Showing it never takes the keyboard
// from another application: it takes the keyboard as it shows only when one of
// this application's windows holds it (the user opened it from there) or the user's
// last press went to a window kept off the keyboard (the control bar's Stop), and a
// press anywhere in it gives it the keyboard. Its X input hint stays true, so Escape,
// Return and Tab reach it.
// The requested state is kept in the dynamic properties "ovAbove", "ovSticky",
// "ovNoActivate" and "ovNoFocus", and is re-applied on each show, since the window manager
// and Qt reset _NET_WM_STATE whenever the window is mapped. Off X11 only the
// properties are recorded. Popups (menus, combo lists) are override-redirect:
// only their properties are recorded.
void makeFloating(QWidget* w, bool above);

// Puts the window above other windows, or back to the normal layer. A mapped
// window is changed at once; a hidden one gets the state on its next show.
void setAbove(QWidget* w, bool above);

// For what floats over a running recording (the control bar): neither showing it nor
// a press on it takes the keyboard from the application being recorded (its X input
// hint is false), except a click into one of its text fields, until it loses the
// focus again. Recorded as "ovNoFocus"; may come before or after makeFloating.
void keepOffKeyboard(QWidget* w);

// A global hotkey was pressed: the user works in another application, so the window it
// opens leaves that application the keyboard, even just after a press on a window kept
// off the keyboard (after which the next window to show takes it).
void noteInputElsewhere();

// For a window kept off the keyboard that answers keys itself (Escape, for one): a press
// anywhere in it outside its buttons takes the keyboard, as a click into a text
// field does, until the focus goes elsewhere again. Its buttons still leave the
// keyboard with the application being recorded.
void setKeysOnPress(QWidget* w, bool on);

// The layer last asked for through makeFloating or setAbove.
bool isAbove(const QWidget* w);

// Takes focus now: clears the non-activating attribute (and, on a window kept off the
// keyboard, the input hint until it loses the focus), raises and activates the
// window. With active false, the window shows without taking the keyboard again, as
// makeFloating has it.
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
