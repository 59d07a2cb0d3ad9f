// Shared by the bridge tests that run against the fake engine: the end of every case
// drops the application's singletons and the engine, so the next case starts afresh.
#pragma once

#include "capture/devicemanager.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"

#include "engine/fake/fakeengine.h"
#include "framework/ovtesthooks.h"

namespace CaptureTest {

// Two displays: the primary 1920x1080 at the origin and a 1280x1024 one to its right,
// 200 pixels lower, so that screen and display coordinates differ on the second.
inline QList<FakeDisplay> twoDisplays()
{
    return {{"Primary", CRect{0, 0, 1920, 1080}, 1.0}, {"Side", CRect{1920, 200, 3200, 1224}, 1.0}};
}

// After the case's own checks of the fake (violations, objects left alive).
inline void releaseAppAndFakeEngine(FakeEngine*& fake)
{
    RecordParameter::release();
    DeviceManager::release();
    SignalsTransfer::release();
    scUninitialize();
    delete fake;
    fake = nullptr;
    OvTest::reset();
}

} // namespace CaptureTest
