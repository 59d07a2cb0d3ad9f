// Names that accessibility tools (screen readers, test drivers) read for the program's
// buttons and switches. Qt names a button by its text; a button that shows a picture
// instead has no name (its tool tip is only a description), so such buttons could not
// be told apart. Each is named by its tool tip's words, and the name follows the tool
// tip when it changes (a translation, Pause becoming Resume). A name set in code is
// kept. GUI thread.
#pragma once

class QWidget;

namespace AccessibleNames {

// Names every button and switch of the application from now on: those that exist, each
// new one as it is polished, and each one again when its tool tip changes. Once per
// application; a second call does nothing.
void nameApplicationControls();
// Whether a widget is a button or a switch: a Qt button, the round record button or the
// on/off switch.
bool isControl(const QWidget* w);

} // namespace AccessibleNames
