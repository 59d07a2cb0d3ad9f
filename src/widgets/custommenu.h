// A menu whose window does not take the focus from the recorded application
// when it first shows, and is present on every workspace. Main thread only.
#pragma once

#include <QMenu>

class CustomMenu : public QMenu
{
    Q_OBJECT

public:
    explicit CustomMenu(QWidget* parent = nullptr);
    CustomMenu(const QString& title, QWidget* parent = nullptr);

    void setVisible(bool visible) override;

private slots:
    void onAboutToShow();

private:
    void init();

    bool m_firstShow = true;
};
