// Base of the application's dialogs: keeps them real dialog windows whatever
// flags callers set, chooses native decoration or none, and runs exec() through
// the registry and test seam of framework dialogs. Main thread only.
#pragma once

#include <QDialog>
#include <QList>

class OvDialogBase : public QDialog
{
    Q_OBJECT

public:
    explicit OvDialogBase(QWidget* parent = nullptr, Qt::WindowFlags f = {}, bool = false);
    ~OvDialogBase() override;

    // decorate: the window manager's frame and title (the product name when
    // the title is empty); otherwise frameless. The form's child frame
    // "ovDialogExClient" is the client area as it stands.
    void postCreateDerivedDialog(bool decorate, bool = false, QWidget* = nullptr);

    // Flags without a window type get Qt::Dialog, so a parented dialog never
    // turns into a child widget; frameless is kept while undecorated. As in
    // Qt, a visible dialog is hidden by the change.
    void setWindowFlags(Qt::WindowFlags f);

    // 1 accepted, 0 rejected, or the value given to done().
    int exec() override;

    // Framework dialogs that are visible and modal (inside exec or shown modal).
    static int getPopupDialogCount();
    // Framework dialogs inside exec(), outermost first.
    static QList<QDialog*> getAllExecDialogs();
    // adjustSize(), centre over the parent (else the primary screen), show().
    static void adjuestDlgSizeAndShow(QDialog* dialog);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_decorated = true;
};
