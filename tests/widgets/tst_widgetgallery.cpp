// Every widget of the kit painted with the default skin: each one shows
// something (its pictures and colours arrived), and with WIDGET_SHOT_DIR set
// the pictures are kept for a person to look at.
#include "widgets/customcombox.h"
#include "widgets/customfeedbacklineedit.h"
#include "widgets/customspin.h"
#include "widgets/ffbuttongifbg.h"
#include "widgets/ffswitchbutton.h"
#include "widgets/fftimesetting.h"
#include "widgets/nsimageviewwidget.h"
#include "widgets/ovslider.h"
#include "widgets/searchedit.h"

#include "widgettestutil.h"

#include <QSet>
#include <QtTest>

// Builds one kit widget per data row inside a host window, paints it with the default skin and
// counts its distinct colours to show that something was drawn. The data function supplies names,
// and an if chain in the test turns each name into a widget, so a new widget needs an entry in
// both. Once shown and settled, the host is fitted to the widget and its picture saved; the count
// then uses the widget alone.
class WidgetGalleryTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void paintsWithSkin_data();
    void paintsWithSkin();
};

void WidgetGalleryTest::initTestCase()
{
    WidgetTest::applyDefaultSkin();
}

void WidgetGalleryTest::paintsWithSkin_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"switch", "recbutton", "timesetting", "slider", "searchedit", "feedbackline",
                             "customcombox", "customspin", "imageview"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void WidgetGalleryTest::paintsWithSkin()
{
    QFETCH(QString, name);
    QWidget host;
    // The selector names the host, so the background does not spread to the widget inside it. It
    // works only while the object name set next is the same word.
    host.setStyleSheet(QStringLiteral("QWidget#host { background: #f5f6f8; }"));
    host.setObjectName(QStringLiteral("host"));
    QWidget* w = nullptr;
    if (name == QLatin1String("switch")) {
        auto* sw = new FfSwitchButton(&host);
        sw->setBtnChecked(true);
        w = sw;
    } else if (name == QLatin1String("recbutton")) {
        auto* b = new FfButtonGifBg(&host);
        b->resize(90, 90);
        w = b;
    } else if (name == QLatin1String("timesetting")) {
        w = new FfTimeSetting(&host);
    } else if (name == QLatin1String("slider")) {
        auto* s = new OvSlider(&host);
        s->setOrientation(Qt::Horizontal);
        s->setRange(0, 100);
        s->setValue(40);
        s->resize(160, 24);
        w = s;
    } else if (name == QLatin1String("searchedit")) {
        w = new SearchEdit(&host);
        w->resize(180, 26);
    } else if (name == QLatin1String("feedbackline")) {
        auto* e = new CustomFeedbackLineEdit(&host);
        e->setTipText(QStringLiteral("Your e-mail address"));
        e->resize(220, 28);
        w = e;
    } else if (name == QLatin1String("customcombox")) {
        auto* c = new CustomCombox(&host);
        c->addText(QStringLiteral("/home/user/qz.log"), 0);
        c->resize(240, 28);
        w = c;
    } else if (name == QLatin1String("customspin")) {
        auto* s = new CustomSpin(&host);
        s->setCustomRange(2, 3840);
        s->setCustomValue(1280);
        s->resize(90, 28);
        w = s;
    } else if (name == QLatin1String("imageview")) {
        w = new NsImageViewWidget(&host);
        w->resize(160, 90);
    }
    // Still null when a name from the data function has no branch above.
    QVERIFY(w);
    w->move(8, 8);
    // Leaves 8 pixels on each side: the slider of 160 by 24 gets a host of 176 by 40. The size is
    // read from the widget because some branches set none.
    host.resize(w->width() + 16, w->height() + 16);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTest::qWait(120); // the switch's knob and the first GIF frame settle
    // The widget may have changed its size while it was shown, so the host is fitted again before
    // the picture is taken.
    if (w->size() != QSize(0, 0))
        host.resize(w->width() + 16, w->height() + 16);
    WidgetTest::shot(&host, QStringLiteral("gallery_") + name);

    const QImage img = w->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            colours.insert(img.pixel(x, y));
    // Three colours mean more than a flat area with one other shade. The image view has no picture
    // here and may be a single colour, so the pixel in its middle is compared with the expected
    // one instead.
    QVERIFY2(colours.size() >= (name == QLatin1String("imageview") ? 1 : 3), qPrintable(name));
    if (name == QLatin1String("imageview"))
        QCOMPARE(QColor(img.pixel(img.width() / 2, img.height() / 2)), QColor(QStringLiteral("#1f2329")));
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(WidgetGalleryTest)
#include "tst_widgetgallery.moc"
