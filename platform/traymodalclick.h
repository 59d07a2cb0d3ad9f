// Keeps a tray icon answering a click while a modal dialog runs. In an XEmbed tray the
// icon is a window of this process, and Qt drops input to every window an application-
// modal dialog blocks, the icon's too, so its menu could not open until the dialog
// closed. Here a left press on the icon's window that Qt drops is passed on as the
// icon's activated(Trigger). Elsewhere (StatusNotifierItem over D-Bus, no X11) the
// desktop delivers clicks itself and nothing is done. GUI thread only.
#pragma once

class QSystemTrayIcon;

namespace TrayModalClick {

// From now on, for as long as `icon` lives.
void watch(QSystemTrayIcon* icon);

} // namespace TrayModalClick
