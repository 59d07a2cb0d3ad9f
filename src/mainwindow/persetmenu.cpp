/*
 * Builds a popup of radio buttons under a "Default" heading and shares it through one action made
 * on first use. The constructor adds the buttons in the order of modeNames(), and mode numbers and
 * retranslation depend on that order. Lookups compare the text a button shows at that moment, so a
 * caller must pass a name in the language last applied.
 */
#include "mainwindow/persetmenu.h"

#include "widgets/ffmenu.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

PersetMenu* PersetMenu::s_pInstance = nullptr;

PersetMenu* PersetMenu::instance()
{
    if (!s_pInstance)
        s_pInstance = new PersetMenu;
    return s_pInstance;
}

void PersetMenu::release()
{
    delete s_pInstance;
    // Cleared so that the next instance() builds a new menu instead of returning the deleted one.
    s_pInstance = nullptr;
}

// The order is fixed: the constructor treats index 3 as the webcam recorder, and index 1, the
// audio recorder, is mode number 2 for getChooseWhat().
QStringList PersetMenu::modeNames()
{
    return {tr("Video Recorder"), tr("Audio Recorder"), tr("Window Recorder"), tr("Webcam Recorder")};
}

PersetMenu::PersetMenu()
    : QWidgetAction(nullptr)
    , m_pMenu(new FfMenu(nullptr))
{
    m_pGroupFrame = new QFrame;
    m_pGroupFrame->setObjectName(QStringLiteral("frmMenuGroupNameBg"));
    auto* layout = new QHBoxLayout(m_pGroupFrame);
    m_pGroupLabel = new QLabel(tr("Default"), m_pGroupFrame);
    m_pGroupLabel->setObjectName(QStringLiteral("lblMenuGroupName"));
    layout->addWidget(m_pGroupLabel);
    auto* line = new QFrame(m_pGroupFrame);
    line->setObjectName(QStringLiteral("groupline"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line, 1);
    m_pMenu->addFrame(m_pGroupFrame);

    QStringList names = modeNames();
    for (int i = 0; i < names.size(); ++i) {
        auto* button = new QRadioButton;
        // The webcam recorder opens its own window, so it never becomes the checked mode.
        button->setCheckable(i != 3);
        setPropertyBtn(button, names[i]);
    }
    m_pMenu->setManagerBtnVisable(false);
    setDefaultWidget(m_pMenu);
}

PersetMenu::~PersetMenu() = default;

// Hands out the one shared menu instead of making a widget per container, so a second container
// takes it from the first.
QWidget* PersetMenu::createWidget(QWidget* parent)
{
    m_pMenu->setParent(parent);
    return m_pMenu;
}

void PersetMenu::clearCheckButton()
{
    m_pMenu->clearButtonChecked();
}

QAbstractButton* PersetMenu::getButtonByName(const QString& name) const
{
    for (QAbstractButton* button : m_lstButtons) {
        if (button->text() == name)
            return button;
    }
    return nullptr;
}

int PersetMenu::getChooseWhat(const QString& name) const
{
    for (int i = 0; i < m_lstButtons.size(); ++i) {
        if (m_lstButtons.at(i)->text() == name)
            return i + 1;
    }
    return 0;
}

void PersetMenu::changeLanguage()
{
    const QStringList names = modeNames();
    // Goes by position, so entries appended after the mode buttons by addPreserMenuAction() keep
    // their text.
    for (int i = 0; i < names.size() && i < m_lstButtons.size(); ++i) {
        m_lstButtons.at(i)->setText(names.at(i));
        m_lstButtons.at(i)->setToolTip(names.at(i));
    }
    m_pGroupLabel->setText(tr("Default"));
}

void PersetMenu::setPropertyBtn(QRadioButton* button, QString& name)
{
    button->setObjectName(QStringLiteral("btnMenuPreset"));
    button->setToolTip(name);
    button->setText(name);
    button->setFocusPolicy(Qt::NoFocus);
    m_pMenu->addButton(button);
    m_lstButtons.append(button);
}

void PersetMenu::addPreserMenuAction(QString& name)
{
    auto* button = new QRadioButton;
    button->setCheckable(true);
    button->setObjectName(QStringLiteral("btnMenuPreset"));
    button->setToolTip(name);
    // Lookups see this possibly shortened text; the full name is kept in the tooltip.
    button->setText(QFontMetrics(button->font()).elidedText(name, Qt::ElideRight, m_pMenu->width()));
    button->setFocusPolicy(Qt::NoFocus);
    m_pMenu->addButton(button);
    m_lstButtons.append(button);
}
