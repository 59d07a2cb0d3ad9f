// The recorder-mode list of the presets button: a process-wide QWidgetAction whose
// widget is a checkable popup menu with one radio button per recorder mode. Buttons
// are found by their displayed (translated) name; a mode number is position + 1.
// Created on first use, kept until the process ends. Main thread only.
#pragma once

#include <QList>
#include <QWidgetAction>

class FfMenu;
class QAbstractButton;
class QFrame;
class QLabel;
class QRadioButton;

class PersetMenu : public QWidgetAction
{
    Q_OBJECT

public:
    static PersetMenu* instance();
    static void release();

    FfMenu* getPersetMenu() const { return m_pMenu; }
    void clearCheckButton();
    QAbstractButton* getButtonByName(const QString& name) const;
    // Position + 1 of the first button named name; 0 when none is.
    int getChooseWhat(const QString& name) const;
    void changeLanguage();
    void setPropertyBtn(QRadioButton* button, QString& name);
    // A user preset entry, elided to the menu's width.
    void addPreserMenuAction(QString& name);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    PersetMenu();
    ~PersetMenu() override;

    static QStringList modeNames();

    static PersetMenu* s_pInstance;

    FfMenu* m_pMenu = nullptr;
    QFrame* m_pGroupFrame = nullptr;
    QLabel* m_pGroupLabel = nullptr;
    QList<QAbstractButton*> m_lstButtons;
};
