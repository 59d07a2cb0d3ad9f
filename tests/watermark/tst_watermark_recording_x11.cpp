// End to end with the real engine on a private X server: watermarks made through the
// manager are stamped into a recording exactly where the placement rule puts them.
// The screen shows flat grey; a solid magenta 80 x 40 picture is imported, placed at
// the bottom right (margins 60), opacity 100, no shadow, and applied; 2 s of a
// 640 x 360 region are recorded and a middle frame is decoded: the mark's rectangle
// is magenta and a band around it grey. Then a second watermark is applied and the
// first deleted with a Yes on closing: the recording stamps what the menu names.
#include "watermark/dlgwatermarkmanage/dlgwatermarkmanage.h"

#include "watermark/dlgwatermarkmanage/dlgscreeneditwatermark.h"
#include "watermark/dlgwatermarkmanage/watermarkeditorframe.h"

#include "core/utils.h"
#include "engine/capengine.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"
#include "watermark/watermarkdatamanage.h"
#include "watermark/whatermarkmenulistitem.h"
#include "watermark/wmcustomlistwidget.h"

#include "filepanelanswers.h"
#include "xtestinput.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <atomic>

namespace {

struct Callback : CRecoderCallback
{
    std::atomic<int> errors{0};
    void OnError(SRErrorCode) override { ++errors; }
    void OnRecordingRegionBeginDrag() override {}
    void OnRecordingRegionEndDrag(CRect) override {}
};

const QSize kRegion(640, 360);
const QColor kGrey(0x80, 0x80, 0x80);

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class WatermarkRecordingTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void appliedWatermark_isStampedWhereItWasPlaced();
    void afterDeletingAndYes_recordingStampsWhatTheMenuNames();
    void placeDraggedOverRegionCapture_isStampedThere();

private:
    // Through the manager: a new picture watermark from a solid fixture at a preset
    // place, applied; the owner's part (make it current) as the tool bar does it.
    void applyNewPicture(const QColor& colour, int place);
    // Records the region and returns a decoded frame from its middle.
    QImage recordFrame(const QString& name);
    void checkStamped(const QImage& frame, const QColor& colour);
    void settle(DlgWatermarkManage& dlg);

    QTemporaryDir m_dir;
    QWidget m_grey;
    QStringList m_answers;
    QStringList m_titles;
};

void WatermarkRecordingTest::initTestCase()
{
    QCOMPARE(scInitialize(), 0);
    m_grey.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    m_grey.setStyleSheet(QStringLiteral("background: #808080"));
    m_grey.setGeometry(0, 0, kRegion.width() + 40, kRegion.height() + 40);
    m_grey.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_grey));
    answerFilePanelsFrom(m_answers, m_titles);
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    store->m_lstWaterMark.clear();
    store->onLoadDefultWaterMarkData();
    store->m_nCurIndex = -1;
}

void WatermarkRecordingTest::cleanupTestCase()
{
    Utils::setFileDialogHook(nullptr);
    scUninitialize();
}

void WatermarkRecordingTest::settle(DlgWatermarkManage& dlg)
{
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(5);
        QTRY_VERIFY(!dlg.isEffectPassRunning());
    }
}

void WatermarkRecordingTest::applyNewPicture(const QColor& colour, int place)
{
    QImage picture(80, 40, QImage::Format_ARGB32);
    picture.fill(colour);
    const QString fixture = m_dir.filePath(colour.name().mid(1) + QStringLiteral(".png"));
    QVERIFY(picture.save(fixture));
    m_answers << fixture;

    DlgWatermarkManage dlg;
    dlg.onInitUI();
    dlg.move(800, 100); // beside the recorded region
    dlg.show();
    settle(dlg);
    dlg.form()->btnUsePng->click();
    settle(dlg);
    dlg.onBtnAddClicked(); // "New" on the picture page opens the chooser
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.addTimer()->isActive(), 2000);
    settle(dlg);
    QCOMPARE(dlg.pictureRecord().m_strWaterMarkPath.isEmpty(), false);
    QCOMPARE(QImage(dlg.pictureRecord().m_strWaterMarkPath).size(), QSize(80, 40));
    dlg.form()->png.pos[place]->click();
    QCOMPARE(dlg.pictureRecord().m_nOpacity, 100);
    QVERIFY(!dlg.pictureRecord().m_shadowParam.m_bShadow);
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.onBtnApplyClicked();
    QVERIFY(finished.wait(5000));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    store->m_nCurIndex = dlg.m_nAppliedIndex;
    store->saveCurWaterMarkEditImg(store->m_nCurIndex);
}

