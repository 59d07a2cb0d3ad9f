#include "widgets/custommenu.h"

#include "core/utils.h"

CustomMenu::CustomMenu(QWidget* parent)
    : QMenu(parent)
{
    init();
}

CustomMenu::CustomMenu(const QString& title, QWidget* parent)
    : QMenu(title, parent)
{
    init();
}

void CustomMenu::init()
{
    Utils::setTopWindowLevel(this, false);
    connect(this, &QMenu::aboutToShow, this, &CustomMenu::onAboutToShow);
}

void CustomMenu::onAboutToShow()
{
    // The first showing stays passive; once the user has opened the menu
    // before, it may take the keyboard so its entries can be typed at.
    if (m_firstShow) {
        m_firstShow = false;
        return;
    }
    Utils::changeActivateWindow(this, true);
}

void CustomMenu::setVisible(bool visible)
{
    if (!visible)
        Utils::changeActivateWindow(this, false);
    QMenu::setVisible(visible);
}
