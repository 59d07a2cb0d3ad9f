// The switch on a screen with a device pixel ratio of 2: the track pictures
// come from the "@2x" files named after the path's base name (the file name
// up to its first dot), in the same folder.
#include "widgets/ffswitchbutton.h"

#include <QApplication>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QtTest>

class FfSwitchButtonHiDpiTest : public QObject
{
    Q_OBJECT
private slots:
    void tracks_loadDoubleSizeFiles_data();
    void tracks_loadDoubleSizeFiles();
};

void FfSwitchButtonHiDpiTest::tracks_loadDoubleSizeFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("doubleName");
    QTest::newRow("plain name") << "switch_on.png" << "switch_on@2x.png";
    QTest::newRow("two dots") << "switch_on.dark.png" << "switch_on@2x.png";
}

void FfSwitchButtonHiDpiTest::tracks_loadDoubleSizeFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QString, doubleName);
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The named file is green, the double-size one red: the colour tells which was used.
    QImage green(56, 24, QImage::Format_RGB32);
    green.fill(Qt::green);
    QVERIFY(green.save(dir.filePath(fileName)));
    QImage red(112, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(dir.filePath(doubleName)));

    FfSwitchButton sw;
    sw.setOnTypePath(dir.filePath(fileName));
    sw.setOffTypePath(dir.filePath(fileName));
    sw.resize(56, 24);
    sw.setBtnChecked(true);
    sw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sw));
    QTRY_COMPARE(sw.animation()->state(), QAbstractAnimation::Stopped);
    const QImage shown = sw.grab().toImage();
    QCOMPARE(shown.width(), 112); // painted at the double size
    // Left of the text and clear of the knob, which sits at the right end.
    QCOMPARE(shown.pixelColor(4, 4), QColor(Qt::red));
}

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    FfSwitchButtonHiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ffswitchbutton_hidpi.moc"