QImage WatermarkRecordingTest::recordFrame(const QString& name)
{
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    if (!store->useWaterMark(kRegion))
        return QImage();
    VideoOpt video{};
    video.rect = CRect{0, 0, double(kRegion.width()), double(kRegion.height())};
    video.fps = 20;
    video.codec = 1;
    video.quality = 3;
    AudioOpt audio{};
    audio.codec = 1;
    audio.quality = 3;
    audio.channels = 2;
    const QString file = m_dir.filePath(name + QStringLiteral(".mp4"));
    Callback cb;
    {
        CBasePtr<CScreenRecoderObject> rec = scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), video,
                                                           audio, MouseOpt{}, false, WindowList_None, nullptr, 0,
                                                           nullptr, 0);
        SetWatermark(nullptr, 0, 0, 0, 0);
        if (!rec)
            return QImage();
        rec->Start();
        QTest::qWait(2000);
    }
    if (cb.errors)
        return QImage();
    const QString frame = m_dir.filePath(name + QStringLiteral(".png"));
    if (QProcess::execute(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-ss", "1.0", "-i", file, "-frames:v", "1", frame}) != 0)
        return QImage();
    return QImage(frame);
}

void WatermarkRecordingTest::checkStamped(const QImage& frame, const QColor& colour)
{
    QCOMPARE(frame.size(), kRegion);
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    const WaterMarkData& current = store->m_lstWaterMark.at(store->m_nCurIndex);
    const QRect mark = store->onCalculationRect(QRect(QPoint(0, 0), kRegion), QSize(80, 40), &current);
    QCOMPARE(mark.size(), QSize(80, 40));
    // Inner pixels (the codec blurs the edge) in the mark's colour, a band round it grey.
    for (int y = mark.top() + 4; y <= mark.bottom() - 4; y += 4)
        for (int x = mark.left() + 4; x <= mark.right() - 4; x += 4)
            QVERIFY2(near(frame.pixelColor(x, y), colour, 40),
                     qPrintable(QStringLiteral("(%1,%2) %3").arg(x).arg(y).arg(frame.pixelColor(x, y).name())));
    const QRect band = mark.adjusted(-8, -8, 8, 8);
    for (int x = band.left(); x <= band.right(); x += 4) {
        for (int y : {band.top(), band.bottom()}) {
            if (QRect(QPoint(0, 0), kRegion).contains(x, y))
                QVERIFY2(near(frame.pixelColor(x, y), kGrey, 24),
                         qPrintable(QStringLiteral("(%1,%2) %3").arg(x).arg(y).arg(frame.pixelColor(x, y).name())));
        }
    }
}

void WatermarkRecordingTest::appliedWatermark_isStampedWhereItWasPlaced()
{
    applyNewPicture(Qt::magenta, PosRB);
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    QCOMPARE(store->m_lstWaterMark.at(store->m_nCurIndex).m_lstMargin, (QList<int>{-1, 60, 60, -1}));
    const QImage frame = recordFrame(QStringLiteral("bottom-right"));
    QVERIFY(!frame.isNull());
    checkStamped(frame, Qt::magenta);
    QCOMPARE(store->onCalculationRect(QRect(QPoint(0, 0), kRegion), QSize(80, 40),
                                      &store->m_lstWaterMark.at(store->m_nCurIndex)),
             QRect(501, 261, 80, 40));
}

void WatermarkRecordingTest::afterDeletingAndYes_recordingStampsWhatTheMenuNames()
{
    // The magenta mark (index 2) stays; a green one at the top left (index 3) is applied.
    applyNewPicture(Qt::green, PosLT);
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    QCOMPARE(store->m_nCurIndex, 3);
    // The magenta one, before it in the list, is deleted; closing asks and Yes keeps it.
    DlgWatermarkManage dlg;
    dlg.onInitUI();
    dlg.move(800, 100);
    dlg.show();
    settle(dlg);
    WMCustomListWidget* list = dlg.form()->png.listWidget;
    for (int row = 0; row < list->count(); ++row)
        if (list->rowAt(row)->cusData().toInt() == 2)
            list->rowAt(row)->setListItemClicked();
    settle(dlg);
    dlg.onBtnDeleteClicked();
    settle(dlg);
    OvTest::queueAnswers({int(QMessageBox::Yes)});
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.close();
    QVERIFY(finished.wait(5000));
    QCOMPARE(store->m_lstWaterMark.size(), 3);
    QCOMPARE(store->m_nCurIndex, 2);
    QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("WatermarkIndex")).toInt(), 2);
    const QImage frame = recordFrame(QStringLiteral("after-delete"));
    QVERIFY(!frame.isNull());
    checkStamped(frame, Qt::green);
}

