// Placing and handing over the current watermark: the rectangle for the nine
// positions, free sides, marks too large for the frame and the 4K reference
// frame; what the capture engine is given for no watermark, a picture and a
// text; text rendering into the user's private temporary folder; picture
// names, deleting imported pictures, names for the menu and popup placement.
#include "watermark/watermarkdatamanage.h"

#include "core/utils.h"
#include "engine/fake/fakeengine.h"
#include "framework/ovproductinfo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QImageReader>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <limits>

namespace {

// Ends in a slash, so callers append a bare file name.
QString folder()
{
    return Utils::getAppDataLocation() + QStringLiteral("/WaterMark/");
}

// The one finished picture. The store renders or copies the current mark to this path and gives
// the engine this path, not that of the user's own file.
QString currentPicture()
{
    return folder() + QStringLiteral("CurWaterMarkImg.png");
}

// Position, item size, opacity and shadow keep their defaults. Several expected rectangles depend
// on that: no side but right and bottom is fixed, both at 60.
WaterMarkData pictureMark(const QString& path)
{
    WaterMarkData d;
    d.m_strWaterMarkName = QStringLiteral("Picture");
    d.m_strWaterMarkPath = path;
    return d;
}

} // namespace

// The tests fill the singleton store directly, call it, and read from FakeEngine what the capture
// engine was told. The finished picture on disk is a second shared state, because useWaterMark
// takes it as it stands if it exists.
class TstWaterMarkRender : public QObject
{
    Q_OBJECT

private:
    // Holds the source pictures and deletes them together with the test object.
    QTemporaryDir m_dir;
    QString m_picture;   // 200 x 100
    // The store is a singleton and is not owned here.
    WaterMarkDataManage* m_store = nullptr;

    QString makePicture(const QString& name, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        // An empty path reports a failed save, so the caller can check it.
        return image.save(path) ? path : QString();
    }

    // The only SetWatermark call of the last useWaterMark.
    QVariantList engineCall(FakeEngine& fake)
    {
        const QList<QVariantList> calls = fake.calls(QStringLiteral("SetWatermark"));
        // Anything but exactly one call gives an empty list. The callers' size check of 5 (path,
        // x, y, width, height) therefore also proves that the engine was told once and not twice.
        if (calls.size() != 1)
            return {};
        return calls.first();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_picture = makePicture(QStringLiteral("mark.png"), QSize(200, 100), QColor(200, 30, 30));
        QVERIFY(!m_picture.isEmpty());
        m_store = WaterMarkDataManage::instance();
    }

    // Runs before each test and each data row. The finished picture must go as well, or the next
    // test would be given the previous mark's rendering.
    void init()
    {
        m_store->m_lstWaterMark.clear();
        m_store->m_nCurIndex = -1;
        QFile::remove(currentPicture());
    }

