// The fake engine the bridges are tested against: it must record calls faithfully, answer
// from scripts and from its model, refuse what the engine refuses, deliver callbacks
// posted or from a foreign thread, keep Release and scUninitialize final, and report any
// use of an object after its Release.
#include "engine/fake/fakeengine.h"

#include <QCoreApplication>
#include <QSize>
#include <QThread>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Keeps what the recorder callback delivered. The fields are plain, not atomic, so a test may read
// them only once the delivery is over: after settle() for a posted callback, or after fire() has
// returned for one from a thread.
struct Recorder : CRecoderCallback
{
    QList<int> errors;
    QThread* errorThread = nullptr;
    int beginDrags = 0;
    void OnError(SRErrorCode code) override
    {
        errors << int(code);
        // Kept only to be compared with the GUI thread. The delivering thread may have ended by
        // the time a test looks, so the pointer must not be dereferenced.
        errorThread = QThread::currentThread();
    }
    void OnRecordingRegionBeginDrag() override { ++beginDrags; }
    void OnRecordingRegionEndDrag(CRect) override {}
};

// The counters are atomic because the tests have the fake deliver device changes both through the
// event loop and from a foreign thread.
struct Listener : CDeviceNotifies
{
    std::atomic<int> displays{0};
    std::atomic<int> captures{0};
    void OnDisplayChanged() override { ++displays; }
    void OnAudioCaptureChanged() override { ++captures; }
    void OnAudioRenderChanged() override {}
    void OnVideoCaptureChanged() override {}
};

struct Events : CScreenCanvasEvent
{
    int changes = 0;
    void OnScreenCanvasEvent(bool, bool) override { ++changes; }
    void OnNumberChanged(int) override {}
};

// Together with the audio and mouse options below, this is a request the fake accepts. A test
// copies it and changes one thing, so a refusal can be put down to that change.
const VideoOpt kVideo{{0, 0, 640, 480}, {0, 0, 0, 0}, 30, kVideoCodecH264, 3, 0};
const AudioOpt kAudio{true, false, kAudioCodecAAC, 3, 2};
const MouseOpt kMouse{true, false, 0, 0, 0};

// Asks for a recording with defaults the fake accepts, so a caller names only what it varies. The
// handle is empty when the engine is not initialised or the request is refused.
CBasePtr<CScreenRecoderObject> record(Recorder* cb, OutputVideoFileType type = OutputVideo_MP4,
                                      VideoOpt video = kVideo, AudioOpt audio = kAudio,
                                      WindowListOption option = WindowList_None,
                                      const uint32_t* include = nullptr, int includeCount = 0)
{
    // The order of the arguments here fixes the indexes used on the logged call: callback 0, type
    // 1, path 2, video 3, audio 4, option 7, include list 10.
    return scVideoRecord(cb, type, "/tmp/rec.mp4", video, audio, kMouse, true, option, nullptr, 0,
                         include, includeCount);
}

// Lets posted callbacks arrive. Several passes also deliver events posted by the handlers of
// earlier ones, and the fixed number means that a callback which never comes fails a comparison
// instead of hanging the test.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Each test makes its own FakeEngine on the stack, and the free engine functions answer from it
// while it lives. Declare it before the handles and callbacks: locals are destroyed in reverse
// order, so the handles go first and the fake does not warn about unreleased objects.
class TestEngineFake : public QObject
{
    Q_OBJECT
private slots:
    void callsAreRecordedWithTheirArguments()
    {
        FakeEngine fake;
        UseDisplay(1);
        SetWatermark(nullptr, 0, 0, 0, 0);
        SetWatermark("/tmp/w.png", 10, 20, 30, 40);
        SetScreenCropBoxColors(MakeColorPair(1, 2), kDefaultAnchorColors);

        // The order is compared as well as the names, and the repeated SetWatermark must appear
        // twice, so equal calls are not merged.
        QCOMPARE(fake.callNames(),
                 QStringList({"UseDisplay", "SetWatermark", "SetWatermark", "SetScreenCropBoxColors"}));
        // value() gives an empty default when the call was not logged, so the test fails on 0
        // against 1 instead of asserting on a bad index.
        QCOMPARE(fake.calls("UseDisplay").value(0).value(0).toInt(), 1);
        const QList<QVariantList> watermarks = fake.calls("SetWatermark");
        // The null path is logged as an invalid QVariant. An empty string would give a valid one,
        // so the two cases stay distinct in the log.
        QVERIFY2(!watermarks.at(0).at(0).isValid(), "a null path must be told apart from \"\"");
        QCOMPARE(watermarks.at(1), QVariantList({QStringLiteral("/tmp/w.png"), 10, 20, 30, 40}));
        QCOMPARE(fake.calls("SetScreenCropBoxColors").at(0).at(0).toULongLong(), MakeColorPair(1, 2));

        fake.clearCalls();
        QCOMPARE(fake.callCount("UseDisplay"), 0);
    }

