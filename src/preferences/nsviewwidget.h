// The field that shows one hotkey ("No Shortcut" without one), records a new
// one and holds its value; bound to a key of the hotkey store, it stores
// every change of its value and shows every stored change. A click starts
// recording; the next key press becomes the value once it is valid and free
// (Delete clears, Escape cancels), and the hint area at the right end clears
// the value or ends recording. While it records, its window holds the
// keyboard and every global hotkey is suspended; a press outside the field,
// the window losing the focus or another application's window becoming the
// active one ends recording with the value unchanged.
// Main thread only.
#pragma once

#include "preferences/masshortcut.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ActiveWindowWatch;
class MASShortcutDefaultsObserver;
class QKeyEvent;
class QMouseEvent;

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

    // Where a click clears the value or ends recording: the right end.
    QRect hintRect() const;

    // Tests only: called instead of the system beep of an invalid
    // combination; empty restores the beep.
    static void setBeepForTest(std::function<void()> beep);

signals:
    void shortcutValueChanged();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void resetToolTips();
    void setHinting(bool hinting);
    // One key press or modifier change while recording; false lets the event
    // go on to the application.
    bool handleKey(QKeyEvent* event);
    // Offers the conflict as a box over the window; recording goes on after it.
    void presentTaken(const MASShortcut& shortcut, const struct MASShortcutError& error);
    void setMonitoring(bool on);

    enum Text { UseOld, TypeNew, Cancel, TypeShortcut, NoShortcut, ClickToType, DeleteShortcut, TextCount };

    std::optional<MASShortcut> m_shortcutValue;
    QStringList m_strArray;
    QString m_shortcutPlaceholder;
    bool m_whiteWolor = false;
    bool m_recording = false;
    bool m_hinting = false;
    bool m_monitoring = false;
    std::unique_ptr<MASShortcutDefaultsObserver> m_observer;
    std::unique_ptr<ActiveWindowWatch> m_activeWindowWatch;
};
