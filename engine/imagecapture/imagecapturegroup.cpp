/*
 * Creates image captures and holds the settings they share across the process: line and anchor
 * colours and the format of the size tip. Colours are atomics and the format is a string under a
 * mutex, so setters and readers may run on different threads. A setter only stores its value; it
 * shows when a getter is next called.
 */
#include "engine/imagecapture/imagecapturegroup.h"

#include "engine/core/enginelog.h"
#include "engine/imagecapture/imagecaptureobject.h"

#include <atomic>
#include <mutex>

namespace capengine {

namespace {

// std::atomic needs a trivially copyable type, so LineColors and AnchorColors cannot gain a member
// such as a QString.
std::atomic<LineColors> s_selectionLines{kDefaultLineColors};
std::atomic<LineColors> s_boxLines{kDefaultLineColors};
std::atomic<LineColors> s_cropLines{kDefaultLineColors};
std::atomic<AnchorColors> s_cropAnchors{kDefaultAnchorColors};

std::mutex s_formatMutex;
// Built on first use. Hold s_formatMutex for as long as the returned reference is used.
QString& formatText()
{
    static QString format = QStringLiteral("%d x %d");
    return format;
}

} // namespace

ImageCaptureGroup::ImageCaptureGroup() : EngineGroup("imagecapture") {}

CBasePtr<CImageCaptureObject> ImageCaptureGroup::CreateImageCapture(CImageCaptureCallback* cb)
{
    // Both refusals are logged and give an empty pointer, which the caller has to check for.
    if (!ready()) {
        EngineLog::write(2, "imagecapture", "CreateImageCapture: the engine is not initialised");
        return {};
    }
    if (!cb) {
        EngineLog::write(2, "imagecapture", "CreateImageCapture: no callback");
        return {};
    }
    return CBasePtr<CImageCaptureObject>(new ImageCaptureObject(cb));
}

void ImageCaptureGroup::SetZoomTipsFormat(const char* utf8Format)
{
    std::lock_guard<std::mutex> lock(s_formatMutex);
    // Null sets an empty format, not the default one, and formatZoomTip() then gives an empty
    // text.
    formatText() = utf8Format ? QString::fromUtf8(utf8Format) : QString();
}

void ImageCaptureGroup::SetScreenSelColors(LineColors lines) { s_selectionLines = lines; }
void ImageCaptureGroup::SetImageBoxColors(LineColors lines) { s_boxLines = lines; }
void ImageCaptureGroup::SetImageCropBoxColors(LineColors lines, AnchorColors anchors)
{
    s_cropLines = lines;
    s_cropAnchors = anchors;
}

LineColors ImageCaptureGroup::selectionLines() { return s_selectionLines.load(); }
LineColors ImageCaptureGroup::imageBoxLines() { return s_boxLines.load(); }
LineColors ImageCaptureGroup::imageCropLines() { return s_cropLines.load(); }
AnchorColors ImageCaptureGroup::imageCropAnchors() { return s_cropAnchors.load(); }

QString ImageCaptureGroup::zoomTipsFormat()
{
    std::lock_guard<std::mutex> lock(s_formatMutex);
    return formatText();
}

// Fills in the values in the order width, height, left, top. "%d x %d (100%%)" with 300 and 200
// gives "300 x 200 (100%)". The format comes from the caller, so it is read by hand: printf would
// fetch arguments that are not there for a fifth %d or a %s, while here these stay as plain text.
QString ImageCaptureGroup::formatZoomTip(const QString& format, int width, int height, int left, int top)
{
    const int values[] = {width, height, left, top};
    int used = 0;
    QString text;
    text.reserve(format.size() + 16);
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar next = format.at(i + 1);
            if (next == QLatin1Char('%')) {
                text += QLatin1Char('%');
                // Steps over the second character of the pair, so "%%d" gives "%d" and uses no
                // value.
                ++i;
                continue;
            }
            if (next == QLatin1Char('d') && used < 4) {
                text += QString::number(values[used++]);
                ++i;
                continue;
            }
        }
        // Also reached by a lone % at the end of the format, which is kept.
        text += c;
    }
    return text;
}

} // namespace capengine
