// ScreenRecorder against the fake engine: the option records built from the settings
// (containers, GIF without sound, codec fallbacks, region and window modes, the webcam
// overlay, the temporary file "outputVideo"), the recorder's life cycle, stills named
// within one second, the GIF size estimate, the canvas colour rules, and the recorder
// events reaching GUI-thread receivers through the hub, OnError from a foreign thread.
#include "capturetestutil.h"

#include "capture/devicemanager.h"
#include "capture/recorderengine.h"
#include "capture/screenrecorder.h"
#include "capture/screenregion.h"
#include "capture/windowlistmanger.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/stampclock.h"
#include "core/utils.h"
#include "watermark/watermarkdatamanage.h"

#include "engine/fake/fakeengine.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"

#include "fakeenginecheck.h"

#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QTime>
#include <QtTest>

namespace {
// 20 GiB, given to the fake engine in init() as the free disk space, so that no case depends on
// how full the machine's real disk is.
constexpr qint64 kPlenty = 20LL * 1024 * 1024 * 1024;
const QRect kRegion(100, 50, 640, 480);
// The same area as kRegion in the engine's form, which holds edges instead of a size: 100 + 640 =
// 740 and 50 + 480 = 530. Both far edges are exclusive. QRect::right() would give 739, so build
// such a rectangle from x plus width.
const CRect kRegionRect{100, 50, 740, 530};

// The arguments of one scVideoRecord call.
struct VideoCall
{
    // The -1 here and in option matches no recording the tables expect. A call that was not made
    // therefore fails the comparison, while a default of 0 would look like a valid MP4 container
    // or a plain screen recording.
    int container = -1;
    QString path;
    VideoOpt video{};
    AudioOpt audio{};
    MouseOpt mouse{};
    bool boundary = false;
    int option = -1;
    QList<int> exclude;
    QList<int> include;
};

// A value that holds no list gives an empty result, because toList() returns an empty list then.
// An engine call without ids thus compares equal to an empty expected list.
QList<int> idsOf(const QVariant& list)
{
    QList<int> ids;
    for (const QVariant& v : list.toList())
        ids << v.toInt();
    return ids;
}
} // namespace

// The window tables use QList<int> as a column type, and QTest::addColumn and QFETCH need the type
// known to Qt's metatype system.
Q_DECLARE_METATYPE(QList<int>)

class TestScreenRecorder : public QObject
{
    Q_OBJECT

private:
    // Made anew by init() and handed over to releaseAppAndFakeEngine() in cleanup(), so a pointer
    // kept from one case must not be used in the next.
    FakeEngine* m_fake = nullptr;

    // The instance is asked for at each call and not kept, so rp() and recorder() still work right
    // after a test has released the singleton.
    RecordParameter* rp() { return RecordParameter::instance(); }
    ScreenRecorder* recorder() { return ScreenRecorder::instance(); }
    // The path of the temporary file without an extension. Video cases append "." and the suffix
    // of the container; a recording of sound alone uses it as it is.
    QString base() const { return Utils::getRecorderTmpRoot() + "/." + OvProductInfo::instance()->productNativeName(); }

    // Settings persist in the test's store between cases: set every one the bridge reads.
    void defaults()
    {
        // These values are what the tables silently assume: a 640 by 480 region at (100, 50),
        // H.264 in MP4 at 30 frames, both sound sources on, and every special region or window
        // mode off. Changing one here changes the expected values of cases that don't set it
        // themselves.
        RecordParameter* p = rp();
        p->setVideoRect(kRegion);
        p->setVideoOpt(30, RP_CODEC_H264, RP_QUALITY_MIDDLE);
        p->setAudioQuality(RP_QUALITY_HIGH);
        p->setUsedVideoFmt(RP_FMT_MP4);
        p->setUsedImgFmt(RP_FMT_PNG);
        p->chooseVideoContent(true);
        p->setSysAudioEnable(true);
        p->setMicEnable(true);
        p->setMouseRecorder(true);
        p->setMouseShow(true);
        p->setMouseClick(RP_CLICK_BLINK);
        p->setMouseColor(QColor(255, 0, 0, 128), QColor(0, 0, 255));
        p->setAroundMouse(false);
        p->setFollowMouse(false);
        p->setMoveRegion(false);
        p->setWindowRecord(false);
        p->setWindowList({});
        p->setExcludeFloatBar(false);
        p->setCamerastream(false);
        p->setShowBoundary(true);
        p->setUseDisplayName("Primary");
    }

    // recordVideo() refuses to work until this check has been made on the current ScreenRecorder
    // instance, so repeat it after a release. A failing QVERIFY marks the test as failed but
    // leaves only this helper; the caller goes on.
    void prepare() { QVERIFY(recorder()->checkTempfilePath()); }

    // Turns the newest scVideoRecord call in the fake's log into named fields. Tests that record
    // twice rely on getting the second call here.
    VideoCall lastVideoCall() const
    {
        // Without any call the index is -1. value() then gives an empty argument list where at()
        // would assert, and the size check below returns the untouched default record.
        const QVariantList args = m_fake->calls("scVideoRecord").value(m_fake->callCount("scVideoRecord") - 1);
        VideoCall call;
        if (args.size() < 12)
            return call;
        call.container = args.at(1).toInt();
        call.path = args.at(2).toString();
        call.video = args.at(3).value<VideoOpt>();
        call.audio = args.at(4).value<AudioOpt>();
        call.mouse = args.at(5).value<MouseOpt>();
        call.boundary = args.at(6).toBool();
        call.option = args.at(7).toInt();
        call.exclude = idsOf(args.at(8));
        call.include = idsOf(args.at(10));
        // The engine takes each id list together with its length in the argument after it: 8 with
        // 9, 10 with 11. A wrong length is turned into an option that no table row expects, so the
        // test's ordinary option check reports it.
        if (args.at(9).toInt() != call.exclude.size() || args.at(11).toInt() != call.include.size())
            call.option = -2;   // a count that does not match its list
        return call;
    }

