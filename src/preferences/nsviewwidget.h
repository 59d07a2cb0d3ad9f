// The field that shows one hotkey ("No Shortcut" without one) and holds its
// value; bound to a key of the hotkey store, it stores every change of its
// value and shows every stored change. Main thread only.
#pragma once

#include "preferences/masshortcut.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class MASShortcutDefaultsObserver;

// Title colour of the field: light on dark skins.
enum _MASFontColo {
    MASFontColorDark = 0,
    MASFontColorLight = 1,
};

class NsViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NsViewWidget(QWidget* parent = nullptr);
    ~NsViewWidget() override;

    // The field itself: there is no separate native view to host.
    NsViewWidget* cocoaView() { return this; }

    const std::optional<MASShortcut>& shortcutValue() const { return m_shortcutValue; }
    // Stores the value, redraws and announces it (also when it is the same).
    void setShortcutValue(const std::optional<MASShortcut>& value);

    // Binds the field to a key of the hotkey store, replacing an earlier
    // binding; an empty key binds it to nothing.
    void setAssociatedUserDefaultsKey(const QString& key);
    QString associatedUserDefaultsKey() const;

    void setMASFontColor(_MASFontColo color);
    bool usesLightTitle() const { return m_whiteWolor; }
    // The seven texts, in order: "Use Old Shortcut", "Type New Shortcut",
    // "Cancel", "Type Shortcut", "No Shortcut", "Click to Type New Shortcut",
    // "Delete Shortcut". Fewer than seven change nothing.
    void setMASMASLanuage(const QList<QString>& texts);
    // Control+Command+keyCode, unless the field holds a value or (without
    // force) its key was cleared by the user: a cleared hotkey stays cleared.
    void setDefaulKeyCode(int keyCode, bool force);
    // Ends recording.
    void setCellDisenabled();

    bool isRecording() const { return m_recording; }
    // Only one field records at a time; global hotkeys are suspended while
    // one does, or their grab would swallow the combination being typed.
    void setRecording(bool recording);

    // The title drawn now.
    QString title() const;
    QSize sizeHint() const override;

signals:
    void shortcutValueChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resetToolTips();

    enum Text { UseOld, TypeNew, Cancel, TypeShortcut, NoShortcut, ClickToType, DeleteShortcut, TextCount };

    std::optional<MASShortcut> m_shortcutValue;
    QStringList m_strArray;
    QString m_shortcutPlaceholder;
    bool m_whiteWolor = false;
    bool m_recording = false;
    bool m_hinting = false;
    std::unique_ptr<MASShortcutDefaultsObserver> m_observer;
};
