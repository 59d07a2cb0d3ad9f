// The shipped product file with some of its values changed, for tests that
// need another product configuration (an upload address, a page to open):
// a copy with the values laid over the defaults is written and the framework
// reads the product from it until OvTest::reset().
#pragma once

#include "framework/ovtesthooks.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace ProductFile {

// Writes the copy as folder/product.json and switches to it; false when the
// shipped file cannot be read or the copy cannot be written.
inline bool useExtendValues(const QString& folder, const QJsonObject& values)
{
    QFile shipped(QStringLiteral(":/product/product.json"));
    if (!shipped.open(QIODevice::ReadOnly))
        return false;
    QJsonObject root = QJsonDocument::fromJson(shipped.readAll()).object();
    QJsonObject extend = root.value(QStringLiteral("extend")).toObject();
    QJsonObject defaults = extend.value(QString()).toObject();
    for (auto it = values.begin(); it != values.end(); ++it)
        defaults.insert(it.key(), it.value());
    extend.insert(QString(), defaults);
    root.insert(QStringLiteral("extend"), extend);
    QFile copy(folder + QStringLiteral("/product.json"));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(QJsonDocument(root).toJson()) < 0)
        return false;
    copy.close();
    OvTest::setProductFile(copy.fileName());
    return true;
}

} // namespace ProductFile
