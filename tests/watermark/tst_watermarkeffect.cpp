// The effect worker and the waits around it: the drop shadow grows the
// picture by twice each offset and lies under it, opacity is applied, the
// worker gives exactly what the direct image operations give, it works on
// copies of its inputs, a missing picture writes nothing, and the store waits
// for it in a nested loop or behind the progress dialog, even when that
// dialog is closed early.
#include "watermark/applywmeditthread.h"
#include "watermark/watermarkdatamanage.h"

#include "core/utils.h"
#include "framework/ovtesthooks.h"
#include "widgets/progressdialog.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

namespace {

QString currentPicture()
{
    return Utils::getAppDataLocation() + QStringLiteral("/WaterMark/CurWaterMarkImg.png");
}

QImage argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

ShadowParam shadow(int x, int y, int blur, QColor colour = QColor(0, 0, 0))
{
    ShadowParam s;
    s.m_bShadow = true;
    s.m_OffsetX = x;
    s.m_OffsetY = y;
    s.m_Blur = blur;
    s.m_clrShadow = colour;
    return s;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Starts the worker and waits for its end without blocking the event loop.
bool runToEnd(ApplyWMEditThread& worker)
{
    QSignalSpy finished(&worker, &QThread::finished);
    worker.start();
    return finished.wait(10000) && worker.wait(10000);
}

} // namespace

class TstWaterMarkEffect : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_picture;   // 200 x 100: opaque red, with a transparent 20-pixel frame

    WaterMarkData record(int opacity, const ShadowParam& s)
    {
        WaterMarkData d;
        d.m_strWaterMarkPath = m_picture;
        d.m_nOpacity = opacity;
        d.m_shadowParam = s;
        return d;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QImage image(200, 100, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 20; y < 80; ++y)
            for (int x = 20; x < 180; ++x)
                image.setPixel(x, y, qRgba(220, 20, 20, 255));
        m_picture = m_dir.path() + QStringLiteral("/mark.png");
        QVERIFY(image.save(m_picture));
        WaterMarkDataManage::instance();
    }

    void init()
    {
        OvTest::reset();
        QFile::remove(currentPicture());
    }

