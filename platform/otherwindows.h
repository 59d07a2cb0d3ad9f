// Minimises the other applications' windows while a recording runs and brings
// back exactly those afterwards. Only X11 with an EWMH window manager can do it;
// elsewhere both calls are logged and do nothing. Main thread only.
#pragma once

#include <QList>

namespace OtherWindows {

// Iconifies (the ICCCM request) the normal windows of other clients on the
// current desktop that are not hidden already, leaving this process's windows
// and those in `keep` (the windows a recording is made of) alone, and
// remembers exactly that set. While a set is held, a second call adds nothing.
void minimize(const QList<quint32>& keep);
// Maps again the remembered windows that still exist and are still
// minimised, the bottom of the stack first, and forgets the set.
void restore();
// Maps again those of `windows` (bottom first) that still exist and are still
// minimised, leaving any held set alone: the windows an earlier run minimised
// and could not bring back (it was killed).
void restore(const QList<quint32>& windows);
// The windows held now, bottom first.
QList<quint32> minimized();

} // namespace OtherWindows
