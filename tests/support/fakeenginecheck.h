// The fake engine's verdict at the end of a case, for tests of code that drives the
// engine: no misuse of the engine reported (each one named), and no engine object left
// alive (a recorder, window list or region box the code forgot to release). Main thread.
#pragma once

#include "engine/fake/fakeengine.h"

#include <QtTest>

inline void verifyFakeEngineClean(const FakeEngine* fake)
{
    QVERIFY2(fake->violations().isEmpty(), qPrintable(fake->violations().join("; ")));
    QCOMPARE(fake->liveObjectCount(), 0);
}
