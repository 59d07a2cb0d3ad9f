// The quit confirmation: it opens on the stored close behaviour ("CloseWhenClos"),
// Cancel stores nothing, OK stores the choice and "RemindClose" from the check box.
#include "mainwindow/dlgquitmessage.h"

#include "core/recordparameter.h"

#include "../widgets/widgettestutil.h"

#include "engine/fake/fakeengine.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

// Drives the quit dialog through its own form and checks what reaches the application settings.
// One fake engine serves the whole run, while init() blanks the two settings keys before each test
// or data row, so a test stores its starting value first and only then builds the dialog. The
// modal run is answered from inside by a handler that sets the widgets and clicks a button, after
// which the settings are read back. The last test shows the dialog for real and measures its
// widgets and the drawn question mark.
class DlgQuitMessageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_fake = new FakeEngine; }
    void cleanupTestCase() { delete m_fake; }
    void init()
    {
        OvTest::reset();
        OvTest::setStrict(true);
        // An invalid QVariant stands for "nothing stored". Without this, a value left by an
        // earlier row would spoil the "missing" row and the Cancel check that "RemindClose" is
        // still invalid.
        OvSettings::instance()->setApplicationParam("CloseWhenClos", QVariant());
        OvSettings::instance()->setApplicationParam("RemindClose", QVariant());
    }
    void cleanup() { OvTest::reset(); }

    void opensOnTheStoredChoice_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("exit");
        QTest::newRow("missing") << QVariant() << false;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("true") << QVariant(true) << true;
    }
    void opensOnTheStoredChoice()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, exit);
        // The "missing" row skips the store, so the dialog opens on the blank that init() left and
        // must select the tray button.
        if (stored.isValid())
            OvSettings::instance()->setApplicationParam("CloseWhenClos", stored);
        DlgQuitMessage dialog;
        QCOMPARE(dialog.form()->rdbClose->isChecked(), exit);
        QCOMPARE(dialog.form()->rdbTray->isChecked(), !exit);
        QCOMPARE(dialog.form()->label->text(), QStringLiteral("Are you sure you want to exit program\uFF1F"));
        QCOMPARE(dialog.objectName(), QStringLiteral("DlgQuitMessage"));
    }

    // Each button as a user clicks it inside the dialog's run.
    void buttons_storeOrNot_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("chooseExit");
        QTest::addColumn<bool>("dontRemind");
        QTest::addColumn<int>("result");
        // The last column is the dialog's result code: 1 is QDialog::Accepted, 0 is
        // QDialog::Rejected.
        QTest::newRow("OK, exit, don't remind") << "btnOK" << true << true << 1;
        QTest::newRow("OK, tray, remind") << "btnOK" << false << false << 1;
        QTest::newRow("Cancel") << "btnCancel" << true << true << 0;
    }
    void buttons_storeOrNot()
    {
        QFETCH(QString, button);
        QFETCH(bool, chooseExit);
        QFETCH(bool, dontRemind);
        QFETCH(int, result);
        // Seeded with the opposite of the choice, so a store is visible. In the Cancel row
        // chooseExit is true: false is stored, the exit button is checked, and false must still be
        // there afterwards.
        OvSettings::instance()->setApplicationParam("CloseWhenClos", !chooseExit);
        DlgQuitMessage dialog;
        // Must be set before exec(), which calls it. It returns no result of its own, so the code
        // compared below comes from the clicked button.
        OvTest::setExecHandler([&](QDialog*) -> std::optional<int> {
            (chooseExit ? dialog.form()->rdbClose : dialog.form()->rdbTray)->setChecked(true);
            dialog.form()->chbRemindAgain->setChecked(dontRemind);
            dialog.findChild<QToolButton*>(button)->click();
            return std::nullopt;
        });
        QCOMPARE(dialog.exec(), result);
        OvSettings* settings = OvSettings::instance();
        if (result == 1) {
            QCOMPARE(RecordParameter::instance()->isCloseWhenClose(), chooseExit);
            QCOMPARE(settings->applicationParam("RemindClose").toBool(), dontRemind);
            // An invalid QVariant also reads as false, so in the "OK, tray, remind" row the
            // comparison above would pass with nothing stored; this proves the write.
            QVERIFY(settings->applicationParam("RemindClose").isValid());
        } else {
            QCOMPARE(settings->applicationParam("CloseWhenClos").toBool(), !chooseExit);
            QVERIFY(!settings->applicationParam("RemindClose").isValid());
        }
    }

    void looksRight()
    {
        WidgetTest::applyDefaultSkin();
        DlgQuitMessage dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        WidgetTest::shot(&dialog, QStringLiteral("dlgquitmessage"));
        // Every text fits its widget.
        for (QWidget* w : {static_cast<QWidget*>(dialog.form()->label), static_cast<QWidget*>(dialog.form()->rdbTray),
                           static_cast<QWidget*>(dialog.form()->rdbClose),
                           static_cast<QWidget*>(dialog.form()->chbRemindAgain)})
            QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));

        // The question ends in a full-width question mark, which the usual Latin fonts
        // lack: some installed font must draw it, or it shows as an empty box, drawn the
        // same as a character that no font has.
        const QFont font = dialog.form()->label->font();
        const QImage mark = drawn(font, QStringLiteral("\uFF1F"));
        QVERIFY2(mark != drawn(font, QString()), "nothing drawn");
        QVERIFY2(mark != drawn(font, QString::fromUcs4(U"\U0010FFFD")), "drawn as a missing character");
    }

private:
    // Size, background, pen and placement are the same on each call, so two pictures in one font
    // differ only through their text.
    static QImage drawn(const QFont& font, const QString& text)
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, text);
        return image;
    }

    FakeEngine* m_fake = nullptr;
};

QTEST_MAIN(DlgQuitMessageTest)
#include "tst_dlgquitmessage.moc"