    // Prepares and starts in the two steps the recorder needs, and returns the fake behind it. A
    // failed preparation gives null, which is why the callers check the pointer before using it.
    // The settings must be in place before this call.
    FakeScreenRecorder* startVideo()
    {
        if (!recorder()->recordVideo())
            return nullptr;
        recorder()->start();
        return m_fake->last<FakeScreenRecorder>();
    }

private slots:
    void initTestCase()
    {
        // Done once, before the first data table with a QList<int> column is built.
        qRegisterMetaType<QList<int>>();
    }
    void init()
    {
        // Qt Test runs init() and cleanup() around each data row, not just around each test
        // function, so each row starts with a new engine. Displays, windows and free space are put
        // in place before scInitialize() and the first use of the recorder.
        m_fake = new FakeEngine;
        m_fake->setDisplays(CaptureTest::twoDisplays());
        // The rectangles are edges on the desktop. Editor measures 1300 - 500 = 800 by 900 - 300 =
        // 600, the size the one-window cases expect.
        m_fake->setWindows({{11, "Editor", "editor", CRect{500, 300, 1300, 900}},
                            {12, "Terminal", "term", CRect{0, 0, 640, 400}}});
        m_fake->script("GetFileSystemFreeSize", kPlenty);
        scInitialize();
        OvTest::setStrict(true);
        defaults();
        prepare();
        // Drops what initialising and preparing have logged. The tests read their own first call
        // with value(0) and compare call counts with 0, which would fail with older entries in the
        // log.
        m_fake->clearCalls();
    }
    void cleanup()
    {
        // snapshot_namingWithinOneSecond() installs a clock that refers to one of its local
        // variables. The clock has to be removed here, where it happens even if that test stopped
        // at a failed check.
        StampClock::setClockForTest({});
        ScreenRecorder::release();
        WindowListManger::release();
        ScreenRegion::release();
        // The check comes after the singletons are released, since a recorder they still held
        // would count as left over, and before the fake itself goes.
        verifyFakeEngineClean(m_fake);
        // The chosen watermark lives in a singleton that a case may have changed. With an index
        // left at 1, the next recordings would carry a mark, and
        // recordVideo_withoutWatermarkClearsIt() would fail.
        WaterMarkDataManage::instance()->m_nCurIndex = -1;
        CaptureTest::releaseAppAndFakeEngine(m_fake);
    }

    // ---- Options built from the settings ----------------------------------------------

    void recordVideo_containers_data()
    {
        // The first two columns are what the settings ask for, the others what must reach the
        // engine. "codec" and "videoCodec" differ where the container cannot take the wish: ProRes
        // 3 in MP4 becomes 1, and H.264 1 in GIF becomes 5.
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("codec");
        QTest::addColumn<int>("container");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("videoCodec");
        QTest::addColumn<int>("audioCodec");
        QTest::addColumn<bool>("sound");

        QTest::newRow("MP4, H.264 with AAC") << int(RP_FMT_MP4) << 1 << 0 << "mp4" << 1 << 1 << true;
        QTest::newRow("MP4, HEVC") << int(RP_FMT_MP4) << 2 << 0 << "mp4" << 2 << 1 << true;
        QTest::newRow("MOV, ProRes 422 takes 16-bit PCM") << int(RP_FMT_MOV) << 3 << 1 << "mov" << 3 << 2 << true;
        QTest::newRow("MOV, ProRes 4444 takes 24-bit PCM") << int(RP_FMT_MOV) << 4 << 1 << "mov" << 4 << 3 << true;
        QTest::newRow("MP4 cannot hold ProRes: first listed codec")
            << int(RP_FMT_MP4) << 3 << 0 << "mp4" << 1 << 1 << true;
        // The audio codec is filled in with 1 even here. Silence comes from the two source flags,
        // which must be off although defaults() switches both sources on.
        QTest::newRow("GIF: GIF codec, never sound") << int(RP_FMT_GIF) << 1 << 3 << "gif" << 5 << 1 << false;
        QTest::newRow("M4V setting records MP4") << int(RP_FMT_M4V) << 1 << 0 << "mp4" << 1 << 1 << true;
        QTest::newRow("video default records MP4") << int(RP_FMT_VIDEO_DEFAULT) << 1 << 0 << "mp4" << 1 << 1 << true;
    }
    void recordVideo_containers()
    {
        QFETCH(int, format);
        QFETCH(int, codec);
        QFETCH(int, container);
        QFETCH(QString, suffix);
        QFETCH(int, videoCodec);
        QFETCH(int, audioCodec);
        QFETCH(bool, sound);
        rp()->setUsedVideoFmt(RP_Format(format));
        // 25 frames and the highest quality differ from the 30 and middle of defaults(), so a
        // value that was not taken from the current settings shows up.
        rp()->setVideoOpt(25, RP_CodecType(codec), RP_QUALITY_HIGHEST);

        QVERIFY(recorder()->recordVideo());
        const VideoCall call = lastVideoCall();
        const QString path = base() + "." + suffix;
        QCOMPARE(call.container, container);
        QCOMPARE(call.path, path);
        QCOMPARE(call.video.rect, kRegionRect);
        // The window rectangle is used in one-window mode only and stays zero for a recording of a
        // region.
        QCOMPARE(call.video.windowRect, (CRect{0, 0, 0, 0}));
        QCOMPARE(call.video.fps, 25);
        QCOMPARE(call.video.codec, videoCodec);
        QCOMPARE(call.video.quality, int(RP_QUALITY_HIGHEST));
        QCOMPARE(call.video.reserved, 0);
        QCOMPARE(call.audio.codec, audioCodec);
        QCOMPARE(call.audio.systemSound, sound);
        QCOMPARE(call.audio.microphone, sound);
        QCOMPARE(call.audio.quality, int(RP_QUALITY_HIGH));
        QCOMPARE(call.audio.channels, 2);
        QVERIFY(call.boundary);
        QCOMPARE(call.option, 0);

        QCOMPARE(recorder()->getTmpFilePath(), path);
        // The path is also kept in the application settings under "outputVideo", and the two must
        // agree after each preparation.
        QCOMPARE(OvSettings::instance()->applicationParam("outputVideo").toString(), path);
        QCOMPARE(Utils::getFileSuffix(), suffix);
        QCOMPARE(m_fake->calls("SetHEVC10BITEnabled").value(0).value(0), QVariant(false));

        // A replaced codec is saved: a fresh model reads it back from the store.
        RecordParameter::release();
        // For the ProRes in MP4 row this reads 1, not the 3 that was set. Recording changes the
        // stored setting, so the same codec is used again next time.
        QCOMPARE(int(rp()->getVideoCodecType()), videoCodec);
        QCOMPARE(rp()->getVideoFrameRate(), 25);
        QCOMPARE(int(rp()->getVideoQuality()), int(RP_QUALITY_HIGHEST));
    }

