// The media side of Utils: codec and media queries over the capture engine,
// the engine's frame colours, MD5 checks and the product-brand tables.
#include "core/utils.h"

#include "engine/capengine.h"
#include "framework/ovproductinfo.h"
#include "logging/ovlog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <iterator>

namespace {

// The engine's container for a recording format: MOV, M4V and GIF are their
// own; every other value, audio formats included, asks about MP4.
OutputVideoFileType containerOf(RP_Format f)
{
    switch (f) {
    case RP_FMT_MOV:
        return OutputVideo_MOV;
    case RP_FMT_M4V:
        return OutputVideo_M4V;
    case RP_FMT_GIF:
        return OutputVideo_GIF;
    default:
        return OutputVideo_MP4;
    }
}

QString codecName(int code)
{
    switch (code) {
    case RP_CODEC_H264:
        return QStringLiteral("H.264");
    case RP_CODEC_HEVC:
        return QStringLiteral("HEVC");
    case RP_CODEC_PRORES422:
        return QStringLiteral("Apple ProRes 422");
    case RP_CODEC_PRORES4444:
        return QStringLiteral("Apple ProRes 4444");
    case RP_CODEC_GIF:
        return QStringLiteral("GIF");
    default:
        return QString();
    }
}

constexpr int kCodecListLength = int(std::size(AVFormatCodecs{}.video));

struct BrandRow
{
    const char* spelling;
    const char* canonical;
};

// Brand spellings as product files have carried them, each with its canonical
// brand. Matched exactly and in this order; the first match wins.
constexpr BrandRow kBrands[] = {
    {"Recorder", "Recorder"},
    {"ScreenRecorder", "ScreenRecorder"},
    {"Screen Recorder", "ScreenRecorder"},
    {"Screen-Recorder", "ScreenRecorder"},
    {"Screen_Recorder", "ScreenRecorder"},
    {"Screenrecorder", "ScreenRecorder"},
    {"screenrecorder", "ScreenRecorder"},
    {"SCREENRECORDER", "ScreenRecorder"},
    {"ScreenRec", "ScreenRecorder"},
    {"Capture", "Capture"},
    {"ScreenCapture", "Capture"},
    {"Studio", "Studio"},
    {"RecorderStudio", "Studio"},
    {"Recorder Studio", "Studio"},
    {"RecordStudio", "Studio"},
    {"RecorderLite", "Lite"},
    {"RecorderPro", "Pro"},
    {"Recorder Pro", "Pro"},
    {"ProRecorder", "Pro"},
    {"Pro", "Pro"},
    {"FreeRecorder", "Free"},
};

// System sound is the monitor of the default output on this platform for
// every brand: the engine shows this name for it once it has been handed over.
constexpr char kMonitorSourceName[] = "Monitor of Default Output";

constexpr BrandRow kAudioDrivers[] = {
    {"Recorder", kMonitorSourceName},
    {"ScreenRecorder", kMonitorSourceName},
    {"Capture", kMonitorSourceName},
    {"Studio", kMonitorSourceName},
    {"Lite", kMonitorSourceName},
    {"Pro", kMonitorSourceName},
    {"Free", kMonitorSourceName},
};

} // namespace

bool Utils::suportVidoeType(RP_Format f)
{
    const OutputVideoFileType container = containerOf(f);
    const AVFormatCodecs* codecs = GetAVFormatCodecs(container);
    if (!codecs)
        return false;
    Log("downloadFile", 1, "Video fileFormate is %d ,code format is %d", int(container), int(codecs->video[0]));
    return codecs->video[0] != 0;
}

QMap<RP_CodecType, QString> Utils::getSupportCodecs(RP_Format f)
{
    QMap<RP_CodecType, QString> result;
    const AVFormatCodecs* codecs = GetAVFormatCodecs(containerOf(f));
    if (!codecs)
        return result;
    for (int i = 0; i < kCodecListLength && codecs->video[i] != 0; ++i) {
        const QString name = codecName(codecs->video[i]);
        if (!name.isEmpty())
            result.insert(RP_CodecType(codecs->video[i]), name);
    }
    return result;
}

double Utils::getMediaDuration(QString path)
{
    const QByteArray local = path.toLocal8Bit();
    if (QFileInfo(path).suffix() == QLatin1String("gif"))
        return GetGIFFileInfo(local.constData()).duration;
    return GetMediaFileInfo(local.constData()).duration;
}

QRect Utils::getVideoRect(QString path)
{
    const QByteArray local = path.toLocal8Bit();
    if (QFileInfo(path).suffix() == QLatin1String("gif")) {
        const GIFFileInfo info = GetGIFFileInfo(local.constData());
        if (info.duration == 0)
            return QRect();
        return QRect(QPoint(0, 0), QPoint(info.width - 1, info.height - 1));
    }
    const MediaFileInfo info = GetMediaFileInfo(local.constData());
    if (!info.hasVideo)
        return QRect();
    return QRect(QPoint(0, 0), QPoint(info.width - 1, info.height - 1));
}

double Utils::getAudioDuration()
{
    return GetAudioRecordDuration();
}

bool Utils::RestorreAudioTempFiles()
{
    return RestoreAudioRecordTempFiles();
}

void Utils::setLineColor()
{
    const LineColors lines = MakeColorPair(0xFFDE621E, 0xFFFFFFFF);
    const AnchorColors anchors = MakeColorPair(0xFFFFFFFF, 0xFFDE621E);
    SetScreenSelColors(lines);
    SetScreenCropBoxColors(lines, anchors);
    SetWindowCropBoxColors(lines, anchors);
    SetImageBoxColors(lines);
    SetImageCropBoxColors(lines, anchors);
    SetRecordBoxColor(lines);
    SetPauseBoxColor(lines);
}

bool Utils::checkHash(const QString& path, const QString& md5)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Log("checkHash", 2, "open file failed, so check hash faild");
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return false;
    return QString::fromLatin1(hash.result().toHex()).compare(md5, Qt::CaseInsensitive) == 0;
}

QString Utils::getMD5FromFileContents(const QString& text)
{
    // Any white space separates the words, so a listing that holds only the
    // hash and its line end still gives the bare hash.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = text.split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        Log("ParseMD5", 2, "read md5 failed");
        return QString();
    }
    return parts.first();
}

QStringList Utils::strSplitSkipEmpty(const QString& s, const QString& sep)
{
    return s.split(sep, Qt::SkipEmptyParts, Qt::CaseSensitive);
}

QString Utils::getProductBrandName()
{
    const QString brand = OvProductInfo::instance()->brand();
    Log("downloadFile", 1, "product brand : %s", qUtf8Printable(brand));
    for (const BrandRow& row : kBrands) {
        if (brand == QLatin1String(row.spelling))
            return QString::fromLatin1(row.canonical);
    }
    return QString();
}

QString Utils::getAudioDriverName()
{
    const QString brand = getProductBrandName();
    for (const BrandRow& row : kAudioDrivers) {
        if (brand == QLatin1String(row.spelling))
            return QString::fromLatin1(row.canonical);
    }
    return QString();
}
