#include "core/unsavedrecording.h"

#include "framework/ovsettings.h"

namespace {
const QString kKindKey = QStringLiteral("UnsavedRecording/Kind");
const QString kPathKey = QStringLiteral("UnsavedRecording/Path");
} // namespace

void UnsavedRecording::mark(Kind kind, const QString& path)
{
    // The path first: a process killed between the two writes leaves no kind, never a
    // kind with the previous recording's path.
    OvSettings* settings = OvSettings::instance();
    settings->setApplicationParam(kPathKey, path);
    settings->setApplicationParam(kKindKey, int(kind));
}

void UnsavedRecording::clear()
{
    OvSettings* settings = OvSettings::instance();
    if (kind() == None)
        return;
    settings->setApplicationParam(kKindKey, int(None));
    settings->setApplicationParam(kPathKey, QString());
}

UnsavedRecording::Kind UnsavedRecording::kind()
{
    const int value = OvSettings::instance()->applicationParam(kKindKey, 0).toInt();
    return value >= Screen && value <= Webcam ? Kind(value) : None;
}

QString UnsavedRecording::path()
{
    return OvSettings::instance()->applicationParam(kPathKey, QString()).toString();
}
