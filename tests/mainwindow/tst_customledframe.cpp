// The audio level meter, painted offscreen and read back pixel by pixel: a level of
// ±0.2 fills a bar, only every second sample counts and a block shorter than the bars
// leaves the rest empty without being read past its end or written; the skin's colours
// and stops make the gradient, unequal lists the toolkit's default; width and spacing
// place the bars; a finished meter freezes until its next paint.
#include "mainwindow/customledframe.h"

#include "../widgets/widgettestutil.h"

#include <QtTest>

#include <cmath>
#include <vector>

namespace {

constexpr int kBars = 56;
constexpr int kHeight = 100;

bool isRed(const QColor& c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

// Columns (x) at the meter's mid-height that show a bar's red.
QList<int> redColumns(CustomLEDFrame* meter)
{
    const QImage image = meter->grab().toImage();
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        if (isRed(image.pixelColor(x, kHeight / 2)))
            columns << x;
    }
    return columns;
}

} // namespace

class CustomLEDFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_meter = new CustomLEDFrame;
        m_meter->setFrameShape(QFrame::NoFrame);
        m_meter->setStyleSheet(QStringLiteral("CustomLEDFrame { background: white; }"));
        m_meter->setAttribute(Qt::WA_StyledBackground);
        m_meter->resize(400, kHeight);
        m_meter->setRectColor(QStringLiteral("#ff0000,#ff0000"));
        m_meter->setColorGradient(QStringLiteral("0,1"));
        m_meter->setVolumeWidth(QStringLiteral("4"));
        m_meter->setVolumeSpacing(QStringLiteral("2"));
        m_meter->startRecord();
    }
    void cleanup()
    {
        m_meter->startRecord();
        delete m_meter;
    }

    void bars_standFiveTenFifteen()
    {
        // With width 4 and spacing 2: x 5..8, 10..13, 15..18, ... one empty column between.
        QCOMPARE(m_meter->bars().size(), kBars);
        for (int i = 0; i < kBars; ++i)
            QCOMPARE(m_meter->bars().at(i).left(), 5 + 5 * i);
        std::vector<float> block(2 * kBars, 1.0f);
        m_meter->setVolume(int(block.size()), block.data());
        const QList<int> columns = redColumns(m_meter);
        QCOMPARE(columns.mid(0, 12), (QList<int>{5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 18}));
        QCOMPARE(columns.size(), 4 * kBars);
        QCOMPARE(m_meter->volumeWidth(), QStringLiteral("4"));
        QCOMPARE(m_meter->volumeSpacing(), QStringLiteral("2"));
    }

    // A level of 0.2 (or -0.2) fills its bar to the top; a smaller one stops below.
    void level_fifthFillsTheBar_data()
    {
        QTest::addColumn<float>("sample");
        QTest::addColumn<int>("top");
        QTest::newRow("0.2") << 0.2f << 0;
        QTest::newRow("-0.2") << -0.2f << 0;
        QTest::newRow("3.0") << 3.0f << 0;
        QTest::newRow("0.125") << 0.125f << 37;   // level 0.625: top = trunc(100 - 62.5)
        QTest::newRow("0") << 0.0f << -1;   // empty
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << -1;
    }
    void level_fifthFillsTheBar()
    {
        QFETCH(float, sample);
        QFETCH(int, top);
        std::vector<float> block(2 * kBars, 0.0f);
        block[0] = sample;
        m_meter->setVolume(int(block.size()), block.data());
        const QImage image = m_meter->grab().toImage();
        int firstRed = -1;
        for (int y = 0; y < kHeight && firstRed < 0; ++y) {
            if (isRed(image.pixelColor(6, y)))
                firstRed = y;
        }
        QCOMPARE(firstRed, top);
        // The other bars stay empty.
        QVERIFY(!isRed(image.pixelColor(11, kHeight - 3)));
    }

    void oddSamplesOnly_leaveEveryBarEmpty()
    {
        std::vector<float> block(2 * kBars, 0.0f);
        for (size_t i = 1; i < block.size(); i += 2)
            block[i] = 1.0f;
        m_meter->setVolume(int(block.size()), block.data());
        QVERIFY(redColumns(m_meter).isEmpty());
    }

    // A block of 20 samples reaches bars 0 to 9; the block is never written.
    void shortBlock_lightsItsBarsOnlyAndStaysUnchanged()
    {
        // The block sits at the end of a larger allocation, so a read past it would
        // read the guard values that follow (1.0) and light more bars.
        std::vector<float> memory(20 + 200, 1.0f);
        for (int i = 0; i < 20; ++i)
            memory[size_t(i)] = i % 2 ? -0.7f : -0.5f;
        const std::vector<float> before(memory.begin(), memory.begin() + 20);
        m_meter->setVolume(20, memory.data());
        QCOMPARE(std::vector<float>(memory.begin(), memory.begin() + 20), before);
        const QList<int> columns = redColumns(m_meter);
        QCOMPARE(columns.size(), 4 * 10);
        QCOMPARE(columns.last(), 5 + 5 * 9 + 3);
        m_meter->setVolume(0, memory.data());
        QVERIFY(redColumns(m_meter).isEmpty());
        m_meter->setVolume(20, nullptr);   // nothing happens
    }

    // Colours and stops in pairs make the gradient; three colours for two stops leave
    // the toolkit's default (black to white), as the skin would show a mistake.
    void gradient_fromTheSkinOrDefault_data()
    {
        QTest::addColumn<QString>("colors");
        QTest::addColumn<QString>("stops");
        QTest::addColumn<bool>("own");
        QTest::newRow("three and three") << "#00ff00,#ffff00,#0000ff" << "0,0.5,1" << true;
        QTest::newRow("three and two") << "#00ff00,#ffff00,#0000ff" << "0,1" << false;
    }
    void gradient_fromTheSkinOrDefault()
    {
        QFETCH(QString, colors);
        QFETCH(QString, stops);
        QFETCH(bool, own);
        CustomLEDFrame meter;
        meter.setFrameShape(QFrame::NoFrame);
        meter.resize(400, kHeight);
        meter.setStyleSheet(QStringLiteral("CustomLEDFrame { qproperty-rectColor: \"%1\"; qproperty-colorGradient: "
                                           "\"%2\"; qproperty-volumeWidth: \"4\"; qproperty-volumeSpacing: \"2\"; }")
                                .arg(colors, stops));
        meter.ensurePolished();
        QCOMPARE(meter.rectColor(), QStringLiteral("#0000ff"));
        QCOMPARE(meter.colorGradient(), QStringLiteral("1"));
        std::vector<float> block(2 * kBars, 1.0f);
        meter.setVolume(int(block.size()), block.data());
        const QImage image = meter.grab().toImage();
        const QColor bottom = image.pixelColor(6, kHeight - 3);
        const QColor top = image.pixelColor(6, 1);
        if (own) {
            QVERIFY2(bottom.green() > 200 && bottom.red() < 60, qPrintable(bottom.name()));
            QVERIFY2(top.blue() > 200 && top.green() < 60, qPrintable(top.name()));
        } else {
            QVERIFY2(bottom.red() == bottom.green() && bottom.green() == bottom.blue() && bottom.red() < 30,
                     qPrintable(bottom.name()));
            QVERIFY2(top.red() == top.green() && top.green() == top.blue() && top.red() > 225, qPrintable(top.name()));
        }
    }

    void properties_appendAndReadBack()
    {
        CustomLEDFrame meter;
        QCOMPARE(meter.colorGradient(), QStringLiteral("1"));
        meter.setColorGradient(QStringLiteral("0.25,x"));
        QCOMPARE(meter.colorGradient(), QStringLiteral("0"));
        meter.setColorGradient(QStringLiteral("0.125"));
        QCOMPARE(meter.colorGradient(), QStringLiteral("0.125"));
        meter.setRectColor(QStringLiteral("red,#123456"));
        QCOMPARE(meter.rectColor(), QStringLiteral("#123456"));
        meter.setVolumeSpacing(QStringLiteral("x"));
        QCOMPARE(meter.volumeSpacing(), QStringLiteral("0"));
    }

    // finishRecord freezes every meter; the next paint draws no bars and lifts it.
    void finish_freezesUntilTheNextPaint()
    {
        std::vector<float> full(2 * kBars, 1.0f);
        std::vector<float> silent(2 * kBars, 0.0f);
        m_meter->setVolume(int(full.size()), full.data());
        QCOMPARE(redColumns(m_meter).size(), 4 * kBars);
        m_meter->finishRecord();
        m_meter->setVolume(int(silent.size()), silent.data());   // ignored: the bars keep their heights
        QCOMPARE(m_meter->bars().first().top(), 0);
        QVERIFY(redColumns(m_meter).isEmpty());                  // this paint draws none, and lifts the freeze
        m_meter->setVolume(int(full.size()), full.data());
        QCOMPARE(redColumns(m_meter).size(), 4 * kBars);
    }

    // The default skin's meter with a rising and falling level, for a person to look at
    // (WIDGET_SHOT_DIR); its bars stand inside the frame.
    void looksRight()
    {
        WidgetTest::applyDefaultSkin();
        CustomLEDFrame meter;
        meter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&meter));
        std::vector<float> block(2 * kBars, 0.0f);
        for (int i = 0; i < kBars; ++i)
            block[size_t(2 * i)] = float(0.2 * std::sin(3.14159 * i / (kBars - 1)));
        meter.setVolume(int(block.size()), block.data());
        WidgetTest::shot(&meter, QStringLiteral("customledframe"));
        QVERIFY(meter.bars().last().right() < meter.width());
        WidgetTest::applyDefaultSkin();
        qApp->setStyleSheet(QString());
    }

private:
    CustomLEDFrame* m_meter = nullptr;
};

QTEST_MAIN(CustomLEDFrameTest)
#include "tst_customledframe.moc"