    void recordVideo_mouseOptions()
    {
        QVERIFY(recorder()->recordVideo());
        MouseOpt mouse = lastVideoCall().mouse;
        QVERIFY(mouse.cursor);
        QVERIFY(mouse.indicator);
        QCOMPARE(mouse.clickEffect, 2);
        // The engine takes colours with alpha in the top byte: QColor(255, 0, 0, 128) becomes
        // 0x80FF0000, and opaque blue becomes 0xFF0000FF.
        QCOMPARE(m_fake->calls("SetMouseHighLightColor").value(0).value(0).toUInt(), 0x80FF0000u);
        QCOMPARE(m_fake->calls("SetMouseNormalColor").value(0).value(0).toUInt(), 0xFF0000FFu);
        // The colours are set before the recorder is made.
        const QStringList names = m_fake->callNames();
        // indexOf() gives -1 for a name that is not there, which would pass this comparison. The
        // colour check just above proves that the call was made.
        QVERIFY(names.indexOf("SetMouseNormalColor") < names.indexOf("scVideoRecord"));

        // Click effects beyond the engine's two are none (3 is the largest
        // value the enumeration holds).
        rp()->setMouseClick(RP_MouseClick(3));
        // setMouseShow(true) from defaults() still holds here, so switching the mouse recording
        // off must be enough to hide the cursor.
        rp()->setMouseRecorder(false);
        QVERIFY(recorder()->recordVideo());
        mouse = lastVideoCall().mouse;
        QCOMPARE(mouse.clickEffect, 0);
        QVERIFY(!mouse.cursor);
    }

    void recordVideo_codecLists_data()
    {
        // The result and the call are separate matters. The first row expects recordVideo() to
        // return false and still finds a call with codecs 3 and 1 in the log. Only a video codec
        // of -1 means that the engine must not have been asked at all.
        QTest::addColumn<int>("situation");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("videoCodec");
        QTest::addColumn<int>("audioCodec");

        QTest::newRow("no codec record: codec kept, AAC") << 0 << false << 3 << 1;
        QTest::newRow("no video codec: no recording") << 1 << false << -1 << -1;
        QTest::newRow("first listed audio codec") << 2 << true << 1 << 3;
        QTest::newRow("ProRes audio not listed: AAC") << 3 << true << 3 << 1;
        QTest::newRow("empty audio list: AAC") << 4 << true << 1 << 1;
    }
    void recordVideo_codecLists()
    {
        QFETCH(int, situation);
        QFETCH(bool, result);
        QFETCH(int, videoCodec);
        QFETCH(int, audioCodec);
        switch (situation) {
        case 0:   // the engine does not know the container; ProRes in MP4 then reaches it as asked
            m_fake->script("GetAVFormatCodecs", QVariant());
            rp()->setVideoOpt(30, RP_CODEC_PRORES422, RP_QUALITY_MIDDLE);
            break;
        case 1:
            m_fake->setFormatCodecs(OutputVideo_MP4, {}, {1});
            break;
        case 2:
            // The audio list has 3 before 1. The order decides, so 3 is taken although AAC is
            // listed too.
            m_fake->setFormatCodecs(OutputVideo_MP4, {1}, {3, 1});
            break;
        case 3:
            rp()->setUsedVideoFmt(RP_FMT_MOV);
            rp()->setVideoOpt(30, RP_CODEC_PRORES422, RP_QUALITY_MIDDLE);
            // ProRes 422 would take 16-bit PCM, codec 2, as in the containers table. The list
            // offers only 1, so the recording falls back to that.
            m_fake->setFormatCodecs(OutputVideo_MOV, {3}, {1});
            break;
        case 4:
            // With both sources off a video recording still succeeds and still names an audio
            // codec. recordAudio() is stricter and fails without a source.
            rp()->setSysAudioEnable(false);
            rp()->setMicEnable(false);
            m_fake->setFormatCodecs(OutputVideo_MP4, {1}, {});
            break;
        }
        QCOMPARE(recorder()->recordVideo(), result);
        // Return before lastVideoCall(), as there is no call to look at.
        if (videoCodec < 0) {
            QCOMPARE(m_fake->callCount("scVideoRecord"), 0);
            return;
        }
        const VideoCall call = lastVideoCall();
        QCOMPARE(call.video.codec, videoCodec);
        QCOMPARE(call.audio.codec, audioCodec);
    }