void WatermarkRecordingTest::placeDraggedOverRegionCapture_isStampedThere()
{
    // The green mark (current, top left at 60, 60) is moved by (100, 50) in the position
    // editor laid over a region captured by the engine's custom-region selection.
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    QCOMPARE(store->m_lstWaterMark.at(store->m_nCurIndex).m_lstMargin, (QList<int>{60, -1, -1, 60}));
    DlgWatermarkManage dlg;
    dlg.onInitUI();
    dlg.move(800, 100);
    dlg.show();
    settle(dlg);
    QVERIFY(dlg.isPngPage());
    QRect editorItem;
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        auto* editor = qobject_cast<DlgScreenEditWaterMark*>(d);
        if (!editor)
            return std::nullopt;
        WatermarkEditorFrame* canvas = editor->getScreenEditWaterMarkFrame();
        if (!QTest::qWaitFor([canvas] { return canvas->itemRect().isValid(); }, 5000))
            return 0;
        editorItem = canvas->itemRect();
        const QPoint from = editorItem.center();
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, from + QPoint(50, 25));
        QTest::mouseMove(canvas, from + QPoint(100, 50));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + QPoint(100, 50));
        return 1;
    });
    const QList<QWidget*> before = QApplication::topLevelWidgets();
    dlg.onBtnPreviewClicked();
    QVERIFY(!dlg.isVisible());
    // The engine's selection overlay covers the screen once it has frozen it.
    const QRect screen = QApplication::primaryScreen()->geometry();
    QVERIFY(QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w->isVisible() && w->geometry().contains(screen) && w->windowHandle()
                && w->windowHandle()->isExposed())
                return true;
        return false;
    }, 10000));
    QTest::qWait(200);
    XTestInput input;
    input.drag(QPoint(0, 0), QPoint(kRegion.width(), kRegion.height()));
    QTRY_VERIFY_WITH_TIMEOUT(dlg.isVisible(), 10000); // back after the editor's OK
    QCOMPARE(dlg.captureRect(), QRect(QPoint(0, 0), kRegion));
    QCOMPARE(editorItem, QRect(60, 60, 80, 40));
    const QList<int> margins = dlg.pictureRecord().m_lstMargin;
    QCOMPARE(margins.size(), 4);
    QVERIFY2(qAbs(margins.at(0) - 110) <= 2 && qAbs(margins.at(3) - 160) <= 2 && margins.at(1) == -1
                 && margins.at(2) == -1,
             qPrintable(QStringLiteral("%1;%2;%3;%4").arg(margins.at(0)).arg(margins.at(1)).arg(margins.at(2)).arg(margins.at(3))));
    OvTest::setExecHandler(nullptr);
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.onBtnApplyClicked();
    QVERIFY(finished.wait(5000));
    store->m_nCurIndex = dlg.m_nAppliedIndex;
    store->saveCurWaterMarkEditImg(store->m_nCurIndex);
    const QImage frame = recordFrame(QStringLiteral("dragged"));
    QVERIFY(!frame.isNull());
    checkStamped(frame, Qt::green);
    const QRect placed = store->onCalculationRect(QRect(QPoint(0, 0), kRegion), QSize(80, 40),
                                                  &store->m_lstWaterMark.at(store->m_nCurIndex));
    QVERIFY2((placed.topLeft() - QPoint(160, 110)).manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(placed.left()).arg(placed.top())));
}

QTEST_MAIN(WatermarkRecordingTest)
#include "tst_watermark_recording_x11.moc"
