// Fake window list from scFindWindow: a fixed snapshot of window records.
#pragma once

#include "engine/fake/fakeobject.h"

#include <QList>

class FakeWindowList final : public FakeEngineObject<CWindowListObject>
{
public:
    FakeWindowList(FakeEngine* engine, int flags, const QList<WindowInfo>& windows);

    int Count() override;
    WindowInfo GetItem(int index) override;   // all zero for a bad index

    int flags() const { return m_flags; }

private:
    int m_flags;
    QList<WindowInfo> m_windows;
};