    void calculationRect_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("itemSize");
        QTest::addColumn<QList<int>>("margins");   // top, right, bottom, left
        QTest::addColumn<QRect>("expected");
        // The expected numbers follow one rule for the right and bottom sides: frame size less
        // margin less mark size plus 1. With a right margin of 60 that is 1920 - 60 - 200 + 1 =
        // 1661, so the mark's last column is 1860.
        const QRect hd(0, 0, 1920, 1080);
        const QSize pic(200, 100);
        // A negative size stands for the picture's own size.
        const QSize own(-1, -1);
        // Margins are distances from the frame's edges; -1 leaves a side free.
        QTest::newRow("bottom right (default)") << hd << pic << own << QList<int>{-1, 60, 60, -1}
                                                << QRect(1661, 921, 200, 100);
        QTest::newRow("top left") << hd << pic << own << QList<int>{10, -1, -1, 10} << QRect(10, 10, 200, 100);
        // Right margin 20: 1920 - 20 - 200 + 1 = 1701. A top margin is used as the y value
        // directly.
        QTest::newRow("top right") << hd << pic << own << QList<int>{10, 20, -1, -1} << QRect(1701, 10, 200, 100);
        QTest::newRow("bottom left") << hd << pic << own << QList<int>{-1, -1, 30, 40} << QRect(40, 951, 200, 100);
        // With left and right both free the mark is centred between the frame's first and last
        // column: (1919 - 200) / 2 = 859, rounded down.
        QTest::newRow("top centre") << hd << pic << own << QList<int>{10, -1, -1, -1} << QRect(859, 10, 200, 100);
        QTest::newRow("bottom centre") << hd << pic << own << QList<int>{-1, -1, 30, -1} << QRect(859, 951, 200, 100);
        // The same for the height: (1079 - 100) / 2 = 489, rounded down.
        QTest::newRow("left middle") << hd << pic << own << QList<int>{-1, -1, -1, 40} << QRect(40, 489, 200, 100);
        QTest::newRow("right middle") << hd << pic << own << QList<int>{-1, 20, -1, -1} << QRect(1701, 489, 200, 100);
        QTest::newRow("centre (all sides free)") << hd << pic << own << QList<int>{-1, -1, -1, -1}
                                                 << QRect(859, 489, 200, 100);
        // Bottom wins over top, left over right.
        QTest::newRow("all four sides") << hd << pic << own << QList<int>{10, 20, 30, 40} << QRect(40, 951, 200, 100);
        // The margins are applied to the item size: 1920 - 60 - 300 + 1 = 1561 and 1080 - 60 - 150
        // + 1 = 871.
        QTest::newRow("item size replaces the picture's")
            << hd << pic << QSize(300, 150) << QList<int>{-1, 60, 60, -1} << QRect(1561, 871, 300, 150);
        // One negative side is enough to drop the whole item size; the height of 150 is not used
        // on its own.
        QTest::newRow("negative item width means own size")
            << hd << pic << QSize(-1, 150) << QList<int>{-1, 60, 60, -1} << QRect(1661, 921, 200, 100);
        // The rule gives 1920 - 1800 - 200 + 1 = -79 and 1080 - 1000 - 100 + 1 = -19. Both would
        // leave the frame, so both are raised to 1.
        QTest::newRow("margins too large push to the far edge")
            << hd << pic << own << QList<int>{-1, 1800, 1000, -1} << QRect(1, 1, 200, 100);
        // 1000 + 100 would pass the bottom at 1080, so the mark is drawn back to 1080 - 100 = 980.
        QTest::newRow("top margin too large") << hd << pic << own << QList<int>{1000, -1, -1, -1}
                                              << QRect(859, 980, 200, 100);
        // Likewise to the left: 1800 + 200 passes 1920, which gives 1920 - 200 = 1720.
        QTest::newRow("left margin too large") << hd << pic << own << QList<int>{10, -1, -1, 1800}
                                               << QRect(1720, 10, 200, 100);
        QTest::newRow("zero margins") << hd << pic << own << QList<int>{-1, 0, 0, -1} << QRect(1721, 981, 200, 100);
        // Too large for the frame: 80 % of it, aspect kept.
        QTest::newRow("wide picture") << hd << QSize(4000, 1000) << own << QList<int>{-1, 60, 60, -1}
                                      << QRect(325, 637, 1536, 384);
        // 80 % of the frame is 1536 x 864. The height is the tighter limit here: 700 x 864 / 3000
        // = 201.6, cut to 201.
        QTest::newRow("tall picture") << hd << QSize(700, 3000) << own << QList<int>{-1, 60, 60, -1}
                                      << QRect(1660, 157, 201, 864);
        // The limit is 120 x 64, which makes the mark 120 x 57. The margins of 60 then leave no
        // room, and both coordinates end at 1.
        QTest::newRow("frame smaller than the mark")
            << QRect(0, 0, 150, 80) << QSize(210, 100) << own << QList<int>{-1, 60, 60, -1} << QRect(1, 1, 120, 57);
        // The scaled mark is centred like any other: (149 - 120) / 2 = 14 and (79 - 57) / 2 = 11.
        QTest::newRow("frame smaller, centred")
            << QRect(0, 0, 150, 80) << QSize(210, 100) << own << QList<int>{-1, -1, -1, -1} << QRect(14, 11, 120, 57);
        // Scaling starts only when the mark is larger than the frame; otherwise the 80 % rule
        // would give 160 x 80 here.
        QTest::newRow("mark exactly the frame's size is not scaled")
            << QRect(0, 0, 200, 100) << pic << own << QList<int>{0, -1, -1, 0} << QRect(0, 0, 200, 100);
        // The frame's origin is added at the end: 100 + 1661 and 50 + 921.
        QTest::newRow("frame away from the origin")
            << QRect(100, 50, 1920, 1080) << pic << own << QList<int>{-1, 60, 60, -1} << QRect(1761, 971, 200, 100);
    }

    void calculationRect()
    {
        QFETCH(QRect, frame);
        QFETCH(QSize, picture);
        QFETCH(QSize, itemSize);
        QFETCH(QList<int>, margins);
        QFETCH(QRect, expected);
        // The file is 200 x 100 in every row. The sizes in the table reach the calculation through
        // the picture argument alone, so no matching files are needed.
        WaterMarkData d = pictureMark(m_picture);
        d.m_ItemSize = itemSize;
        d.m_lstMargin = margins;
        QCOMPARE(m_store->onCalculationRect(frame, picture, &d), expected);
    }

    void noWatermarkClearsTheEngine_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("none") << -1;
        // Any negative index means no watermark, not just -1.
        QTest::newRow("below -1") << -4;
    }

    void noWatermarkClearsTheEngine()
    {
        QFETCH(int, index);
        // The store is not handed the fake; it has to exist before useWaterMark runs so that the
        // call is recorded in it.
        FakeEngine fake;
        // The list holds a usable mark, so the index alone must be what stops it.
        m_store->m_lstWaterMark = {pictureMark(m_picture)};
        m_store->m_nCurIndex = index;
        QVERIFY(!m_store->useWaterMark(QSize(1920, 1080)));
        const QVariantList call = engineCall(fake);
        QCOMPARE(call.size(), 5);
        QVERIFY(call.at(0).isNull());   // nullptr path
        QCOMPARE(call.mid(1), QVariantList({0, 0, 0, 0}));
        // Without a watermark no finished picture is made either.
        QVERIFY(!QFile::exists(currentPicture()));
    }

    void pictureGoesToTheEngine_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("full HD") << QSize(1920, 1080) << QRect(1661, 921, 200, 100);
        // Above 3840 x 2160 pixels the mark is placed in the 4K reference frame.
        QTest::newRow("5K is placed in 4K") << QSize(5120, 2880) << QRect(3581, 2001, 200, 100);
        // The frame shrinks in proportion until it fits into 3840 x 2160, here to 3840 x 1080. The
        // mark keeps its 200 x 100 and is placed there: y = 1080 - 60 - 100 + 1 = 921.
        QTest::newRow("wide 8K is placed 3840 wide") << QSize(7680, 2160) << QRect(3581, 921, 200, 100);
        // The height is the limit: 2160 x 2160 / 7680 = 607.5, cut to 607, so x = 607 - 60 - 200 +
        // 1 = 348.
        QTest::newRow("tall frame is placed 2160 high") << QSize(2160, 7680) << QRect(348, 2001, 200, 100);
        QTest::newRow("6 megapixels are not scaled") << QSize(3000, 2000) << QRect(2741, 1841, 200, 100);
        // The limit itself still counts as unscaled; only frames with more pixels are reduced.
        QTest::newRow("exactly 4K is not scaled") << QSize(3840, 2160) << QRect(3581, 2001, 200, 100);
    }

    void pictureGoesToTheEngine()
    {
        QFETCH(QSize, frame);
        QFETCH(QRect, expected);
        FakeEngine fake;
        m_store->m_lstWaterMark = {pictureMark(m_picture)};
        m_store->m_nCurIndex = 0;
        QVERIFY(m_store->useWaterMark(frame));
        const QVariantList call = engineCall(fake);
        QCOMPARE(call.size(), 5);
        // The engine gets the finished picture even when no effect changed it.
        QCOMPARE(call.at(0).toString(), currentPicture());
        QCOMPARE(QRect(call.at(1).toInt(), call.at(2).toInt(), call.at(3).toInt(), call.at(4).toInt()), expected);
        // The finished picture is the user's picture (no shadow, full opacity).
        QCOMPARE(QImage(currentPicture()).convertToFormat(QImage::Format_ARGB32),
                 QImage(m_picture).convertToFormat(QImage::Format_ARGB32));
    }

    void effectsAreRenderedBeforeHandOver()
    {
        FakeEngine fake;
        WaterMarkData d = pictureMark(m_picture);
        // Half of 255 is 127.5, so the check at the end accepts an alpha from 127 to 129.
        d.m_nOpacity = 50;
        d.m_shadowParam.m_bShadow = true;
        d.m_shadowParam.m_OffsetX = 10;
        d.m_shadowParam.m_OffsetY = 5;
        m_store->m_lstWaterMark = {d};
        m_store->m_nCurIndex = 0;
        QVERIFY(m_store->useWaterMark(QSize(1920, 1080)));
        const QVariantList call = engineCall(fake);
        QCOMPARE(call.size(), 5);
        // The picture grows by the offset on both sides: 200 + 2 x 10 = 220 and 100 + 2 x 5 = 110.
        // The engine's size has to match the finished file, not the source.
        QCOMPARE(QSize(call.at(3).toInt(), call.at(4).toInt()), QSize(220, 110));
        const QImage finished(currentPicture());
        QCOMPARE(finished.size(), QSize(220, 110));
        // Half opacity: the picture's own opaque pixels come out half transparent.
        QVERIFY(qAbs(qAlpha(finished.pixel(110, 55)) - 128) <= 1);
    }

    // Values a damaged or hand-edited list can hold reach the effect code
    // directly: the start of a recording still gets its mark, quickly, in
    // bounded memory, never past the frame.
    void extremeShadowAndMargins_data()
    {
        QTest::addColumn<int>("blur");
        QTest::addColumn<int>("offsetX");
        QTest::addColumn<int>("offsetY");
        QTest::addColumn<int>("margin");
        QTest::addColumn<QSize>("size");
        const int intMax = std::numeric_limits<int>::max();
        // The blur does not enlarge the result: without offsets the size stays 200 x 100 whatever
        // the blur.
        QTest::newRow("blur INT_MAX") << intMax << 0 << 0 << 60 << QSize(200, 100);
        QTest::newRow("blur 100000") << 100000 << 0 << 0 << 60 << QSize(200, 100);
        // Each offset is limited to the picture's own size in that direction, so the result is at
        // most three times as large: 200 + 2 x 200 = 600 and 100 + 2 x 100 = 300.
        QTest::newRow("offsets 20000") << 0 << 20000 << 20000 << 60 << QSize(600, 300);
        QTest::newRow("offsets INT_MAX") << 30 << intMax << intMax << 60 << QSize(600, 300);
        // Negative offsets add no space. INT_MIN is the hardest case, since its positive
        // counterpart does not fit into an int.
        QTest::newRow("negative offsets") << 3 << -50 << std::numeric_limits<int>::min() << 60 << QSize(200, 100);
        // Adding the mark's 200 to such a margin would pass the range of int, so the placing must
        // not calculate it that way.
        QTest::newRow("margins near INT_MAX") << 0 << 0 << 0 << intMax - 10 << QSize(200, 100);
    }
    void extremeShadowAndMargins()
    {
        QFETCH(int, blur);
        QFETCH(int, offsetX);
        QFETCH(int, offsetY);
        QFETCH(int, margin);
        QFETCH(QSize, size);
        FakeEngine fake;
        WaterMarkData d = pictureMark(m_picture);
        // At full opacity the shadow is the only effect, so it alone has to lead to the rendering.
        d.m_nOpacity = 100;
        d.m_shadowParam.m_bShadow = true;
        d.m_shadowParam.m_Blur = blur;
        d.m_shadowParam.m_OffsetX = offsetX;
        d.m_shadowParam.m_OffsetY = offsetY;
        d.m_lstMargin = {margin, margin, margin, margin};
        m_store->m_lstWaterMark = {d};
        m_store->m_nCurIndex = 0;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(m_store->useWaterMark(QSize(1920, 1080)));
        // The limit is wide enough for a slow machine and is there to catch work that grows with
        // the blur or the offsets.
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        const QVariantList call = engineCall(fake);
        QCOMPARE(call.size(), 5);
        const QRect placed(call.at(1).toInt(), call.at(2).toInt(), call.at(3).toInt(), call.at(4).toInt());
        QCOMPARE(placed.size(), size);
        // QRect::contains is true only if the whole mark lies within the frame; the message shows
        // the rectangle when it does not.
        QVERIFY2(QRect(0, 0, 1920, 1080).contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
            .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
        // The file is checked apart from the rectangle, because the engine is told a size and
        // reads the picture itself.
        QCOMPARE(QImage(currentPicture()).size(), size);
    }

    void textIsRenderedForTheEngine()
    {
        FakeEngine fake;
        WaterMarkData d;
        d.m_bPic = false;
        d.m_strWatermarkText = QStringLiteral("Recorded here");
        d.m_clrTextWatermark = QColor(255, 255, 255);
        // The text stands behind a picture, so taking the first entry instead of the current one
        // would fail.
        m_store->m_lstWaterMark = {pictureMark(m_picture), d};
        m_store->m_nCurIndex = 1;
        QVERIFY(m_store->useWaterMark(QSize(1920, 1080)));
        const QVariantList call = engineCall(fake);
        QCOMPARE(call.size(), 5);
        QCOMPARE(call.at(0).toString(), currentPicture());
        // The picture is exactly as large as the font's bounding box of the text, with no border
        // around it. The size is measured here and not written down, since it depends on the
        // installed fonts.
        const QSize textSize = QFontMetrics(d.m_font).boundingRect(d.m_strWatermarkText).size();
        QCOMPARE(QImage(currentPicture()).size(), textSize);
        QCOMPARE(QSize(call.at(3).toInt(), call.at(4).toInt()), textSize);
        // Last column = x + width - 1 = 1860, the default right margin of 60.
        QCOMPARE(call.at(1).toInt() + textSize.width() - 1, 1920 - 60);
        // Some of it is white text, the rest transparent.
        const QImage picture = QImage(currentPicture()).convertToFormat(QImage::Format_ARGB32);
        // One opaque white pixel and one fully transparent pixel are enough. The smoothed edges of
        // the letters lie between the two, and their number depends on the font.
        bool ink = false, clear = false;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                ink = ink || (qAlpha(p) == 255 && qRed(p) == 255 && qBlue(p) == 255);
                clear = clear || qAlpha(p) == 0;
            }
        QVERIFY(ink);
        QVERIFY(clear);
    }

    void importedPictureFormats_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpg") << QByteArray("jpg");
        QTest::newRow("bmp") << QByteArray("bmp");
        QTest::newRow("tiff") << QByteArray("tiff");
        QTest::newRow("svg") << QByteArray("svg");
    }

    void importedPictureFormats()
    {
        // Every type the import filter offers reaches the engine as a picture
        // of its own size, also when it is only copied to the finished name.
        QFETCH(QByteArray, format);
        // Which formats can be read depends on the installed Qt plugins. QSKIP ends only this data
        // row.
        if (!QImageReader::supportedImageFormats().contains(format))
            QSKIP("image format plugin not installed");
        const QString path = m_dir.path() + QStringLiteral("/import.") + QString::fromLatin1(format);
        // QImage can read SVG through a plugin but cannot save it, so this file is written by hand
        // with the same 120 x 45.
        if (format == "svg") {
            QFile svg(path);
            QVERIFY(svg.open(QIODevice::WriteOnly));
            svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"45\">"
                      "<rect x=\"0\" y=\"0\" width=\"120\" height=\"45\" fill=\"#3366cc\"/></svg>");
        } else {
            QImage image(120, 45, QImage::Format_RGB32);
            image.fill(QColor(51, 102, 204));
            QVERIFY(image.save(path, format.constData()));
        }
        for (int opacity : {100, 70}) {
            // A new fake in each pass keeps the earlier pass's call out of engineCall, which
            // accepts only one.
            FakeEngine fake;
            WaterMarkData d = pictureMark(path);
            d.m_nOpacity = opacity;   // 100: copied as it is; 70: through the worker
            m_store->m_lstWaterMark = {d};
            m_store->m_nCurIndex = 0;
            // Without this the second pass would be given the file of the first, and the opacity
            // of 70 would not be rendered.
            QFile::remove(currentPicture());
            QVERIFY(m_store->useWaterMark(QSize(1920, 1080)));
            const QVariantList call = engineCall(fake);
            QCOMPARE(call.size(), 5);
            QCOMPARE(QSize(call.at(3).toInt(), call.at(4).toInt()), QSize(120, 45));
            // The finished name ends in .png even when a JPEG or BMP was only copied there, so the
            // reader has to recognise the format from the content.
            QCOMPARE(QImage(currentPicture()).size(), QSize(120, 45));
        }
    }

    void missingPictureClearsTheEngine()
    {
        FakeEngine fake;
        m_store->m_lstWaterMark = {pictureMark(m_dir.path() + QStringLiteral("/gone.png"))};
        m_store->m_nCurIndex = 0;
        // The return value says whether a mark was set. The engine is told in either case, so a
        // mark from an earlier recording does not remain.
        QVERIFY(!m_store->useWaterMark(QSize(1920, 1080)));
        const QVariantList call = engineCall(fake);
        QCOMPARE(call.size(), 5);
        QVERIFY(call.at(0).isNull());
    }

    void indexPastTheListUsesTheDefaultPicture()
    {
        FakeEngine fake;
        m_store->m_lstWaterMark = {pictureMark(m_picture)};
        // Past the end is treated differently from a negative index: the shipped picture is used
        // instead of no watermark.
        m_store->m_nCurIndex = 3;
        QVERIFY(m_store->useWaterMark(QSize(1920, 1080)));
        const QVariantList call = engineCall(fake);
        QCOMPARE(call.size(), 5);
        const QSize shipped = QImage(WaterMarkDataManage::bundlePicturePath()).size();
        // An unreadable picture has the size 0 x 0, so this makes sure the comparison below has a
        // real size to compare with.
        QVERIFY(!shipped.isEmpty());
        QCOMPARE(QSize(call.at(3).toInt(), call.at(4).toInt()), shipped);
    }

    void emptyFrameClearsTheEngine()
    {
        FakeEngine fake;
        m_store->m_lstWaterMark = {pictureMark(m_picture)};
        m_store->m_nCurIndex = 0;
        QVERIFY(!m_store->useWaterMark(QSize(0, 0)));
        QVERIFY(engineCall(fake).value(0).isNull());
        // A frame too small to hold even a scaled mark clears it too.
        fake.clearCalls();
        QVERIFY(!m_store->useWaterMark(QSize(1, 1)));
        QVERIFY(engineCall(fake).value(0).isNull());
    }

    void menuPickRebuildsTheCurrentPicture()
    {
        const QString green = makePicture(QStringLiteral("green.png"), QSize(40, 30), Qt::green);
        m_store->m_lstWaterMark = {pictureMark(m_picture), pictureMark(green)};
        // The picture is built for the index passed in. m_nCurIndex is still -1 at this point and
        // plays no part.
        m_store->saveCurWaterMarkEditImg(1);
        QCOMPARE(QImage(currentPicture()).size(), QSize(40, 30));
        m_store->saveCurWaterMarkEditImg(0);
        // The second pick overwrites the file of the first; both marks share the one finished
        // name.
        QCOMPARE(QImage(currentPicture()).size(), QSize(200, 100));
        // makeWaterMark uses the cache as it stands.
        FakeEngine fake;
        m_store->m_nCurIndex = 0;
        QVERIFY(m_store->useWaterMark(QSize(1920, 1080)));
        QCOMPARE(engineCall(fake).value(3).toInt(), 200);
    }

    // Picking a picture mark whose file has gone must not leave the previous
    // mark's rendering behind for the next recording.
    void menuPickOfAMissingPictureDropsTheOldRendering()
    {
        m_store->m_lstWaterMark = {pictureMark(m_picture), pictureMark(m_dir.path() + QStringLiteral("/gone.png"))};
        m_store->saveCurWaterMarkEditImg(0);
        // Makes sure there is an old rendering, without which its disappearance would prove
        // nothing.
        QVERIFY(QFile::exists(currentPicture()));
        m_store->m_nCurIndex = 1;
        m_store->saveCurWaterMarkEditImg(1);
        QVERIFY(!QFile::exists(currentPicture()));
        FakeEngine fake;
        // The current mark has neither a source file nor a finished picture left, so the engine is
        // cleared.
        QVERIFY(!m_store->useWaterMark(QSize(1920, 1080)));
        QVERIFY(engineCall(fake).value(0).isNull());
    }

    void textRendering_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one line") << "Hello" << QStringList{"Hello"};
        QTest::newRow("two lines") << "A\nBB" << QStringList{"A", "BB"};
        QTest::newRow("empty lines dropped") << "A\n\nBB\n" << QStringList{"A", "BB"};
    }

    void textRendering()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        WaterMarkData d;
        d.m_bPic = false;
        d.m_strWatermarkText = text;
        // Renders the text to a file and writes the file's path into the record; the path is the
        // only result.
        m_store->generateTextMarkFile(&d);
        QVERIFY(!d.m_strWaterMarkPath.isEmpty());
        const QFontMetrics metrics(d.m_font);
        int width = 0, height = 0;
        // The expected picture is as wide as the widest line and as high as the bounding boxes of
        // the lines together, not their line spacing. For "A" and "BB" that is the wider of the
        // two widths and the sum of the two heights.
        for (const QString& line : lines) {
            width = qMax(width, metrics.boundingRect(line).width());
            height += metrics.boundingRect(line).height();
        }
        QCOMPARE(QImage(d.m_strWaterMarkPath).size(), QSize(width, height));
    }

    void textPicturesStayInTheUsersFolder()
    {
        // Per user, never in the shared temporary folder under a fixed name.
        WaterMarkData d;
        d.m_bPic = false;
        // The text is the default one of a new record.
        m_store->generateTextMarkFile(&d);
        const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
        // The expected path is built on this variable, so the test needs an environment in which
        // it is set.
        QVERIFY(!runtime.isEmpty());
        QCOMPARE(d.m_strWaterMarkPath, runtime + QStringLiteral("/QZ/") + OvProductInfo::instance()->GUID()
                                           + QStringLiteral("/textmarkfile.png"));
        QVERIFY(QFile::exists(d.m_strWaterMarkPath));
        const QString shared = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        QVERIFY(!d.m_strWaterMarkPath.startsWith(shared + QLatin1Char('/')));
        // A stale picture is replaced under the same name.
        QCOMPARE(WaterMarkDataManage::getTextMarkFilePath(QStringLiteral("textmarkfile")), d.m_strWaterMarkPath);
        // Asking for the path also deletes the file that had it. The function must be called
        // before rendering, not to look up a finished picture.
        QVERIFY(!QFile::exists(d.m_strWaterMarkPath));
    }

    void textThatCannotRenderClearsThePath()
    {
        WaterMarkData d;
        d.m_bPic = false;
        d.m_strWatermarkText.clear();
        // An old path is put in on purpose: if it stayed after a failed rendering, the record
        // would go on pointing to a picture that does not show its text.
        d.m_strWaterMarkPath = QStringLiteral("/old/picture.png");
        m_store->generateTextMarkFile(&d);
        QVERIFY(d.m_strWaterMarkPath.isEmpty());
    }

    void pictureNames()
    {
        // The first argument chooses between the two ways of naming: true gives the plain name as
        // it is, false the first name that is still free.
        QCOMPARE(WaterMarkDataManage::getWaterMarkPngSavePath(true, QStringLiteral("CurWaterMarkImg"),
                                                              QStringLiteral("png")),
                 currentPicture());
        const QString first = WaterMarkDataManage::getWaterMarkPngSavePath(false, QStringLiteral("WaterMark"),
                                                                           QStringLiteral("jpg"));
        QCOMPARE(first, folder() + QStringLiteral("WaterMark.jpg"));
        // Opening for writing creates an empty file, which is enough to occupy the name.
        QVERIFY(QFile(first).open(QIODevice::WriteOnly));
        const QString second = WaterMarkDataManage::getWaterMarkPngSavePath(false, QStringLiteral("WaterMark"),
                                                                            QStringLiteral("jpg"));
        // The number is added only when the plain name is taken, and it starts at 1.
        QCOMPARE(second, folder() + QStringLiteral("WaterMark1.jpg"));
        QVERIFY(QFile(second).open(QIODevice::WriteOnly));
        QCOMPARE(WaterMarkDataManage::getWaterMarkPngSavePath(false, QStringLiteral("WaterMark"),
                                                              QStringLiteral("jpg")),
                 folder() + QStringLiteral("WaterMark2.jpg"));
        // A fixed name is returned whether or not it exists.
        QCOMPARE(WaterMarkDataManage::getWaterMarkPngSavePath(true, QStringLiteral("WaterMark"),
                                                              QStringLiteral("jpg")),
                 first);

        // Imported pictures can be deleted, the default and the shipped one cannot.
        WaterMarkDataManage::removeWaterMarkPngPath(second);
        QVERIFY(!QFile::exists(second));
        const WaterMarkData d;   // makes sure WaterMark.png exists
        QVERIFY(QFile::exists(folder() + QStringLiteral("WaterMark.png")));
        // The default picture lies in the same folder as the imported ones, so the folder alone
        // cannot decide what may be deleted.
        WaterMarkDataManage::removeWaterMarkPngPath(folder() + QStringLiteral("WaterMark.png"));
        QVERIFY(QFile::exists(folder() + QStringLiteral("WaterMark.png")));
        WaterMarkDataManage::removeWaterMarkPngPath(WaterMarkDataManage::bundlePicturePath());
        QVERIFY(QFile::exists(WaterMarkDataManage::bundlePicturePath()));
        // Frees the plain name again; left behind, it would make the next run in this folder start
        // with WaterMark1.jpg.
        QFile::remove(first);
    }

    void watermarkName_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("none") << -1 << "No Watermark";
        QTest::newRow("below -1") << -2 << "No Watermark";
        QTest::newRow("first") << 0 << "Picture";
        QTest::newRow("second") << 1 << "Other";
        // The name falls back to "No Watermark" here, while useWaterMark takes the shipped picture
        // for the same kind of index.
        QTest::newRow("past the end") << 2 << "No Watermark";
    }

    void watermarkName()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        // A second name is needed to tell the two entries apart, since pictureMark gives each
        // record the same one.
        WaterMarkData other = pictureMark(m_picture);
        other.m_strWaterMarkName = QStringLiteral("Other");
        m_store->m_lstWaterMark = {pictureMark(m_picture), other};
        QCOMPARE(m_store->getWatermarkName(index), name);
    }

    void popupPlacement_data()
    {
        QTest::addColumn<QPoint>("anchorOffsetFromEnd");   // anchor's top-left, from the screen's far corner
        QTest::addColumn<bool>("below");
        QTest::addColumn<bool>("right");
        QTest::newRow("room below and right") << QPoint(-600, -400) << true << true;
        // The rectangle starts 10 inside the anchor, 140 from the right edge, and the popup is 200
        // wide.
        QTest::newRow("no room right") << QPoint(-150, -400) << true << false;
        // The rectangle ends 25 below the anchor's top, about 75 above the screen's end, and the
        // popup is 120 high.
        QTest::newRow("no room below") << QPoint(-600, -100) << false << true;
        QTest::newRow("no room at all") << QPoint(-150, -100) << false << false;
    }

    void popupPlacement()
    {
        QFETCH(QPoint, anchorOffsetFromEnd);
        QFETCH(bool, below);
        QFETCH(bool, right);
        const QRect screen = Utils::screenGeometry();
        // The farthest anchor stands 600 and 400 from the screen's end, so a smaller screen would
        // put it outside.
        QVERIFY(screen.width() >= 700 && screen.height() >= 500);
        QWidget anchor;
        anchor.setGeometry(QRect(QPoint(screen.width(), screen.height()) + anchorOffsetFromEnd, QSize(100, 30)));
        anchor.show();
        // mapToGlobal is used for the expected values, so the anchor must be in its final place.
        QVERIFY(QTest::qWaitForWindowExposed(&anchor));
        QWidget popup;
        popup.resize(200, 120);
        const QRect r(10, 5, 40, 20);   // in the anchor's coordinates
        WaterMarkDataManage::setPosShowDlg(&popup, &anchor, r);
        const QRect g = popup.geometry();
        // The popup is only moved; it keeps its size even where there is no room.
        QCOMPARE(g.size(), QSize(200, 120));
        // Below, the popup's top row lies on the rectangle's last row; above, its last row lies on
        // the rectangle's first. QRect's bottom is y + height - 1, here 5 + 20 - 1 = 24.
        if (below)
            QCOMPARE(g.top(), anchor.mapToGlobal(r.bottomLeft()).y());
        else
            QCOMPARE(g.bottom(), anchor.mapToGlobal(r.topLeft()).y());
        // With room the left edges line up. Without it the right edges do, so the popup reaches to
        // the left instead.
        if (right)
            QCOMPARE(g.left(), anchor.mapToGlobal(r.bottomLeft()).x());
        else
            QCOMPARE(g.right(), anchor.mapToGlobal(r.bottomRight()).x());

        // Without an anchor or with an invalid rectangle nothing moves.
        popup.setGeometry(1, 2, 200, 120);
        WaterMarkDataManage::setPosShowDlg(&popup, nullptr, r);
        // A negative width makes the rectangle invalid, and the popup must stay at the 1, 2 set
        // just before.
        WaterMarkDataManage::setPosShowDlg(&popup, &anchor, QRect(10, 10, -5, 4));
        QCOMPARE(popup.geometry(), QRect(1, 2, 200, 120));
    }
};

// QTEST_MAIN creates a QApplication, which the fonts, text rendering and widgets used above need.
// The moc file is included because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TstWaterMarkRender)
#include "tst_watermarkrender.moc"
