// Shared by the bridge tests that run against the fake engine: the end of every case
// drops the application's singletons and the engine, so the next case starts afresh.
#pragma once

#include "capture/devicemanager.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"

#include "engine/fake/fakeengine.h"
#include "framework/ovtesthooks.h"

namespace CaptureTest {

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
