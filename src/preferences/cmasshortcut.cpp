/*
 * Ties a view, a stored key and a global hotkey together for the life of one object. The view and
 * key remembered at binding are what the destructor uses to undo the registration.
 */
#include "preferences/cmasshortcut.h"

#include "preferences/cmasshortcutacallback.h"
#include "preferences/masshortcut.h"
#include "preferences/nsviewwidget.h"

CMASShortcut::CMASShortcut() = default;

CMASShortcut::~CMASShortcut()
{
    // An object that was never bound has neither, so nothing is unregistered; once the view is
    // destroyed the QPointer reads null and the key alone suffices.
    if (m_view || !m_key.isEmpty())
        unSetCallback(m_view, m_key);
}

bool CMASShortcut::AddShortcutView(NsViewWidget* view, CMASShortcutaCallback* cb, const QString& key)
{
    m_view = view;
    m_key = key;
    setCallback(cb, view, key);
    return true;
}

void CMASShortcut::setCallback(CMASShortcutaCallback* cb, NsViewWidget* view, const QString& key)
{
    if (view)
        view->setAssociatedUserDefaultsKey(key);
    // Registration happens even without a view. The lambda holds the bare cb pointer and uses it
    // at each press.
    MASShortcut::registerGlobalShortcutWithUserDefaultsKey(key, [cb] { cb->onAction(); });
}

void CMASShortcut::unSetCallback(NsViewWidget* view, const QString& key)
{
    // The view's binding names the key; a view already gone leaves the one
    // remembered here.
    MASShortcut::unregisterGlobalShortcutWithUserDefaultsKey(view ? view->associatedUserDefaultsKey() : key);
}
