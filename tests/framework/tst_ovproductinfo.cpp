// Product data: per-language lookups fall back from "zh_CN" to "zh" to the
// default entry, plain values ignore the language, and a broken or missing
// product file leaves empty values with the shipped defaults for language and skin.
#include "framework/ovproductinfo.h"
#include "framework/ovtesthooks.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Runs the product data reader against a fixture file, the file shipped in the resources and files
// that cannot be used. init() selects the fixture before each test function and each data row, so
// a test that switches to another file leaves nothing behind for the next. The localized and
// extendParam tests take their cases from the _data function of the same name, while the others
// state their values directly. After a switch the tests ask instance() again and read through the
// pointer it gives.
class TstOvProductInfo : public QObject
{
    Q_OBJECT

private slots:
    void init() { OvTest::setProductFile(QStringLiteral(OV_FIXTURES "/product-fallback.json")); }
    void cleanupTestCase() { OvTest::reset(); }

    void localized_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact region") << "productName" << "zh_CN" << "录屏大师";
        // zh_CN and zh_TW give different names, which shows that a region without an entry gets
        // the base one and not the entry of a sister region.
        QTest::newRow("region falls back to base") << "productName" << "zh_TW" << "录屏王";
        QTest::newRow("base language") << "productName" << "de" << "Rekorder";
        QTest::newRow("base of a region") << "productName" << "de_AT" << "Rekorder";
        QTest::newRow("unknown falls back to default") << "productName" << "fr" << "Recorder";
        QTest::newRow("empty is the default") << "productName" << "" << "Recorder";
        // The dash form must be cut like the underscore form: zh-HK ends at the same text as
        // zh_TW.
        QTest::newRow("dash-separated region") << "productName" << "zh-HK" << "录屏王";
        QTest::newRow("version in its language") << "productVersion" << "ja_JP" << "2.5.0 日本";
        QTest::newRow("version default") << "productVersion" << "zh_CN" << "2.5.0";
        QTest::newRow("guid per language") << "GUID" << "fr" << "guid-fr";
        QTest::newRow("native name default only") << "productNativeName" << "zh_CN" << "FixtureRec";
    }

    void localized()
    {
        QFETCH(QString, field);
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        const OvProductInfo* info = OvProductInfo::instance();
        QString actual;
        // The field column is text because each getter is a method of its own; a name not matched
        // here is read as the native name, so a new field needs its own branch.
        if (field == QLatin1String("productName"))
            actual = info->productName(lang);
        else if (field == QLatin1String("productVersion"))
            actual = info->productVersion(lang);
        else if (field == QLatin1String("GUID"))
            actual = info->GUID(lang);
        else
            actual = info->productNativeName(lang);
        QCOMPARE(actual, expected);
    }

    // The fixture's language "de" and skin "Classic" differ from the shipped "en" and "Elegance",
    // so these values can only have come from the file.
    void plainValues()
    {
        const OvProductInfo* info = OvProductInfo::instance();
        QCOMPARE(info->programVersion(), QStringLiteral("2.5.0.77"));
        QCOMPARE(info->defaultLanguage(), QStringLiteral("de"));
        QCOMPARE(info->defaultSkin(), QStringLiteral("Classic"));
        QCOMPARE(info->companyFullName(), QStringLiteral("Fixture Company Ltd"));
        QCOMPARE(info->brand(), QStringLiteral("Fix"));
        QCOMPARE(info->productID().toInt(), 4242);
        QCOMPARE(info->affiliateID(), QStringLiteral("7"));
        QCOMPARE(info->bundleIdentifier(), QStringLiteral("org.fixture.Rec"));
        QCOMPARE(info->organizationName(), QStringLiteral("FixtureOrg"));
        QCOMPARE(info->applicationName(), QStringLiteral("FixtureApp"));
        QCOMPARE(info->languages(), (QStringList{ "en", "de", "zh_CN" }));
        QCOMPARE(info->skins(), (QStringList{ "Elegance", "Classic" }));
        QCOMPARE(OvProductInfo::isM1Chip(), false);
    }

    void extendParam_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default table") << "fontFamily" << "" << "DejaVu Sans";
        QTest::newRow("base language table") << "fontFamily" << "zh_CN" << "Noto Sans CJK SC";
        // The same key has two answers, "1" for zh_CN here and "0" for en two rows below, so the
        // table used must depend on the language.
        QTest::newRow("region table wins") << "ExcludeProgress" << "zh_CN" << "1";
        QTest::newRow("key missing in region falls through") << "feedbackUrl" << "zh_CN" << "";
        QTest::newRow("other language uses default") << "ExcludeProgress" << "en" << "0";
        QTest::newRow("absent key is empty") << "YouTubeUrl" << "" << "";
    }

    void extendParam()
    {
        QFETCH(QString, key);
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        QCOMPARE(OvProductInfo::instance()->extendParam(key, lang), expected);
    }

    void shippedProductFile_isComplete()
    {
        // The switch lasts for this function only, as the next init() selects the fixture again.
        OvTest::setProductFile(QString()); // back to :/product/product.json
        const OvProductInfo* info = OvProductInfo::instance();
        QCOMPARE(info->productName(), QStringLiteral("Screen Recorder"));
        QCOMPARE(info->productNativeName(), QStringLiteral("ScreenRecorder"));
        QCOMPARE(info->defaultLanguage(), QStringLiteral("en"));
        QCOMPARE(info->defaultSkin(), QStringLiteral("Elegance"));
        QVERIFY(!info->bundleIdentifier().isEmpty());
        QVERIFY(!info->organizationName().isEmpty());
        QCOMPARE(info->extendParam(QStringLiteral("isAboutIconShow")), QStringLiteral("1"));
        QCOMPARE(info->extendParam(QStringLiteral("fontFamily"), QStringLiteral("en")), QStringLiteral("DejaVu Sans"));
        // No address ships: a development run opens and posts nothing.
        QCOMPARE(info->extendParam(QStringLiteral("previewPostUrl")), QString());
        QCOMPARE(info->extendParam(QStringLiteral("feedbackUrl")), QString());
    }

    void brokenOrMissingFile_givesEmptyValuesAndShippedDefaults()
    {
        QTemporaryDir dir;
        const QString broken = dir.filePath(QStringLiteral("broken.json"));
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The JSON stops after the colon, so the file exists and opens but does not parse.
        f.write("{ \"productName\": ");
        f.close();

        // Both failures must look alike to callers: a file that does not parse and one that is not
        // there.
        for (const QString& path : { broken, dir.filePath(QStringLiteral("missing.json")) }) {
            OvTest::setProductFile(path);
            const OvProductInfo* info = OvProductInfo::instance();
            QCOMPARE(info->productName(QStringLiteral("de")), QString());
            QCOMPARE(info->extendParam(QStringLiteral("fontFamily")), QString());
            // The list stays empty even though a default language is still reported, so that
            // default need not appear in languages().
            QVERIFY(info->languages().isEmpty());
            QCOMPARE(info->defaultLanguage(), QStringLiteral("en"));
            QCOMPARE(info->defaultSkin(), QStringLiteral("Elegance"));
        }
    }
};

// The .moc include is needed because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_MAIN(TstOvProductInfo)
#include "tst_ovproductinfo.moc"
