// The main window and the top-level window on the fake engine, offscreen, every box
// answered through the seam: whether a recording may start (and the status item told
// so), the refusals and the task-start texts, the 4001 failure that restores
// everything, "Re-select"/"Continue", the stop road's preview or immediate save, the
// history window (opened once the stop road is over), the bar's place at the start,
// the start road's webcam switch for one window, forbidden player and missing sound
// plug-in, the recording timer's repeat, the hotkeys with and without a bar,
// the panel per mode, "TopMost", the About and update hooks and "show main window".
#include "mainwindowtestutil.h"

#include "engine/fake/fakescreenrecorder.h"

#include "capture/screenrecorder.h"
#include "core/unsavedrecording.h"
#include "core/osserviceutils.h"
#include "core/utils.h"
#include "history/dlgvideoclip.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindow_ui.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/persetmenu.h"
#include "mainwindow/recordhistorytool.h"
#include "mainwindow/systemstatusbar.h"
#include "mainwindow/titletool.h"
#include "mainwindow/videorecctlwdg.h"
#include "scheduler/dlgautoshutdowntips.h"
#include "scheduler/taskmanage.h"
#include "widgets/customspin.h"
#include "widgets/ffbuttongifbg.h"
#include "widgets/ovcomboboxviewitemdelegate.h"
#include "widgets/ffswitchbutton.h"

#include "framework/ovmessagebox.h"
#include "framework/ovproductinfo.h"
#include "framework/ovresourcemgr.h"
#include "history/historyfilelistitemwidget.h"
#include "history/historyfilelistwidget.h"
#include "framework/ovsettings.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

using namespace MainWindowTest;

// Takes the file URLs the program asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    FakeEngine* m_fake = nullptr;
    MainWindowBase* m_base = nullptr;
    qint64 m_nowMs = 0;
    QString m_previewPage;      // the preview dialog's page when it ran: waiting = saving at once
    int m_previewAnswer = 1;
    int m_previews = 0;

    MainWindow* mw() { return m_base->mainWindow(); }
    Ui_MainWindow* ui() { return mw()->form(); }
    RecordParameter* rp() { return RecordParameter::instance(); }
    OvSettings* settings() { return OvSettings::instance(); }

    void chooseMode(const char* name) { MainWindowTest::chooseMode(mw(), name); }

    // The road from a start request to a running bar.
    void recordUntilRunning()
    {
        mw()->onBtnRecClicked();
        QVERIFY(mw()->videoRecCtl());
        QTRY_VERIFY(mw()->videoRecCtl() && !mw()->videoRecCtl()->isHidden());
        QVERIFY(rp()->m_bRecording);
        QCOMPARE(SystemStatusBar::instance()->state(), SysBarState_Recording);
        // The recording starts once the bar is on the screen, and the status item's
        // menu comes back with it.
        QTRY_VERIFY(SystemStatusBar::instance()->isActionEnabled());
    }

    // Past the 4-second lock, then a stop; the stop road runs the preview.
    void stopAfterFiveSeconds()
    {
        m_nowMs = 5020;
        mw()->videoRecCtl()->onShowMessage();
        mw()->videoRecCtl()->onBtnStopClicked();
        QTRY_COMPARE(m_previews, 1);
        QTRY_VERIFY(!mw()->videoRecCtl());
    }

    // The shipped skin on every widget, as the program has it.
    void applySkin()
    {
        OvResourceMgr::setCurrentSkin(QStringLiteral("Elegance"));
        QVERIFY(!qApp->styleSheet().isEmpty());
        m_base->adjustSize();
    }

    // A mode tile clicked: the recorder page slides in.
    void openPage(QWidget* tile)
    {
        // The page machine enters its first state from the event loop.
        QTest::qWait(20);
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, tile->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, tile->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(tile, &press);
        QCoreApplication::sendEvent(tile, &release);
        QTRY_COMPARE(ui()->frameAVContent->x(), 0);
    }

    // Pixels a picture paints: dark or coloured ones, never the light backgrounds.
    static int inkPixels(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 128 && (qGray(c.rgb()) < 200 || c.hsvSaturation() > 100))
                    n += 1;
            }
        }
        return n;
    }

    // Every label and button with text that shows on screen, whose text does not fit
    // its rectangle in its own font.
    static QStringList cutTexts(QWidget* root)
    {
        QStringList cut;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->visibleRegion().isEmpty())
                continue;
            const QFontMetrics metrics(w->font());
            if (auto* label = qobject_cast<QLabel*>(w)) {
                const QString text = label->text();
                if (text.isEmpty() || Qt::mightBeRichText(text))
                    continue;
                const QRect box = label->contentsRect();
                const QRect need = label->wordWrap()
                    ? metrics.boundingRect(box, Qt::TextWordWrap | label->alignment(), text)
                    : metrics.boundingRect(text);
                if (metrics.horizontalAdvance(text.section(QLatin1Char(' '), 0, 0)) > box.width()
                    || (label->wordWrap() ? need.height() > box.height()
                                          : metrics.horizontalAdvance(text) > box.width()))
                    cut << QStringLiteral("%1 \"%2\" in %3x%4").arg(label->objectName(), text).arg(box.width()).arg(box.height());
            } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                // The history rows' picture buttons carry their tip as text; the skin
                // draws their picture in its place.
                if (button->text().isEmpty() || button->text() == button->toolTip())
                    continue;
                const QSize need = button->sizeHint();
                if (need.width() > button->width() || metrics.height() > button->height())
                    cut << QStringLiteral("%1 \"%2\" in %3x%4 needs %5x%6")
                               .arg(button->objectName(), button->text())
                               .arg(button->width()).arg(button->height()).arg(need.width()).arg(need.height());
            }
        }
        return cut;
    }

    // The visible buttons and switches of a window (and its own children) that give
    // accessibility tools no name with words in it: a screen reader could not tell
    // them apart.
    static QStringList unnamedControls(QWidget* root)
    {
        QStringList unnamed;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<FfButtonGifBg*>(w)
                || qobject_cast<FfSwitchButton*>(w);
            if (!control || !w->isVisible())
                continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
            const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
            if (!name.contains(QRegularExpression(QStringLiteral("[\\p{L}\\p{N}]"))))
                unnamed << QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(w->metaObject()->className()),
                                                               w->objectName(), name);
        }
        return unnamed;
    }

