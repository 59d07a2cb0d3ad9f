// The delete dialog keeps the "move to the Trash" choice only when OK closes it; the
// share dialog shows a button for each site the product names a page for, in form
// order, and a click opens that button's own page once, whatever the translated
// button text, then closes.
#include "history/dlgdeletefile.h"
#include "history/dlgrecordshare.h"

#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"
#include "historytestutil.h"

#include <QCheckBox>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

namespace {

// Gives every share button another text, as a translation into another language would.
class RenamingTranslator : public QTranslator
{
public:
    // No translation file is loaded, so the base class would call this translator empty, and Qt
    // announces no language change for an empty one.
    bool isEmpty() const override { return false; }
    // "YouTube" becomes "<YouTube>". The hint "Share it on" and texts of other contexts get a null
    // string, which tells Qt that there is no translation here, so they keep their usual text.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "DlgRecordShare") == 0 && qstrcmp(source, "Share it on") != 0)
            return QStringLiteral("<") + QString::fromUtf8(source) + QStringLiteral(">");
        return QString();
    }
};

} // namespace

class HistoryDialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deleteDialog_checkedOnFirstUse();
    void deleteDialog_okStoresUncheckedAndNextOpensUnchecked();
    void deleteDialog_cancelStoresNothing();

    void share_noParameters_noButton();
    void share_twoParameters_exactlyThoseInFormOrder();
    void share_clickOpensItsPageOnceAndCloses_data();
    void share_clickOpensItsPageOnceAndCloses();
    void share_translatedTexts_stillOpenTheRightPage();

private:
    void useProduct(const QJsonObject& extend);
    static QStringList shownButtons(DlgRecordShare& dialog);
    // An invalid value means that nothing was stored. That differs from a stored false, and the
    // tests for OK and Cancel depend on the difference.
    static QVariant storedChoice() { return OvSettings::instance()->applicationParam(DlgDeleteFile::deleteLocalFileKey()); }

    // Lives as long as the test object, so product files written into it stay readable through
    // every test.
    QTemporaryDir m_dir;
};

void HistoryDialogsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    HistoryTest::applyDefaultSkin();
}

void HistoryDialogsTest::init()
{
    // The hooks are reset before strict mode is switched on, and the settings start fresh: a
    // choice stored by one test would change what the next delete dialog shows.
    OvTest::reset();
    OvTest::setStrict(true);
    HistoryTest::freshSettings();
}

void HistoryDialogsTest::cleanup()
{
    OvTest::reset();
    // The product file is set outside this object, so the one chosen by a test has to be replaced
    // when that test ends.
    OvTest::setProductFile(QString());
}

// A product file like the shipped one, with the given share parameters.
void HistoryDialogsTest::useProduct(const QJsonObject& extend)
{
    QVERIFY(HistoryTest::useProduct(m_dir.path(), extend));
}

// Collects object names in the order the form lists its buttons. It asks isHidden(), not
// isVisible(), because children of a dialog that has not been shown yet are not visible even when
// they are meant to appear.
QStringList HistoryDialogsTest::shownButtons(DlgRecordShare& dialog)
{
    QStringList names;
    for (QToolButton* button : dialog.form()->shareButtons()) {
        if (!button->isHidden())
            names.append(button->objectName());
    }
    return names;
}