    void shadowGrowsThePicture_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("blur");
        QTest::addColumn<QSize>("size");
        QTest::newRow("offsets 10 and 5") << 10 << 5 << 2 << QSize(220, 110);
        QTest::newRow("no offset") << 0 << 0 << 4 << QSize(200, 100);
        QTest::newRow("large blur does not grow it") << 3 << 3 << 30 << QSize(206, 106);
        QTest::newRow("negative offsets count as none") << -6 << -2 << 0 << QSize(200, 100);
    }

    void shadowGrowsThePicture()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, blur);
        QFETCH(QSize, size);
        const QImage out = WaterMarkDataManage::applyEffectToImage(QImage(m_picture), shadow(x, y, blur));
        QCOMPARE(out.size(), size);
    }

    void shadowLiesUnderThePicture()
    {
        const QImage source = argb(QImage(m_picture));
        const QImage out = argb(WaterMarkDataManage::applyEffectToImage(source, shadow(10, 5, 0, QColor(0, 0, 255))));
        QCOMPARE(out.size(), QSize(220, 110));
        // The picture itself sits on a border as wide as each offset, unchanged.
        for (const QPoint p : {QPoint(20, 20), QPoint(100, 50), QPoint(179, 79)})
            QCOMPARE(out.pixel(p + QPoint(10, 5)), source.pixel(p));
        // Its shadow is the picture's shape moved by the offset once more, in
        // the shadow colour, where the picture does not cover it.
        QCOMPARE(out.pixel(195, 50), qRgba(0, 0, 255, 255));   // right of the picture
        QCOMPARE(out.pixel(100, 87), qRgba(0, 0, 255, 255));   // below it
        // Outside both: transparent.
        QCOMPARE(qAlpha(out.pixel(2, 2)), 0);
        QCOMPARE(qAlpha(out.pixel(219, 109)), 0);
    }

    void blurSoftensTheShadowEdge()
    {
        const QImage sharp = argb(WaterMarkDataManage::applyEffectToImage(QImage(m_picture), shadow(10, 10, 0)));
        const QImage soft = argb(WaterMarkDataManage::applyEffectToImage(QImage(m_picture), shadow(10, 10, 8)));
        // Just outside the shadow's right edge (column 200 + 10 + 10 = 220 is
        // the first outside it): nothing when sharp, some shadow when blurred.
        const QPoint outside(2 * 10 + 180 + 2, 2 * 10 + 50);
        QCOMPARE(qAlpha(sharp.pixel(outside)), 0);
        QVERIFY(qAlpha(soft.pixel(outside)) > 0);
        QVERIFY(qAlpha(soft.pixel(outside)) < 255);
    }

    void noShadowOrNullPicture()
    {
        ShadowParam off = shadow(10, 10, 3);
        off.m_bShadow = false;
        const QImage source(m_picture);
        QCOMPARE(WaterMarkDataManage::applyEffectToImage(source, off), source);
        QVERIFY(WaterMarkDataManage::applyEffectToImage(QImage(), shadow(10, 10, 3)).isNull());
    }

    void opacity_data()
    {
        QTest::addColumn<double>("opacity");
        QTest::addColumn<int>("alpha");
        QTest::newRow("half") << 0.5 << 128;
        QTest::newRow("a fifth") << 0.2 << 51;
        QTest::newRow("none") << 0.0 << 0;
        QTest::newRow("full") << 1.0 << 255;
    }

    void opacity()
    {
        QFETCH(double, opacity);
        QFETCH(int, alpha);
        const QImage out = argb(WaterMarkDataManage::onApplyOpacityImg(QImage(m_picture), opacity));
        QCOMPARE(out.size(), QSize(200, 100));
        const QRgb p = out.pixel(100, 50);
        QVERIFY2(qAbs(qAlpha(p) - alpha) <= 1, qPrintable(QString::number(qAlpha(p))));
        if (alpha > 10)
            QVERIFY(qAbs(qRed(p) - 220) <= 3);
        QCOMPARE(qAlpha(out.pixel(5, 5)), 0);
    }

    void workerMatchesDirectOperations_data()
    {
        QTest::addColumn<bool>("shadowOn");
        QTest::addColumn<double>("opacity");
        QTest::newRow("shadow and opacity") << true << 0.4;
        QTest::newRow("shadow only") << true << 1.0;
        QTest::newRow("opacity only") << false << 0.75;
    }

    void workerMatchesDirectOperations()
    {
        QFETCH(bool, shadowOn);
        QFETCH(double, opacity);
        ShadowParam s = shadow(12, 7, 5, QColor(10, 200, 30));
        s.m_bShadow = shadowOn;
        QImage direct(m_picture);
        if (shadowOn)
            direct = WaterMarkDataManage::applyEffectToImage(direct, s);
        if (opacity != 1.0)
            direct = WaterMarkDataManage::onApplyOpacityImg(direct, opacity);

        ApplyWMEditThread worker;
        worker.onSetParam(m_picture, s, opacity, false);
        QVERIFY(runToEnd(worker));
        QCOMPARE(argb(worker.getImgEdited()), argb(direct));
        QVERIFY(worker.getSavePath().isEmpty());
        QVERIFY(!QFile::exists(currentPicture()));
    }

    void workerUsesCopiesOfItsInputs()
    {
        // The manager keeps editing its record while the worker runs: the
        // worker must see the values of the moment it was set up.
        ShadowParam s = shadow(10, 5, 2);
        ApplyWMEditThread worker;
        worker.onSetParam(m_picture, s, 1.0, false);
        s.m_OffsetX = 40;
        s.m_bShadow = false;
        QVERIFY(runToEnd(worker));
        QCOMPARE(worker.getImgEdited().size(), QSize(220, 110));

        QImage finished(30, 30, QImage::Format_ARGB32);
        finished.fill(Qt::blue);
        ApplyWMEditThread saver;
        saver.onSetSaveImgEdited(finished);
        finished.fill(Qt::yellow);
        QVERIFY(runToEnd(saver));
        QCOMPARE(saver.getSavePath(), currentPicture());
        QCOMPARE(QImage(currentPicture()).pixel(3, 3), QColor(Qt::blue).rgba());
    }

    void workerSavesTheCurrentPicture()
    {
        QVERIFY(QFile(currentPicture()).open(QIODevice::WriteOnly));   // a stale one
        ApplyWMEditThread worker;
        worker.onSetParam(m_picture, shadow(4, 4, 1), 0.5, true);
        QVERIFY(runToEnd(worker));
        QCOMPARE(worker.getSavePath(), currentPicture());
        QCOMPARE(argb(QImage(currentPicture())), argb(worker.getImgEdited()));
    }

    void missingPictureWritesNothing()
    {
        ApplyWMEditThread worker;
        worker.onSetParam(m_dir.path() + QStringLiteral("/gone.png"), shadow(4, 4, 1), 0.5, true);
        QVERIFY(runToEnd(worker));
        QVERIFY(worker.getImgEdited().isNull());
        QVERIFY(worker.getSavePath().isEmpty());
        QVERIFY(!QFile::exists(currentPicture()));
    }

    void storeWaitsInANestedLoop()
    {
        WaterMarkData d = record(60, shadow(6, 3, 2));
        const QImage expected = WaterMarkDataManage::onApplyOpacityImg(
            WaterMarkDataManage::applyEffectToImage(QImage(m_picture), d.m_shadowParam), 0.6);
        const QImage out = WaterMarkDataManage::instance()->onApplyImgEditParamThread(&d, true, nullptr);
        QCOMPARE(argb(out), argb(expected));
        QCOMPARE(argb(QImage(currentPicture())), argb(expected));
        QVERIFY(OvTest::execLog().isEmpty());   // no dialog without a parent
    }

    void storeWaitsBehindTheProgressDialog()
    {
        QWidget parent;
        parent.show();
        WaterMarkData d = record(80, shadow(6, 3, 2));
        const QImage out = WaterMarkDataManage::instance()->onApplyImgEditParamThread(&d, false, &parent);
        QCOMPARE(out.size(), QSize(212, 106));
        const QList<OvTest::ExecRecord> runs = OvTest::execLog();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().className, QStringLiteral("ProgressDialog"));
        QCOMPARE(runs.first().answer, int(QDialog::Accepted));   // closed by the worker's end
        QVERIFY(!QFile::exists(currentPicture()));
    }

    void dialogClosedEarlyStillWaitsForTheWorker()
    {
        // Escape (here: the test seam) ends the dialog before the worker: the
        // store must still wait for the result rather than read it half made.
        OvTest::setExecHandler([](QDialog*) { return std::optional<int>(0); });
        QWidget parent;
        parent.show();
        WaterMarkData d = record(50, shadow(20, 20, 30));
        const QImage expected = WaterMarkDataManage::onApplyOpacityImg(
            WaterMarkDataManage::applyEffectToImage(QImage(m_picture), d.m_shadowParam), 0.5);
        const QImage out = WaterMarkDataManage::instance()->onApplyImgEditParamThread(&d, true, &parent);
        QCOMPARE(argb(out), argb(expected));
        QCOMPARE(argb(QImage(currentPicture())), argb(expected));
        QCOMPARE(OvTest::execLog().size(), 1);
        QCOMPARE(OvTest::execLog().first().answer, 0);
    }

    void plainPictureIsCopiedWithoutWorker()
    {
        QWidget parent;
        WaterMarkData d = record(100, shadow(6, 3, 2));
        d.m_shadowParam.m_bShadow = false;
        const QImage out = WaterMarkDataManage::instance()->onApplyImgEditParamThread(&d, true, &parent);
        QVERIFY(out.isNull());
        QCOMPARE(readBytes(currentPicture()), readBytes(m_picture));
        QVERIFY(OvTest::execLog().isEmpty());
    }

    void savingAFinishedPicture()
    {
        QImage finished(64, 48, QImage::Format_ARGB32);
        finished.fill(QColor(1, 2, 3, 200));
        WaterMarkDataManage::instance()->onSaveImgEditedThread(&finished, nullptr);
        QVERIFY(!QFile::exists(currentPicture()));   // nothing without a parent

        QWidget parent;
        parent.show();
        OvTest::setExecHandler([](QDialog* dialog) -> std::optional<int> {
            auto* progress = qobject_cast<ProgressDialog*>(dialog);
            if (progress && progress->messageText() != QStringLiteral("Creating and saving watermark, please wait..."))
                return 5;   // marks a wrong message in the log
            return std::nullopt;
        });
        WaterMarkDataManage::instance()->onSaveImgEditedThread(&finished, &parent);
        QCOMPARE(argb(QImage(currentPicture())), argb(finished));
        QCOMPARE(OvTest::execLog().size(), 1);
        QCOMPARE(OvTest::execLog().first().answer, int(QDialog::Accepted));
    }
};

QTEST_MAIN(TstWaterMarkEffect)
#include "tst_watermarkeffect.moc"
