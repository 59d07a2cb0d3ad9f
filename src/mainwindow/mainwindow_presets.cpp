// The recorder-mode menu of the presets button.
#include "mainwindow/mainwindow.h"

#include "mainwindow/mainwindow_ui.h"
#include "mainwindow/persetmenu.h"
#include "mainwindow/recordhistorytool.h"

#include "widgets/custommenu.h"
#include "widgets/ffmenu.h"

#include <QAbstractButton>
#include <QToolButton>

// Builds the presets menu around the shared PersetMenu action and turns a click in it into a
// change of recorder mode.
void MainWindow::initPersetList()
{
    m_pPersetMenu = new CustomMenu(nullptr);
    PersetMenu* presets = PersetMenu::instance();
    connect(presets->getPersetMenu(), &FfMenu::buttonClicked, this, &MainWindow::onChangePerset);
    connect(presets->getPersetMenu(), &FfMenu::manageClicked, this, &MainWindow::onPersetMgr);
    m_pPersetMenu->addAction(presets);
    ui->btnPresetMenu->setMenu(m_pPersetMenu);
}

void MainWindow::onPersetMgr()
{
    // No preset manager: the menu's manage button is hidden.
}

void MainWindow::onChangePerset(QAbstractButton* button)
{
    // Saved before chooseWhat changes, since the comparison below needs the old mode: from 1 to 2
    // the page changes, while picking 1 again only closes the menu.
    lastChooseWhat = chooseWhat;
    const int mode = PersetMenu::instance()->getChooseWhat(button->text());
    chooseWhat = mode;
    ui->recordHistory->setChooseWhat(mode);
    // Other modes leave the button's text unchanged.
    if (mode >= 1 && mode <= 3)
        ui->btnPresetMenu->setText(button->text());
    if (mode != lastChooseWhat)
        changeToAVContent();
    m_pPersetMenu->hide();
}
