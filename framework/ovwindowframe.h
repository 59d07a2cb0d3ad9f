// Window-type and frame rules shared by the framework's window bases
// (OvDialogBase, OvWidgetBase, OvMainWindowBase). Main thread only.
#pragma once

#include <Qt>

class QWidget;

namespace OvWindowFrame {

// Adds `type` when f names no window type: flags such as "close button only"
// would otherwise turn a parented window into a child widget.
Qt::WindowFlags withType(Qt::WindowFlags f, Qt::WindowType type);

// The flags setWindowFlags applies: the type rule, and frameless while the
// window is undecorated.
Qt::WindowFlags forSet(Qt::WindowFlags f, Qt::WindowType type, bool decorated);

// The flags a window needs after postCreate…(decorate): with decoration the
// native frame and a title (the product name when it has none), else frameless.
Qt::WindowFlags decorate(QWidget* w, bool decorate);

} // namespace OvWindowFrame
