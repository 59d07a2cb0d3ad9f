// The content of popup menus made of exclusive, checkable buttons: a
// scrolling column of buttons (and optional frames such as group headers)
// above a "Manage" button. Placed in a menu through a QWidgetAction.
// Main thread only.
#pragma once

#include <QFrame>
#include <QList>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QScrollArea;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;
class QWidget;

class Ui_FfMenu {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* wdgContents = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QVBoxLayout* buttonLayout = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QToolButton* btnManager = nullptr;
    QSpacerItem* horizontalSpacer_2 = nullptr;

    void setupUi(QFrame* frame);
    void retranslateUi(QFrame* frame);
};

class FfMenu : public QFrame
{
    Q_OBJECT

public:
    explicit FfMenu(QWidget* parent = nullptr);
    ~FfMenu() override;

    void addButton(QAbstractButton* button);
    void addButtons(const QList<QAbstractButton*>& buttons);
    void removeButton(QAbstractButton* button);
    void addFrame(QFrame* frame);
    void removeFrame(QFrame* frame);
    // Leaves no button checked; the group stays exclusive.
    void clearButtonChecked();
    void setManagerBtnVisable(bool visible);

    QButtonGroup* buttonGroup() const { return m_group; }
    QToolButton* managerButton() const { return ui->btnManager; }
    QVBoxLayout* buttonLayout() const { return ui->buttonLayout; }

signals:
    void buttonClicked(QAbstractButton* button);
    void manageClicked(bool checked);

protected:
    void changeEvent(QEvent* e) override;

private:
    Ui_FfMenu* ui;
    QButtonGroup* m_group;
};
