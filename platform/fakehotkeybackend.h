// Hotkey backend for tests: records the grabs, refuses the combinations a
// test marks as held by another client, and simulates presses.
// Main thread only.
#pragma once

#include "platform/hotkeybackend.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>

class FakeHotkeyBackend : public HotkeyBackend
{
public:
    struct Grab
    {
        quint32 keysym = 0;
        quint32 modifiers = 0;
    };

    bool installHandler(Handler handler) override;
    void removeHandler() override;
    bool hasHandler() const override;
    bool grab(quint32 id, quint32 keysym, quint32 modifiers) override;
    void ungrab(quint32 id) override;
    bool isTaken(quint32 keysym, quint32 modifiers) override;
    void setSuspended(bool suspended) override;
    bool isSuspended() const override;

    // Marks a combination as held by another client: grabbing it is refused.
    void setHeldElsewhere(quint32 keysym, quint32 modifiers, bool held = true);
    // A press as the X server would deliver it: the handler runs when the
    // combination is grabbed, a handler is installed and nothing is suspended.
    // True when it was delivered.
    bool press(quint32 keysym, quint32 modifiers);

    // Grabs in force, by id.
    QMap<quint32, Grab> grabs() const { return m_grabs; }
    // Whether the combination is grabbed, and under which id (0: not).
    quint32 idOf(quint32 keysym, quint32 modifiers) const;
    int grabCalls() const { return m_grabCalls; }
    int ungrabCalls() const { return m_ungrabCalls; }
    int handlerInstalls() const { return m_handlerInstalls; }

private:
    Handler m_handler;
    bool m_hasHandler = false;
    bool m_suspended = false;
    QMap<quint32, Grab> m_grabs;
    QSet<QPair<quint32, quint32>> m_heldElsewhere;
    int m_grabCalls = 0;
    int m_ungrabCalls = 0;
    int m_handlerInstalls = 0;
};
