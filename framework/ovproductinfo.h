// Read-only product data (names, versions, languages, skins, product
// parameters) from the product file compiled into the resources.
// Any thread may call. A language "" means the default entry.
#pragma once

#include <QJsonObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

class OvProductInfo
{
public:
    static OvProductInfo* instance();

    // Per-language texts: lang, then its base language ("zh_CN" -> "zh"), then "".
    QString productName(const QString& lang = QString()) const;
    QString productNativeName(const QString& lang = QString()) const;
    QString productVersion(const QString& lang = QString()) const;
    QString GUID(const QString& lang = QString()) const;

    QString programVersion() const;
    QString defaultLanguage() const;
    QString defaultSkin() const;
    QString companyFullName() const;
    QString brand() const;
    QString productID() const;
    QString affiliateID() const;
    QString bundleIdentifier() const;
    QString organizationName() const;
    QString applicationName() const;
    QStringList languages() const;
    QStringList skins() const;

    static bool isM1Chip();

    // A product parameter of the "extend" table, "" when absent.
    QString extendParam(const QString& key, const QString& lang = QString()) const;

    // Loads the product file again (after OvTest::setProductFile).
    void reload();

private:
    OvProductInfo();
    OvProductInfo(const OvProductInfo&) = delete;
    OvProductInfo& operator=(const OvProductInfo&) = delete;

    QString plainValue(const char* field) const;
    QString localizedValue(const char* field, const QString& lang) const;

    mutable QReadWriteLock m_lock;
    QJsonObject m_root;
};
