// The recording settings model: what a first start reads from an empty store, which
// stored values are repaired, that every setting survives a restart in the form a
// later run reads it, that the two recorders keep their own sound switches, and the
// timer and region arithmetic the control bar and the main window rely on.
#include "core/recordparameter.h"

#include "engine/fake/fakeengine.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"

#include <QApplication>
#include <QFile>
#include <QPoint>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using Getter = std::function<QVariant(RecordParameter*)>;
// Qt Test keeps table columns as QVariants, so a std::function can only be a column, and be
// fetched again by QFETCH, once its type is declared here.
Q_DECLARE_METATYPE(Getter)

class TstRecordParameter : public QObject
{
    Q_OBJECT

private:
    // Holds each settings file the tests make and is deleted together with the test object.
    QTemporaryDir m_dir;
    // Shared by freshStore() and restart() and never set back, so no two stores in this process
    // have the same path.
    int m_fileNo = 0;
    // The store in use now. restart() copies from it and then moves it on to the copy, so restarts
    // can follow one another within a test.
    QString m_file;
    // Built anew by init() for each test and each data row, so its call counts and codec lists
    // start clean.
    std::unique_ptr<FakeEngine> m_fake;

    // A store of its own for each test: Qt caches a settings file per path.
    void freshStore(const QByteArray& iniText = QByteArray())
    {
        // The number is raised before use: the first store is s1.ini, and a restart after it makes
        // later2.ini.
        m_file = m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_fileNo));
        // Without text no file is made at all. A path that does not exist is how the tests present
        // an empty store.
        if (!iniText.isEmpty()) {
            // Local to this block on purpose: the destructor flushes and closes the file before
            // the store is pointed at it below.
            QFile file(m_file);
            // A failed QVERIFY marks the test as failed but returns from this helper only; the
            // calling test carries on.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(iniText);
        }
        // The store is switched before the model is released, so the next instance() is built from
        // the new file and not from the old one.
        OvTest::setSettingsFile(m_file);
        RecordParameter::release();
    }

    // A later run: the store is read from a copy under a path this process never
    // opened, so numbers and bools come back as text, as they do after a restart.
    RecordParameter* restart()
    {
        // QFile::copy refuses to overwrite, so the target needs a name not used before; the shared
        // counter gives it one.
        const QString copy = m_dir.filePath(QStringLiteral("later%1.ini").arg(++m_fileNo));
        // A missing source is no failure: a run that wrote nothing leaves no file, and the later
        // run then starts empty. Only a copy that fails gives nullptr. The copy takes what is on
        // disk, so the settings have to be written out by this point.
        if (QFile::exists(m_file) && !QFile::copy(m_file, copy))
            return nullptr;
        // From here on the copy is the live store, so values set after a restart are seen by the
        // next one.
        m_file = copy;
        OvTest::setSettingsFile(copy);
        RecordParameter::release();
        // The earlier model has just been released, so callers go on with this pointer instead of
        // the one they held.
        return RecordParameter::instance();
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so rows cannot
    // influence one another.
    void init()
    {
        OvTest::reset();
        // The fake engine has to be in place before the first instance(), because the model asks
        // it for the displays and for the codecs of MOV.
        m_fake = std::make_unique<FakeEngine>();
        // The rectangles are given as left, top, right, bottom with the far edges exclusive: the
        // second display is 3200 - 1920 = 1280 wide and 1024 high.
        m_fake->setDisplays({ { QStringLiteral("DP-1"), CRect{ 0, 0, 1920, 1080 }, 1.0 },
                              { QStringLiteral("HDMI-1"), CRect{ 1920, 0, 3200, 1024 }, 1.0 } });
        freshStore();
    }

    // Takes things down in the reverse order of init(): the model goes while the engine it asks
    // still exists, and the hooks are reset last.
    void cleanup()
    {
        RecordParameter::release();
        m_fake.reset();
        OvTest::reset();
    }

    // Each row pairs a getter with the value it must give on an empty store. Enumerations are
    // compared as numbers, since the number is what the file holds: renumbering one breaks a row
    // here even if its names stay the same.
    void emptyStore_givesDefaults_data()
    {
        QTest::addColumn<Getter>("get");
        QTest::addColumn<QVariant>("expected");
        // The parameters do the converting. Data columns accept only their exact type, so a bare
        // lambda or a plain 30 streamed into the row would not match Getter or QVariant.
        auto row = [](const char* name, Getter get, QVariant expected) {
            QTest::newRow(name) << get << expected;
        };
        row("frame rate", [](RecordParameter* p) { return p->getVideoFrameRate(); }, 30);
        row("video codec H.264", [](RecordParameter* p) { return int(p->getVideoCodecType()); }, 1);
        row("video quality middle", [](RecordParameter* p) { return int(p->getVideoQuality()); }, 3);
        row("video format MOV", [](RecordParameter* p) { return int(p->usedVideoFmt()); }, 1);
        row("audio quality", [](RecordParameter* p) { return int(p->getAudioQuality()); }, 3);
        row("audio format MP3", [](RecordParameter* p) { return int(p->usedAudioFmt()); }, 6);
        row("image format PNG", [](RecordParameter* p) { return int(p->usedImgFmt()); }, 11);
        row("cursor recorded", [](RecordParameter* p) { return p->isMouseEnable(); }, true);
        row("cursor highlighted", [](RecordParameter* p) { return p->isMouseAlwaysShow(); }, true);
        row("click effect", [](RecordParameter* p) { return int(p->getMouseclick()); }, 1);
        // name() gives "#rrggbb" without alpha, and the literal becomes a QString inside the
        // QVariant, so both sides compare as strings.
        row("click colour", [](RecordParameter* p) { return p->getMouseClickColor().name(); }, "#ffb517");
        row("normal colour", [](RecordParameter* p) { return p->getMouseNormalColor().name(); }, "#d9252b");
        row("overlay position", [](RecordParameter* p) { return int(p->getCameraDefaultPos()); }, 2);
        row("countdown on", [](RecordParameter* p) { return p->isCountDown(); }, true);
        row("boundary on", [](RecordParameter* p) { return p->isShowBoundary(); }, true);
        row("hide main for screenshots", [](RecordParameter* p) { return p->isHideMainWhenScreenshot(); }, true);
        row("window mode one window", [](RecordParameter* p) { return int(p->getWindowModle()); }, 1);
        row("video off", [](RecordParameter* p) { return p->getVideoEnable(); }, false);
        row("microphone off", [](RecordParameter* p) { return p->getMicEnable(); }, false);
        row("system sound off", [](RecordParameter* p) { return p->getSysAudioEnable(); }, false);
        row("camera off", [](RecordParameter* p) { return p->getCamerastream(); }, false);
        row("around-mouse control off", [](RecordParameter* p) { return p->getAroundMouseCtrl(); }, false);
        row("movable region off", [](RecordParameter* p) { return p->getMoveRegion(); }, false);
        row("beep off", [](RecordParameter* p) { return p->isBeep(); }, false);
        row("exclude float bar off", [](RecordParameter* p) { return p->isExcludeFloatBar(); }, false);
        row("auto save off", [](RecordParameter* p) { return p->isAutoSave(); }, false);
        row("hide float off", [](RecordParameter* p) { return p->isHideFloat(); }, false);
        row("hide desktop off", [](RecordParameter* p) { return p->isHideDesktop(); }, false);
        row("hide taskbar off", [](RecordParameter* p) { return p->isHideTaskbar(); }, false);
        row("mini off", [](RecordParameter* p) { return p->isMini(); }, false);
        row("close when close off", [](RecordParameter* p) { return p->isCloseWhenClose(); }, false);
        row("follow theme off", [](RecordParameter* p) { return p->isFollowTheme(); }, false);
        row("timer off", [](RecordParameter* p) { return p->timerEnable(); }, false);
        // A default QTime is invalid, which is different from 00:00:00. needStopRecord() is tested
        // with such a length further down.
        row("timer length invalid", [](RecordParameter* p) { return p->timerDuration().isValid(); }, false);
        row("timer stop event nothing", [](RecordParameter* p) { return int(p->timerStopEvent()); }, 0);
        row("timer repeat off", [](RecordParameter* p) { return p->TimerRepeat(); }, false);
        row("retina mode", [](RecordParameter* p) { return p->getRetinaMode(); }, 0);
        // QRect counts both corners in, so this one is -1 - 0 + 1 = 0 wide and high: the same null
        // rectangle as QRect().
        row("null region", [](RecordParameter* p) { return p->getVideoRect(); },
            QRect(QPoint(0, 0), QPoint(-1, -1)));
        row("keep ratio off", [](RecordParameter* p) { return p->iskeepRatio(); }, false);
        // With no region there is nothing to divide, and the ratio falls back to 1.
        row("ratio of no region", [](RecordParameter* p) { return p->getRatio(); }, 1.0);
        row("display 0 in use", [](RecordParameter* p) { return p->getUseDisplayIndex(); }, 0);
        // The recording states are read as members, not through getters; bool() turns them into a
        // plain value that a QVariant can hold.
        row("not recording", [](RecordParameter* p) { return bool(p->m_bRecording); }, false);
        row("not previewing", [](RecordParameter* p) { return bool(p->m_bPreviewing); }, false);
        row("not paused", [](RecordParameter* p) { return bool(p->m_bPaused); }, false);
        row("control bar shown", [](RecordParameter* p) { return bool(p->m_bCtlBarHidden); }, false);
    }

    void emptyStore_givesDefaults()
    {
        QFETCH(Getter, get);
        QFETCH(QVariant, expected);
        // Compared as QVariants, so one test body serves numbers, switches, colours and
        // rectangles.
        QCOMPARE(get(RecordParameter::instance()), expected);
        // A later run reads the same: nothing was written that changes the answer.
        RecordParameter* later = restart();
        // restart() gives nullptr if the store could not be copied, and the getter would then be
        // called on it.
        QVERIFY(later);
        QCOMPARE(get(later), expected);
    }

    void videoFormatDefault_followsMovCodecs()
    {
        // With neither a video nor an audio codec listed for MOV, the default moves from 1 to 16,
        // the upper end of the format range tested below.
        m_fake->setFormatCodecs(OutputVideo_MOV, {}, {});
        QCOMPARE(int(RecordParameter::instance()->usedVideoFmt()), 16);

        m_fake->setFormatCodecs(OutputVideo_MOV, { kVideoCodecH264 }, { kAudioCodecAAC });
        // Only the model is dropped, the store stays: the next instance() has to ask the engine
        // again to notice the new codec list.
        RecordParameter::release();
        QCOMPARE(int(RecordParameter::instance()->usedVideoFmt()), 1);
        // Counted on a fake made for this test, so two calls or more mean the second model did not
        // rely on the answer given to the first.
        QVERIFY(m_fake->callCount(QStringLiteral("GetAVFormatCodecs")) >= 2);

        // A stored choice wins over the default.
        RecordParameter::instance()->setUsedVideoFmt(RP_FMT_MP4);
        // Taking the codecs away makes the default 16 again. MP4 is 0, so the 0 expected after the
        // restart shows that a stored zero counts as a choice and not as a missing value.
        m_fake->setFormatCodecs(OutputVideo_MOV, {}, {});
        QCOMPARE(int(restart()->usedVideoFmt()), 0);
    }

    // Values as a later run sees them: text in the INI file.
    void storedValues_areRepaired_data()
    {
        // A row stores one key, or both in the last row. A key that is left out must read as its
        // default, 30 for the rate and 3 for the quality.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("quality");

        QTest::newRow("0 fps becomes 30") << QByteArray("VideoFrameRate=0\n") << 30 << 3;
        QTest::newRow("25 fps stays") << QByteArray("VideoFrameRate=25\n") << 25 << 3;
        QTest::newRow("quality 7 becomes 3") << QByteArray("VideoQuality=7\n") << 30 << 3;
        QTest::newRow("quality 200 becomes 3") << QByteArray("VideoQuality=200\n") << 30 << 3;
        QTest::newRow("quality -1 becomes 3") << QByteArray("VideoQuality=-1\n") << 30 << 3;
        // 0 and 6 are the ends of the valid range and have to be left alone; a repair that took 0
        // for "not set" would fail here.
        QTest::newRow("quality 0 stays 0") << QByteArray("VideoQuality=0\n") << 30 << 0;
        QTest::newRow("quality 6 stays 6") << QByteArray("VideoQuality=6\n") << 30 << 6;
        // Text that is no number converts to 0. For the frame rate 0 is out of range and becomes
        // 30, while for the quality 0 is a valid value and stays.
        QTest::newRow("not numbers") << QByteArray("VideoFrameRate=fast\nVideoQuality=good\n") << 30 << 0;
    }

    void storedValues_areRepaired()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, fps);
        QFETCH(int, quality);
        // QSettings keeps keys that have no group in the [General] section of an INI file.
        freshStore("[General]\n" + ini);
        RecordParameter* p = RecordParameter::instance();
        QCOMPARE(p->getVideoFrameRate(), fps);
        QCOMPARE(int(p->getVideoQuality()), quality);
    }

    // Stored enumerations outside their names, and frame rates outside 1 to 120, read as
    // the default: no enumeration ever holds a value outside its list (a stored format
    // of 99 was loaded as an RP_Format), and no recording starts at -5 or 100000 fps.
    void storedEnums_outsideTheirRange_readAsDefault_data()
    {
        // The table is crossed with a list of probe values, so a new setting needs only one more
        // line in it.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<Getter>("get");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        // first and last are both inside the range; def is the answer for anything outside it.
        const struct { const char* key; Getter get; int first, last, def; } ranges[] = {
            { "AudioQuality", [](RecordParameter* p) { return int(p->getAudioQuality()); }, 0, 6, 3 },
            { "VideoQuality", [](RecordParameter* p) { return int(p->getVideoQuality()); }, 0, 6, 3 },
            { "MouseOpt/MouseClick", [](RecordParameter* p) { return int(p->getMouseclick()); }, 0, 2, 1 },
            { "TimerStopEvent", [](RecordParameter* p) { return int(p->timerStopEvent()); }, 0, 3, 0 },
            { "AudioFormat", [](RecordParameter* p) { return int(p->usedAudioFmt()); }, 0, 16, 6 },
            { "ImageFormat", [](RecordParameter* p) { return int(p->usedImgFmt()); }, 0, 16, 11 },
            { "VideoFormat", [](RecordParameter* p) { return int(p->usedVideoFmt()); }, 0, 16, 1 },
            { "VideoCodec", [](RecordParameter* p) { return int(p->getVideoCodecType()); }, 1, 5, 1 },
            { "CameraDefaultPos", [](RecordParameter* p) { return int(p->getCameraDefaultPos()); }, 0, 4, 2 },
            { "WindowModle", [](RecordParameter* p) { return int(p->getWindowModle()); }, 1, 3, 1 },
            { "VideoFrameRate", [](RecordParameter* p) { return p->getVideoFrameRate(); }, 1, 120, 30 },
        };
        // Copies of the getter go into the rows, because this local table is gone by the time the
        // rows are run.
        for (const auto& r : ranges) {
            // Probes both sides of each edge, then far values. For VideoQuality, 0 to 6: -1 gives
            // 3, 0 gives 0, 6 gives 6, 7 gives 3. For VideoFrameRate, 1 to 120, the probe 99 lies
            // inside the range, so it is expected back unchanged and not as 30.
            for (int v : { r.first - 1, r.first, r.last, r.last + 1, 99, -5, 100000, 2147483647 })
                QTest::newRow(QByteArray(r.key) + "=" + QByteArray::number(v))
                    << QByteArray(r.key) << r.get << QString::number(v) << (v < r.first || v > r.last ? r.def : v);
        }
    }
    void storedEnums_outsideTheirRange_readAsDefault()
    {
        QFETCH(QByteArray, key);
        QFETCH(Getter, get);
        QFETCH(QString, stored);
        QFETCH(int, expected);
        // MOV has a codec, so the video default is MOV.
        m_fake->setFormatCodecs(OutputVideo_MOV, { kVideoCodecH264 }, { kAudioCodecAAC });
        // A slash in the key names the INI section: "MouseOpt/MouseClick" becomes MouseClick under
        // [MouseOpt], and a plain key goes under [General].
        const QList<QByteArray> groupAndName = key.contains('/') ? key.split('/') : QList<QByteArray>{ "General", key };
        // The text is written straight to the file, past the model's setters, so only the checks
        // made on reading are at work.
        freshStore("[" + groupAndName[0] + "]\n" + groupAndName[1] + "=" + stored.toLatin1() + "\n");
        QCOMPARE(get(RecordParameter::instance()).toInt(), expected);
    }

    void setVideoOpt_storesAsGiven_andTheNextRunRepairs()
    {
        // The setter does not check its arguments; the ranges are enforced when a model loads the
        // store. Within the same run the odd values are therefore given back as they were set.
        RecordParameter* p = RecordParameter::instance();
        // 7 is the largest value the enumeration can hold, beyond its names.
        p->setVideoOpt(0, RP_CODEC_HEVC, RP_CodecQuality(7));
        QCOMPARE(p->getVideoFrameRate(), 0);
        QCOMPARE(int(p->getVideoQuality()), 7);
        QCOMPARE(int(p->getVideoCodecType()), 2);

        // Each value is repaired by itself: the rate goes from 0 to 30 and the quality from 7 to
        // 3, while the valid codec 2 stored beside them is kept.
        p = restart();
        QCOMPARE(p->getVideoFrameRate(), 30);
        QCOMPARE(int(p->getVideoQuality()), 3);
        QCOMPARE(int(p->getVideoCodecType()), 2);
    }

    // The values set here differ from the defaults in the table above, so a setting that was not
    // written or not read back shows up as its default.
    void settings_surviveRestart()
    {
        RecordParameter* p = RecordParameter::instance();
        p->setVideoOpt(24, RP_CODEC_PRORES422, RP_QUALITY_HIGHEST);
        p->setAudioQuality(RP_QUALITY_LOW);
        p->setMouseRecorder(false);
        p->setMouseShow(false);
        p->setMouseClick(RP_CLICK_BLINK);
        // The second colour is half transparent: the alpha 0x80 has to come back too, so storing
        // only "#rrggbb" would not be enough.
        p->setMouseColor(QColor(0x12, 0x34, 0x56), QColor(0xab, 0xcd, 0xef, 0x80));
        p->setUsedVideoFmt(RP_FMT_GIF);
        p->setUsedAudioFmt(RP_FMT_FLAC);
        p->setUsedImgFmt(RP_FMT_TIFF);
        p->setTimerEnable(true);
        p->setTimerDuration(QTime(1, 2, 3));
        p->setTimerStopEvent(REC_STOP_SLEEP);
        p->setTimerRepeat(true);
        p->setVideoEnable(true);
        p->setWindowModle(WINDOW_MODLE_ONLY_CHOSEN);
        p->setCamerastream(true);
        p->setAroundMouseCtrl(true);
        p->setMoveRegion(true);
        p->setBeep(true);
        p->setExcludeFloatBar(true);
        p->setAutoSave(true);
        p->setCountDown(false);
        p->setShowBoundary(false);
        p->setHideFloat(true);
        p->setHideDesktop(true);
        p->setHideTaskbar(true);
        p->setHideMainWhenScreenshot(false);
        p->setMini(true);
        p->setCloseWhenClose(true);
        p->setFollowTheme(true);
        p->setSysAudioEnable(true);
        p->setMicEnable(true);
        p->setRetinaMode(1);
        // Memory only: gone after the restart.
        p->setCameraDefaultPos(RP_POS_BOTTOM_RIGHT);
        // This quality must not end up in the AudioQuality setting, where RP_QUALITY_LOW was
        // stored above. It is checked again after the restart.
        p->setAudioOpt(RP_CODEC_H264, RP_QUALITY_LOSSLESS, 2);
        p->setWindowRecord(true);
        p->setAudioOnly(true);
        // Were this state stored, a new run would start out believing that a recording is in
        // progress.
        p->m_bRecording = true;

        // The old model is released in here, so p has to be replaced before it is used again.
        p = restart();
        QVERIFY(p);
        // Plain numbers are expected from here on, because they are what ends up in the file and
        // what a later run has to understand.
        QCOMPARE(p->getVideoFrameRate(), 24);
        QCOMPARE(int(p->getVideoCodecType()), 3);
        QCOMPARE(int(p->getVideoQuality()), 5);
        QCOMPARE(int(p->getAudioQuality()), 2);
        QCOMPARE(p->isMouseEnable(), false);
        QCOMPARE(p->isMouseAlwaysShow(), false);
        QCOMPARE(int(p->getMouseclick()), 2);
        QCOMPARE(p->getMouseClickColor(), QColor(0x12, 0x34, 0x56));
        QCOMPARE(p->getMouseNormalColor(), QColor(0xab, 0xcd, 0xef, 0x80));
        QCOMPARE(int(p->usedVideoFmt()), 3);
        QCOMPARE(int(p->usedAudioFmt()), 9);
        QCOMPARE(int(p->usedImgFmt()), 14);
        QCOMPARE(p->timerEnable(), true);
        QCOMPARE(p->timerDuration(), QTime(1, 2, 3));
        QCOMPARE(int(p->timerStopEvent()), 2);
        QCOMPARE(p->TimerRepeat(), true);
        QCOMPARE(p->getVideoEnable(), true);
        QCOMPARE(int(p->getWindowModle()), 3);
        QCOMPARE(p->getCamerastream(), true);
        QCOMPARE(p->getAroundMouseCtrl(), true);
        QCOMPARE(p->getMoveRegion(), true);
        QCOMPARE(p->isBeep(), true);
        QCOMPARE(p->isExcludeFloatBar(), true);
        QCOMPARE(p->isAutoSave(), true);
        QCOMPARE(p->isCountDown(), false);
        QCOMPARE(p->isShowBoundary(), false);
        QCOMPARE(p->isHideFloat(), true);
        QCOMPARE(p->isHideDesktop(), true);
        QCOMPARE(p->isHideTaskbar(), true);
        QCOMPARE(p->isHideMainWhenScreenshot(), false);
        QCOMPARE(p->isMini(), true);
        QCOMPARE(p->isCloseWhenClose(), true);
        QCOMPARE(p->isFollowTheme(), true);
        QCOMPARE(p->getSysAudioEnable(), true);
        QCOMPARE(p->getMicEnable(), true);
        QCOMPARE(p->getRetinaMode(), 0); // stored, but always answered as 0

        QCOMPARE(int(p->getCameraDefaultPos()), 2);
        // Still the 2 from setAudioQuality(): the quality given to setAudioOpt() lived only in the
        // model that is gone.
        QCOMPARE(int(p->getAudioQuality()), 2);
        QCOMPARE(p->isWindowRecord(), false);
        QCOMPARE(p->isAudioOnly(), false);
        QCOMPARE(bool(p->m_bRecording), false);

        // The keys are the ones other windows and older files use, spellings included.
        OvSettings* store = OvSettings::instance();
        QCOMPARE(store->applicationParam(QStringLiteral("CloseWhenClos")).toBool(), true);
        QCOMPARE(store->applicationParam(QStringLiteral("HideMain")).toBool(), false);
        QCOMPARE(store->applicationParam(QStringLiteral("WindowModle")).toInt(), 3);
        // Found under Video although no recorder was chosen in this test: a new model works on the
        // video recorder's sound switches.
        QCOMPARE(store->applicationParam(QStringLiteral("Video/MicEnable")).toBool(), true);
        // The 1 that was set is kept in the store, even though the getter above answers 0.
        QCOMPARE(store->applicationParam(QStringLiteral("RetinaMode")).toInt(), 1);
    }

    // The corner comes from its own key; the webcam window's point under "CameraPos"
    // neither moves it nor is touched by it.
    void cameraDefaultPos_readFromItsOwnKey_notFromTheWindowsPoint()
    {
        OvSettings* store = OvSettings::instance();
        // 3 would be a valid corner, so a model that read this key by mistake would answer 3 and
        // not the default.
        store->setApplicationParam(QStringLiteral("CameraPos"), 3);
        QCOMPARE(int(restart()->getCameraDefaultPos()), int(RP_POS_CENTER));

        // Written through the same store object after a restart, so it lands in the file that
        // restart() switched to, over the 3 stored before.
        store->setApplicationParam(QStringLiteral("CameraPos"), QPoint(300, 200));
        store->setApplicationParam(QStringLiteral("CameraDefaultPos"), 3);
        // Both keys are present now, and the corner follows its own.
        QCOMPARE(int(restart()->getCameraDefaultPos()), 3);
        // Read after the model has loaded, to show that loading did not write a corner over the
        // window's point.
        QCOMPARE(store->applicationParam(QStringLiteral("CameraPos")).toPoint(), QPoint(300, 200));
    }

    // The two recorders are given opposite pairs, microphone off and system sound on against on
    // and off, so a mixed-up or shared switch cannot pass unnoticed.
    void soundSwitches_belongToEachRecorder()
    {
        RecordParameter* p = RecordParameter::instance();
        p->chooseVideoContent(true);
        p->setMicEnable(false);
        p->setSysAudioEnable(true);

        p->chooseVideoContent(false);
        // The other recorder has not been set yet and reads as off and off; the system sound
        // switched on for video does not carry over.
        QCOMPARE(p->getMicEnable(), false);
        QCOMPARE(p->getSysAudioEnable(), false);
        // The setters act on whichever recorder was chosen last, so the order of
        // chooseVideoContent() and these calls matters.
        p->setMicEnable(true);
        p->setSysAudioEnable(false);
        QCOMPARE(p->getMicEnable(), true);

        p->chooseVideoContent(true);
        // Choosing the video recorder again brings its own pair back, untouched by what was set in
        // between.
        QCOMPARE(p->getMicEnable(), false);
        QCOMPARE(p->getSysAudioEnable(), true);

        // Both pairs survive a restart, and a new model starts on the video recorder's.
        p = restart();
        // Read without choosing a recorder first, so these are the switches a new model starts on.
        QCOMPARE(p->getMicEnable(), false);
        QCOMPARE(p->getSysAudioEnable(), true);
        p->chooseVideoContent(false);
        QCOMPARE(p->getMicEnable(), true);
        QCOMPARE(p->getSysAudioEnable(), false);
    }

    void needStopRecord_data()
    {
        QTest::addColumn<bool>("timerOn");
        QTest::addColumn<QTime>("length");
        // A qint64 column, so the numbers in the rows are wrapped: a plain int would not match the
        // column type.
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<bool>("stop");

        // The switch is looked at before the length: 3600 s is far beyond the one second set, and
        // still nothing stops.
        QTest::newRow("timer off") << false << QTime(0, 0, 1) << qint64(3600) << false;
        QTest::newRow("no valid length stops at once") << true << QTime() << qint64(0) << true;
        QTest::newRow("one minute, 59 s") << true << QTime(0, 1, 0) << qint64(59) << false;
        // The limit itself counts as reached: with one minute set, 59 s goes on and 60 s stops.
        QTest::newRow("one minute, 60 s") << true << QTime(0, 1, 0) << qint64(60) << true;
        QTest::newRow("one minute, 61 s") << true << QTime(0, 1, 0) << qint64(61) << true;
        QTest::newRow("one hour, 3599 s") << true << QTime(1, 0, 0) << qint64(3599) << false;
        QTest::newRow("one hour, 3600 s") << true << QTime(1, 0, 0) << qint64(3600) << true;
        // The longest length a QTime can hold in whole seconds is 23:59:59, or 86399 s, so 86398
        // is one second short of it.
        QTest::newRow("23:59:59 long") << true << QTime(23, 59, 59) << qint64(86398) << false;
    }

    void needStopRecord()
    {
        QFETCH(bool, timerOn);
        QFETCH(QTime, length);
        QFETCH(qint64, elapsed);
        QFETCH(bool, stop);
        RecordParameter* p = RecordParameter::instance();
        // Both values are written to the store as well, which is what the second comparison, after
        // the restart, depends on.
        p->setTimerEnable(timerOn);
        p->setTimerDuration(length);
        QCOMPARE(p->needStopRecord(elapsed), stop);
        // The timer as a later run reads it gives the same answer.
        QCOMPARE(restart()->needStopRecord(elapsed), stop);
    }

    void fixVideoRect_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<QSize>("size");
        // Relative to the display in use, not to the whole desktop, and so is the expected
        // rectangle.
        QTest::addColumn<QRect>("around");
        QTest::addColumn<QRect>("expected");

        // Display 0 is 1920 x 1080 at the origin; display 1 is 1280 x 1024 at x = 1920.
        QTest::newRow("inside, centred on around") << 0 << QSize(800, 600) << QRect(900, 500, 120, 80)
                                                   << QRect(560, 240, 800, 600);
        // Half the difference in size is taken off: (801 - 121) / 2 = 340, so x = 900 - 340 = 560,
        // and (601 - 81) / 2 = 260, so y = 500 - 260 = 240.
        QTest::newRow("odd size centres by integer halves") << 0 << QSize(801, 601) << QRect(900, 500, 121, 81)
                                                             << QRect(560, 240, 801, 601);
        // Centring gives x = 1800 - 350 = 1450 and a right edge at 2250, past 1920, so x is pulled
        // back to 1920 - 800 = 1120.
        QTest::newRow("overflowing right") << 0 << QSize(800, 600) << QRect(1800, 500, 100, 100)
                                           << QRect(1120, 250, 800, 600);
        // x would be negative and becomes 0. y would be 1060 - 289 = 771 with its bottom at 1371,
        // so it becomes 1080 - 600 = 480.
        QTest::newRow("overflowing bottom and left") << 0 << QSize(800, 600) << QRect(0, 1060, 21, 21)
                                                     << QRect(0, 480, 800, 600);
        QTest::newRow("overflowing top") << 0 << QSize(640, 480) << QRect(900, 0, 20, 20)
                                         << QRect(590, 0, 640, 480);
        // The region cannot fit. Pulling it in from the right gives 1920 - 2000 = -80, so the left
        // and top edges must have the last word to end at 0, 0. The size is not cut down.
        QTest::newRow("larger than the display") << 0 << QSize(2000, 1200) << QRect(900, 500, 100, 100)
                                                 << QRect(0, 0, 2000, 1200);
        // The limits are the display's own size: x = 1280 - 800 = 480 and y = 1024 - 600 = 424,
        // without the 1920 at which the display begins.
        QTest::newRow("display not at the origin") << 1 << QSize(800, 600) << QRect(1200, 900, 101, 101)
                                                   << QRect(480, 424, 800, 600);
        // Here the halves do not come out even: (400 - 101) / 2 = 149 after truncation, so x = 500
        // - 149 = 351. Halving the two sizes separately would give 350.
        QTest::newRow("display not at the origin, inside") << 1 << QSize(400, 300) << QRect(500, 400, 101, 101)
                                                           << QRect(351, 301, 400, 300);
    }

    void fixVideoRect()
    {
        QFETCH(int, display);
        QFETCH(QSize, size);
        QFETCH(QRect, around);
        QFETCH(QRect, expected);
        // fixVideoRect() takes no display argument and works on the one in use, so it has to be
        // chosen first.
        UseDisplay(display);
        const QRect fixed = RecordParameter::instance()->fixVideoRect(size.width(), size.height(), around);
        QCOMPARE(fixed, expected);
        // The region is moved and never resized, even when it is larger than the display.
        QCOMPARE(fixed.size(), size);
    }

    void keepRatio_usesInclusiveEdges_andAnEmptyRegionKeepsOne()
    {
        RecordParameter* p = RecordParameter::instance();
        // Both corners belong to the rectangle, so it is 1280 x 720. Taking 1279 / 719 from the
        // coordinates would give a slightly different ratio.
        p->setVideoRect(QRect(QPoint(0, 0), QPoint(1279, 719)));
        QCOMPARE(p->getRatio(), 1.0); // not recomputed until the switch is set
        p->setKeepRatio(true);
        QCOMPARE(p->iskeepRatio(), true);
        QCOMPARE(p->getRatio(), 1280.0 / 720.0);

        // The width is 9 - 10 + 1 = 0 while the height is 291. The ratio must go back to 1,
        // neither becoming 0 nor keeping the 1280 / 720 from before.
        p->setVideoRect(QRect(QPoint(10, 10), QPoint(9, 300)));
        p->setKeepRatio(true);
        QCOMPARE(p->getRatio(), 1.0);
        // Width and height are both 0 here, and with the switch off the ratio has to be 1 as well.
        p->setVideoRect(QRect(QPoint(0, 0), QPoint(-1, -1)));
        p->setKeepRatio(false);
        QCOMPARE(p->getRatio(), 1.0);
        QCOMPARE(p->iskeepRatio(), false);
    }

    void storedRegion_givesRatioAtCreation()
    {
        // Written through the store and not the setters, so the model meets both keys for the
        // first time when it is created.
        OvSettings::instance()->setApplicationParam(QStringLiteral("VideoLast/VideoRect"), QRect(100, 50, 400, 300));
        OvSettings::instance()->setApplicationParam(QStringLiteral("Application/isRatio"), true);
        RecordParameter* p = restart();
        QCOMPARE(p->getVideoRect(), QRect(100, 50, 400, 300));
        QCOMPARE(p->iskeepRatio(), true);
        // Nobody has called setKeepRatio() on this model: creation alone works the ratio out from
        // the stored region.
        QCOMPARE(p->getRatio(), 400.0 / 300.0);
    }

    void useDisplayIndex_matchesNamesExactly()
    {
        RecordParameter* p = RecordParameter::instance();
        QCOMPARE(p->getUseDisplayIndex(), 0); // display 0's name at creation

        p->setUseDisplayName(QStringLiteral("HDMI-1"));
        QCOMPARE(p->getUseDisplayIndex(), 1);
        // Differs only in case and so matches no display. The answer goes back to 0 and does not
        // stay at the 1 found just before.
        p->setUseDisplayName(QStringLiteral("hdmi-1"));
        QCOMPARE(p->getUseDisplayIndex(), 0);
        p->setUseDisplayName(QStringLiteral("gone"));
        QCOMPARE(p->getUseDisplayIndex(), 0);

        // With no displays at all the index is still 0, so a 0 does not tell a caller that a
        // display exists.
        m_fake->setDisplays({});
        p->setUseDisplayName(QStringLiteral("HDMI-1"));
        QCOMPARE(p->getUseDisplayIndex(), 0);
        // A model has to be able to start without displays too, when there is no name of display 0
        // to take.
        RecordParameter::release();
        QCOMPARE(RecordParameter::instance()->getUseDisplayIndex(), 0);
    }

    // Covers values that are set and read back within one run, then the getters that hand out
    // several settings at once through reference parameters.
    void memoryValues_roundTrip()
    {
        RecordParameter* p = RecordParameter::instance();
        p->setWindowList({ 11, 22, 33 });
        p->setCameraIndex(2);
        p->setCameraResolution(CameraResolution(7));
        p->setAroundMouse(true);
        p->setFollowMouse(true);
        p->setAroundMouseSize(QSize(640, 360));
        p->setOnlyRecordCamera(true);
        p->setAudioOpt(RP_CODEC_HEVC, RP_QUALITY_HIGH, 2);

        // The extra parentheses keep the commas of the list from being taken as separators between
        // the macro's arguments.
        QCOMPARE(p->getWindowList(), (QList<int>{ 11, 22, 33 }));
        QCOMPARE(p->getCameraIndex(), 2);
        QCOMPARE(int(p->getCameraResolution()), 7);
        QVERIFY(p->isAroundMouse());
        QVERIFY(p->isFollowMouse());
        QCOMPARE(p->getAroundMouseSize(), QSize(640, 360));
        QVERIFY(p->isOnlyRecordCamera());
        RP_CodecType codec = RP_CODEC_H264;
        RP_CodecQuality quality = RP_QUALITY_DEFAULT;
        // Starts at a value other than the expected one, so a getter that leaves its argument
        // alone is noticed.
        int channels = 0;
        p->getAudioOpt(codec, quality, channels);
        QCOMPARE(int(codec), 2);
        QCOMPARE(int(quality), 4);
        QCOMPARE(channels, 2);

        QRect rect;
        int fps = 0;
        RP_CodecType videoCodec = RP_CODEC_GIF;
        RP_CodecQuality videoQuality = RP_QUALITY_LOSSLESS;
        p->setVideoRect(QRect(5, 6, 70, 80));
        p->getVideoOpt(rect, fps, videoCodec, videoQuality);
        QCOMPARE(rect, QRect(5, 6, 70, 80));
        // Only the region was set in this test, so the rate, codec and quality handed out with it
        // are the defaults of an empty store.
        QCOMPARE(fps, 30);
        QCOMPARE(int(videoCodec), 1);
        QCOMPARE(int(videoQuality), 3);

        // Both start as false because true is expected of them.
        bool cursor = false, indicator = false;
        RP_MouseClick click = RP_CLICK_NONE;
        QColor clickColour, normalColour;
        p->getMouseOpt(cursor, indicator, click, clickColour, normalColour);
        QVERIFY(cursor && indicator);
        QCOMPARE(int(click), 1);
        // Whole colours are compared here, alpha included, so the defaults must also be opaque.
        QCOMPARE(clickColour, QColor(QStringLiteral("#ffb517")));
        QCOMPARE(normalColour, QColor(QStringLiteral("#d9252b")));
    }
};

// The class is defined in this source file, so its moc output is included below, after the
// definition it needs to see.
QTEST_MAIN(TstRecordParameter)
#include "tst_recordparameter.moc"
