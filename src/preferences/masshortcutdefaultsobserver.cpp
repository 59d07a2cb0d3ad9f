/*
 * Mirrors values between a view and the store through two signal connections, with one flag per
 * direction so that a value being passed on is not sent back. The constructor saves the view's
 * value, shows the stored one and connects; the destructor disconnects and puts the saved value
 * back. An empty key reads as no value and writes nothing.
 */
#include "preferences/masshortcutdefaultsobserver.h"

#include "platform/hotkeystore.h"
#include "preferences/nsviewwidget.h"

MASShortcutDefaultsObserver::MASShortcutDefaultsObserver(NsViewWidget* shortcutView,
                                                         const QString& userDefaultsKey)
    : m_originalShortcutValue(shortcutView->shortcutValue())
    , m_shortcutView(shortcutView)
    , m_userDefaultsKey(userDefaultsKey)
{
    startObservingShortcutView();
}

MASShortcutDefaultsObserver::~MASShortcutDefaultsObserver()
{
    stopObservingShortcutView();
}

void MASShortcutDefaultsObserver::startObservingShortcutView()
{
    // Runs before the connections exist, so showing the stored value is not taken for typing and
    // written back.
    applyStoredValue();
    connect(HotkeyStore::instance(), &HotkeyStore::changed, this,
            &MASShortcutDefaultsObserver::userDefaultsDidChange);
    connect(m_shortcutView, &NsViewWidget::shortcutValueChanged, this,
            &MASShortcutDefaultsObserver::viewValueChanged);
}

void MASShortcutDefaultsObserver::stopObservingShortcutView()
{
    // Both connections go first: restoring the old value emits shortcutValueChanged, which would
    // otherwise write that value over the stored one.
    disconnect(HotkeyStore::instance(), nullptr, this, nullptr);
    disconnect(m_shortcutView, nullptr, this, nullptr);
    m_shortcutView->setShortcutValue(m_originalShortcutValue);
}

void MASShortcutDefaultsObserver::applyStoredValue()
{
    std::optional<MASShortcut> value;
    if (!m_userDefaultsKey.isEmpty())
        value = MASShortcut::shortcutWithData(HotkeyStore::instance()->read(m_userDefaultsKey));
    m_shortcutView->setShortcutValue(value);
}

void MASShortcutDefaultsObserver::viewValueChanged()
{
    if (m_isReadingValue || m_userDefaultsKey.isEmpty())
        return;
    m_isStoringValue = true;
    const std::optional<MASShortcut> value = m_shortcutView->shortcutValue();
    HotkeyStore::instance()->write(m_userDefaultsKey, value ? value->data() : MASShortcut::archiveOfNothing());
    m_isStoringValue = false;
}

void MASShortcutDefaultsObserver::userDefaultsDidChange()
{
    if (m_isStoringValue)
        return;
    m_isReadingValue = true;
    applyStoredValue();
    m_isReadingValue = false;
}
