// ScreenRecorder on the real engine and a private X server: drawing on a recording
// through the recorder's canvas calls, with the pointer driven by XTEST as a user's hand
// would. The decoded file shows the drawing from the stroke until Undo, in place, and the
// desktop's own colours everywhere else.
#include "capture/devicemanager.h"
#include "capture/screenrecorder.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "drawnrecording.h"
#include "xtestinput.h"

#include "engine/capengine.h"
#include "framework/ovtesthooks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QColor kGround(0x80, 0x80, 0x80);
const QColor kSquare(0x20, 0x40, 0xE0);
const QRect kRegion(100, 100, 640, 320);       // the recorded region, screen coordinates (DrawnRecording)
const QRect kSquareRect(600, 150, 80, 80);     // a mark of the desktop inside it

// The desktop: a plain ground with one square, over the whole screen once made.
class Desktop : public QWidget
{
public:
    Desktop() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kGround);
        p.fillRect(kSquareRect, kSquare);
    }
};
} // namespace

class TestScreenRecorderX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(m_dir.isValid());
        QCOMPARE(scInitialize(), 0);
        OvTest::setStrict(true);
    }
    void cleanupTestCase()
    {
        ScreenRecorder::release();
        RecordParameter::release();
        DeviceManager::release();
        SignalsTransfer::release();
        scUninitialize();
    }

    // Catches: canvas calls that never reach the recording's canvas, drawings missing
    // from the frames or left in them after Undo, the canvas overlay itself recorded.
    void drawingOnARecording_isInTheFramesUntilUndone()
    {
        Desktop desktop;
        QVERIFY(QTest::qWaitForWindowExposed(&desktop));
        chooseSilentRegionRecording();
        RecordParameter* p = RecordParameter::instance();
        p->setMouseRecorder(false);
        p->setMouseShow(false);
        p->setMouseClick(RP_CLICK_NONE);

        ScreenRecorder* recorder = ScreenRecorder::instance();
        QVERIFY(recorder->checkTempfilePath());
        QVERIFY(recorder->recordVideo());
        QVERIFY(!recorder->isCanvas());   // nothing to draw on before the recording runs
        recorder->onUndo();               // and nothing happens
        recorder->start();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(recorder->isCanvas());
        QTest::qWait(800);

        recorder->onStartCanvs(kShapeRectangle, 16, 4, Qt::red, Qt::white, "DejaVu Sans", 1);
        m_input.moveTo(QPoint(150, 150));
        QTest::qWait(150);   // the tool takes the pointer once it is over the region
        m_input.drag(QPoint(150, 150), QPoint(350, 300));
        QTRY_VERIFY(recorder->isCanUndo());
        const double drawnAt = clock.elapsed() / 1000.0;
        recorder->onStopCanvs();
        m_input.moveTo(QPoint(1000, 700));
        QTest::qWait(1200);
        recorder->onUndo();
        QTRY_VERIFY(!recorder->isCanUndo());
        QVERIFY(recorder->isCanRedo());
        const double undoneAt = clock.elapsed() / 1000.0;
        QTest::qWait(1000);
        const QString file = recorder->getTmpFilePath();
        recorder->stop();
        int error = 0;
        QVERIFY(!recorder->recordError(error));

        const QString wrong = DrawnRecording::fault(file, drawnAt, undoneAt, m_dir.path(), kGround, kSquare);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Catches: the click effect or the highlight drawn round the pointer while "Record
    // mouse cursor" is off (they are its options). The row with the cursor on shows the
    // same check sees a pointer when one is drawn.
    void pointerSwitch_decidesWhetherAnythingOfThePointerIsRecorded_data()
    {
        QTest::addColumn<bool>("cursor");
        QTest::newRow("cursor off: nothing of the pointer") << false;
        QTest::newRow("cursor on: pointer, highlight and click mark") << true;
    }
    void pointerSwitch_decidesWhetherAnythingOfThePointerIsRecorded()
    {
        QFETCH(bool, cursor);
        Desktop desktop;
        QVERIFY(QTest::qWaitForWindowExposed(&desktop));
        chooseSilentRegionRecording();
        // Every effect of the pointer on, in colours far from the desktop's.
        RecordParameter* p = RecordParameter::instance();
        p->setMouseRecorder(cursor);
        p->setMouseShow(true);
        p->setMouseClick(RP_CLICK_STATUS);
        p->setMouseColor(QColor(Qt::red), QColor(Qt::green));

        const QPoint hand(300, 250);   // on screen; (200, 150) in the frame
        m_input.moveTo(hand);
        ScreenRecorder* recorder = ScreenRecorder::instance();
        QVERIFY(recorder->checkTempfilePath());
        QVERIFY(recorder->recordVideo());
        recorder->start();
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(600);
        const double pressedAt = clock.elapsed() / 1000.0;
        m_input.press();
        QTest::qWait(1200);
        const double releasedAt = clock.elapsed() / 1000.0;
        m_input.release();
        QTest::qWait(600);
        const QString file = recorder->getTmpFilePath();
        recorder->stop();
        int error = 0;
        QVERIFY(!recorder->recordError(error));

        // A frame while the button is held and one after: round the pointer, within the
        // highlight's reach and a margin, either all desktop or not.
        const QPoint inFrame = hand - kRegion.topLeft();
        for (const double at : {(pressedAt + releasedAt) / 2, releasedAt + 0.4}) {
            const QString png = m_dir.filePath(QStringLiteral("pointer%1.png").arg(int(at * 1000)));
            QProcess::execute("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(at), "-i", file,
                                         "-frames:v", "1", png});
            const QImage frame(png);
            QVERIFY2(!frame.isNull(), qPrintable(file));
            QCOMPARE(frame.size(), kRegion.size());
            int drawn = 0;
            QString first;
            for (int dy = -32; dy <= 32; dy += 2) {
                for (int dx = -32; dx <= 32; dx += 2) {
                    const QPoint at = inFrame + QPoint(dx, dy);
                    if (DrawnRecording::near(frame.pixelColor(at), kGround, 30))
                        continue;
                    if (first.isEmpty())
                        first = QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
                    ++drawn;
                }
            }
            if (cursor)
                QVERIFY2(drawn > 100, qPrintable(QStringLiteral("%1 s: only %2 pixels drawn").arg(at).arg(drawn)));
            else
                QVERIFY2(drawn == 0, qPrintable(QStringLiteral("%1 s: %2 pixels of the pointer, first at %3")
                                                    .arg(at).arg(drawn).arg(first)));
        }
    }

private:
    // kRegion of the screen at 25 fps into MP4, no sound, no camera, no boundary, fixed.
    static void chooseSilentRegionRecording()
    {
        RecordParameter* p = RecordParameter::instance();
        p->setVideoRect(kRegion);
        p->setVideoOpt(25, RP_CODEC_H264, RP_QUALITY_HIGH);
        p->setUsedVideoFmt(RP_FMT_MP4);
        p->chooseVideoContent(true);
        p->setSysAudioEnable(false);
        p->setMicEnable(false);
        p->setAroundMouse(false);
        p->setFollowMouse(false);
        p->setMoveRegion(false);
        p->setWindowRecord(false);
        p->setExcludeFloatBar(false);
        p->setCamerastream(false);
        p->setShowBoundary(false);
    }

    QTemporaryDir m_dir;
    XTestInput m_input;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestScreenRecorderX11 test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_screenrecorder_x11.moc"