    void recordOptionsAreLoggedAsValues()
    {
        FakeEngine fake;
        // Needed before any recorder is made: until the engine is initialised, scVideoRecord gives
        // an empty handle.
        scInitialize();
        Recorder cb;
        const uint32_t include[] = {77};
        VideoOpt video = kVideo;
        // Differs from the all-zero windowRect in kVideo, so the check below can't pass on a
        // default value.
        video.windowRect = CRect{0, 0, 300, 200};
        CBasePtr<CScreenRecoderObject> rec = record(&cb, OutputVideo_MOV, video, kAudio, WindowList_OneWindow, include, 1);
        QVERIFY(rec);
        const QVariantList args = fake.calls("scVideoRecord").value(0);
        QCOMPARE(args.at(0).value<void*>(), static_cast<void*>(&cb));
        QCOMPARE(args.at(1).toInt(), int(OutputVideo_MOV));
        // The extra parentheses are needed because the preprocessor would split the braced list at
        // its commas and hand QCOMPARE too many arguments.
        QCOMPARE(args.at(3).value<VideoOpt>().windowRect, (CRect{0, 0, 300, 200}));
        QCOMPARE(args.at(4).value<AudioOpt>().codec, kAudioCodecAAC);
        // The pointer and count of the include array are logged as one list of values, so {77}
        // with count 1 becomes a QVariantList holding 77u.
        QCOMPARE(args.at(10), QVariant(QVariantList({77u})));
        QCOMPARE(fake.last<FakeScreenRecorder>()->path(), QStringLiteral("/tmp/rec.mp4"));
    }

