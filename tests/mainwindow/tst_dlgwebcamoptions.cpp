// The webcam options dialog on the fake engine, offscreen, its boxes answered through
// the seam: the corner list from "CameraDefaultPos" (codes outside 1 to 4 select
// "Top-left"), a stored camera beyond the list reset to the first, the chosen camera
// shown in the picture and closed with the dialog, the close question only after a
// change (Yes stores the corner under its own key and leaves the webcam window's
// "CameraPos" point alone, No stores nothing, Cancel keeps the dialog), and photos
// that never share a name, with their history entries.
#include "mainwindowtestutil.h"

#include "capture/cameramanager.h"
#include "core/stampclock.h"
#include "core/utils.h"
#include "mainwindow/dlgwebcamoptions.h"
#include "widgets/nsimageviewwidget.h"

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace MainWindowTest;

class DlgWebcamOptionsTest : public QObject
{
    Q_OBJECT

private:
    FakeEngine* m_fake = nullptr;
    RecordParameter* rp() { return RecordParameter::instance(); }
    OvSettings* settings() { return OvSettings::instance(); }
    FakeCamera* camera() { return m_fake->last<FakeCamera>(); }

private slots:
    void init()
    {
        m_fake = startFakeEngine();
        m_fake->setCameras({{"Front", "cam-front"}, {"USB Cam", "cam-usb"}});
        OvTest::setStrict(true);
        settings()->setApplicationParam("CameraDefaultPos", QVariant());
        rp()->setCameraIndex(0);
    }
    void cleanup()
    {
        StampClock::setClockForTest({});
        CameraManager::release();
        const QStringList violations = m_fake->violations();
        releaseAll(m_fake);
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join("; ")));
        delete m_fake;
        m_fake = nullptr;
        OvTest::reset();
    }

    void form_textsAndRows()
    {
        DlgWebcamOptions dialog;
        Ui_DlgWebcamOptions* f = dialog.form();
        QCOMPARE(dialog.objectName(), QStringLiteral("DlgWebcamOptions"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Webcam"));
        QCOMPARE(f->btnTakePhoto->text(), QStringLiteral("Take photo"));
        QCOMPARE(f->cmbPos->count(), 5);
        const QStringList corners{"Top-left", "Top-right", "Center", "Bottom-left", "Bottom-right"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(f->cmbPos->itemText(i), corners.at(i));
            QCOMPARE(f->cmbPos->itemData(i).toInt(), i);
        }
        QCOMPARE(f->cmbWebcam->count(), 2);
        QCOMPARE(f->cmbWebcam->itemText(1), QStringLiteral("USB Cam"));
        QVERIFY(!f->cmbWebcam->itemData(1).isValid());
        // No preset is supported: no resolution to offer.
        dialog.show();
        QCOMPARE(f->cmbResolution->count(), 0);
    }

    // The corner list opens on the stored code; the settings model's when none is stored.
    void position_opensOnTheStoredCorner_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("row");
        QTest::newRow("nothing stored: the model's centre") << QVariant() << int(RP_POS_CENTER) << 2;
        QTest::newRow("nothing stored: the model's bottom-right") << QVariant() << int(RP_POS_BOTTOM_RIGHT) << 4;
        QTest::newRow("stored bottom-left") << QVariant(3) << int(RP_POS_CENTER) << 3;
        QTest::newRow("stored 0") << QVariant(0) << int(RP_POS_CENTER) << 0;
        QTest::newRow("stored 5") << QVariant(5) << int(RP_POS_CENTER) << 0;
        QTest::newRow("stored -1") << QVariant(-1) << int(RP_POS_CENTER) << 0;
    }
    void position_opensOnTheStoredCorner()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, model);
        QFETCH(int, row);
        settings()->setApplicationParam("CameraDefaultPos", stored);
        rp()->setCameraDefaultPos(RP_DefalutPos(model));
        DlgWebcamOptions dialog;
        QCOMPARE(dialog.form()->cmbPos->currentIndex(), row);
        // Shown and closed unchanged, even from a code outside the list: no question.
        dialog.show();
        dialog.close();
        QVERIFY(OvTest::execLog().isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void cameraIndex_beyondTheListResetsToTheFirst_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("row");
        QTest::newRow("second camera") << 1 << 1;
        QTest::newRow("beyond the list") << 2 << 0;
        QTest::newRow("negative") << -1 << 0;
    }
    void cameraIndex_beyondTheListResetsToTheFirst()
    {
        QFETCH(int, stored);
        QFETCH(int, row);
        rp()->setCameraIndex(stored);
        DlgWebcamOptions dialog;
        QCOMPARE(dialog.form()->cmbWebcam->currentIndex(), row);
        QCOMPARE(rp()->getCameraIndex(), row);
        dialog.show();
        QCOMPARE(camera()->uid(), row == 1 ? QStringLiteral("cam-usb") : QStringLiteral("cam-front"));
    }

    // The chosen camera shows in the picture area, the old one closed first; the
    // dialog's end closes it.
    void changingTheCamera_showsItsPicture()
    {
        DlgWebcamOptions dialog;
        QVERIFY(!camera());
        dialog.show();
        FakeCamera* first = camera();
        QVERIFY(first);
        QCOMPARE(first->uid(), QStringLiteral("cam-front"));
        QCOMPARE(first->preview(), dialog.form()->frmWebcamView->cocoaView());
        const int live = m_fake->liveObjectCount();
        dialog.form()->cmbWebcam->setCurrentIndex(1);
        QVERIFY(camera() != first);
        QCOMPARE(camera()->uid(), QStringLiteral("cam-usb"));
        QCOMPARE(camera()->preview(), dialog.form()->frmWebcamView->cocoaView());
        QCOMPARE(m_fake->liveObjectCount(), live);   // the first was released
        QVERIFY(CameraManager::instance()->isCameraRunning());
        OvTest::queueAnswers({QMessageBox::No});
        dialog.close();
        QVERIFY(dialog.isHidden());
        QVERIFY(!CameraManager::instance()->isCameraRunning());
    }

    // A changed corner asks on close: Yes stores it under its own key (the webcam
    // window's point stays), No stores nothing, Cancel keeps the dialog open.
    void close_afterAChange_asks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << false << QVariant(4);
        QTest::newRow("No") << int(QMessageBox::No) << false << QVariant();
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << true << QVariant();
    }
    void close_afterAChange_asks()
    {
        QFETCH(int, answer);
        QFETCH(bool, stays);
        QFETCH(QVariant, stored);
        const QPoint windowPoint(123, 45);
        settings()->setApplicationParam("CameraPos", windowPoint);
        rp()->setCameraDefaultPos(RP_POS_CENTER);
        DlgWebcamOptions dialog;
        dialog.show();
        dialog.form()->cmbPos->setCurrentIndex(4);
        OvTest::queueAnswers({answer});
        dialog.close();
        QCOMPARE(OvTest::execLog().size(), 1);
        const OvTest::ExecRecord box = OvTest::execLog().first();
        QCOMPARE(box.text, QStringLiteral("You have changed some settings. Do you want to save the changes before exiting?"));
        QCOMPARE(box.title, QStringLiteral("Preferences"));
        QCOMPARE(box.buttons, (QList<int>{int(QMessageBox::Yes), int(QMessageBox::No), int(QMessageBox::Cancel)}));
        QCOMPARE(dialog.isVisible(), stays);
        QCOMPARE(settings()->applicationParam("CameraDefaultPos", QVariant()), stored);
        QCOMPARE(int(rp()->getCameraDefaultPos()), stored.isValid() ? 4 : int(RP_POS_CENTER));
        QCOMPARE(settings()->applicationParam("CameraPos", QVariant()).toPoint(), windowPoint);
        if (stays) {
            QCOMPARE(dialog.form()->cmbPos->currentIndex(), 4);
            QVERIFY(CameraManager::instance()->isCameraRunning());
        } else {
            QVERIFY(!CameraManager::instance()->isCameraRunning());
        }
    }

    // OK stores the corner and the camera chosen; the next dialog opens on them.
    void ok_storesTheCornerAndCamera()
    {
        settings()->setApplicationParam("CameraPos", QPoint(7, 8));
        {
            DlgWebcamOptions dialog;
            dialog.show();
            dialog.form()->cmbPos->setCurrentIndex(1);
            dialog.form()->cmbWebcam->setCurrentIndex(1);
            dialog.form()->btnOK->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(OvTest::execLog().isEmpty());
        }
        QCOMPARE(settings()->applicationParam("CameraDefaultPos", QVariant()).toInt(), 1);
        QCOMPARE(int(rp()->getCameraDefaultPos()), 1);
        QCOMPARE(settings()->applicationParam("CameraPos", QVariant()).toPoint(), QPoint(7, 8));
        DlgWebcamOptions again;
        QCOMPARE(again.form()->cmbPos->currentIndex(), 1);
        QCOMPARE(again.form()->cmbWebcam->currentIndex(), 1);
    }

    // "Take photo": two in one second get two names, each with its history entry (the
    // camera's frame size); a capture that fails or leaves no picture leaves nothing.
    void takePhoto_twoInOneSecond_twoNames()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        Utils::setSnapshotPath(folder.path() + "/stills");   // made when missing
        DlgWebcamOptions dialog;
        dialog.show();
        camera()->script("GetVideoSize", QSize(64, 48));
        camera()->onCall("Capture", [](const QVariantList& args) -> QVariant {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            return picture.save(args.value(0).toString(), "JPG") ? 0 : 1;
        });
        QList<HistoryFileUtils::HistoryFile> entries;
        connect(SignalsTransfer::instance(), &SignalsTransfer::onAddHistoryFile, this,
                [&](const HistoryFileUtils::HistoryFile& file) { entries << file; });
        QDateTime now(QDate(2031, 1, 2), QTime(3, 4, 5, 100));
        StampClock::setClockForTest([&now] { return now; });
        dialog.form()->btnTakePhoto->click();
        dialog.form()->btnTakePhoto->click();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(QFileInfo(entries.at(0).path).fileName(), QStringLiteral("Snapshot_31-01-02_03-04-05.jpg"));
        QCOMPARE(QFileInfo(entries.at(1).path).fileName(), QStringLiteral("Snapshot_31-01-02_03-04-05(1).jpg"));
        for (const HistoryFileUtils::HistoryFile& entry : entries) {
            QCOMPARE(QFileInfo(entry.path).absolutePath(), QDir(folder.path() + "/stills").absolutePath());
            QVERIFY(QFileInfo::exists(entry.path));
            QCOMPARE(entry.type, 0);
            QCOMPARE(entry.resolution, QStringLiteral("64*48"));
        }
        const QStringList files = QDir(folder.path() + "/stills").entryList(QDir::Files);
        QCOMPARE(files.size(), 2);
        for (int result : {0, 1}) {
            camera()->onCall("Capture", [result](const QVariantList& args) -> QVariant {
                QFile f(args.value(0).toString());
                f.open(QIODevice::WriteOnly);
                f.write("not a picture");
                return result;
            });
            dialog.form()->btnTakePhoto->click();
        }
        QCOMPARE(entries.size(), 2);
        QCOMPARE(QDir(folder.path() + "/stills").entryList(QDir::Files), files);
    }
};

QTEST_MAIN(DlgWebcamOptionsTest)
#include "tst_dlgwebcamoptions.moc"
