// Base of the application's free-floating windows that are no dialogs: the
// QWidget twin of OvDialogBase, with Qt::Window as the default type. Main thread only.
#pragma once

#include <QWidget>

class OvWidgetBase : public QWidget
{
    Q_OBJECT

public:
    explicit OvWidgetBase(QWidget* parent = nullptr, Qt::WindowFlags f = {}, bool = false);

    // decorate: the window manager's frame and title; otherwise frameless.
    void postCreateDerivedWidget(bool decorate, bool = false, QWidget* = nullptr);

    // Flags without a window type get Qt::Window; frameless is kept while
    // undecorated. A visible window is hidden by the change.
    void setWindowFlags(Qt::WindowFlags f);

private:
    bool m_decorated = true;
};