private slots:
    void init()
    {
        m_fake = startFakeEngine();
        OvTest::setStrict(true);
        m_nowMs = 0;
        m_previews = 0;
        m_previewAnswer = 1;
        m_previewPage.clear();
        VideoRecCtlWdg::setClockForTest([this] { return m_nowMs; });
        seedNewUserSettings();
        // A recording an earlier test left running is not this test's to offer.
        UnsavedRecording::clear();
        settings()->setApplicationParam("VideoFormat", int(RP_FMT_MP4));
        settings()->setApplicationParam("TimerEnable", false);
        OvTest::setExecHandler([this](QDialog* dialog) -> std::optional<int> {
            if (dialog->metaObject()->className() == QByteArray("DlgVideoClip")) {
                ++m_previews;
                auto* pages = dialog->findChild<QStackedWidget*>("stackedWidget");
                m_previewPage = pages && pages->currentWidget() ? pages->currentWidget()->objectName() : QString();
                return m_previewAnswer;
            }
            return std::nullopt;
        });
        m_base = new MainWindowBase(nullptr);
        m_base->show();
    }

    void cleanup()
    {
        delete m_base;
        m_base = nullptr;
        TaskManage::instance()->m_bTaskRecording = false;
        // The main window released the hub, the settings model and the engine.
        QVERIFY2(m_fake->violations().isEmpty(), qPrintable(m_fake->violations().join("; ")));
        delete m_fake;
        m_fake = nullptr;
        VideoRecCtlWdg::setClockForTest({});
        OvTest::reset();
        qApp->setStyleSheet(QString());
    }

    // The application menu of the title row offers the preferences above its separator,
    // and choosing them opens the preferences dialog.
    void appMenu_offersThePreferences()
    {
        auto* menu = m_base->findChild<QMenu*>(QStringLiteral("ovAppMenu"));
        QVERIFY(menu);
        const QList<QAction*> actions = menu->actions();
        const int at = actions.indexOf(mw()->preferenceAction());
        QVERIFY2(at >= 0, "no Preferences in the application menu");
        const auto separator = std::find_if(actions.begin(), actions.end(), [](QAction* a) { return a->isSeparator(); });
        QVERIFY(separator != actions.end());
        QVERIFY(at < int(separator - actions.begin()));
        OvTest::queueAnswers({0});
        actions.at(at)->trigger();
        QCOMPARE(runsOf("OptionDialog"), 1);
    }

    void canRec_byModeAndSwitches_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("mic");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("can");
        QTest::newRow("home") << "" << true << true << true << false << false;
        QTest::newRow("video: video only") << "Video Recorder" << true << false << false << false << true;
        QTest::newRow("video: microphone only") << "Video Recorder" << false << true << false << false << true;
        QTest::newRow("video: system sound only") << "Video Recorder" << false << false << true << false << true;
        QTest::newRow("video: webcam only") << "Video Recorder" << false << false << false << true << true;
        QTest::newRow("video: nothing") << "Video Recorder" << false << false << false << false << false;
        QTest::newRow("audio: microphone") << "Audio Recorder" << false << true << false << false << true;
        QTest::newRow("audio: nothing") << "Audio Recorder" << true << false << false << true << false;
        QTest::newRow("window: always") << "Window Recorder" << false << false << false << false << true;
        QTest::newRow("webcam recorder: never") << "Webcam Recorder" << true << true << true << false << false;
    }
    void canRec_byModeAndSwitches()
    {
        QFETCH(QString, mode);
        QFETCH(bool, video);
        QFETCH(bool, mic);
        QFETCH(bool, sound);
        QFETCH(bool, camera);
        QFETCH(bool, can);
        if (!mode.isEmpty())
            chooseMode(mode.toLatin1().constData());
        rp()->setVideoEnable(video);
        rp()->setMicEnable(mic);
        rp()->setSysAudioEnable(sound);
        rp()->setCamerastream(camera);
        SystemStatusBar::instance()->setCanRec(!can);
        QCOMPARE(mw()->onCheckCanRec(), can);
        QCOMPARE(SystemStatusBar::instance()->canRec(), can);
    }

    void start_refused_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("a bar exists") << "bar";
        QTest::newRow("recording") << "recording";
        QTest::newRow("previewing") << "preview";
        QTest::newRow("cannot record") << "cannot";
    }
    void start_refused()
    {
        QFETCH(QString, why);
        chooseMode("Video Recorder");
        if (why == "bar") {
            recordUntilRunning();
        } else if (why == "recording") {
            rp()->m_bRecording = true;
        } else if (why == "preview") {
            rp()->m_bPreviewing = true;
        } else {
            ui()->btnUseDisplay->setBtnOnlyOff();
            ui()->btnUseMic->setBtnOnlyOff();
            ui()->btnUseAudio->setBtnOnlyOff();
        }
        VideoRecCtlWdg* before = mw()->videoRecCtl();
        const int recorders = m_fake->callCount("scVideoRecord");
        TaskManage::instance()->m_bTaskRecording = why != "cannot";
        mw()->onBtnRecClicked();
        QCOMPARE(mw()->videoRecCtl(), before);
        QCOMPARE(m_fake->callCount("scVideoRecord"), recorders);
        QVERIFY(!TaskManage::instance()->m_bTaskRecording);
        QVERIFY(SystemStatusBar::instance()->isActionEnabled());
        QCOMPARE(bool(rp()->m_bRecording), why == "bar" || why == "recording");
        rp()->m_bRecording = false;
        rp()->m_bPreviewing = false;
    }

    void taskStart_impossibleSettings_showTheTaskText_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("video") << "Video Recorder"
                               << "The current video recording settings are invalid. It fails to start recording "
                                  "with Task Schedule. Please reconfigure!";
        QTest::newRow("audio") << "Audio Recorder"
                               << "The microphone and speaker for the current audio recording are not enabled. It "
                                  "fails to start recording with Task Schedule. Please reconfigure!";
    }
    void taskStart_impossibleSettings_showTheTaskText()
    {
        QFETCH(QString, mode);
        QFETCH(QString, text);
        chooseMode(mode.toLatin1().constData());
        ui()->btnUseDisplay->setBtnOnlyOff();
        ui()->btnUseMic->setBtnOnlyOff();
        ui()->btnUseAudio->setBtnOnlyOff();
        ui()->btnUseCamera->setBtnOnlyOff();
        OvTest::queueAnswers({QMessageBox::Ok});
        TaskManage::instance()->m_bTaskRecording = true;
        mw()->onBtnRecClicked();
        QCOMPARE(boxesContaining(text), 1);
        QVERIFY(!mw()->videoRecCtl());
        QVERIFY(!TaskManage::instance()->m_bTaskRecording);
    }

    // The offer of a recording a crash left unsaved: only what the marker names, only a
    // file the engine reads as media (or sound the engine restores), and only a regular
    // file under the recorder's own name in the temporary folder (Save moves it: a marker
    // naming a user's video, or a link to one, must not move it); Yes opens the preview
    // over the hidden window and a save shows the history. The preview flag is held while
    // the box is open, and whatever the answer, the marker is cleared and the check itself
    // removes no file.
    void checkUnSaveFile_offersTheRecording_data()
    {
        QTest::addColumn<int>("kind");          // the marker's UnsavedRecording::Kind
        QTest::addColumn<QString>("file");      // "" none, "media" read as 3 s, "unreadable"
        QTest::addColumn<QString>("where");     // "own": the recorder's name in the temporary
                                                // folder; "outside", "link" to a file outside,
                                                // "other name" in the folder, "webcam name"
        QTest::addColumn<bool>("restorable");   // the engine restores sound files
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("previewAnswer");
        QTest::addColumn<bool>("isVideo");      // the preview plays a file, not the engine's sound
        QTest::addColumn<int>("histories");
        const int screen = UnsavedRecording::Screen;
        const int audio = UnsavedRecording::Audio;
        const int webcam = UnsavedRecording::Webcam;
        const int yes = QMessageBox::Yes;
        QTest::newRow("no marker, a file there") << 0 << "media" << "own" << true << 0 << 0 << true << 0;
        QTest::newRow("screen, restored and saved") << screen << "media" << "own" << false << yes << 1 << true << 1;
        QTest::newRow("screen, restored, closed") << screen << "media" << "own" << false << yes << 0 << true << 0;
        QTest::newRow("screen, not now") << screen << "media" << "own" << false << int(QMessageBox::No) << 0 << true << 0;
        QTest::newRow("screen, file gone") << screen << "" << "own" << true << 0 << 0 << true << 0;
        QTest::newRow("screen, unreadable") << screen << "unreadable" << "own" << true << 0 << 0 << true << 0;
        QTest::newRow("webcam, restored and saved") << webcam << "media" << "webcam name" << false << yes << 1 << true << 1;
        QTest::newRow("sound restored and saved") << audio << "" << "own" << true << yes << 1 << false << 1;
        QTest::newRow("sound, a stale video file") << audio << "media" << "own" << false << 0 << 0 << false << 0;
        QTest::newRow("screen, a video outside the folder") << screen << "media" << "outside" << false << 0 << 0 << true << 0;
        QTest::newRow("screen, a link to a video outside") << screen << "media" << "link" << false << 0 << 0 << true << 0;
        QTest::newRow("screen, another name in the folder") << screen << "media" << "other name" << false << 0 << 0 << true << 0;
        QTest::newRow("screen, the webcam's name") << screen << "media" << "webcam name" << false << 0 << 0 << true << 0;
        QTest::newRow("webcam, the screen's name") << webcam << "media" << "own" << false << 0 << 0 << true << 0;
        QTest::newRow("webcam, a link to a video outside") << webcam << "media" << "link webcam" << false << 0 << 0 << true << 0;
    }
    void checkUnSaveFile_offersTheRecording()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QString, where);
        QFETCH(bool, restorable);
        QFETCH(int, answer);
        QFETCH(int, previewAnswer);
        QFETCH(bool, isVideo);
        QFETCH(int, histories);
        QTemporaryDir videos;   // the user's own folder
        const QString folder = Utils::getRecorderTmpRoot();
        const QString own = folder + "/." + OvProductInfo::instance()->productNativeName() + ".mp4";
        const QString webcamName = UnsavedRecording::webcamFile();
        QString path = own;   // what the marker names
        QString data = own;   // where the bytes are
        if (where == "outside") {
            path = data = videos.filePath(QFileInfo(own).fileName());
        } else if (where == "link" || where == "link webcam") {
            path = where == "link" ? own : webcamName;
            data = videos.filePath("holiday.mp4");
        } else if (where == "other name") {
            path = data = folder + "/holiday.mp4";
        } else if (where == "webcam name") {
            path = data = webcamName;
        }
        if (!file.isEmpty()) {
            QFile out(data);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("data");
        }
        if (path != data)
            QVERIFY(QFile::link(data, path));
        m_fake->script("GetMediaFileInfo",
                       QVariant::fromValue(MediaFileInfo{file == "media" ? 3.0 : 0.0, file == "media", 640, 480}));
        settings()->setApplicationParam("outputVideo", path);
        if (kind != 0)
            UnsavedRecording::mark(UnsavedRecording::Kind(kind), path);
        m_fake->script("RestoreAudioRecordTempFiles", restorable);
        m_previewAnswer = previewAnswer;
        bool hiddenDuringPreview = false;
        bool heldDuringBox = false;
        OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
            if (qobject_cast<QMessageBox*>(dialog)) {
                heldDuringBox = rp()->m_bPreviewing;
                return std::nullopt;
            }
            if (dialog->metaObject()->className() != QByteArray("DlgVideoClip"))
                return std::nullopt;
            ++m_previews;
            hiddenDuringPreview = !m_base->isVisible();
            return m_previewAnswer;
        });
        if (answer)
            OvTest::queueAnswers({answer});
        QSignalSpy showHistory(SignalsTransfer::instance(), &SignalsTransfer::showHistory);
        m_base->checkUnSaveFile();
        QCOMPARE(boxesContaining(QStringLiteral("An unsaved recording was detected. Restore it now?")),
                 answer ? 1 : 0);
        QCOMPARE(heldDuringBox, answer != 0);
        const bool opened = answer == QMessageBox::Yes;
        QCOMPARE(m_previews, opened ? 1 : 0);
        QCOMPARE(hiddenDuringPreview, opened);
        QCOMPARE(showHistory.count(), histories);
        // A sound preview reads the engine's restored recording; a video one opens the file.
        const bool playedFile = m_fake->callCount("CreateAVPlayer") > 0;
        QCOMPARE(playedFile, opened && isVideo);
        QVERIFY(m_base->isVisible());
        QVERIFY(!rp()->m_bPreviewing);
        QCOMPARE(UnsavedRecording::kind(), UnsavedRecording::None);
        // The check deletes nothing (a save would have moved the file: the fake save worker
        // is not run here, so the file stays in every row).
        QCOMPARE(QFile::exists(data), !file.isEmpty());
        QFile::remove(path);
        QFile::remove(data);
    }

    // A stray key or a closed box is no answer: Escape and the close keep the marker, so
    // the next start offers the recording again; only the No button forgets it.
    void checkUnSaveFile_onlyNoForgetsTheRecording_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("forgotten");
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("the window's close") << "close" << false;
        QTest::newRow("No") << "no" << true;
    }
    void checkUnSaveFile_onlyNoForgetsTheRecording()
    {
        QFETCH(QString, how);
        QFETCH(bool, forgotten);
        // The recorder's own file in its temporary folder: nothing else is ever offered.
        const QString folder = Utils::getRecorderTmpRoot();
        const QString path = folder + "/." + OvProductInfo::instance()->productNativeName() + ".mp4";
        QVERIFY(QDir().mkpath(folder));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("data");
        out.close();
        m_fake->script("GetMediaFileInfo", QVariant::fromValue(MediaFileInfo{3.0, true, 640, 480}));
        settings()->setApplicationParam("outputVideo", path);
        UnsavedRecording::mark(UnsavedRecording::Screen, path);
        int offers = 0;
        bool noShown = false;
        bool cancelShown = true;
        bool endedByTheUser = false;
        // The box runs for real, shown; the user's key or click ends it.
        OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
            auto* box = qobject_cast<OvMessageBox*>(dialog);
            if (!box)
                return 0;
            ++offers;
            noShown = box->button(QMessageBox::No) && box->button(QMessageBox::No)->isVisible();
            cancelShown = box->button(QMessageBox::Cancel) && box->button(QMessageBox::Cancel)->isVisible();
            if (how == QLatin1String("escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (how == QLatin1String("close"))
                box->close();
            else
                box->button(QMessageBox::No)->click();
            endedByTheUser = !box->isVisible();
            return std::nullopt;
        });
        m_base->checkUnSaveFile();
        QCOMPARE(offers, 1);
        QVERIFY(endedByTheUser);
        QVERIFY(noShown);
        QVERIFY(!cancelShown); // Yes and No only, as the box always showed
        QCOMPARE(m_previews, 0);
        QVERIFY(!rp()->m_bPreviewing);
        QCOMPARE(UnsavedRecording::kind(), forgotten ? UnsavedRecording::None : UnsavedRecording::Screen);
        QVERIFY(QFile::exists(path));

        // The next start asks again unless No was the answer.
        how = QStringLiteral("no");
        m_base->checkUnSaveFile();
        QCOMPARE(offers, forgotten ? 1 : 2);
        QCOMPARE(UnsavedRecording::kind(), UnsavedRecording::None);
        QFile::remove(path);
    }

    void startFailure_4001_restoresEverything()
    {
        chooseMode("Video Recorder");
        m_fake->script("scVideoRecord", false);
        rp()->setFollowMouse(true);
        rp()->setAroundMouse(true);
        TaskManage::instance()->m_bTaskRecording = true;
        OvTest::queueAnswers({QMessageBox::Cancel});   // no feedback form
        mw()->onBtnRecClicked();
        QCOMPARE(boxesContaining("Failed to start recording, (error code: 4001), you can click OK to give feedback "
                                 "on this issue."),
                 1);
        QVERIFY(!mw()->videoRecCtl());
        QVERIFY(!rp()->m_bRecording);
        QVERIFY(!TaskManage::instance()->m_bTaskRecording);
        QVERIFY(!rp()->isFollowMouse());
        QVERIFY(!rp()->isAroundMouse());
        QVERIFY(ui()->actionOptions->isEnabled());
        QVERIFY(SystemStatusBar::instance()->isActionEnabled());
        QCOMPARE(SystemStatusBar::instance()->state(), SysBarState_Normal);
        QVERIFY(m_base->isVisible());
    }

    void windowsGone_reselectOrContinue_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("records");
        QTest::newRow("Re-select") << int(QMessageBox::Ok) << false;
        QTest::newRow("Continue") << int(QMessageBox::Cancel) << true;
    }
    void windowsGone_reselectOrContinue()
    {
        QFETCH(int, answer);
        QFETCH(bool, records);
        chooseMode("Window Recorder");
        rp()->setWindowModle(WINDOW_MODLE_ONLY_CHOSEN);
        rp()->setWindowList({4242});
        rp()->setWindowRecord(true);
        OvTest::queueAnswers({answer});
        mw()->onBtnRecClicked();
        QCOMPARE(boxesContaining("If there is no valid window to record, please click Re-select"), 1);
        QCOMPARE(bool(mw()->videoRecCtl()), records);
        QCOMPARE(bool(rp()->m_bRecording), records);
        QVERIFY(rp()->getWindowList().isEmpty());
        QVERIFY(!rp()->isWindowRecord());
        if (records) {
            QVERIFY(rp()->getVideoEnable());
            QTRY_VERIFY(!mw()->videoRecCtl()->isHidden());
        }
    }

    // One-window recording takes no webcam overlay: the webcam switch goes off before the
    // recording starts; a recording of chosen windows keeps it.
    void start_oneWindow_switchesTheWebcamOff_data()
    {
        QTest::addColumn<int>("windowMode");
        QTest::addColumn<bool>("webcam");
        QTest::newRow("one window: off") << int(WINDOW_MODLE_ONE) << false;
        QTest::newRow("chosen windows: kept") << int(WINDOW_MODLE_ONLY_CHOSEN) << true;
    }
    void start_oneWindow_switchesTheWebcamOff()
    {
        QFETCH(int, windowMode);
        QFETCH(bool, webcam);
        m_fake->setCameras({{"Front", "cam-front"}});
        m_fake->setWindows({{1001, "Helper window", "helper", CRect{100, 100, 740, 580}, true}});
        chooseMode("Window Recorder");
        rp()->setWindowModle(WindowModle(windowMode));
        rp()->setWindowList({1001});
        rp()->setWindowRecord(true);
        ui()->btnUseCamera->setBtnChecked(true);
        QVERIFY(rp()->getCamerastream());
        mw()->onBtnRecClicked();
        QVERIFY(mw()->videoRecCtl());
        QVERIFY(rp()->m_bRecording);
        QCOMPARE(boxesContaining("If there is no valid window to record"), 0);   // the window is there
        QCOMPARE(ui()->btnUseCamera->isChecked(), webcam);
        QCOMPARE(rp()->getCamerastream(), webcam);
    }

    // A forbidden player running at the start refuses a screen recording with its
    // warning and leaves nothing started; a sound recording is not its business.
    void start_forbiddenPlayer_refusesScreenRecordings_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("refused");
        QTest::newRow("running, screen") << true << true << true;
        QTest::newRow("not running, screen") << false << true << false;
        QTest::newRow("running, sound only") << true << false << false;
    }
    void start_forbiddenPlayer_refusesScreenRecordings()
    {
        QFETCH(bool, running);
        QFETCH(bool, video);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        ForbiddenPlayer player(dir.path());
        OvTest::setProductFile(writeProductFile(dir.path(), player.path()));
        if (running)
            QVERIFY(player.start());
        chooseMode(video ? "Video Recorder" : "Audio Recorder");
        if (!video)
            ui()->btnUseMic->setBtnChecked(true);
        OvTest::queueAnswers({QMessageBox::Ok});
        mw()->onBtnRecClicked();
        QCOMPARE(boxesContaining("Golden Lion player does not allow program recording, please close the Golden Lion "
                                 "player before continuing to record other content."),
                 refused ? 1 : 0);
        QCOMPARE(bool(mw()->videoRecCtl()), !refused);
        QCOMPARE(bool(rp()->m_bRecording), !refused);
        QCOMPARE(m_fake->callCount("scVideoRecord") + m_fake->callCount("scAudioRecord"), refused ? 0 : 1);
        QTRY_VERIFY(SystemStatusBar::instance()->isActionEnabled());
    }

    // System sound asked for, the plug-in missing even after its dialog: the recording
    // starts without system sound, and the switch and labels say so.
    void start_soundPlugInMissing_recordsWithoutSystemSound()
    {
        chooseMode("Video Recorder");
        m_fake->script("CheckVirtualAudioDriver", 0);   // there
        ui()->btnUseAudio->setBtnChecked(true);
        QVERIFY(rp()->getSysAudioEnable());
        m_fake->script("CheckVirtualAudioDriver", 1);   // gone
        OvTest::queueAnswers({0});
        recordUntilRunning();
        QCOMPARE(runsOf("AudioDriverManager"), 1);
        QVERIFY(!rp()->getSysAudioEnable());
        QVERIFY(!ui()->btnUseAudio->isChecked());
        QVERIFY(ui()->lblAudio->isHidden());
        QVERIFY(!ui()->lblAudioNotUse->isHidden());
        QVERIFY(!ui()->lblAudioName->isEnabled());
        const QVariantList call = m_fake->calls("scVideoRecord").value(0);
        QVERIFY(call.size() > 4);
        QVERIFY(!call.at(4).value<AudioOpt>().systemSound);
        QVERIFY(call.at(4).value<AudioOpt>().microphone);
    }

    void stopRoad_previewOrSaveAtOnce_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("autoSave");
        QTest::addColumn<bool>("history");
        QTest::newRow("plain, saved") << "" << 1 << false << true;
        QTest::newRow("plain, closed unsaved") << "" << 0 << false << false;
        QTest::newRow("GIF") << "gif" << 1 << true << true;
        QTest::newRow("AutoSave") << "autosave" << 1 << true << true;
        QTest::newRow("timer") << "timer" << 1 << true << false;
        QTest::newRow("task") << "task" << 1 << true << false;
    }
    void stopRoad_previewOrSaveAtOnce()
    {
        QFETCH(QString, setup);
        QFETCH(int, answer);
        QFETCH(bool, autoSave);
        QFETCH(bool, history);
        m_previewAnswer = answer;
        chooseMode("Video Recorder");
        if (setup == "gif")
            rp()->setUsedVideoFmt(RP_FMT_GIF);
        else if (setup == "autosave")
            rp()->setAutoSave(true);
        else if (setup == "timer") {
            rp()->setTimerEnable(true);
            rp()->setTimerDuration(QTime(1, 0, 0));
        }
        QSignalSpy histories(SignalsTransfer::instance(), &SignalsTransfer::showHistory);
        recordUntilRunning();
        // Marked from the start, so that a crash now leaves a recording to offer.
        QCOMPARE(UnsavedRecording::kind(), UnsavedRecording::Screen);
        QCOMPARE(UnsavedRecording::path(), ScreenRecorder::instance()->getTmpFilePath());
        if (setup == "task")
            TaskManage::instance()->m_bTaskRecording = true;
        m_base->hide();
        stopAfterFiveSeconds();
        // Saved, closed unsaved or saved at once: no longer one to offer.
        QCOMPARE(UnsavedRecording::kind(), UnsavedRecording::None);
        QCOMPARE(m_previewPage == "pageWaiting", autoSave);
        QCOMPARE(histories.count(), history ? 1 : 0);
        QVERIFY(!rp()->m_bRecording);
        QTRY_COMPARE(SystemStatusBar::instance()->state(), SysBarState_Normal);
        QVERIFY(m_base->isVisible());
        QVERIFY(ui()->actionOptions->isEnabled());
    }

    // A recording of which not one picture could be read leaves no file: the stop says
    // it failed, and no preview offers to save (or save "as it is") a file that does not
    // exist. The road still ends: idle status item, the window back, nothing left to
    // offer at the next start. With a file the same stop previews it.
    void stopRoad_noFileLeft_reportsTheFailure_data()
    {
        QTest::addColumn<bool>("fileLeft");
        QTest::newRow("no picture, no file") << false;
        QTest::newRow("a file") << true;
    }
    void stopRoad_noFileLeft_reportsTheFailure()
    {
        QFETCH(bool, fileLeft);
        chooseMode("Video Recorder");
        QSignalSpy histories(SignalsTransfer::instance(), &SignalsTransfer::showHistory);
        recordUntilRunning();
        if (!fileLeft)
            m_fake->last<FakeScreenRecorder>()->leaveNoFile();
        OvTest::queueAnswers({QMessageBox::Cancel});   // no feedback form
        m_base->hide();
        m_nowMs = 5020;
        mw()->videoRecCtl()->onShowMessage();
        mw()->videoRecCtl()->onBtnStopClicked();
        QTRY_VERIFY(!mw()->videoRecCtl());
        QTRY_COMPARE(SystemStatusBar::instance()->state(), SysBarState_Normal);
        QCOMPARE(QFileInfo::exists(ScreenRecorder::instance()->getTmpFilePath()), fileLeft);
        QCOMPARE(m_previews, fileLeft ? 1 : 0);
        QCOMPARE(boxesContaining("Failed to save file, (error code: 1002), you can click OK to give feedback on "
                                 "this issue."),
                 fileLeft ? 0 : 1);
        QCOMPARE(histories.count(), fileLeft ? 1 : 0);
        QCOMPARE(UnsavedRecording::kind(), UnsavedRecording::None);
        QVERIFY(!rp()->m_bRecording);
        QVERIFY(!rp()->m_bPreviewing);
        QVERIFY(m_base->isVisible());
        QVERIFY(ui()->actionOptions->isEnabled());
    }

    // After a save the history window opens on a finished stop road: the preview gone,
    // its flag cleared, the status item normal; while the window is up the start/stop
    // hotkey is obeyed (here it starts the next recording), and that recording survives
    // the stopped bar's late deletion once the window closes.
    void stopRoad_historyOpensAfterTheRoadIsFinished()
    {
        chooseMode("Video Recorder");
        int histories = 0;
        bool previewing = true;
        int previewsLeft = -1;
        SysBarState state = SysBarState_Preview;
        bool hotkeyStarted = false;
        OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
            const QByteArray name = dialog->metaObject()->className();
            if (name == "DlgVideoClip")
                return ++m_previews == 1 ? 1 : 0;   // the first one saved
            if (name != "RecordHistoryDlg")
                return std::nullopt;
            ++histories;
            previewing = rp()->m_bPreviewing;
            previewsLeft = int(m_base->findChildren<DlgVideoClip*>().size());
            state = SystemStatusBar::instance()->state();
            emit SignalsTransfer::instance()->hotKeyPressed(1);
            hotkeyStarted = QTest::qWaitFor([this] { return mw()->videoRecCtl() && rp()->m_bRecording; }, 5000);
            return 0;
        });
        recordUntilRunning();
        QPointer<VideoRecCtlWdg> first = mw()->videoRecCtl();
        m_nowMs = 5020;
        first->onShowMessage();
        first->onBtnStopClicked();
        QTRY_COMPARE(histories, 1);
        QVERIFY(!previewing);
        QCOMPARE(previewsLeft, 0);
        QCOMPARE(state, SysBarState_Normal);
        QVERIFY(hotkeyStarted);
        // The first bar goes once the window has closed; the hotkey's recording runs on.
        QTRY_VERIFY(first.isNull());
        QVERIFY(mw()->videoRecCtl() && !mw()->videoRecCtl()->isHidden());
        QVERIFY(rp()->m_bRecording);
        FakeScreenRecorder* recorder = m_fake->last<FakeScreenRecorder>();
        QTRY_VERIFY(recorder->isStarted());
        QVERIFY(!recorder->isReleased());
        QCOMPARE(SystemStatusBar::instance()->state(), SysBarState_Recording);
        // It ends unsaved, with no second history window.
        m_nowMs += 5020;
        mw()->videoRecCtl()->onShowMessage();
        mw()->videoRecCtl()->onBtnStopClicked();
        QTRY_COMPARE(m_previews, 2);
        QTRY_VERIFY(!mw()->videoRecCtl());
        QCOMPARE(histories, 1);
    }

    // Where the control bar goes when a recording starts: under the recorded region, above
    // it when there is no room below, inside its top edge when there is none above either,
    // never left of the display; around or following the mouse, at the display's top
    // right corner whatever region is stored (the start clears that choice before the bar
    // is placed).
    void startRec_placesTheBar_data()
    {
        QTest::addColumn<QString>("kind");   // "", "around", "follow"
        QTest::addColumn<QRect>("region");
        QTest::addColumn<QString>("x");      // "right" = region's right - bar width, "0", "corner"
        QTest::addColumn<int>("y");
        QTest::newRow("below the region") << "" << QRect(300, 100, 800, 400) << "right" << 504;
        QTest::newRow("above: no room below") << "" << QRect(300, 600, 800, 460) << "right" << 551;
        QTest::newRow("inside the top: no room either way") << "" << QRect(300, 20, 800, 1060) << "right" << 25;
        QTest::newRow("never left of the display") << "" << QRect(0, 100, 200, 300) << "0" << 404;
        QTest::newRow("around the mouse") << "around" << QRect(300, 100, 800, 400) << "corner" << 5;
        QTest::newRow("following the mouse") << "follow" << QRect(300, 100, 800, 400) << "corner" << 5;
    }
    void startRec_placesTheBar()
    {
        QFETCH(QString, kind);
        QFETCH(QRect, region);
        QFETCH(QString, x);
        QFETCH(int, y);
        QCOMPARE(DeviceManager::instance()->getFullScreenRect(0), QRect(0, 0, 1920, 1080));
        chooseMode("Video Recorder");
        {
            const QSignalBlocker width(ui()->editWidth);
            const QSignalBlocker height(ui()->editHeight);
            ui()->editWidth->setValue(region.width());
            ui()->editHeight->setValue(region.height());
        }
        rp()->setVideoRect(region);
        if (kind == "around") {
            rp()->setAroundMouse(true);
            rp()->setAroundMouseSize(QSize(640, 480));
        } else if (kind == "follow") {
            rp()->setFollowMouse(true);
        }
        recordUntilRunning();
        QCOMPARE(rp()->getVideoRect(), region);
        VideoRecCtlWdg* bar = mw()->videoRecCtl();
        const int bw = bar->width();
        QVERIFY(bw > region.width() || x != "0");   // the row clamps only when the bar is wider
        const int expectedX = x == "right" ? region.right() - bw : x == "0" ? 0 : 1919 - bw;
        QCOMPARE(bar->geometry(), QRect(expectedX, y, bw, bar->height()));
        QCOMPARE(bar->height(), 44);
    }

    void stopRoad_timerRepeat_data()
    {
        QTest::addColumn<bool>("repeat");
        QTest::newRow("once") << false;
        QTest::newRow("repeat") << true;
    }
    void stopRoad_timerRepeat()
    {
        QFETCH(bool, repeat);
        chooseMode("Video Recorder");
        rp()->setTimerEnable(true);
        rp()->setTimerDuration(QTime(1, 0, 0));
        rp()->setTimerRepeat(repeat);
        rp()->setTimerStopEvent(REC_STOP_NOTHING);
        recordUntilRunning();
        stopAfterFiveSeconds();
        QCOMPARE(rp()->timerEnable(), repeat);
    }

    // The bar is on the screen before the recording starts: started first, the bar came
    // up behind the engine's boundary and canvas windows, up to a second after the first
    // frame, and showed less than was recorded.
    void startRec_recordsOnceTheBarIsOnTheScreen()
    {
        chooseMode("Video Recorder");
        mw()->onBtnRecClicked();
        VideoRecCtlWdg* bar = mw()->videoRecCtl();
        QVERIFY(bar && bar->isVisible());
        QVERIFY(!bar->windowHandle()->isExposed());
        QCOMPARE(m_fake->callCount("CScreenRecoderObject::Start"), 0);
        QTRY_COMPARE(m_fake->callCount("CScreenRecoderObject::Start"), 1);
        QVERIFY(bar->windowHandle()->isExposed());
        QVERIFY(SystemStatusBar::instance()->isActionEnabled());
    }

    void startRec_barGoneDuringTheWait_neverRecords()
    {
        chooseMode("Video Recorder");
        // The start fails for good while the road waits its 500 ms before starting.
        OvTest::queueAnswers({QMessageBox::Cancel});
        QTimer::singleShot(100, mw(), [this] { mw()->onCreateRecordError(); });
        mw()->onBtnRecClicked();
        QVERIFY(!mw()->videoRecCtl());
        QCOMPARE(SystemStatusBar::instance()->state(), SysBarState_Normal);
        QCOMPARE(m_fake->callCount("CScreenRecoderObject::Start"), 0);
        QVERIFY(!rp()->m_bRecording);
        QVERIFY(m_base->isVisible());
        QVERIFY(SystemStatusBar::instance()->isActionEnabled());
    }

    void accessibilityGuide_oncePerRun_hidesOnlyAroundIt_data()
    {
        QTest::addColumn<int>("permission");
        QTest::addColumn<int>("guides");
        QTest::newRow("granted") << int(Permission_Granted) << 0;
        QTest::newRow("refused") << int(Permission_Refused) << 1;
    }
    void accessibilityGuide_oncePerRun_hidesOnlyAroundIt()
    {
        QFETCH(int, permission);
        QFETCH(int, guides);
        m_fake->script("RequestPermissionMouseEvent", permission);
        int hides = 0;
        bool hiddenDuringGuide = false;
        OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
            if (dialog->inherits("DlgSetPermissions"))
                hiddenDuringGuide = !m_base->isVisible();
            return 0;
        });
        struct HideCounter : QObject {
            int* n;
            explicit HideCounter(int* count) : n(count) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Hide)
                    ++*n;
                return false;
            }
        } counter(&hides);
        m_base->installEventFilter(&counter);
        // The video recorder's page asks first; later switch changes must not ask again.
        chooseMode("Video Recorder");
        for (bool on : {false, true, false, true})
            mw()->onSetVideoEnable(on);
        m_base->removeEventFilter(&counter);
        int shown = 0;
        for (const OvTest::ExecRecord& r : OvTest::execLog())
            shown += r.className == "DlgSetPermissions" ? 1 : 0;
        QCOMPARE(shown, guides);
        QCOMPARE(hides, guides);   // hidden only for the guide
        QCOMPARE(hiddenDuringGuide, guides == 1);
        QVERIFY(m_base->isVisible());
    }

    void stopRoad_endActionHalfASecondLater_data()
    {
        addEndActionRows();
    }
    void stopRoad_endActionHalfASecondLater()
    {
        QFETCH(QString, source);
        QFETCH(QString, word);
        chooseMode("Video Recorder");
        if (source == "timer") {
            setExitTimer();
        }
        if (source == "task") {
            // A due task starts the recording; its end action is sleep, whatever event the
            // stop road passes.
            RecordInfo task;
            task.stop = RecordInfo::StopManually;
            task.completedtask = REC_STOP_SLEEP;
            TaskManage::instance()->sendPerformTaskRecInfo(TaskManage::convertRecInfo(task));
            QTRY_VERIFY(mw()->videoRecCtl() && !mw()->videoRecCtl()->isHidden());
            QVERIFY(TaskManage::instance()->m_bTaskRecording);
        } else {
            recordUntilRunning();
        }
        ShutdownTipsCatcher tips;
        m_nowMs = 5020;
        mw()->videoRecCtl()->onShowMessage();
        tips.start();
        mw()->videoRecCtl()->onBtnStopClicked();
        QTRY_VERIFY(tips.caught());
        QVERIFY2(tips.openedAfterMs() >= 450, qPrintable(QString::number(tips.openedAfterMs())));
        QVERIFY2(tips.text().contains(word), qPrintable(tips.text()));
        QVERIFY(!TaskManage::instance()->m_bTaskRecording);
        QVERIFY(!rp()->timerEnable());
        QVERIFY(SystemStatusBar::instance()->isActionEnabled());
        // The countdown gave the hotkeys back after suspending them.
        QTRY_VERIFY(mw()->hotkeysEnabled());
    }

    void hotkeys_withABar_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("0 pause") << 0;
        QTest::newRow("1 stop") << 1;
        QTest::newRow("3 webcam: only a log line") << 3;
        QTest::newRow("4 hide the bar") << 4;
        QTest::newRow("9 nothing") << 9;
    }
    void hotkeys_withABar()
    {
        QFETCH(int, id);
        chooseMode("Video Recorder");
        recordUntilRunning();
        m_nowMs = 5020;
        mw()->videoRecCtl()->onShowMessage();
        emit SignalsTransfer::instance()->hotKeyPressed(id);
        QCoreApplication::processEvents();
        QCOMPARE(bool(rp()->m_bPaused), id == 0);
        QCOMPARE(bool(rp()->m_bRecording), id != 1);
        if (id == 1)
            QTRY_COMPARE(m_previews, 1);
        else
            QCOMPARE(mw()->videoRecCtl()->isHidden(), id == 4);
        QVERIFY(!rp()->getCamerastream());
    }

    void hotkeys_withoutABar()
    {
        // From the home page, start/stop selects the video recorder and starts 500 ms later.
        QCOMPARE(mw()->currentMode(), 0);
        emit SignalsTransfer::instance()->hotKeyPressed(0);
        emit SignalsTransfer::instance()->hotKeyPressed(4);
        emit SignalsTransfer::instance()->hotKeyPressed(9);
        QCoreApplication::processEvents();
        QCOMPARE(mw()->currentMode(), 0);
        QVERIFY(!rp()->m_bRecording);

        emit SignalsTransfer::instance()->hotKeyPressed(1);
        QTRY_COMPARE(mw()->currentMode(), 1);
        QCOMPARE(ui()->btnPresetMenu->text(), QString("Video Recorder"));
        QVERIFY(!mw()->videoRecCtl());
        QTRY_VERIFY(mw()->videoRecCtl() && !mw()->videoRecCtl()->isHidden());
    }

    void hotkeys_ignoredWhileDisabledOrPreviewing_data()
    {
        QTest::addColumn<bool>("previewing");
        QTest::newRow("disabled") << false;
        QTest::newRow("previewing") << true;
    }
    void hotkeys_ignoredWhileDisabledOrPreviewing()
    {
        QFETCH(bool, previewing);
        if (previewing)
            rp()->m_bPreviewing = true;
        else
            emit SignalsTransfer::instance()->hotKeyEnable(false);
        emit SignalsTransfer::instance()->hotKeyPressed(1);
        QTest::qWait(700);
        QCOMPARE(mw()->currentMode(), 0);
        QVERIFY(!mw()->videoRecCtl());
        rp()->m_bPreviewing = false;
        emit SignalsTransfer::instance()->hotKeyEnable(true);
        QTRY_VERIFY(mw()->hotkeysEnabled());
    }

    void audioRecorder_leavesVideoAndWebcamSwitchesAlone()
    {
        settings()->setApplicationParam("CameraEnable", true);
        chooseMode("Audio Recorder");
        QVERIFY(!ui()->frameAudioImage->isHidden());
        QVERIFY(ui()->frameVideo->isHidden());
        QVERIFY(ui()->frameCamera->isHidden());
        QVERIFY(!ui()->btnUseDisplay->isChecked());
        QVERIFY(!rp()->getVideoEnable());   // audio only: never video
        mw()->reUpdateMainData();
        QVERIFY(settings()->applicationParam("VideoEnable", false).toBool());
        QVERIFY(settings()->applicationParam("CameraEnable", false).toBool());

        chooseMode("Video Recorder");
        QVERIFY(ui()->frameAudioImage->isHidden());
        QVERIFY(!ui()->frameVideo->isHidden());
        QVERIFY(ui()->btnUseDisplay->isChecked());
        QVERIFY(rp()->getVideoEnable());
        QVERIFY(ui()->btnUseMic->isChecked());   // from "Video/MicEnable"
    }

    void videoArea_states_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QList<bool>>("shown");   // select, lblWinRec, lblWinRec_2, videoBg, lock, useDisplay
        QTest::addColumn<bool>("aroundMouse");
        QTest::newRow("region") << 0 << QList<bool>{false, false, false, true, true, true} << true;
        QTest::newRow("one window") << 1 << QList<bool>{true, true, true, false, false, false} << false;
        QTest::newRow("several windows") << 2 << QList<bool>{true, false, false, true, false, true} << true;
    }
    void videoArea_states()
    {
        QFETCH(int, state);
        QFETCH(QList<bool>, shown);
        QFETCH(bool, aroundMouse);
        chooseMode("Video Recorder");
        const QString title = QString("A window with a very long title ").repeated(6);
        mw()->setVideoBtnState(BtnWinState(state), title);
        const QList<QWidget*> frames = {ui()->frmBtnSelectWind, ui()->frmlblWinRec, ui()->frmlblWinRec_2,
                                        ui()->frmBtnVideoBg, ui()->frmBtnLock, ui()->frmBtnUseDisplay};
        for (int i = 0; i < frames.size(); ++i)
            QCOMPARE(!frames.at(i)->isHidden(), shown.at(i));
        QCOMPARE(ui()->btnAroundMouse->isEnabled(), aroundMouse);
        if (state == 1) {
            QCOMPARE(ui()->btnSelectWind->text(), QString("Single Window"));
            QVERIFY(ui()->lblWindowRecord->text().endsWith(QChar(0x2026)));
            QVERIFY(ui()->lblWindowRecord->text().size() < title.size());
        } else if (state == 2) {
            QCOMPARE(ui()->btnSelectWind->text(), title);
            QVERIFY(ui()->btnUseDisplay->isHidden());
        }
    }

    void topMost_roundTrip()
    {
        QToolButton* button = m_base->titleTool()->form()->btnTopHint;
        QVERIFY(!button->isChecked());
        m_base->onTopHint();
        QVERIFY(settings()->applicationParam("TopMost", false).toBool());
        QVERIFY(m_base->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(button->isChecked());
        QVERIFY(m_base->isVisible());
        m_base->onTopHint();
        QVERIFY(!settings()->applicationParam("TopMost", true).toBool());
        QVERIFY(!m_base->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!button->isChecked());
    }

    void aboutAndUpdateHooks_refuseWhileBusy()
    {
        struct Hooks : MainWindowBase
        {
            static bool about(MainWindowBase* w) { return (w->*(&Hooks::derivedProcShowAboutDialog))(); }
            static bool update(MainWindowBase* w) { return (w->*(&Hooks::derivedProcShowUpdateDialog))(nullptr); }
        };
        QVERIFY(!Hooks::about(m_base));
        QVERIFY(!Hooks::update(m_base));
        rp()->m_bRecording = true;
        QVERIFY(Hooks::about(m_base));
        QVERIFY(Hooks::update(m_base));
        rp()->m_bRecording = false;
        rp()->setOnlyRecordCamera(true);
        QVERIFY(Hooks::about(m_base));
        rp()->setOnlyRecordCamera(false);
        QVERIFY(!Hooks::about(m_base));
    }

    void showMain_targets_data()
    {
        QTest::addColumn<int>("boxes");
        QTest::newRow("no dialog: the window") << 0;
        QTest::newRow("one modal box: the box") << 1;
        QTest::newRow("two modal boxes: nothing") << 2;
    }
    void showMain_targets()
    {
        QFETCH(int, boxes);
        m_base->hide();
        if (boxes == 0) {
            emit SystemStatusBar::instance()->sigShowMain();
            QVERIFY(m_base->isVisible());
            return;
        }
        QList<OvMessageBox*> running;
        bool asked = false;
        bool mainShown = true;
        bool innerRestored = false;
        OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
            running << qobject_cast<OvMessageBox*>(dialog);
            if (running.size() < boxes) {
                OvMessageBox inner(nullptr);
                inner.setLabelInfo("inner");
                inner.exec();
                return std::optional<int>(QMessageBox::Ok);
            }
            // Every box minimised: only a box chosen as the target comes back.
            for (OvMessageBox* box : running)
                box->showMinimized();
            emit SystemStatusBar::instance()->sigShowMain();
            asked = true;
            mainShown = m_base->isVisible();
            innerRestored = !running.last()->isMinimized();
            return std::optional<int>(QMessageBox::Ok);
        });
        OvMessageBox outer(nullptr);
        outer.setLabelInfo("outer");
        outer.exec();
        QVERIFY(asked);
        QVERIFY(!mainShown);
        QCOMPARE(innerRestored, boxes == 1);
    }

    // ---- The skin on the form: every picture it names loads and is painted, no text
    // is cut, the window title follows its label's width, the history in the form.

    void skin_everyPictureItNamesLoads()
    {
        QFile file(QStringLiteral(":/skins/Elegance/skin.qss"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString sheet = QString::fromUtf8(file.readAll());
        QStringList paths;
        static const QRegularExpression url(QStringLiteral("url\\(\\s*\"?([^\")]+)\"?\\s*\\)"));
        for (auto it = url.globalMatch(sheet); it.hasNext();)
            paths << it.next().captured(1).trimmed();
        // String properties name pictures in quotes; the tray's animation lists several.
        static const QRegularExpression quoted(QStringLiteral("\"(:/skins/[^\"]+)\""));
        for (auto it = quoted.globalMatch(sheet); it.hasNext();)
            paths << it.next().captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        paths.removeDuplicates();
        QVERIFY(paths.contains(QStringLiteral(":/skins/Elegance/main/tile_video.svg")));
        QVERIFY(paths.contains(QStringLiteral(":/skins/Elegance/bar/bar_stop_d.svg")));
        QStringList broken;
        for (const QString& path : paths) {
            if (QImage(path).isNull())
                broken << path;
        }
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral(", "))));
    }

    void skin_formPicturesArePainted()
    {
        applySkin();
        // Home page: the five tiles, each in its normal and its pressed look.
        for (const char* name : {"label", "label_4", "label_3", "label_2", "label_6"}) {
            auto* picture = ui()->frameChoseContent->findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY(picture);
            const QImage normal = picture->grab().toImage();
            QVERIFY2(inkPixels(normal) > 30, name);
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), picture->parentWidget()->mapToGlobal(QPointF(2, 2)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(picture->parentWidget(), &press);
            QVERIFY2(picture->property("selected").toBool(), name);
            QVERIFY2(picture->grab().toImage() != normal, name);
        }

        openPage(ui()->frmChoseVideo);
        QList<QWidget*> pictures = {ui()->btnHome, ui()->btnSnapshot, ui()->frmGif, ui()->btnLockOff, ui()->btnLockOn,
                                    ui()->btnCamera, ui()->btnCameraNotUse, ui()->lblAudio, ui()->lblAudioNotUse,
                                    ui()->lblMicorphone, ui()->lblMicorphoneNotUsed};
        for (QWidget* picture : pictures) {
            // The on and off pictures show one at a time; each is looked at shown.
            const bool hidden = picture->isHidden();
            picture->show();
            QTRY_VERIFY(picture->width() > 0 && picture->height() > 0);
            QVERIFY2(inkPixels(picture->grab().toImage()) > 30, qPrintable(picture->objectName()));
            picture->setHidden(hidden);
        }
        mw()->setVideoBtnState(BtnWinStateOneWindow, QStringLiteral("Terminal"));
        QTRY_VERIFY(ui()->lblIconWinRec->isVisible() && ui()->lblIconWinRec->height() > 0);
        QVERIFY(inkPixels(ui()->lblIconWinRec->grab().toImage()) > 30);
        chooseMode("Audio Recorder");
        QTRY_VERIFY(ui()->frameAudioImage->isVisible() && ui()->frameAudioImage->height() > 0);
        QVERIFY(inkPixels(ui()->frameAudioImage->grab().toImage()) > 30);

        // Title strip: the always-in-front button looks different when checked.
        Ui_TitleTool* title = m_base->titleTool()->form();
        for (QToolButton* button : {title->btnFeedback, title->btnTopHint})
            QVERIFY2(inkPixels(button->grab().toImage()) > 20, qPrintable(button->objectName()));
        const QImage unpinned = title->btnTopHint->grab().toImage();
        title->btnTopHint->setChecked(true);
        QVERIFY(title->btnTopHint->grab().toImage() != unpinned);

        // Control bar: every button, the stop button locked and unlocked.
        VideoRecCtlWdg bar(nullptr);
        bar.show();
        Ui_VideoRecCtlWdg* form = bar.form();
        form->btnResume->show();
        for (QToolButton* button : {form->btnPause, form->btnResume, form->btnStop, form->btnHide, form->btnSnapshot,
                                    form->btnEdit}) {
            QTRY_VERIFY(button->width() > 0);
            QVERIFY2(inkPixels(button->grab().toImage()) > 20, qPrintable(button->objectName()));
        }
        QVERIFY(!form->btnStop->isEnabled());
        const QImage locked = form->btnStop->grab().toImage();
        form->btnStop->setEnabled(true);
        QVERIFY(form->btnStop->grab().toImage() != locked);
    }

    void accessibility_everyVisibleControlIsNamed_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("home") << "home";
        QTest::newRow("video recorder, its bar and preview") << "video";
        QTest::newRow("audio recorder") << "audio";
    }
    // Buttons that show a picture are named by their tool tip's words, as the program
    // has them: the main window, the control bar of a recording and the preview after it.
    void accessibility_everyVisibleControlIsNamed()
    {
        QFETCH(QString, page);
        applySkin();
        if (page != QLatin1String("home"))
            openPage(page == QLatin1String("audio") ? ui()->frmChoseAudio : ui()->frmChoseVideo);
        QTest::qWait(50);
        QStringList unnamed = unnamedControls(m_base);
        if (page == QLatin1String("home")) {
            // The name follows the tool tip (as a translation changes it), in plain words;
            // a name given in code stays.
            const auto nameOf = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
            QCOMPARE(nameOf(ui()->btnHome), QStringLiteral("Home"));
            ui()->btnHome->setToolTip(QStringLiteral("<b>Start</b>\npage"));
            QCOMPARE(nameOf(ui()->btnHome), QStringLiteral("Start page"));
            ui()->frmGif->setToolTip(QStringLiteral("Start"));
            QCOMPARE(nameOf(ui()->frmGif), QStringLiteral("Record"));
        }
        if (page == QLatin1String("video")) {
            recordUntilRunning();
            unnamed += unnamedControls(mw()->videoRecCtl());
            QStringList inPreview;
            OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
                if (dialog->metaObject()->className() != QByteArray("DlgVideoClip"))
                    return std::nullopt;
                ++m_previews;
                inPreview = unnamedControls(dialog);
                inPreview.prepend(QStringLiteral("preview:"));
                return 0;
            });
            stopAfterFiveSeconds();
            QCOMPARE(inPreview.value(0), QStringLiteral("preview:"));
            unnamed += inPreview.mid(1);
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
    }

    // The title row's ≡ menu and the application menu under it take the skin's menu
    // rules: white with the skin's edge, the row under the pointer in the skin's blue
    // (Qt's plain menu is grey with another blue). Runs again at scale 2.
    void skin_titleMenuTakesTheSkin()
    {
        applySkin();
        auto* button = m_base->findChild<QToolButton*>(QStringLiteral("ovMenuButton"));
        QVERIFY(button);
        button->click();
        QMenu* popup = m_base->findChild<QMenu*>(QStringLiteral("ovMenuPopup"));
        QVERIFY(popup);
        QTRY_VERIFY(popup->isVisible());
        auto* appMenu = m_base->findChild<QMenu*>(QStringLiteral("ovAppMenu"));
        QVERIFY(appMenu);
        const QString shots = qEnvironmentVariable("WIDGET_SHOT_DIR");
        for (QMenu* menu : {popup, appMenu}) {
            if (!menu->isVisible())
                menu->popup(QPoint(0, 0));
            QTRY_VERIFY(menu->isVisible());
            QAction* row = menu->actions().constFirst();
            menu->setActiveAction(row);
            const QImage img = menu->grab().toImage();
            const qreal dpr = img.devicePixelRatio();
            const auto at = [&](qreal x, qreal y) { return QColor(img.pixel(int(x * dpr), int(y * dpr))); };
            const QRect rowRect = menu->actionGeometry(row);
            QCOMPARE(at(menu->width() / 2.0, 1.5), QColor(0xff, 0xff, 0xff));   // above the first row
            QCOMPARE(at(0, menu->height() / 2.0), QColor(0xd3, 0xd8, 0xe0));    // the edge
            QCOMPARE(at(rowRect.left() + 4, rowRect.center().y()), QColor(0x2f, 0x7c, 0xf6));
            if (!shots.isEmpty()) {
                QDir().mkpath(shots);
                img.save(QStringLiteral("%1/%2_x%3.png").arg(shots, menu->objectName()).arg(dpr));
            }
            menu->hide();
        }
    }

    void skin_noVisibleTextIsCut_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("home") << "home";
        QTest::newRow("video recorder") << "video";
        QTest::newRow("one window") << "oneWindow";
        QTest::newRow("several windows") << "severalWindows";
        QTest::newRow("audio recorder") << "audio";
    }
    void skin_noVisibleTextIsCut()
    {
        QFETCH(QString, page);
        applySkin();
        if (page != QLatin1String("home"))
            openPage(page == QLatin1String("audio") ? ui()->frmChoseAudio : ui()->frmChoseVideo);
        if (page == QLatin1String("oneWindow"))
            mw()->setVideoBtnState(BtnWinStateOneWindow, QStringLiteral("Terminal"));
        else if (page == QLatin1String("severalWindows"))
            mw()->setVideoBtnState(BtnWinStateSeveralWindows, QStringLiteral("Multiple Windows"));
        QTest::qWait(50);
        const QStringList cut = cutTexts(m_base);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));

        VideoRecCtlWdg bar(nullptr);
        bar.form()->lblLength->setText(QStringLiteral("01:02:03"));
        bar.form()->lblSize->setText(QStringLiteral("1023.99 MB/1023.99 GB"));
        bar.show();
        QTest::qWait(20);
        const QStringList barCut = cutTexts(&bar);
        QVERIFY2(barCut.isEmpty(), qPrintable(barCut.join(QStringLiteral("; "))));
    }

    // The old fault: the width was read at construction, before any layout, so a title
    // was elided to a width the label never had.
    void windowTitle_elidedToTheLabelsLaidOutWidth()
    {
        applySkin();
        openPage(ui()->frmChoseVideo);
        const QString title = QStringLiteral("A window with a rather long title, longer than the panel ").repeated(3);
        mw()->setVideoBtnState(BtnWinStateOneWindow, title);
        QLabel* label = ui()->lblWindowRecord;
        QTRY_VERIFY(label->isVisible());
        QTest::qWait(20);
        const auto expected = [label, &title] {
            return QFontMetrics(label->font()).elidedText(title, Qt::ElideRight, label->contentsRect().width());
        };
        QCOMPARE(label->text(), expected());
        QVERIFY(label->text().endsWith(QChar(0x2026)));
        const int before = label->text().size();

        m_base->resize(m_base->width() + 400, m_base->height());
        QTRY_COMPARE(label->text(), expected());
        QVERIFY(label->text().size() > before);

        mw()->setVideoBtnState(BtnWinStateOneWindow, QStringLiteral("Terminal"));
        QCOMPARE(label->text(), QStringLiteral("Terminal"));
    }

    void historyTool_inTheForm_showsAndOpensEntries()
    {
        applySkin();
        RecordHistoryTool* tool = ui()->recordHistory;
        QVERIFY(tool);
        QCOMPARE(tool->parentWidget(), ui()->frameHistory);
        QVERIFY(tool->isVisible());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Video_20261213.mp4"));
        QFile video(path);
        QVERIFY(video.open(QIODevice::WriteOnly));
        video.write("not really a video");
        video.close();
        // As a finished recording arrives: stored, then announced to the open list.
        SignalsTransfer::instance()->addHistoryFile(path, 1, QStringLiteral("1280*720"), QStringLiteral("00:00:05"),
                                                    QStringLiteral("1KB"));

        UrlCatcher catcher;
        OSServiceUtils::setDesktopOpenerForTest([&catcher](const QString& opened) {
            catcher.open(QUrl::fromLocalFile(opened));
            return true;
        });
        bool windowHidden = false;
        QStringList names;
        QStringList cut;
        OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
            if (dialog->metaObject()->className() != QByteArray("RecordHistoryDlg"))
                return std::nullopt;
            windowHidden = !m_base->isVisible();
            cut = cutTexts(dialog);
            auto* list = dialog->findChild<HistoryFileListWidget*>();
            if (list)
                QTest::qWaitFor([list] { return !list->isLoading(); });
            for (int i = 0; list && i < list->count(); ++i)
                names << QFileInfo(list->item(i)->data(HistoryFileListWidget::PathRole).toString()).fileName();
            if (list && list->count() > 0) {
                list->setCurrentRow(0);
                if (HistoryFileListItemWidget* row = list->madeRowWidget(list->item(0))) {
                    row->form()->btnPreview->setEnabled(true);
                    row->form()->btnPreview->click();
                }
            }
            return 0;
        });
        // The link opens the history on release.
        QLabel* link = tool->form()->label;
        QTest::mousePress(link, Qt::LeftButton);
        QVERIFY(!tool->isShowHistory());
        QTest::mouseRelease(link, Qt::LeftButton);
        OSServiceUtils::setDesktopOpenerForTest({});

        QVERIFY(windowHidden);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        QVERIFY(m_base->isVisible());
        QCOMPARE(names, QStringList{QStringLiteral("Video_20261213.mp4")});
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
    }

    // The display list's popup rows: the skin's colours, and the delegate's own where
    // the skin gives none (never the invalid colours, which paint the rows black).
    void displayList_rowsTakeTheSkinsColours()
    {
        auto delegate = [this] { return qobject_cast<OvComboboxViewItemDelegate*>(ui()->cmbDisplay->itemDelegate()); };
        QVERIFY(delegate());
        for (const QColor& c : {delegate()->textColorH(), delegate()->textColorN(), delegate()->bacColorH(),
                                delegate()->bacColorN()})
            QVERIFY(c.isValid());
        applySkin();
        m_base->on_changeSkin();
        QCOMPARE(delegate()->textColorH(), QColor("#ffffff"));
        QCOMPARE(delegate()->textColorN(), QColor("#2b2f36"));
        QCOMPARE(delegate()->bacColorH(), QColor("#2f7cf6"));
        QCOMPARE(delegate()->bacColorN(), QColor("#ffffff"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