    void scriptsOverrideTheModel_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("script answers every call") << 0;
        QTest::newRow("scriptOnce answers the next call, then the model") << 1;
        QTest::newRow("onCall computes from the arguments") << 2;
        QTest::newRow("scriptOnce wins over onCall and script") << 3;
    }
    // Pins the order in which an answer is looked for: scriptOnce first, then onCall, then script,
    // and the model last.
    void scriptsOverrideTheModel()
    {
        QFETCH(int, kind);
        FakeEngine fake;
        // One display makes the model answer 1. The scripted answers are 2 to 6, so each result
        // shows which source gave it.
        fake.setDisplays({{"HDMI-1", CRect{0, 0, 1920, 1080}, 1.0}});
        switch (kind) {
        case 0:
            fake.script("GetDisplayCount", 2);
            QCOMPARE(GetDisplayCount(), 2);
            QCOMPARE(GetDisplayCount(), 2);
            break;
        case 1:
            // One-time answers queue up in the order given: 5, then 6, and the third call falls
            // through to the model's 1.
            fake.scriptOnce("GetDisplayCount", 5);
            fake.scriptOnce("GetDisplayCount", 6);
            QCOMPARE(GetDisplayCount(), 5);
            QCOMPARE(GetDisplayCount(), 6);
            QCOMPARE(GetDisplayCount(), 1);
            break;
        case 2:
            fake.onCall("GetFileSize", [](const QVariantList& args) {
                // 1 << 30 is 1073741824, which still fits an int. It is widened to qint64 because
                // the fake's answer is read back as a 64-bit size.
                return QVariant(qint64(args.at(0).toString() == "/big" ? 1 << 30 : 7));
            });
            QCOMPARE(GetFileSize("/big"), int64_t(1) << 30);
            QCOMPARE(GetFileSize("/small"), int64_t(7));
            break;
        case 3:
            fake.script("GetDisplayCount", 2);
            fake.onCall("GetDisplayCount", [](const QVariantList&) { return QVariant(3); });
            fake.scriptOnce("GetDisplayCount", 4);
            QCOMPARE(GetDisplayCount(), 4);
            QCOMPARE(GetDisplayCount(), 3);
            // Removes the fixed script and the onCall function alike. If either stayed, the next
            // call would give 2 or 3 instead of the model's 1.
            fake.clearScript("GetDisplayCount");
            QCOMPARE(GetDisplayCount(), 1);
            break;
        }
    }

    void displayModelAndMissingRecords()
    {
        FakeEngine fake;
        // A CRect holds left, top, right and bottom, not a size. The second display starts at x
        // 1920 and ends at 3200, which makes it 1280 wide and 1024 high.
        fake.setDisplays({{"eDP-1", CRect{0, 0, 1920, 1080}, 2.0}, {"HDMI-1", CRect{1920, 0, 3200, 1024}, 1.0}});
        QCOMPARE(GetDisplayCount(), 2);
        const DisplayInfo* info = GetDisplayInfo(1);
        QVERIFY(info);
        QCOMPARE(QByteArray(info->name), QByteArray("HDMI-1"));
        QCOMPARE(info->desktop, (CRect{1920, 0, 3200, 1024}));
        QVERIFY(GetDisplayInfo(2) == nullptr);
        QVERIFY(GetDisplayInfo(-1) == nullptr);

        UseDisplay(1);
        UseDisplay(9);   // a bad index is ignored
        QCOMPARE(fake.currentDisplay(), 1);
        QCOMPARE(GetSelectedDisplayWidth(), 1280);
        QCOMPARE(GetSelectedDisplayHeight(), 1024);
        // The display's origin is added to the rect: 10 + 1920 = 1930 and 110 + 1920 = 2030. The y
        // values stay as they are because its top is 0. The next line takes the same offset off
        // again.
        QCOMPARE(ConvertCurrentDisplayRectToScreen(CRect{10, 10, 110, 60}), (CRect{1930, 10, 2030, 60}));
        QCOMPARE(ConvertCurrentScreenRectToDisplay(CRect{1930, 10, 2030, 60}), (CRect{10, 10, 110, 60}));
        // There is no display 5, so there is no offset to add and the rect comes back unchanged.
        QCOMPARE(ConvertDisplayRectToScreen(5, CRect{1, 2, 3, 4}), (CRect{1, 2, 3, 4}));

        // A count without records, as a bridge must survive.
        fake.script("GetDisplayCount", 3);
        // The script changes only the count. The record is still looked up in the model, which has
        // indexes 0 and 1.
        QVERIFY(GetDisplayInfo(2) == nullptr);
        // A scripted record, and a scripted nullptr.
        fake.script("GetDisplayInfo", QVariant::fromValue(fakerecords::display("X", CRect{0, 0, 8, 8}, 1.5)));
        QCOMPARE(GetDisplayInfo(0)->scale, 1.5);
        // An invalid QVariant is a scripted answer of its own and does not mean "no script": the
        // result is nullptr although the model does have a display 0.
        fake.script("GetDisplayInfo", QVariant());
        QVERIFY(GetDisplayInfo(0) == nullptr);
    }

    void deviceModel()
    {
        FakeEngine fake;
        QCOMPARE(GetAudioCaptureDeviceStatus(), 1);   // no microphone
        // The names differ only in case and the default is the second device, so a lookup by name
        // or one that takes the first entry would be noticed.
        fake.setAudioCaptureDevices({{"Mic", "mic-1"}, {"mic", "mic-2"}}, "mic-2");
        QCOMPARE(GetAudioCaptureDeviceCount(), 2);
        QCOMPARE(QByteArray(GetAudioCaptureDeviceInfo(1)->uid), QByteArray("mic-2"));
        QCOMPARE(GetAudioCaptureDefaultDevice(), QStringLiteral("mic-2"));
        QCOMPARE(GetAudioCaptureDeviceStatus(), 0);
        // With no camera the default is an empty text, not nullptr, so a caller may build a string
        // from it unchecked.
        QCOMPARE(QByteArray(GetCameraDefaultDevice()), QByteArray(""));
        fake.setCameras({{"Cam", "/dev/video0"}});
        // No default was named for the cameras, and the only one in the list is taken.
        QCOMPARE(QByteArray(GetCameraDefaultDevice()), QByteArray("/dev/video0"));
        QCOMPARE(RequestPermissionScreenCapture(), Permission_Granted);
        fake.script("RequestPermissionScreenCapture", int(Permission_Refused));
        QCOMPARE(RequestPermissionScreenCapture(), Permission_Refused);
        fake.setVirtualDriverName("Monitor of Speakers");
        QCOMPARE(GetVirtualAudioDriverName(), QStringLiteral("Monitor of Speakers"));
        // The engine's own setter replaces the name given through the fake, so the later of the
        // two calls decides.
        SetVirtualAudioDriverName("Product Audio");
        QCOMPARE(GetVirtualAudioDriverName(), QStringLiteral("Product Audio"));
    }

    void factoriesFollowTheEngineState()
    {
        FakeEngine fake;
        Recorder cb;
        QVERIFY2(!record(&cb), "before scInitialize factories give empty handles");
        // The window list is the exception among the factories: it gives an object even before the
        // start, only with nothing in it.
        CBasePtr<CWindowListObject> list = scFindWindow(kWindowsOfOthersShown);
        QVERIFY(list);
        QCOMPARE(list->Count(), 0);
        QCOMPARE(scInitialize(), 0);
        QVERIFY(fake.isInitialised());
        QVERIFY(record(&cb));
        // A scripted false makes the factory refuse a request that it accepted one line earlier.
        fake.script("scVideoRecord", false);
        QVERIFY(!record(&cb));
        scUninitialize();
        // Cleared so that the refusal that follows comes from scUninitialize and not from the
        // script still in force.
        fake.clearScript("scVideoRecord");
        QVERIFY(!record(&cb));

        // A scripted non-zero result is not just returned: the fake also stays uninitialised, as
        // after a failed start.
        fake.script("scInitialize", 3);
        QCOMPARE(scInitialize(), 3);
        QVERIFY(!fake.isInitialised());
    }

    // The columns hold plain numbers, cast to the engine's types in the test, so that values
    // outside the enums, such as container 9, can be tried too.
    void videoRecordRefusals_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("videoCodec");
        QTest::addColumn<int>("audioCodec");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<int>("option");
        QTest::addColumn<uint>("windowId");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("MP4 H.264 AAC") << 0 << 1 << 1 << true << 0 << 0u << 640.0 << true;
        QTest::newRow("MP4 ProRes is not listed") << 0 << 3 << 1 << true << 0 << 0u << 640.0 << false;
        QTest::newRow("MOV ProRes 4444 PCM 24") << 1 << 4 << 3 << true << 0 << 0u << 640.0 << true;
        QTest::newRow("MP4 PCM audio is not listed") << 0 << 1 << 2 << true << 0 << 0u << 640.0 << false;
        // The same codec as in the row above. With system sound off it is not checked, so the
        // request passes.
        QTest::newRow("unlisted audio codec without sound") << 0 << 1 << 2 << false << 0 << 0u << 640.0 << true;
        QTest::newRow("GIF with audio codec 1 passes") << 3 << 5 << 1 << true << 0 << 0u << 640.0 << true;
        QTest::newRow("region under 1 pixel") << 0 << 1 << 1 << true << 0 << 0u << 0.5 << false;
        QTest::newRow("option 1 without a window") << 0 << 1 << 1 << true << 1 << 0u << 640.0 << false;
        // A width of 0 would be refused under option 0. With option 1 and window 42 the region
        // plays no part.
        QTest::newRow("option 1 ignores the region") << 0 << 1 << 1 << true << 1 << 42u << 0.0 << true;
        QTest::newRow("unknown container") << 9 << 1 << 1 << true << 0 << 0u << 640.0 << false;
    }
    void videoRecordRefusals()
    {
        QFETCH(int, type);
        QFETCH(int, videoCodec);
        QFETCH(int, audioCodec);
        QFETCH(bool, sound);
        QFETCH(int, option);
        QFETCH(uint, windowId);
        QFETCH(double, width);
        QFETCH(bool, accepted);
        FakeEngine fake;
        scInitialize();
        Recorder cb;
        VideoOpt video = kVideo;
        video.codec = videoCodec;
        // The width is applied to the right edge, so 0.5 gives a region half a pixel wide while
        // the height stays 480.
        video.rect.right = video.rect.left + width;
        AudioOpt audio = kAudio;
        audio.codec = audioCodec;
        audio.systemSound = sound;
        // The list always has one entry, so the rows without a window pass the id 0 and not an
        // empty list.
        const uint32_t ids[] = {windowId};
        QCOMPARE(bool(record(&cb, OutputVideoFileType(type), video, audio, WindowListOption(option), ids, 1)),
                 accepted);
    }

    void postedCallbackComesFromTheEventLoopOnly()
    {
        FakeEngine fake;
        scInitialize();
        Recorder cb;
        CBasePtr<CScreenRecoderObject> rec = record(&cb);
        fake.last<FakeScreenRecorder>()->fire([](CRecoderCallback* c) { c->OnRecordingRegionBeginDrag(); });
        // Checked before the event loop runs: fire() must only queue the callback, never call it
        // from inside itself.
        QCOMPARE(cb.beginDrags, 0);
        settle();
        QCOMPARE(cb.beginDrags, 1);
    }

    void foreignThreadCallbackRunsOffTheGuiThread()
    {
        FakeEngine fake;
        scInitialize();
        Recorder cb;
        CBasePtr<CScreenRecoderObject> rec = record(&cb);
        fake.last<FakeScreenRecorder>()->fire([](CRecoderCallback* c) { c->OnError(SRError_BufferFull); },
                                              FakeDelivery::FromThread);
        // There is no settle() here, because delivery from a thread is complete when fire()
        // returns. That also makes it sound to read the plain fields of the Recorder.
        // SRError_BufferFull has the value 3.
        QCOMPARE(cb.errors, QList<int>({3}));
        QVERIFY(cb.errorThread != nullptr);
        QVERIFY(cb.errorThread != QCoreApplication::instance()->thread());

        std::atomic<bool> elsewhere{false};
        // The lambda writes to a local by reference and the result is read on the next line, so
        // this call too must wait for its thread to finish.
        FakeEngine::fireFromThread([&] { elsewhere = QThread::currentThread() != qApp->thread(); });
        QVERIFY(elsewhere);
    }

    void releaseIsFinal_data()
    {
        QTest::addColumn<bool>("fromThread");
        QTest::newRow("posted before Release") << false;
        QTest::newRow("from a thread after Release") << true;
    }
    // Covers both sides of Release: a callback already queued when it happens, and one fired only
    // afterwards. Neither may reach the client.
    void releaseIsFinal()
    {
        QFETCH(bool, fromThread);
        FakeEngine fake;
        scInitialize();
        Recorder cb;
        CBasePtr<CScreenRecoderObject> rec = record(&cb);
        // Fetched while the recorder is live and still used after rec.reset(): the fake keeps the
        // object behind a released handle so that its state can be asked for.
        FakeScreenRecorder* fakeRec = fake.last<FakeScreenRecorder>();
        if (!fromThread)
            fakeRec->fire([](CRecoderCallback* c) { c->OnError(SRError_Unknown); });
        rec.reset();
        if (fromThread)
            fakeRec->fire([](CRecoderCallback* c) { c->OnError(SRError_Unknown); }, FakeDelivery::FromThread);
        settle();
        QCOMPARE(cb.errors, QList<int>());
        QVERIFY(fakeRec->isReleased());
        QCOMPARE(fake.liveObjectCount(), 0);
        // Release must be the last call logged. Firing a callback is the test's doing and adds no
        // engine call.
        QCOMPARE(fake.callNames().last(), QStringLiteral("CScreenRecoderObject::Release"));
        // Firing on a released object is dropped quietly. Only a client's use of it counts as a
        // violation.
        QVERIFY(fake.violations().isEmpty());
    }

    // The client drops its handle while the object is still calling it, so Release has to work in
    // the middle of a delivery.
    void releaseFromInsideOwnCallback()
    {
        FakeEngine fake;
        scInitialize();
        struct Closer : CImageCaptureCallback
        {
            CBasePtr<CImageCaptureObject> capture;
            int closes = 0;
            void OnClose() override
            {
                ++closes;
                capture.reset();   // DlgSnapshot releases on OnClose
            }
            bool OnScreenSelCompleted(CRect) override { return true; }
            void OnBeginResize() override {}
            void OnSizeChanged(CRect) override {}
            void OnEndResize() override {}
        } closer;
        closer.capture = CreateImageCapture(&closer);
        FakeImageCapture* capture = fake.last<FakeImageCapture>();
        capture->fire([](CImageCaptureCallback* c) { c->OnClose(); });
        // Both closes are queued before either is delivered. The first one releases the object, so
        // the second must be dropped and the count stays at 1.
        capture->fire([](CImageCaptureCallback* c) { c->OnClose(); });
        settle();
        QCOMPARE(closer.closes, 1);
        QVERIFY(capture->isReleased());
        QVERIFY(fake.violations().isEmpty());
    }

    void useAfterReleaseIsReported()
    {
        FakeEngine fake;
        scInitialize();
        Recorder cb;
        Events events;
        CBasePtr<CScreenRecoderObject> rec = record(&cb);
        // reset() empties the handle, so the raw pointer is kept in order to make the forbidden
        // calls afterwards.
        CScreenRecoderObject* raw = rec.get();
        QVERIFY(raw->CreateCanvas(&events) == nullptr);   // no canvas before Start
        raw->Start();
        CScreenCanvasObject* canvas = raw->CreateCanvas(&events);
        QVERIFY(canvas);
        // A recorder has one canvas, and asking again gives the same pointer.
        QCOMPARE(raw->CreateCanvas(&events), canvas);
        rec.reset();

        // The expected warnings have to be announced before the calls that cause them. Qt Test
        // also fails the test if an announced message never comes, so the wording is checked as
        // well.
        QTest::ignoreMessage(QtWarningMsg, "FakeEngine: CScreenRecoderObject::Pause called after Release");
        QTest::ignoreMessage(QtWarningMsg, "FakeEngine: CScreenCanvasObject::Undo called after the Release "
                                           "of its CScreenRecoderObject");
        QTest::ignoreMessage(QtWarningMsg, "FakeEngine: CScreenRecoderObject released twice");
        raw->Pause();
        // The canvas is never released by itself. It ends with its recorder, and the report names
        // that recorder as the reason.
        canvas->Undo();
        raw->Release();
        const QStringList violations = fake.violations();
        QCOMPARE(violations.size(), 3);
        QVERIFY(violations.at(0).contains("CScreenRecoderObject::Pause called after Release"));
        QVERIFY(violations.at(1).contains("CScreenCanvasObject::Undo called after the Release of its CScreenRecoderObject"));
        QVERIFY(violations.at(2).contains("released twice"));
    }

    void canvasCallbacksEndWithTheirOwner()
    {
        FakeEngine fake;
        scInitialize();
        Recorder cb;
        Events events;
        CBasePtr<CScreenRecoderObject> rec = record(&cb);
        rec->Start();
        rec->CreateCanvas(&events);
        FakeCanvas* canvas = fake.last<FakeCanvas>();
        QVERIFY(canvas);
        canvas->fire([](CScreenCanvasEvent* e) { e->OnScreenCanvasEvent(true, false); });
        canvas->fire([](CScreenCanvasEvent* e) { e->OnScreenCanvasEvent(true, false); });
        settle();
        // Two equal events arrive as two calls and are not merged into one.
        QCOMPARE(events.changes, 2);
        canvas->fire([](CScreenCanvasEvent* e) { e->OnScreenCanvasEvent(true, false); });
        // The event just fired is still queued when the recorder goes, and it must be dropped
        // although the canvas itself was never released. The count therefore stays at 2.
        rec.reset();
        settle();
        QCOMPARE(events.changes, 2);
    }

    void objectOperationsAreScriptedAndLogged()
    {
        FakeEngine fake;
        scInitialize();
        struct Cam : CCameraCallback
        {
            int finished = 0;
            void OnErrorOccurred() override {}
            void OnRecordingErrorOccurred() override {}
            void OnFinishRecording(bool) override { ++finished; }
        } cb;
        QWidget preview;
        // No cameras have been set yet, so no uid can match and the handle is empty.
        QVERIFY(!OpenCamera(&cb, &preview, "/dev/video9", true));   // unknown uid
        fake.setCameras({{"Cam", "/dev/video0"}});
        CBasePtr<CCameraObject> cam = OpenCamera(&cb, &preview, "/dev/video0", true);
        QVERIFY(cam);
        FakeCamera* fakeCam = fake.last<FakeCamera>();
        // This script belongs to the one camera object, not to the engine. A single QSize answers
        // a method that returns its result through two references.
        fakeCam->script("GetVideoSize", QSize(1280, 720));
        int w = 0, h = 0;
        cam->GetVideoSize(w, h);
        QCOMPARE(QSize(w, h), QSize(1280, 720));
        // The fake follows the recording state: StopRecord gives 1 when idle and 0 once Record has
        // started one.
        QCOMPARE(cam->StopRecord(), 1);   // nothing recording
        QCOMPARE(cam->Record("/tmp/cam.mov"), 0);
        QVERIFY(fakeCam->isRecording());
        QCOMPARE(cam->StopRecord(), 0);
        fakeCam->fire([](CCameraCallback* c) { c->OnFinishRecording(false); }, FakeDelivery::FromThread);
        QCOMPARE(cb.finished, 1);
        // An object's own log uses the bare method name, while the engine's log puts the class
        // name in front, as in the next check.
        QCOMPARE(fakeCam->calls("Record").value(0).value(0).toString(), QStringLiteral("/tmp/cam.mov"));
        QVERIFY(fake.callNames().contains("CCameraObject::StopRecord"));
    }

    // Each Export allows one completion. The first export uses it up, and the second loses it to
    // the cancel, so three fireExport calls leave a single result.
    void exportCallbackOnlyWhileExporting()
    {
        FakeEngine fake;
        scInitialize();
        struct Status : CAVPlayerCallback
        {
            void OnStatueChanged(AVPlayerItemStatus) override {}
            void OnTrimCancel() override {}
            void OnTrimOK(double, double) override {}
        } status;
        struct Done : CAVPlayerExportCallback
        {
            QList<bool> results;
            void OnExportCompleted(bool ok) override { results << ok; }
        } done;
        QWidget view;
        CBasePtr<CAVPlayerObject> player = CreateAVPlayer(&status, "/tmp/in.mp4", &view);
        FakeAVPlayer* fakePlayer = fake.last<FakeAVPlayer>();
        QCOMPARE(player->Export("/tmp/out.mp4", OutputVideo_MP4, &done), 0);
        fakePlayer->fireExport(true);
        fakePlayer->fireExport(true);   // exactly one completion per export
        QCOMPARE(player->Export("/tmp/out2.mp4", OutputVideo_MP4, &done), 0);
        player->CancelExport();
        fakePlayer->fireExport(true);   // no completion after a cancel
        settle();
        QCOMPARE(done.results, QList<bool>({true}));
    }

    void deviceListener_replacedAndRemovedIsNeverCalledAgain()
    {
        FakeEngine fake;
        Listener first, second;
        RegisterDeviceNotifies(&first);
        fake.fireDeviceChange(FakeDeviceChange::Display);                           // posted
        // Overtakes the display change queued just before it, because delivery from a thread does
        // not wait for the event loop. That one is still pending when the listener is replaced.
        fake.fireDeviceChange(FakeDeviceChange::AudioCapture, FakeDelivery::FromThread);
        QCOMPARE(first.captures.load(), 1);
        RegisterDeviceNotifies(&second);
        settle();
        QCOMPARE(first.displays.load(), 0);   // posted before the replacement: dropped
        fake.fireDeviceChange(FakeDeviceChange::Display, FakeDelivery::FromThread);
        QCOMPARE(second.displays.load(), 1);
        RegisterDeviceNotifies(nullptr);
        // Registering nullptr removes the listener, and the call is logged like the others, which
        // makes three in all.
        QVERIFY(fake.deviceListener() == nullptr);
        fake.fireDeviceChange(FakeDeviceChange::Display, FakeDelivery::FromThread);
        QCOMPARE(second.displays.load(), 1);
        QCOMPARE(fake.calls("RegisterDeviceNotifies").size(), 3);
    }

    // Callbacks are tried on both sides of scUninitialize: two are queued before it and two are
    // fired from a thread after it. None may arrive, though the recorder handle is still held and
    // the listener still registered by the client.
    void scUninitialize_endsEveryCallback()
    {
        FakeEngine fake;
        scInitialize();
        Listener listener;
        RegisterDeviceNotifies(&listener);
        Recorder cb;
        CBasePtr<CScreenRecoderObject> rec = record(&cb);
        FakeScreenRecorder* fakeRec = fake.last<FakeScreenRecorder>();
        fakeRec->fire([](CRecoderCallback* c) { c->OnRecordingRegionBeginDrag(); });
        fake.fireDeviceChange(FakeDeviceChange::Display);
        scUninitialize();
        fakeRec->fire([](CRecoderCallback* c) { c->OnError(SRError_Unknown); }, FakeDelivery::FromThread);
        fake.fireDeviceChange(FakeDeviceChange::Display, FakeDelivery::FromThread);
        settle();
        QCOMPARE(cb.beginDrags, 0);
        QCOMPARE(cb.errors, QList<int>());
        QCOMPARE(listener.displays.load(), 0);
        // Inert is not the same as released: the client still owes the Release, which it makes on
        // the next line.
        QVERIFY(fakeRec->isInert());
        rec.reset();   // still safe after the engine ended
        QVERIFY(fake.violations().isEmpty());
    }

    void handleOutlivingTheFakeIsSafeAndRealEngineIsBack()
    {
        // Declared outside the inner block so that the handle outlives the fake that made its
        // object.
        CBasePtr<CPictureObject> picture;
        {
            FakeEngine fake;
            scInitialize();
            picture = ShowPictureOnScreen("/tmp/countdown.png");
            QVERIFY(picture);
            // The warning comes when the fake is destroyed at the closing brace, so it has to be
            // announced before that.
            QTest::ignoreMessage(QtWarningMsg,
                                 "FakeEngine: a CPictureObject was not released before the fake engine ended");
        }
        // No fake exists any more, yet calls through the old handle and its release must still
        // find a valid object.
        picture->Show(false);
        picture.reset();
        // The real engine answers again: offscreen it cannot start.
        QVERIFY(scInitialize() != 0);
    }
};

// The widgets and the posted callbacks need an application object and its event loop, which this
// main provides.
QTEST_MAIN(TestEngineFake)
#include "tst_engine_fake.moc"
