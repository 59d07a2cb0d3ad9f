/*
 * Answers questions about the product from a JSON file that is held in memory as one root object.
 * reload() parses the file and swaps the root under a write lock, while the getters read it under
 * a read lock, so they may be called from several threads. A text field is either a plain value or
 * an object keyed by language; localizedValue() walks from the most specific language to the ""
 * entry, and plainValue() goes straight to "". What is absent comes back empty, except for the
 * default language and skin, which have built-in values.
 */
#include "framework/ovproductinfo.h"

#include "framework/ovframeworklog.h"
#include "framework/ovteststate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>

namespace {

const char kProductFile[] = ":/product/product.json";

// The languages to try for lang, most specific first, "" last.
QStringList fallbackChain(const QString& lang)
{
    QStringList chain;
    if (!lang.isEmpty()) {
        chain << lang;
        // Only the first separator counts: "pt_BR" gives "pt_BR", "pt", "", while "zh-Hans-CN"
        // gives "zh-Hans-CN", "zh", "" without "zh-Hans". A separator at position 0 adds nothing,
        // as the part before it is empty.
        const qsizetype cut = lang.indexOf(QRegularExpression(QStringLiteral("[_-]")));
        if (cut > 0)
            chain << lang.left(cut);
    }
    chain << QString();
    return chain;
}

// Numbers and booleans become text, so 3 reads as "3" and true as "true". A number does not keep
// its spelling: 1.10 reads as "1.1", so a version has to be a string in the file. Null, arrays and
// objects give an empty string.
QString textOf(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble() || value.isBool())
        return value.toVariant().toString();
    return QString();
}

// A single value counts as a list of one, and items without text are dropped: ["en", "", 5] gives
// "en", "5", and "en" alone gives "en".
QStringList listOf(const QJsonValue& value)
{
    QStringList list;
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            const QString text = textOf(item);
            if (!text.isEmpty())
                list << text;
        }
    } else if (!textOf(value).isEmpty()) {
        list << textOf(value);
    }
    return list;
}

} // namespace

OvProductInfo::OvProductInfo()
{
    reload();
}

OvProductInfo* OvProductInfo::instance()
{
    static OvProductInfo* info = new OvProductInfo; // never destroyed: any thread may ask at exit
    return info;
}

void OvProductInfo::reload()
{
    QString path = OvTestState::productFile();
    if (path.isEmpty())
        path = QLatin1String(kProductFile);

    // Stays empty when reading or parsing fails, and is still stored below: a failed reload
    // discards the earlier values instead of keeping them.
    QJsonObject root;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        OvFrameworkLog::write(QStringLiteral("product file %1 cannot be read: %2").arg(path, file.errorString()));
    } else {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        // Also true for well-formed JSON whose top level is an array; the logged parse error then
        // reports no error.
        if (!doc.isObject())
            OvFrameworkLog::write(QStringLiteral("product file %1 is not a JSON object: %2")
                                      .arg(path, error.errorString()));
        else
            root = doc.object();
    }

    // Taken only for the assignment, so readers do not wait for file access or parsing.
    QWriteLocker locker(&m_lock);
    m_root = root;
}

QString OvProductInfo::plainValue(const char* field) const
{
    QReadLocker locker(&m_lock);
    const QJsonValue value = m_root.value(QLatin1String(field));
    // There is no language to go by here, so of a value keyed by language only the "" entry is
    // used.
    if (value.isObject())
        return textOf(value.toObject().value(QString()));
    return textOf(value);
}

QString OvProductInfo::localizedValue(const char* field, const QString& lang) const
{
    QReadLocker locker(&m_lock);
    const QJsonValue value = m_root.value(QLatin1String(field));
    if (!value.isObject())
        return textOf(value);
    const QJsonObject byLanguage = value.toObject();
    // The first key present wins, even if its text is empty. With {"de": "A", "": "B"}, "de_AT"
    // gives "A" and "fr" gives "B"; without a "" entry "fr" gives an empty string.
    for (const QString& candidate : fallbackChain(lang)) {
        const auto it = byLanguage.constFind(candidate);
        if (it != byLanguage.constEnd())
            return textOf(*it);
    }
    return QString();
}

QString OvProductInfo::productName(const QString& lang) const { return localizedValue("productName", lang); }
QString OvProductInfo::productNativeName(const QString& lang) const { return localizedValue("productNativeName", lang); }
QString OvProductInfo::productVersion(const QString& lang) const { return localizedValue("productVersion", lang); }
QString OvProductInfo::GUID(const QString& lang) const { return localizedValue("GUID", lang); }

QString OvProductInfo::programVersion() const { return plainValue("programVersion"); }
QString OvProductInfo::companyFullName() const { return plainValue("companyFullName"); }
QString OvProductInfo::brand() const { return plainValue("brand"); }
QString OvProductInfo::productID() const { return plainValue("productID"); }
QString OvProductInfo::affiliateID() const { return plainValue("affiliateID"); }
QString OvProductInfo::bundleIdentifier() const { return plainValue("bundleIdentifier"); }
QString OvProductInfo::organizationName() const { return plainValue("organizationName"); }
QString OvProductInfo::applicationName() const { return plainValue("applicationName"); }

// Without these two the application would start with no translation and no
// style sheet at all; the shipped values are the sensible floor.
QString OvProductInfo::defaultLanguage() const
{
    // plainValue() takes the read lock itself, so none is held here; the lock is not recursive by
    // default.
    const QString lang = plainValue("defaultLanguage");
    return lang.isEmpty() ? QStringLiteral("en") : lang;
}

QString OvProductInfo::defaultSkin() const
{
    const QString skin = plainValue("defaultSkin");
    return skin.isEmpty() ? QStringLiteral("Elegance") : skin;
}

QStringList OvProductInfo::languages() const
{
    QReadLocker locker(&m_lock);
    return listOf(m_root.value(QLatin1String("languages")));
}

QStringList OvProductInfo::skins() const
{
    QReadLocker locker(&m_lock);
    return listOf(m_root.value(QLatin1String("skins")));
}

bool OvProductInfo::isM1Chip()
{
    return false;
}

// Falls back for each key on its own, so a language needs to list only what differs. With {"de":
// {"a": "1"}, "": {"a": "0", "b": "2"}}, asking in "de" gives "1" for a and "2" for b. A missing
// "extend" or language acts as an empty object.
QString OvProductInfo::extendParam(const QString& key, const QString& lang) const
{
    QReadLocker locker(&m_lock);
    const QJsonObject extend = m_root.value(QLatin1String("extend")).toObject();
    for (const QString& candidate : fallbackChain(lang)) {
        const QJsonObject params = extend.value(candidate).toObject();
        const auto it = params.constFind(key);
        if (it != params.constEnd())
            return textOf(*it);
    }
    return QString();
}