    void recordVideo_regionModes_data()
    {
        // Mode 0 is the plain region, 1 around the mouse, 2 following it, 3 around the mouse with
        // a movable region, 4 a movable region alone. The engine gets region mode 1 for both
        // "around" and "movable"; the movable flag tells them apart.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QSize>("aroundSize");
        QTest::addColumn<CRect>("rect");
        QTest::addColumn<int>("regionMode");
        QTest::addColumn<int>("movable");

        QTest::newRow("fixed region") << 0 << "Primary" << QSize() << kRegionRect << 0 << 0;
        QTest::newRow("around the mouse") << 1 << "Primary" << QSize(640, 360) << CRect{0, 0, 640, 360} << 1 << 0;
        QTest::newRow("around the mouse, larger than the display")
            << 1 << "Primary" << QSize(2560, 1440) << CRect{0, 0, 1920, 1080} << 1 << 0;
        // One side too large is enough to take the whole display, and both sides are replaced.
        // 2000 by 300 on a 1920 by 1080 display gives 1920 by 1080, not 1920 by 300.
        QTest::newRow("around the mouse, wider than the display")
            << 1 << "Primary" << QSize(2000, 300) << CRect{0, 0, 1920, 1080} << 1 << 0;
        // 1600 by 900 would fit the primary display. It is measured against the display in use,
        // 1280 by 1024, where the width is too large.
        QTest::newRow("around the mouse, larger than the display in use")
            << 1 << "Side" << QSize(1600, 900) << CRect{0, 0, 1280, 1024} << 1 << 0;
        QTest::newRow("around the mouse wins over a movable region")
            << 3 << "Primary" << QSize(640, 360) << CRect{0, 0, 640, 360} << 1 << 0;
        QTest::newRow("following the mouse") << 2 << "Primary" << QSize() << kRegionRect << 2 << 0;
        QTest::newRow("movable region") << 4 << "Primary" << QSize() << kRegionRect << 1 << 1;
    }
    void recordVideo_regionModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, display);
        QFETCH(QSize, aroundSize);
        QFETCH(CRect, rect);
        QFETCH(int, regionMode);
        QFETCH(int, movable);
        // Set before recording, because the around-the-mouse limit comes from this display. The
        // index used further down follows from the same name.
        rp()->setUseDisplayName(display);
        if (mode == 1 || mode == 3) {
            rp()->setAroundMouse(true);
            rp()->setAroundMouseSize(aroundSize);
        }
        if (mode == 3 || mode == 4)
            rp()->setMoveRegion(true);
        if (mode == 2)
            rp()->setFollowMouse(true);

        QVERIFY(recorder()->recordVideo());
        const VideoCall call = lastVideoCall();
        QCOMPARE(call.mouse.regionMode, regionMode);
        QCOMPARE(call.mouse.movable, movable);
        // The whole display is measured through DeviceManager, whose rectangle must end one
        // pixel inside the display's exclusive edge.
        const QRect full = DeviceManager::instance()->getFullScreenRect(rp()->getUseDisplayIndex());
        // Derived from the expected rectangle instead of a column of its own: 2000 > 1920 means
        // the whole display was taken, while 640 by 360 equals its rectangle and does not count.
        // Rows without a size have -1 by -1 and are not counted either.
        const bool wholeDisplay = aroundSize.width() > rect.right || aroundSize.height() > rect.bottom;
        if (wholeDisplay)
            QCOMPARE(call.video.rect, (CRect{0, 0, double(full.width()), double(full.height())}));
        QCOMPARE(call.video.rect, rect);
        // Both one-shot modes are spent by the recording they made.
        QVERIFY(!rp()->isAroundMouse());
        QVERIFY(!rp()->isFollowMouse());
    }

    void recordVideo_windowModes_data()
    {
        // The engine's option follows from these columns: 0 for the screen, 1 for one window, 2
        // for everything except the exclude list, 3 for nothing but the include list. In rows that
        // expect failure, the columns after the result only fill the row and are not compared.
        QTest::addColumn<bool>("windowRecord");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("windows");
        QTest::addColumn<bool>("excludeBar");
        QTest::addColumn<int>("camera");   // 0 off, 1 overlay shown, 2 switched on but not found
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("option");
        QTest::addColumn<QList<int>>("exclude");
        QTest::addColumn<QList<int>>("include");
        QTest::addColumn<CRect>("windowRect");
        QTest::addColumn<bool>("cursor");

        const QList<int> none;
        const CRect zero{0, 0, 0, 0};
        // The window list still holds 11 here. With window recording off it must have no effect,
        // so both id lists stay empty.
        QTest::newRow("screen") << false << 1 << QList<int>{11} << false << 0 << true << 0 << none << none << zero
                                << true;
        // Leaving out the program's own windows switches to option 2 even though the exclude list
        // is empty. No ids of own windows are passed.
        QTest::newRow("screen without own windows")
            << false << 1 << none << true << 0 << true << 2 << none << none << zero << true;
        QTest::newRow("only the chosen windows")
            << true << 3 << QList<int>{11, 12} << false << 0 << true << 3 << none << QList<int>{11, 12} << zero
            << true;
        QTest::newRow("all but the chosen windows")
            << true << 2 << QList<int>{11, 12} << false << 0 << true << 2 << QList<int>{11, 12} << none << zero
            << true;
        // The frame is the window's size moved to the origin: edges 500, 300, 1300, 900 become 0,
        // 0, 800, 600. The cursor is off although the settings ask for it.
        QTest::newRow("one window at its own size, without the cursor")
            << true << 1 << QList<int>{11} << false << 0 << true << 1 << none << QList<int>{11}
            << CRect{0, 0, 800, 600} << false;
        QTest::newRow("one window with an empty list fails")
            << true << 1 << none << false << 0 << false << -1 << none << none << zero << false;
        QTest::newRow("one window with id 0 fails")
            << true << 1 << QList<int>{0} << false << 0 << false << -1 << none << none << zero << false;
        // With own windows left out, the overlay would vanish too. Its id 77 goes into the include
        // list as an exception, while the option stays 2.
        QTest::newRow("the webcam overlay stays in a screen recording")
            << false << 1 << none << true << 1 << true << 2 << none << QList<int>{77} << zero << true;
        QTest::newRow("the webcam overlay joins one window")
            << true << 1 << QList<int>{11} << false << 1 << true << 1 << none << QList<int>{11, 77}
            << CRect{0, 0, 800, 600} << false;
        QTest::newRow("a webcam overlay that is not found adds nothing")
            << true << 3 << QList<int>{12} << false << 2 << true << 3 << none << QList<int>{12} << zero << true;
    }
    void recordVideo_windowModes()
    {
        QFETCH(bool, windowRecord);
        QFETCH(int, mode);
        QFETCH(QList<int>, windows);
        QFETCH(bool, excludeBar);
        QFETCH(int, camera);
        QFETCH(bool, result);
        QFETCH(int, option);
        QFETCH(QList<int>, exclude);
        QFETCH(QList<int>, include);
        QFETCH(CRect, windowRect);
        QFETCH(bool, cursor);
        if (camera == 1) {
            // Windows 11 and 12 are given again along with the overlay, because the row that joins
            // one window still needs window 11 and its size.
            m_fake->setWindows({{11, "Editor", "editor", CRect{500, 300, 1300, 900}},
                                {12, "Terminal", "term", CRect{0, 0, 640, 400}},
                                {77, "Webcam Recorder", "ScreenRecorder", CRect{10, 10, 330, 250}, true,
                                 kWindowsOwnShown}});
        }
        rp()->setWindowRecord(windowRecord);
        rp()->setWindowModle(WindowModle(mode));
        rp()->setWindowList(windows);
        rp()->setExcludeFloatBar(excludeBar);
        // On for both 1 and 2. The two differ only in whether window 77 exists, which is how the
        // case of a camera without a visible overlay is made.
        rp()->setCamerastream(camera != 0);

        QCOMPARE(recorder()->recordVideo(), result);
        // A refused window choice must stop before the engine is called, not just return false.
        if (!result) {
            QCOMPARE(m_fake->callCount("scVideoRecord"), 0);
            return;
        }
        const VideoCall call = lastVideoCall();
        QCOMPARE(call.option, option);
        QCOMPARE(call.exclude, exclude);
        QCOMPARE(call.include, include);
        QCOMPARE(call.video.windowRect, windowRect);
        QCOMPARE(call.mouse.cursor, cursor);
    }

    // The watermark is laid out for the frame recorded: the region, or in one-window
    // mode the window's own size (not its screen corner).
    void recordVideo_watermarkFrame_data()
    {
        QTest::addColumn<bool>("oneWindow");
        QTest::addColumn<QSize>("frame");
        QTest::newRow("region") << false << kRegion.size();
        QTest::newRow("one window") << true << QSize(800, 600);
    }
    void recordVideo_watermarkFrame()
    {
        QFETCH(bool, oneWindow);
        QFETCH(QSize, frame);
        if (oneWindow) {
            rp()->setWindowRecord(true);
            rp()->setWindowModle(WINDOW_MODLE_ONE);
            rp()->setWindowList({11});
        }
        WaterMarkDataManage* marks = WaterMarkDataManage::instance();
        // Index 1 is chosen next, so the list needs at least two entries.
        QVERIFY(marks->m_lstWaterMark.size() > 1);
        marks->m_nCurIndex = 1;

        QVERIFY(recorder()->recordVideo());
        // One image followed by its place in the frame as x, y, width and height.
        const QVariantList set = m_fake->calls("SetWatermark").value(0);
        QCOMPARE(set.size(), 5);
        QVERIFY(!set.at(0).toString().isEmpty());
        QRect expected;
        // The expected place comes from the same layout function, called with the frame the row
        // names. This proves that recordVideo() passed the right frame size; it does not test the
        // layout itself. An 800 by 600 window laid out as the 640 by 480 region would differ.
        QVERIFY(!marks->makeWaterMark(frame, expected).isEmpty());
        QCOMPARE(QRect(set.at(1).toInt(), set.at(2).toInt(), set.at(3).toInt(), set.at(4).toInt()), expected);
        const QStringList names = m_fake->callNames();
        QVERIFY(names.indexOf("SetWatermark") < names.indexOf("scVideoRecord"));
    }

    void recordVideo_withoutWatermarkClearsIt()
    {
        QVERIFY(recorder()->recordVideo());
        // The call is made even when no mark is chosen, with a null image and a zero rectangle, so
        // that a mark set for an earlier recording does not stay in the engine.
        QCOMPARE(m_fake->calls("SetWatermark").value(0),
                 (QVariantList{QVariant(), 0, 0, 0, 0}));
    }

    // ---- Temporary file ------------------------------------------------------------------

    void temporaryPath()
    {
        QVERIFY(recorder()->recordVideo());
        QCOMPARE(recorder()->getTmpFilePath(), base() + ".mp4");
        // A second preparation names the file afresh, never "x.mp4.mov".
        rp()->setUsedVideoFmt(RP_FMT_MOV);
        QVERIFY(recorder()->recordVideo());
        QCOMPARE(recorder()->getTmpFilePath(), base() + ".mov");
        QCOMPARE(OvSettings::instance()->applicationParam("outputVideo").toString(), base() + ".mov");
        // Sound alone: the engine keeps its own files; the path has no extension.
        QVERIFY(recorder()->recordAudio());
        QCOMPARE(recorder()->getTmpFilePath(), base());
        // Stopping keeps the path, since the finished recording is still to be found there.
        recorder()->stop();
        QCOMPARE(recorder()->getTmpFilePath(), base());
    }

    void recordVideoNeedsACheckedFolder()
    {
        // Throws away the instance that init() had prepared. The next recorder() call makes a new
        // one whose folder was not checked.
        ScreenRecorder::release();
        QVERIFY(!recorder()->recordVideo());
        QCOMPARE(m_fake->callCount("scVideoRecord"), 0);
    }

    // ---- Life cycle ----------------------------------------------------------------------

    void videoLifeCycle()
    {
        QVERIFY(recorder()->recordVideo());
        FakeScreenRecorder* rec = m_fake->last<FakeScreenRecorder>();
        QVERIFY(rec);
        // recordVideo() only creates the recorder. Nothing is recorded until start().
        QVERIFY(!rec->isStarted());
        recorder()->start();
        QVERIFY(rec->isStarted());
        recorder()->pause();
        QVERIFY(rec->isPaused());
        recorder()->resume();
        QVERIFY(!rec->isPaused());
        recorder()->stop();
        // The fake object can still be asked after its release, so the test can prove that later
        // commands no longer reach it.
        QVERIFY(rec->isReleased());
        // Nothing left to drive: these must not touch the released recorder.
        recorder()->pause();
        recorder()->resume();
        recorder()->start();
        // Still 1 from the first start: the start() after stop() found no recorder to drive.
        QCOMPARE(rec->callCount("Start"), 1);
    }

    void audioLifeCycle()
    {
        rp()->setMicEnable(false);
        QVERIFY(recorder()->recordAudio());
        // mid(1) leaves out the first argument. The next two are the sound sources, system sound
        // on and microphone off, as set here.
        QCOMPARE(m_fake->calls("scAudioRecord").value(0).mid(1),
                 (QVariantList{true, false, 2, QVariant()}));
        FakeAudioRecorder* rec = m_fake->last<FakeAudioRecorder>();
        // The number needs more than 32 bits, whose limit is 4294967296. A size cut to int on its
        // way through the recorder would come back changed.
        rec->script("GetRecordedSize", qint64(123456789012LL));
        QCOMPARE(recorder()->getAudioTempFileSize(), 123456789012LL);
        recorder()->start();
        QVERIFY(rec->isStarted());
        recorder()->pause();
        QVERIFY(rec->isPaused());
        recorder()->resume();
        QVERIFY(!rec->isPaused());

        // A new preparation releases the recorder still held.
        QVERIFY(recorder()->recordVideo());
        QVERIFY(rec->isReleased());
        // The size belongs to an audio recorder. With a video recorder held instead, the answer is
        // 0 and not the last known size.
        QCOMPARE(recorder()->getAudioTempFileSize(), 0);
    }

    void recordAudioWithoutSoundFails()
    {
        rp()->setMicEnable(false);
        rp()->setSysAudioEnable(false);
        QVERIFY(!recorder()->recordAudio());
        recorder()->start();   // nothing to start
        // The failure must come before any engine object is made, otherwise one would be left
        // without an owner.
        QCOMPARE(m_fake->liveObjectCount(), 0);
    }

    // The recorder goes before its callbacks: a running recording is finished when the
    // singleton is released or the engine is ended.
    void releaseFinishesTheRecording()
    {
        // The recording is left running on purpose, with no stop() before the release. cleanup()
        // releases the singleton once more, so a second release has to be harmless.
        FakeScreenRecorder* rec = startVideo();
        QVERIFY(rec);
        ScreenRecorder::release();
        QVERIFY(rec->isReleased());
    }

    void engineStartAndEnd()
    {
        // init() has already initialised the engine, so it is ended first to let initZizidezeve()
        // do the whole start itself.
        scUninitialize();
        QVERIFY(initZizidezeve());
        QVERIFY(m_fake->isInitialised());
        prepare();
        FakeScreenRecorder* rec = startVideo();
        QVERIFY(rec);
        // The scUninitialize() at the top of this test is in the log as well. Without clearing,
        // indexOf() would find that earlier call and the order check below would fail.
        m_fake->clearCalls();
        uninitZizidezeve();
        QVERIFY(rec->isReleased());
        QVERIFY(!m_fake->isInitialised());
        const QStringList names = m_fake->callNames();
        // The recorder has to be released while the engine is still up. The engine's log names an
        // object's calls with their class, while the object's own log uses the bare name.
        QVERIFY(names.indexOf("CScreenRecoderObject::Release") < names.indexOf("scUninitialize"));

        // A start code other than 0 is a failure and has to be reported as false.
        m_fake->script("scInitialize", 1);
        QVERIFY(!initZizidezeve());
    }

    // ---- Stills --------------------------------------------------------------------------

    void snapshot_imageTypes_data()
    {
        // Each row pairs the image format from the settings with the suffix and the engine's type
        // number. They must change together, or a file would hold another format than its name
        // says.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("type");
        QTest::newRow("GIF") << int(RP_FMT_GIF) << ".gif" << kImageGIF;
        QTest::newRow("PNG") << int(RP_FMT_PNG) << ".png" << kImagePNG;
        QTest::newRow("JPG") << int(RP_FMT_JPG) << ".jpg" << kImageJPEG;
        QTest::newRow("BMP") << int(RP_FMT_BMP) << ".bmp" << kImageBMP;
        QTest::newRow("TIFF") << int(RP_FMT_TIFF) << ".tiff" << kImageTIFF;
        QTest::newRow("second JPEG code") << int(RP_FMT_JPG2) << ".jpg" << kImageJPEG2;
        // A video format has no still image type, so PNG is used for both the name and the type.
        QTest::newRow("a video format: PNG") << int(RP_FMT_MP4) << ".png" << kImagePNG;
    }
    void snapshot_imageTypes()
    {
        QFETCH(int, format);
        QFETCH(QString, suffix);
        QFETCH(int, type);
        rp()->setUsedImgFmt(RP_Format(format));
        FakeScreenRecorder* rec = startVideo();
        QVERIFY(rec);
        // The fake writes a real file, as snapshot() returns a path only if the engine reports 0
        // and the file exists. The 5 is the length of "still", so a short write counts as a
        // failure.
        rec->onCall("Snapshot", [](const QVariantList& args) {
            QFile file(args.value(0).toString());
            return QVariant(file.open(QIODevice::WriteOnly) && file.write("still") == 5 ? 0 : -1);
        });
        const QString path = recorder()->snapshot();
        QVERIFY(path.startsWith(Utils::getSnapshotPath() + "/Snapshot_"));
        QVERIFY(path.endsWith(suffix));
        QVERIFY(QFile::exists(path));
        QCOMPARE(rec->calls("Snapshot").value(0), (QVariantList{path, type}));
    }

    // Stills within one second share the time and are told apart by a counter; the
    // next second starts plain again.
    void snapshot_namingWithinOneSecond()
    {
        FakeScreenRecorder* rec = startVideo();
        QVERIFY(rec);
        rec->onCall("Snapshot", [](const QVariantList& args) {
            QFile file(args.value(0).toString());
            return QVariant(file.open(QIODevice::WriteOnly) ? 0 : -1);
        });
        // The names' clock stands still until moved, so a slow machine cannot carry the
        // three stills into the next second.
        QDateTime now(QDate(2031, 1, 2), QTime(3, 4, 5, 900));
        // The clock reads the variable by reference, so changing "now" further down moves the
        // recorder's time without installing a new clock.
        StampClock::setClockForTest([&now] { return now; });
        const QString folder = Utils::getSnapshotPath();
        QCOMPARE(recorder()->snapshot(), folder + "/Snapshot_31-01-02_03-04-05.png");
        QCOMPARE(recorder()->snapshot(), folder + "/Snapshot_31-01-02_03-04-05(1).png");
        QCOMPARE(recorder()->snapshot(), folder + "/Snapshot_31-01-02_03-04-05(2).png");

        // 5.900 seconds plus 200 ms is 6.100, just over the edge of the second. The counter must
        // start again although little time has passed.
        now = now.addMSecs(200);
        QCOMPARE(recorder()->snapshot(), folder + "/Snapshot_31-01-02_03-04-06.png");
        QCOMPARE(recorder()->snapshot(), folder + "/Snapshot_31-01-02_03-04-06(1).png");
    }

    void snapshot_failures()
    {
        // No recording: no call at all.
        QCOMPARE(recorder()->snapshot(), QString());
        // An audio recorder is held now, but it has no picture to take, so the result is an empty
        // path as well.
        QVERIFY(recorder()->recordAudio());
        QCOMPARE(recorder()->snapshot(), QString());

        FakeScreenRecorder* rec = startVideo();
        QVERIFY(rec);
        // The engine says it wrote nothing.
        rec->scriptOnce("Snapshot", -1);
        // The scripted -1 is used up by this call. The next one gets the fake's normal success,
        // but no file is written, and that must not count as a still.
        QCOMPARE(recorder()->snapshot(), QString());
        // The engine claims success but no file is there.
        QCOMPARE(recorder()->snapshot(), QString());
        // A failure where an older file of that name lies is still a failure.
        rec->onCall("Snapshot", [](const QVariantList& args) {
            QFile file(args.value(0).toString());
            file.open(QIODevice::WriteOnly);
            return QVariant(-1);
        });
        QCOMPARE(recorder()->snapshot(), QString());
        // Exactly the three tries made while the screen recording ran. The two before it did not
        // get as far as the engine.
        QCOMPARE(rec->callCount("Snapshot"), 3);
    }

    // ---- GIF size ------------------------------------------------------------------------

    void getGifSize_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QRect>("region");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<qint64>("size");

        // The two rows around the limit show where it lies: 161060 frames give 10000 * 161060 =
        // 1610600000, while 161061 frames give -1 instead of the product. Callers must treat -1 as
        // "too large" and not as a size.
        const QRect square(0, 0, 100, 100);   // 10000 pixels: the budget lasts 161061 frames
        QTest::newRow("no recorder") << false << square << qint64(10) << qint64(0);
        QTest::newRow("no frames yet") << true << square << qint64(0) << qint64(0);
        QTest::newRow("pixels times frames") << true << square << qint64(25) << qint64(250000);
        QTest::newRow("one frame under the budget") << true << square << qint64(161060) << qint64(1610600000);
        QTest::newRow("the budget is reached") << true << square << qint64(161061) << qint64(-1);
        QTest::newRow("an empty region has no pixels") << true << QRect() << qint64(10) << qint64(0);
        // Multiplied plainly, this would be -5 * 40 * 10 = -2000. A negative number could be
        // mistaken for the "too large" answer, so such a region counts as having no pixels.
        QTest::newRow("a region of negative size") << true << QRect(0, 0, -5, 40) << qint64(10) << qint64(0);
    }
    void getGifSize()
    {
        QFETCH(bool, recording);
        QFETCH(QRect, region);
        QFETCH(qint64, frames);
        QFETCH(qint64, size);
        rp()->setUsedVideoFmt(RP_FMT_GIF);
        if (recording) {
            FakeScreenRecorder* rec = startVideo();
            QVERIFY(rec);
            rec->script("GetFrameCount", frames);
        }
        // Set after the start, so that the recorder is prepared with a valid region even in the
        // rows with an empty one. getGifSize() must use the current setting: 25 frames give 250000
        // for the square, where the 640 by 480 region would give 7680000.
        rp()->setVideoRect(region);
        QCOMPARE(recorder()->getGifSize(), size);
    }

    // ---- Canvas --------------------------------------------------------------------------

    void canvasColours_data()
    {
        // The first and second colours are in the order the engine's Start() receives them, which
        // is not always the order in which onStartCanvs() is given them.
        QTest::addColumn<int>("shape");
        QTest::addColumn<uint>("first");
        QTest::addColumn<uint>("second");
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("number");   // -1: no SetNumber

        const QColor pen(255, 0, 0, 200);          // 0xC8FF0000
        const QColor other(0, 255, 0);             // 0xFF00FF00
        Q_UNUSED(pen);
        Q_UNUSED(other);
        // Everything but the callout: the pen colour as it is, the second one at alpha 0x64.
        QTest::newRow("rectangle") << kShapeRectangle << 0xC8FF0000u << 0x6400FF00u << 3.0 << -1;
        QTest::newRow("brush") << kShapeBrush << 0xC8FF0000u << 0x6400FF00u << 3.0 << -1;
        QTest::newRow("text takes the text size") << kShapeText << 0xC8FF0000u << 0x6400FF00u << 18.0 << -1;
        // The callout: its number first, then the colours swapped and left as they are.
        QTest::newRow("numbered callout") << kShapeCallout << 0xFF00FF00u << 0xC8FF0000u << 3.0 << 4;
    }
    void canvasColours()
    {
        QFETCH(int, shape);
        QFETCH(uint, first);
        QFETCH(uint, second);
        QFETCH(double, size);
        QFETCH(int, number);
        FakeScreenRecorder* rec = startVideo();
        QVERIFY(rec);
        QVERIFY(recorder()->isCanvas());
        FakeCanvas* canvas = rec->canvas();
        QVERIFY(canvas);

        // 18 is the text size and 3 the line width. Only the text shape gets 18; the others get 3.
        recorder()->onStartCanvs(shape, 18, 3, QColor(255, 0, 0, 200), QColor(0, 255, 0), "DejaVu Sans", 4);
        QCOMPARE(canvas->calls("Start").value(0),
                 (QVariantList{shape, first, second, QStringLiteral("DejaVu Sans"), size}));
        if (number < 0) {
            QCOMPARE(canvas->callCount("SetNumber"), 0);
        } else {
            QCOMPARE(canvas->calls("SetNumber").value(0), (QVariantList{number}));
            const QStringList names = canvas->callNames();
            // Start() begins with the number known at that moment, so the number has to be set
            // before it.
            QVERIFY(names.indexOf("SetNumber") < names.indexOf("Start"));
        }
    }

    void canvasCommands()
    {
        FakeScreenRecorder* rec = startVideo();
        QVERIFY(rec);
        FakeCanvas* canvas = rec->canvas();
        QVERIFY(canvas);
        recorder()->onUndo();
        recorder()->onRedo();
        recorder()->onClear();
        recorder()->onStopCanvs();
        // The whole log is compared, so each command must reach the canvas once, in this order,
        // and nothing else may be sent along.
        QCOMPARE(canvas->callNames(), QStringList({"Undo", "Redo", "Clear", "Stop"}));
    }

    // Without a running screen recording, or without a canvas from the engine, the
    // drawing commands do nothing, and never reach a released canvas.
    void canvasCommandsWithoutCanvas()
    {
        ScreenRecorder* r = recorder();
        // Runs each drawing command once. It is repeated in each state without a canvas, where
        // simply getting through without a crash is part of the test.
        auto drive = [r] {
            r->onStartCanvs(kShapeArrow, 12, 4, Qt::red, Qt::blue, "Sans", 0);
            r->onStopCanvs();
            r->onUndo();
            r->onRedo();
            r->onClear();
        };
        QVERIFY(!r->isCanvas());
        drive();

        // Prepared, not started: no canvas yet.
        QVERIFY(r->recordVideo());
        FakeScreenRecorder* rec = m_fake->last<FakeScreenRecorder>();
        QVERIFY(!r->isCanvas());
        drive();

        // An engine that gives no canvas.
        rec->script("CreateCanvas", false);
        r->start();
        QVERIFY(!r->isCanvas());
        drive();
        QVERIFY(!rec->canvas());

        // Stopped: the canvas went with its recorder.
        QVERIFY(r->recordVideo());
        rec = m_fake->last<FakeScreenRecorder>();
        r->start();
        QVERIFY(r->isCanvas());
        // Fetched before stop(), since its log is needed afterwards to show that no command
        // reached it.
        FakeCanvas* canvas = rec->canvas();
        r->stop();
        QVERIFY(!r->isCanvas());
        drive();
        QCOMPARE(canvas->callNames(), QStringList());
    }

    void canvasEvents()
    {
        FakeScreenRecorder* rec = startVideo();
        QVERIFY(rec);
        QSignalSpy numbers(SignalsTransfer::instance(), &SignalsTransfer::canvasNumChange);
        QVERIFY(!recorder()->isCanUndo());
        // The two flags mean undo and redo, in that order. The recorder takes them over from the
        // event, and QTRY waits for that since it may happen later in the event loop.
        rec->canvas()->fire([](CScreenCanvasEvent* ev) { ev->OnScreenCanvasEvent(true, false); });
        QTRY_VERIFY(recorder()->isCanUndo());
        QVERIFY(!recorder()->isCanRedo());
        // The opposite values show that each event replaces both flags: redo comes on and undo
        // goes off again.
        rec->canvas()->fire([](CScreenCanvasEvent* ev) { ev->OnScreenCanvasEvent(false, true); });
        QTRY_VERIFY(recorder()->isCanRedo());
        QVERIFY(!recorder()->isCanUndo());
        rec->canvas()->fire([](CScreenCanvasEvent* ev) { ev->OnNumberChanged(5); });
        QTRY_COMPARE(numbers.count(), 1);
        QCOMPARE(numbers.at(0).at(0).toInt(), 5);
    }

    void qColor2ColorRef_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<uint>("value");
        QTest::newRow("opaque white") << QColor(255, 255, 255) << 0xFFFFFFFFu;
        QTest::newRow("transparent black") << QColor(0, 0, 0, 0) << 0x00000000u;
        // Four different channels show the byte order: alpha 78 on top, then red 12, green 34 and
        // blue 56. With equal channels, swapped red and blue would go unnoticed.
        QTest::newRow("channels in place") << QColor(0x12, 0x34, 0x56, 0x78) << 0x78123456u;
        QTest::newRow("the engine's frame orange") << QColor(0xDE, 0x62, 0x1E) << 0xFFDE621Eu;
    }
    void qColor2ColorRef()
    {
        QFETCH(QColor, color);
        QFETCH(uint, value);
        // The leading :: is needed because this test has the same name as the function and would
        // hide it inside the class.
        QCOMPARE(uint(::qColor2ColorRef(color)), value);
    }

    // ---- Recorder events -----------------------------------------------------------------

    // An error raised on an engine thread is stored at once and reaches a receiver on the
    // GUI thread, queued, as the control bar connects.
    void errorFromAnEngineThread()
    {
        FakeScreenRecorder* rec = startVideo();
        QVERIFY(rec);
        // Starts at -1 to show that recordError() writes the code even when it returns false:
        // without an error it becomes 0.
        int code = -1;
        QVERIFY(!recorder()->recordError(code));
        QCOMPARE(code, 0);

        QObject receiver;
        QList<int> received;
        QThread* receivedOn = nullptr;
        // With &receiver as context and a queued connection, the function runs in the receiver's
        // thread. The two variables it fills are touched only there, so they need no lock.
        connect(SignalsTransfer::instance(), &SignalsTransfer::recordErrorOccur, &receiver,
                [&](int error) {
                    received << error;
                    receivedOn = QThread::currentThread();
                },
                Qt::QueuedConnection);

        // Returns once the engine thread has delivered the error, so the stored code can be read
        // in the next line without waiting. The signal still needs the event loop, hence the QTRY
        // further down.
        rec->fire([](CRecoderCallback* cb) { cb->OnError(SRError_FileWriting); }, FakeDelivery::FromThread);
        QVERIFY(recorder()->recordError(code));
        QCOMPARE(code, 2);
        QTRY_COMPARE(received, QList<int>({2}));
        QCOMPARE(receivedOn, QThread::currentThread());

        // No error is no signal.
        rec->fire([](CRecoderCallback* cb) { cb->OnError(SRError_None); }, FakeDelivery::FromThread);
        QVERIFY(!recorder()->recordError(code));
        // Nothing is expected to arrive, so there is no condition to wait for. The short wait runs
        // the event loop, so that a signal sent by mistake would be counted.
        QTest::qWait(20);
        QCOMPARE(received.size(), 1);
    }

    void errorIsClearedByTheNextPreparation()
    {
        FakeScreenRecorder* rec = startVideo();
        QVERIFY(rec);
        rec->fire([](CRecoderCallback* cb) { cb->OnError(SRError_MicrophoneInterrupted); }, FakeDelivery::FromThread);
        int code = 0;
        QVERIFY(recorder()->recordError(code));
        QCOMPARE(code, 6);
        // An error belongs to the recording in which it happened. Preparing the next one clears
        // it, here for video and further down for sound, so an old error cannot be reported for a
        // new recording.
        QVERIFY(recorder()->recordVideo());
        QVERIFY(!recorder()->recordError(code));
        rec = m_fake->last<FakeScreenRecorder>();
        rec->fire([](CRecoderCallback* cb) { cb->OnError(SRError_Unknown); }, FakeDelivery::FromThread);
        QVERIFY(recorder()->recordAudio());
        QVERIFY(!recorder()->recordError(code));
    }

    // Dragging a movable region on a display away from the origin: the settings get the
    // region in display coordinates, the control bar its place on the desktop.
    void regionDrag()
    {
        rp()->setUseDisplayName("Side");
        // The name in the settings and the index in DeviceManager are set separately, so both are
        // moved to the second display for this case.
        DeviceManager::instance()->setUseDisplay(1);
        rp()->setMoveRegion(true);
        FakeScreenRecorder* rec = startVideo();
        QVERIFY(rec);
        QSignalSpy begin(SignalsTransfer::instance(), &SignalsTransfer::RRBeginDrag);
        QSignalSpy end(SignalsTransfer::instance(), &SignalsTransfer::RREndDrag);

        rec->fire([](CRecoderCallback* cb) { cb->OnRecordingRegionBeginDrag(); });
        QTRY_COMPARE(begin.count(), 1);
        // The engine reports edges on the desktop: 2640 - 2000 = 640 wide and 780 - 300 = 480
        // high, so the drag moved the region and kept its size.
        rec->fire([](CRecoderCallback* cb) { cb->OnRecordingRegionEndDrag(CRect{2000, 300, 2640, 780}); });
        QTRY_COMPARE(end.count(), 1);
        // The second display starts at (1920, 200), which gives 2000 - 1920 = 80 and 300 - 200 =
        // 100. Desktop coordinates in the settings would put the next recording in the wrong
        // place.
        QCOMPARE(rp()->getVideoRect(), QRect(80, 100, 640, 480));
        QCOMPARE(end.at(0).at(0).toRect(), QRect(2000, 300, 640, 480));
    }
};

// Makes the application object and runs the tests with it. The queued signals and timed waits
// above need its event loop.
QTEST_MAIN(TestScreenRecorder)
#include "tst_screenrecorder.moc"