void HistoryDialogsTest::deleteDialog_checkedOnFirstUse()
{
    DlgDeleteFile dialog;
    // With fresh settings no choice is stored, so this is the default.
    QVERIFY(dialog.form()->chbDelete->isChecked());
    dialog.show();
    HistoryTest::shot(&dialog, QStringLiteral("delete"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Screen Recorder"));
    QCOMPARE(dialog.form()->lblDelInfo->text(),
             QStringLiteral("Are you sure to remove the history recordings from the list?"));
}

void HistoryDialogsTest::deleteDialog_okStoresUncheckedAndNextOpensUnchecked()
{
    {
        DlgDeleteFile dialog;
        // Runs as part of exec() and acts like a user. It returns no result, so the value exec()
        // gives comes from the click on OK.
        OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
            auto* dlg = static_cast<DlgDeleteFile*>(d);
            dlg->form()->chbDelete->setChecked(false);
            dlg->form()->btnOk->click();
            return std::nullopt;
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    }
    QCOMPARE(storedChoice().toBool(), false);
    // toBool() gives false for a missing value too, so this check is what proves that the choice
    // was written.
    QVERIFY(storedChoice().isValid());
    // A second dialog takes its state from the settings, not from the first one, which is already
    // destroyed.
    DlgDeleteFile next;
    QVERIFY(!next.form()->chbDelete->isChecked());
}

void HistoryDialogsTest::deleteDialog_cancelStoresNothing()
{
    DlgDeleteFile dialog;
    // Makes the same change as the OK test but leaves through Cancel, so the closing button is the
    // one difference between the two.
    OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
        auto* dlg = static_cast<DlgDeleteFile*>(d);
        dlg->form()->chbDelete->setChecked(false);
        dlg->form()->btnCancel->click();
        return std::nullopt;
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // Nothing at all may be written, not even the old value; the next dialog therefore shows the
    // default again.
    QVERIFY(!storedChoice().isValid());
    DlgDeleteFile next;
    QVERIFY(next.form()->chbDelete->isChecked());
}

void HistoryDialogsTest::share_noParameters_noButton()
{
    useProduct({});
    DlgRecordShare dialog;
    // The form keeps all 17 buttons whatever the product names; those without a page are hidden,
    // not removed.
    QCOMPARE(dialog.form()->shareButtons().size(), 17);
    QVERIFY(shownButtons(dialog).isEmpty());
    QCOMPARE(dialog.form()->lblHint->text(), QStringLiteral("Share it on"));
}

void HistoryDialogsTest::share_twoParameters_exactlyThoseInFormOrder()
{
    // WeChat is given first, and its key also sorts first in the JSON object. The expected list
    // starts with YouTube, so it can only come from the order of the form.
    useProduct({ { QStringLiteral("WeChatUrl"), QStringLiteral("https://wechat.example/share") },
                 { QStringLiteral("YouTubeUrl"), QStringLiteral("https://youtube.example/upload") } });
    DlgRecordShare dialog;
    QCOMPARE(shownButtons(dialog), (QStringList{ QStringLiteral("btnYoutube"), QStringLiteral("btnWechat") }));
    dialog.show();
    HistoryTest::shot(&dialog, QStringLiteral("share-two"));
}

void HistoryDialogsTest::share_clickOpensItsPageOnceAndCloses_data()
{
    // The object name and the key are both spelled out because one does not follow from the other:
    // btnIns belongs to InstagramUrl, btnWorkwechat to WorkWeChatUrl.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    // Buttons whose key was once spelled from their text, and ones with fixed keys.
    QTest::newRow("YouTube") << "btnYoutube" << "YouTubeUrl";
    QTest::newRow("Twitter") << "btnTwitter" << "TwitterUrl";
    QTest::newRow("Instagram") << "btnIns" << "InstagramUrl";
    QTest::newRow("Flickr") << "btnFlickr" << "FlickrUrl";
    QTest::newRow("Facebook") << "btnFacebookR" << "FacebookRUrl";
    QTest::newRow("Vimeo") << "btnVimo" << "VimoUrl";
    QTest::newRow("WeCom") << "btnWorkwechat" << "WorkWeChatUrl";
}

void HistoryDialogsTest::share_clickOpensItsPageOnceAndCloses()
{
    QFETCH(QString, button);
    QFETCH(QString, key);
    // The key is part of the address, so opening the page of another button would show in the
    // comparison.
    const QString page = QStringLiteral("https://share.example/") + key;
    // A second site is configured as well, so the click has to choose between two pages.
    useProduct({ { key, page }, { QStringLiteral("QQUrl"), QStringLiteral("https://qq.example/") } });
    // Has to exist before the click, so that the address is recorded.
    HistoryTest::UrlCatcher catcher;
    DlgRecordShare dialog;
    auto* target = dialog.findChild<QToolButton*>(button);
    QVERIFY(target);
    // Needed on its own, because click() also works on a hidden button.
    QVERIFY(!target->isHidden());
    // The click is made from within exec(), so the dialog has to end its own loop; the handler
    // supplies no result.
    OvTest::setExecHandler([target](QDialog*) -> std::optional<int> {
        target->click();
        return std::nullopt;
    });
    dialog.show();
    dialog.exec();
    QVERIFY(!dialog.isVisible());
    // Comparing the whole list proves both the right page and that it was opened once.
    QCOMPARE(catcher.opened, (QList<QUrl>{ QUrl(page) }));
    QVERIFY(OvTest::execLog().at(0).answered);
}

void HistoryDialogsTest::share_translatedTexts_stillOpenTheRightPage()
{
    useProduct({ { QStringLiteral("YouTubeUrl"), QStringLiteral("https://youtube.example/up") },
                 { QStringLiteral("FlickrUrl"), QStringLiteral("flickr.example/share") } });
    RenamingTranslator translator;
    // Installed before the dialog is built, so the buttons have the changed texts from the start.
    QCoreApplication::installTranslator(&translator);
    QCoreApplication::processEvents();
    HistoryTest::UrlCatcher catcher;
    {
        DlgRecordShare dialog;
        // Shows that the translator really took effect; without this the test could pass with the
        // original texts.
        QCOMPARE(dialog.form()->btnYoutube->toolTip(), QStringLiteral("<YouTube>"));
        QCOMPARE(shownButtons(dialog), (QStringList{ QStringLiteral("btnYoutube"), QStringLiteral("btnFlickr") }));
        OvTest::setExecHandler([&dialog](QDialog*) -> std::optional<int> {
            dialog.form()->btnFlickr->click();
            return std::nullopt;
        });
        dialog.show();
        dialog.exec();
        QVERIFY(!dialog.isVisible());
    }
    // The dialog is already destroyed, and the translator is removed while it still exists, so
    // later tests see the source texts again.
    QCoreApplication::removeTranslator(&translator);
    // The address is parsed tolerantly: a bare host name becomes a web page.
    QCOMPARE(catcher.opened, (QList<QUrl>{ QUrl(QStringLiteral("http://flickr.example/share")) }));
}

QTEST_MAIN(HistoryDialogsTest)
#include "tst_historydialogs.moc"
