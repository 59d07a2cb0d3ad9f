/*
 * Converts the weekday mask and the recording part of a task to text and back. Each writer is
 * paired with a reader that relies on its field order or member names, so a change to one side
 * needs the same change on the other. The readers report no error: text of the wrong shape turns
 * into a fallback value.
 */
#include "scheduler/taskformat.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {
constexpr int kWeekDays = 7;
}

QString week2Str(short week)
{
    QStringList fields;
    fields.reserve(kWeekDays);
    // Bits go out lowest first: a week of 65 (bits 0 and 6) becomes "1,0,0,0,0,0,1".
    for (int bit = 0; bit < kWeekDays; ++bit)
        fields << ((week >> bit) & 1 ? QStringLiteral("1") : QStringLiteral("0"));
    return fields.join(QLatin1Char(','));
}

short str2week(const QString& text)
{
    // Empty parts are kept so that a blank field still holds its place; dropping it would shift
    // the later days by one.
    const QStringList fields = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (fields.size() < kWeekDays)
        return 127;
    // Field k is bit k-1, the order week2Str writes, so a stored Monday reads back as Monday.
    short week = 0;
    for (int bit = 0; bit < kWeekDays; ++bit) {
        if (fields.at(bit) == QLatin1String("1"))
            week |= short(1 << bit);
    }
    return week;
}

QString convertRecInfo(const RecordInfo& info)
{
    QJsonObject obj;
    obj.insert(QStringLiteral("recwhat"), info.recwhat);
    obj.insert(QStringLiteral("length"), info.length);
    obj.insert(QStringLiteral("stop"), info.stop);
    // An invalid date is written as null, which parseRecInfo reads as an empty string and so turns
    // back into an invalid date.
    obj.insert(QStringLiteral("date"), info.date.isValid()
                   ? QJsonValue(info.date.toString(Qt::ISODateWithMs))
                   : QJsonValue(QJsonValue::Null));
    obj.insert(QStringLiteral("loop"), info.loop);
    obj.insert(QStringLiteral("nloop"), info.nloop);
    obj.insert(QStringLiteral("completedtask"), info.completedtask);
    return QString::fromLocal8Bit(QJsonDocument(obj).toJson(QJsonDocument::Indented));
}

RecordInfo parseRecInfo(const QString& text)
{
    RecordInfo info;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toLocal8Bit());
    if (!doc.isObject())
        return info;

    const QJsonObject obj = doc.object();
    info.recwhat = obj.value(QStringLiteral("recwhat")).toInt();
    // Read as a 64-bit integer, unlike the int members around it, so a long length is not cut down
    // to int range.
    info.length = obj.value(QStringLiteral("length")).toInteger();
    info.stop = obj.value(QStringLiteral("stop")).toInt();
    info.date = QDateTime::fromString(obj.value(QStringLiteral("date")).toString(), Qt::ISODateWithMs);
    info.loop = obj.value(QStringLiteral("loop")).toBool();
    info.nloop = obj.value(QStringLiteral("nloop")).toInt();
    info.completedtask = obj.value(QStringLiteral("completedtask")).toInt();
    return info;
}
