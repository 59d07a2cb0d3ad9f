/*
 * Keeps a two-part marker, kind and path, in the application settings and turns it back into a
 * file that may be offered for saving. The kind decides whether the marker counts; the path means
 * something only beside a valid kind. recordingFile() treats the stored path as a claim and checks
 * folder, name and file type before returning it.
 */
#include "core/unsavedrecording.h"

#include "core/utils.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"

#include <QDir>
#include <QFileInfo>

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
    // The kind goes first here: if the process ends between the two writes, the path left over is
    // ignored because the kind already says None.
    settings->setApplicationParam(kKindKey, int(None));
    settings->setApplicationParam(kPathKey, QString());
}

UnsavedRecording::Kind UnsavedRecording::kind()
{
    const int value = OvSettings::instance()->applicationParam(kKindKey, 0).toInt();
    // Relies on the kinds being contiguous from Screen to Webcam; a stored 7, -1 or text that is
    // no number reads as None.
    return value >= Screen && value <= Webcam ? Kind(value) : None;
}

QString UnsavedRecording::path()
{
    return OvSettings::instance()->applicationParam(kPathKey, QString()).toString();
}

QString UnsavedRecording::webcamFile()
{
    return Utils::getRecorderTmpRoot() + QStringLiteral("/.CaptureCamera.mov");
}

QString UnsavedRecording::recordingFile()
{
    const Kind marked = kind();
    const QString path = UnsavedRecording::path();
    if (marked != Screen && marked != Webcam)
        return QString();
    // Both sides are cleaned before they are compared, so a path with ".." is judged by the folder
    // it ends in; a subfolder does not match either.
    const QString folder = QDir::cleanPath(Utils::getRecorderTmpRoot());
    const QFileInfo file(path);
    // The screen recorder's names: the product's name after a dot, with the container's
    // suffix (a sound-alone recording has no file of its own).
    const QString screenBase = QStringLiteral(".") + OvProductInfo::instance()->productNativeName();
    // The names depend on the kind, so a webcam marker that carries a screen recording's name is
    // refused.
    const QStringList names = marked == Webcam
                                  ? QStringList{ QFileInfo(webcamFile()).fileName() }
                                  : QStringList{ screenBase + QStringLiteral(".mp4"), screenBase + QStringLiteral(".mov"),
                                                 screenBase + QStringLiteral(".gif") };
    // The first check that fails supplies the reason for the log. Links need their own test
    // because isFile() follows them and is true for a link to a regular file.
    const char* refusal = nullptr;
    if (path.isEmpty() || !file.isAbsolute() || QDir::cleanPath(file.absolutePath()) != folder)
        refusal = "is not in the temporary folder";
    else if (!names.contains(file.fileName()))
        refusal = "is not a name the recorder writes";
    else if (file.isSymLink() || !file.isFile())
        refusal = "is not a regular file";
    if (refusal) {
        Log("UnsavedRecording", 2, "unsaved recording %s %s, not offered", qUtf8Printable(path), refusal);
        return QString();
    }
    return QDir::cleanPath(path);
}
