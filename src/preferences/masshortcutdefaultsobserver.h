// Keeps a hotkey view and its key of the hotkey store equal both ways: a
// value typed into the view is stored, a stored change shows in the view.
// Owned by its view; when it goes, the view gets back the value it had
// before. Main thread only.
#pragma once

#include "preferences/masshortcut.h"

#include <QObject>
#include <QString>

#include <optional>

class NsViewWidget;

class MASShortcutDefaultsObserver : public QObject
{
    Q_OBJECT

public:
    MASShortcutDefaultsObserver(NsViewWidget* shortcutView, const QString& userDefaultsKey);
    ~MASShortcutDefaultsObserver() override;

    const QString& userDefaultsKey() const { return m_userDefaultsKey; }

private:
    void startObservingShortcutView();
    void stopObservingShortcutView();
    void viewValueChanged();
    void userDefaultsDidChange();
    void applyStoredValue();

    std::optional<MASShortcut> m_originalShortcutValue;
    NsViewWidget* m_shortcutView;
    QString m_userDefaultsKey;
    bool m_isStoringValue = false;
    bool m_isReadingValue = false;
};
