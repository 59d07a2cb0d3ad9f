#include "watermark/watermarkdatamanage.h"

#include "core/utils.h"
#include "engine/capengine.h"
#include "framework/ovproductinfo.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"
#include "watermark/applywmeditthread.h"
#include "widgets/progressdialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

#include <cmath>
#include <vector>

const QString SupportedPictureFileSelectedFilter = QStringLiteral("bmp*jpg*jpeg*png*tiff*svg");

WaterMarkDataManage* WaterMarkDataManage::s_instance = nullptr;

namespace {

const char kModuleList[] = "WaterMarkDataManage";
const char kModuleMake[] = "makeWaterMark";
const QString kIndexKey = QStringLiteral("WatermarkIndex");
const QString kCurrentBase = QStringLiteral("CurWaterMarkImg");

// Recordings larger than this are placed as if they were 4K: the engine maps
// the rectangle onto its real frame.
constexpr int kMaxFrameWidth = 3840;
constexpr int kMaxFrameHeight = 2160;
constexpr int kMaxBlur = 30;
// The largest picture with its shadow: three times a 4K frame each way, and
// a blur plane of at most 1 GiB.
constexpr qint64 kMaxEffectSide = 3 * 3840;
constexpr qint64 kMaxEffectBytes = qint64(1) << 30;

QString watermarkFolder()
{
    return Utils::getAppDataLocation() + QStringLiteral("/WaterMark/");
}

QString currentPicturePath()
{
    return WaterMarkDataManage::getWaterMarkPngSavePath(true, kCurrentBase, QStringLiteral("png"));
}

// "a;b;c;" with every value followed by ";".
QString joinInts(const QList<int>& values)
{
    QString text;
    for (int v : values)
        text += QString::number(v) + QLatin1Char(';');
    return text;
}

QList<int> splitInts(const QString& text)
{
    QList<int> values;
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        values.append(part.toInt());   // 0 where a part is not a number
    return values;
}

QJsonObject recordToJson(const WaterMarkData& d)
{
    QJsonObject o;
    o.insert(QStringLiteral("font_Bold"), d.m_font.weight() > 500);
    o.insert(QStringLiteral("font_Family"), d.m_font.family());
    o.insert(QStringLiteral("font_Italic"), d.m_font.style() != QFont::StyleNormal);
    o.insert(QStringLiteral("font_PointSize"), d.m_font.pointSize());
    o.insert(QStringLiteral("font_StrikeOut"), d.m_font.strikeOut());
    o.insert(QStringLiteral("font_Underline"), d.m_font.underline());
    o.insert(QStringLiteral("m_Blur"), d.m_shadowParam.m_Blur);
    o.insert(QStringLiteral("m_ItemSize"), joinInts({d.m_ItemSize.width(), d.m_ItemSize.height()}));
    o.insert(QStringLiteral("m_OffsetX"), d.m_shadowParam.m_OffsetX);
    o.insert(QStringLiteral("m_OffsetY"), d.m_shadowParam.m_OffsetY);
    o.insert(QStringLiteral("m_bPic"), d.m_bPic);
    o.insert(QStringLiteral("m_bShadow"), d.m_shadowParam.m_bShadow);
    // An unset colour has the name "#000000", which is how it paints.
    o.insert(QStringLiteral("m_clrShadow"), d.m_shadowParam.m_clrShadow.name(QColor::HexRgb));
    o.insert(QStringLiteral("m_clrTextWatermark"), d.m_clrTextWatermark.name(QColor::HexRgb));
    o.insert(QStringLiteral("m_lstMargin"), joinInts(d.m_lstMargin));
    o.insert(QStringLiteral("m_nOpacity"), d.m_nOpacity);
    o.insert(QStringLiteral("m_strWaterMarkName"), d.m_strWaterMarkName);
    o.insert(QStringLiteral("m_strWaterMarkPath"), d.m_strWaterMarkPath);
    o.insert(QStringLiteral("m_strWatermarkText"), d.m_strWatermarkText);
    return o;
}

// Every field comes from its key; a missing key reads as null (empty, false,
// 0), except the two lists and the point size, which keep their defaults.
WaterMarkData recordFromJson(const QJsonObject& o)
{
    WaterMarkData d;
    auto value = [&o](const char* key) { return o.value(QLatin1String(key)); };

    d.m_font.setWeight(value("font_Bold").toBool() ? QFont::Bold : QFont::Normal);
    d.m_font.setFamily(value("font_Family").toString());
    d.m_font.setStyle(value("font_Italic").toBool() ? QFont::StyleItalic : QFont::StyleNormal);
    const int pointSize = value("font_PointSize").toInt();
    if (pointSize > 0)
        d.m_font.setPointSize(pointSize);
    d.m_font.setStrikeOut(value("font_StrikeOut").toBool());
    d.m_font.setUnderline(value("font_Underline").toBool());

    // The shadow as the edit controls allow it: a blur of 0 to 30, offsets
    // within the largest picture a mark can have.
    d.m_shadowParam.m_Blur = qBound(0, value("m_Blur").toInt(), kMaxBlur);
    const QList<int> size = splitInts(value("m_ItemSize").toString());
    if (size.size() >= 2)
        d.m_ItemSize = QSize(size.at(0), size.at(1));
    d.m_shadowParam.m_OffsetX = qBound(0, value("m_OffsetX").toInt(), kMaxFrameWidth);
    d.m_shadowParam.m_OffsetY = qBound(0, value("m_OffsetY").toInt(), kMaxFrameHeight);
    d.m_bPic = value("m_bPic").toBool();
    d.m_shadowParam.m_bShadow = value("m_bShadow").toBool();
    d.m_shadowParam.m_clrShadow = QColor(value("m_clrShadow").toString());
    d.m_clrTextWatermark = QColor(value("m_clrTextWatermark").toString());
    const QList<int> margins = splitInts(value("m_lstMargin").toString());
    if (margins.size() >= 4)
        d.m_lstMargin = margins.mid(0, 4);
    d.m_nOpacity = value("m_nOpacity").toInt();
    d.m_strWaterMarkName = value("m_strWaterMarkName").toString();
    d.m_strWaterMarkPath = value("m_strWaterMarkPath").toString();
    d.m_strWatermarkText = value("m_strWatermarkText").toString();
    return d;
}

// The shadow's blur is three box blurs in a row, close to a Gaussian with a
// deviation of half the blur radius, at a cost that does not grow with the
// radius (a large imported picture with blur 30 stays quick).
int boxRadius(int blurRadius)
{
    if (blurRadius <= 0)
        return 0;
    const double sigma = blurRadius / 2.0;
    // Three boxes of radius k have the variance k (k + 1).
    return qMax(1, int(std::lround((std::sqrt(1 + 4 * sigma * sigma) - 1) / 2)));
}

// How far the blur spreads a pixel.
int blurReach(int blurRadius)
{
    return 3 * boxRadius(blurRadius);
}

// Mean over [i - k, i + k] of n values stride apart; outside counts as 0.
void boxBlurLine(const float* in, float* out, int n, size_t stride, int k)
{
    const float scale = 1.0f / float(2 * k + 1);
    double sum = 0;
    for (int i = 0; i <= k && i < n; ++i)
        sum += in[i * stride];
    for (int i = 0; i < n; ++i) {
        out[i * stride] = float(sum) * scale;
        if (i + k + 1 < n)
            sum += in[(i + k + 1) * stride];
        if (i - k >= 0)
            sum -= in[(i - k) * stride];
    }
}

// Blurs an alpha plane of w x h in place.
void blurAlpha(std::vector<float>& alpha, int w, int h, int blurRadius)
{
    const int k = boxRadius(blurRadius);
    if (k <= 0 || w <= 0 || h <= 0)
        return;
    std::vector<float> tmp(alpha.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            boxBlurLine(alpha.data() + size_t(y) * w, tmp.data() + size_t(y) * w, w, 1, k);
        for (int x = 0; x < w; ++x)
            boxBlurLine(tmp.data() + x, alpha.data() + x, h, size_t(w), k);
    }
}

// Runs the worker and keeps the event loop alive until it has finished, also
// when the progress dialog was closed early (Escape, the test seam): the
// result is read only after the run ended.
void runWorker(ApplyWMEditThread* worker, QWidget* parent, int loadType)
{
    if (parent) {
        ProgressDialog dialog(parent);
        dialog.setWindowModality(Qt::WindowModal);
        if (loadType >= 0)
            dialog.setLoadType(loadType);
        dialog.show();
        QObject::connect(worker, &QThread::finished, &dialog, &QDialog::accept);
        worker->start(QThread::InheritPriority);
        dialog.exec();
    } else {
        worker->start(QThread::InheritPriority);
    }
    if (!worker->isFinished()) {
        QEventLoop loop;
        QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        if (!worker->isFinished())
            loop.exec();
    }
    worker->wait();
}

} // namespace

WaterMarkDataManage* WaterMarkDataManage::instance()
{
    if (!s_instance)
        new WaterMarkDataManage();
    return s_instance;
}

WaterMarkDataManage::WaterMarkDataManage()
{
    bool isNumber = false;
    const int stored = OvSettings::instance()->applicationParam(kIndexKey, -1).toInt(&isNumber);
    m_nCurIndex = isNumber ? stored : -1;
    // Records built while loading ask for the store: it must be findable now.
    s_instance = this;
    if (!loadWaterMarkDataFile())
        onLoadDefultWaterMarkData();
    // Anything but a real entry (a negative one below -1, or no number at
    // all) means none.
    if (!isNumber || m_nCurIndex < -1 || m_nCurIndex >= m_lstWaterMark.size()) {
        m_nCurIndex = -1;
        OvSettings::instance()->setApplicationParam(kIndexKey, -1);
    }
}

// ---- List file -------------------------------------------------------------------------

bool WaterMarkDataManage::loadWaterMarkDataFile()
{
    const QString path = getWaterMarkDataSavePath(false);
    if (!QFile::exists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Log(kModuleList, 1, "%s", "loadWaterMarkDataFile open file[%1] error!");
        keepDamagedFile(path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        Log(kModuleList, 1, "%s", "parseJson file[%1] error!");
        keepDamagedFile(path);
        return false;
    }
    // A file without a single record is as good as none: the built-in
    // watermarks come back rather than an empty menu.
    const bool listWasEmpty = m_lstWaterMark.isEmpty();
    int read = 0;
    int dropped = 0;
    int current = m_nCurIndex;
    const QJsonValue list = doc.object().value(QStringLiteral("WaterMark"));
    if (list.isArray()) {
        const QJsonArray array = list.toArray();
        for (int i = 0; i < array.size(); ++i) {
            if (!array.at(i).isObject()) {
                // The stored index counts the file's elements: it moves with
                // the ones kept, and names nothing when it named this one.
                ++dropped;
                if (i == m_nCurIndex)
                    current = -1;
                else if (i < m_nCurIndex && current >= 0)
                    --current;
                continue;
            }
            m_lstWaterMark.append(recordFromJson(array.at(i).toObject()));
            ++read;
        }
    }
    if (read == 0) {
        Log(kModuleList, 1, "loadWaterMarkDataFile: no watermark in %s", qUtf8Printable(path));
        if (dropped > 0 || (!list.isArray() && !doc.object().isEmpty()))
            keepDamagedFile(path);
        return false;
    }
    if (dropped > 0) {
        // The list is written back without the damaged elements at once, with
        // the index that matches it; the original stays beside it.
        Log(kModuleList, 1, "loadWaterMarkDataFile: %d damaged elements dropped from %s", dropped,
            qUtf8Printable(path));
        keepDamagedFile(path);
        if (listWasEmpty && current != m_nCurIndex) {
            m_nCurIndex = current;
            OvSettings::instance()->setApplicationParam(kIndexKey, m_nCurIndex);
        }
        saveWaterMarkDataFile();
    }
    return true;
}

// Keeps a list file that could not be read whole as "WaterMark.json.bad"
// beside it, before the next save replaces it, so the user's watermarks can
// still be recovered by hand.
void WaterMarkDataManage::keepDamagedFile(const QString& path)
{
    const QString bad = path + QStringLiteral(".bad");
    QFile::remove(bad);
    if (!QFile::copy(path, bad))
        Log(kModuleList, 1, "keeping %s as %s failed", qUtf8Printable(path), qUtf8Printable(bad));
}

void WaterMarkDataManage::onLoadDefultWaterMarkData()
{
    WaterMarkData picture;
    picture.m_strWaterMarkName = QCoreApplication::translate("WaterMarkDataManage", "Default Picture Watermark");
    m_lstWaterMark.append(picture);

    WaterMarkData text;
    text.m_bPic = false;
    text.m_strWaterMarkName = QCoreApplication::translate("WaterMarkDataManage", "Default Text Watermark");
    m_lstWaterMark.append(text);
}

bool WaterMarkDataManage::saveWaterMarkDataFile()
{
    if (m_lstWaterMark.isEmpty())
        return false;
    const QString path = getWaterMarkDataSavePath(true);
    if (path.isEmpty())
        return false;

    QJsonArray array;
    for (const WaterMarkData& d : qAsConst(m_lstWaterMark))
        array.append(recordToJson(d));
    QJsonObject root;
    root.insert(QStringLiteral("WaterMark"), array);

    // Written beside the old file and renamed over it only when complete, so
    // a full disk or a crash never costs the user's list.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        Log(kModuleList, 1, "saveWaterMarkDataFile open %s failed: %s", qUtf8Printable(path),
            qUtf8Printable(file.errorString()));
        return false;
    }
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        Log(kModuleList, 1, "saveWaterMarkDataFile write %s failed: %s", qUtf8Printable(path),
            qUtf8Printable(file.errorString()));
        file.cancelWriting();
        return false;
    }
    return true;
}

// ---- Folders and names -----------------------------------------------------------------

QString WaterMarkDataManage::getWaterMarkDataSavePath(bool create)
{
    const QString folder = watermarkFolder();
    if (create && !QDir(folder).exists() && !QDir().mkpath(folder)) {
        Log(kModuleMake, 1, "getWaterMarkDataSavePath file not find");
        return QString();
    }
    return folder + QStringLiteral("WaterMark.json");
}

QString WaterMarkDataManage::getWaterMarkPngSavePath(bool fixedName, const QString& base, const QString& suffix)
{
    const QString folder = watermarkFolder();
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        Log(kModuleMake, 1, "getWaterMarkPngSavePath file not find");
        return QString();
    }
    QString path = folder + base + QLatin1Char('.') + suffix;
    if (fixedName)
        return path;
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = folder + base + QString::number(n) + QLatin1Char('.') + suffix;
    return path;
}

void WaterMarkDataManage::removeWaterMarkPngPath(const QString& path)
{
    if (!QFile::exists(path))
        return;
    const QString defaultPicture = watermarkFolder() + QStringLiteral("WaterMark.png");
    if (path == defaultPicture || path == bundlePicturePath())
        return;
    QFile::remove(path);
}

QString WaterMarkDataManage::userTempLocation()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    Utils::ensureExists(base);
    return base;
}

QString WaterMarkDataManage::bundlePicturePath()
{
    return OvResourceMgr::resourcesPath() + QStringLiteral("/watermark.png");
}

QString WaterMarkDataManage::getTextMarkFilePath(const QString& name)
{
    // Per user, never the shared /tmp under a fixed name another user could
    // have planted there.
    const QString folder = userTempLocation() + QStringLiteral("/QZ/") + OvProductInfo::instance()->GUID();
    Utils::ensureExists(folder);
    QString candidate = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    for (int k = 1; QFileInfo::exists(candidate); ++k) {
        QFile::remove(candidate);
        // A file that will not go away is side-stepped every third attempt.
        if (k % 3 == 0)
            candidate = folder + QLatin1Char('/') + name + QString::number(k) + QStringLiteral(".png");
    }
    return candidate;
}

// ---- Rendering -------------------------------------------------------------------------

void WaterMarkDataManage::generateTextMarkFile(WaterMarkData* data)
{
    if (!data)
        return;
    const QFontMetrics metrics(data->m_font);
    const QString& text = data->m_strWatermarkText;
    QSize size(0, 0);
    if (!text.contains(QLatin1Char('\n'))) {
        size = metrics.boundingRect(text).size();
    } else {
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QRect r = metrics.boundingRect(line);
            size.setWidth(qMax(size.width(), r.width()));
            size.setHeight(size.height() + r.height());
        }
    }

    QImage image(size, QImage::Format_ARGB32);
    if (!image.isNull()) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(image.rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setFont(data->m_font);
        painter.setPen(data->m_clrTextWatermark.isValid() ? data->m_clrTextWatermark : QColor(Qt::black));
        painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    const QString path = getTextMarkFilePath(QStringLiteral("textmarkfile"));
    if (!image.isNull() && image.save(path, "PNG")) {
        data->m_strWaterMarkPath = path;
    } else {
        Log(kModuleMake, 1, "generateTextMarkFile save %s failed", qUtf8Printable(path));
        data->m_strWaterMarkPath.clear();
    }
}

QString WaterMarkDataManage::makeWaterMark(QSize frame, QRect& rect)
{
    if (m_nCurIndex < 0) {
        Log(kModuleMake, 1, "No Watermark");
        return QString();
    }
    WaterMarkData record = m_nCurIndex < m_lstWaterMark.size() ? m_lstWaterMark.at(m_nCurIndex) : WaterMarkData();

    const QString path = currentPicturePath();
    if (path.isEmpty())
        return QString();
    if (!QFile::exists(path)) {
        if (record.m_bPic && !QFile::exists(record.m_strWaterMarkPath)) {
            Log(kModuleMake, 1, "WaterMarkPath not exists %s", qUtf8Printable(record.m_strWaterMarkPath));
            return QString();
        }
        if (!record.m_bPic) {
            Log(kModuleMake, 1, "generateTextMarkFile Font:%d", record.m_font.pointSize());
            generateTextMarkFile(&record);
        }
        onApplyImgEditParamThread(&record, true, nullptr);
        if (!QFile::exists(path))
            return QString();
    }

    const QImage picture(path);
    if (picture.isNull())
        return QString();
    Log(kModuleMake, 1, "imgItem (width:%d, heigh:%d)", picture.width(), picture.height());

    const qint64 w = frame.width();
    const qint64 h = frame.height();
    if (w <= 0 || h <= 0) {
        Log(kModuleMake, 1, "rcRecoder empty (width:%d, heigh:%d)", frame.width(), frame.height());
        return QString();
    }
    QRect frameRect(0, 0, int(w), int(h));
    if (w * h > qint64(kMaxFrameWidth) * kMaxFrameHeight) {
        if (double(kMaxFrameWidth) / w < double(kMaxFrameHeight) / h)
            frameRect.setSize(QSize(kMaxFrameWidth, int(h * kMaxFrameWidth / w)));
        else
            frameRect.setSize(QSize(int(w * kMaxFrameHeight / h), kMaxFrameHeight));
    }
    Log(kModuleMake, 1, "rcRecoder (width:%d, heigh:%d)", frame.width(), frame.height());

    rect = onCalculationRect(frameRect, picture.size(), &record);
    Log(kModuleMake, 1, "rcWatermark (%d,%d)-(%d x %d)", rect.left(), rect.top(), rect.width(), rect.height());
    return path;
}

QRect WaterMarkDataManage::onCalculationRect(const QRect& frame, QSize picture, const WaterMarkData* data) const
{
    if (!data)
        return QRect();
    const int fw = frame.width();
    const int fh = frame.height();
    int w = picture.width();
    int h = picture.height();
    if (data->m_ItemSize.width() >= 0 && data->m_ItemSize.height() >= 0) {
        w = data->m_ItemSize.width();
        h = data->m_ItemSize.height();
    }

    // Too large for the frame: 80 % of it, aspect kept. A mark that fits is
    // never scaled.
    if (w > fw || h > fh) {
        int sw = int(fw * 0.8);
        int sh = int(fh * 0.8);
        if (sw <= 0 || sh <= 0) {
            w = 0;
            h = 0;
        } else {
            const double rw = double(w) / sw;
            const double rh = double(h) / sh;
            if (rw > rh)
                sh = int(h / rw);
            else if (rh > rw)
                sw = int(w / rh);
            w = sw;
            h = sh;
        }
    }

    QRect r(frame.left(), frame.top(), w, h);
    const QList<int>& m = data->m_lstMargin;
    const int top = m.value(0, -1);
    const int right = m.value(1, -1);
    const int bottom = m.value(2, -1);
    const int left = m.value(3, -1);

    // Later sides win: bottom over top, left over right. Sums in 64 bits: a
    // stored margin may be as large as an int holds.
    if (top >= 0) {
        if (qint64(top) + h > fh)
            r.moveBottom(frame.bottom());
        else
            r.moveTop(top);
    }
    if (right >= 0) {
        if (qint64(right) + w > fw)
            r.moveRight(frame.left() + w);
        else
            r.moveRight(frame.left() + fw - right);
    }
    if (bottom >= 0) {
        if (qint64(bottom) + h > fh)
            r.moveBottom(frame.top() + h);
        else
            r.moveBottom(frame.top() + fh - bottom);
    }
    if (left >= 0) {
        if (qint64(left) + w > fw)
            r.moveRight(frame.right());
        else
            r.moveLeft(left);
    }
    if (top < 0 && bottom < 0)
        r.moveTop((frame.top() + frame.bottom()) / 2 - h / 2);
    if (left < 0 && right < 0)
        r.moveLeft((frame.left() + frame.right()) / 2 - w / 2);
    return r;
}

bool WaterMarkDataManage::useWaterMark(QSize frame)
{
    QRect rect;
    const QString path = makeWaterMark(frame, rect);
    if (!path.isEmpty() && rect.width() > 0 && rect.height() > 0) {
        const QByteArray local = path.toLocal8Bit();
        SetWatermark(local.constData(), rect.left(), rect.top(), rect.width(), rect.height());
        return true;
    }
    SetWatermark(nullptr, 0, 0, 0, 0);
    return false;
}

// ---- Effects ---------------------------------------------------------------------------

QImage WaterMarkDataManage::onApplyImgEditParamThread(WaterMarkData* data, bool save, QWidget* parent)
{
    if (!data)
        return QImage();
    const double opacity = data->m_nOpacity / 100.0;
    if (!data->m_shadowParam.m_bShadow && opacity == 1.0) {
        if (save) {
            const QString path = currentPicturePath();
            if (!path.isEmpty()) {
                QFile::remove(path);
                if (!QFile::copy(data->m_strWaterMarkPath, path))
                    Log(kModuleMake, 1, "copy %s to %s failed", qUtf8Printable(data->m_strWaterMarkPath),
                        qUtf8Printable(path));
            }
        }
        return QImage();
    }

    auto* worker = new ApplyWMEditThread(this);
    worker->onSetParam(data->m_strWaterMarkPath, data->m_shadowParam, opacity, save);
    runWorker(worker, parent, -1);
    const QImage result = worker->getImgEdited();
    worker->deleteLater();
    return result;
}

QImage WaterMarkDataManage::applyEffectToImage(const QImage& src, const ShadowParam& shadow)
{
    if (src.isNull())
        return QImage();
    if (!shadow.m_bShadow)
        return src;

    // The picture on a transparent border as wide as each offset; its shadow
    // is the picture's alpha moved by the offset, blurred and coloured, under
    // the picture. Blur reaching past the border is cut off.
    // Offsets within the picture and the blur within what the edit controls
    // allow, whatever a caller or a stored file says; sizes in 64 bits, and a
    // result too large to hold leaves the picture without its shadow.
    const QImage source = src.convertToFormat(QImage::Format_ARGB32);
    const int ox = qBound(0, shadow.m_OffsetX, source.width());
    const int oy = qBound(0, shadow.m_OffsetY, source.height());
    const int blur = qBound(0, shadow.m_Blur, kMaxBlur);
    const int pad = blurReach(blur);
    const qint64 w64 = qint64(source.width()) + 2 * qint64(ox);
    const qint64 h64 = qint64(source.height()) + 2 * qint64(oy);
    const qint64 planeBytes = (w64 + 2 * pad) * (h64 + 2 * pad) * qint64(sizeof(float));
    if (w64 > kMaxEffectSide || h64 > kMaxEffectSide || planeBytes > kMaxEffectBytes) {
        Log(kModuleMake, 1, "shadow of %dx%d with offsets %d,%d is too large, left out", source.width(),
            source.height(), ox, oy);
        return source;
    }
    const int w = int(w64);
    const int h = int(h64);

    // Alpha plane padded by the blur's reach, so the blur sees the same
    // surroundings on every side before it is cut to the result.
    const int pw = w + 2 * pad;
    const int ph = h + 2 * pad;
    std::vector<float> alpha(size_t(pw) * size_t(ph), 0.0f);
    for (int y = 0; y < source.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        float* dst = alpha.data() + size_t(y + 2 * oy + pad) * pw + 2 * ox + pad;
        for (int x = 0; x < source.width(); ++x)
            dst[x] = float(qAlpha(line[x]));
    }
    blurAlpha(alpha, pw, ph, blur);

    const QColor colour = shadow.m_clrShadow.isValid() ? shadow.m_clrShadow : QColor(Qt::black);
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return source;
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        const float* alphaLine = alpha.data() + size_t(y + pad) * pw + pad;
        for (int x = 0; x < w; ++x) {
            const int a = qBound(0, int(std::lround(alphaLine[x] * colour.alpha() / 255.0f)), 255);
            line[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), a));
        }
    }
    QPainter painter(&result);
    painter.drawImage(ox, oy, source);
    painter.end();
    return result.convertToFormat(QImage::Format_ARGB32);
}

QImage WaterMarkDataManage::onApplyOpacityImg(const QImage& src, double opacity)
{
    const QImage source = src.convertToFormat(QImage::Format_ARGB32);
    QImage result(source.size(), QImage::Format_ARGB32);
    if (result.isNull())
        return result;
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setOpacity(opacity);
    painter.drawImage(0, 0, source);
    painter.end();
    return result;
}

void WaterMarkDataManage::saveCurWaterMarkEditImg(int index)
{
    WaterMarkData record = index >= 0 && index < m_lstWaterMark.size() ? m_lstWaterMark.at(index) : WaterMarkData();
    if (record.m_bPic && !QFile::exists(record.m_strWaterMarkPath)) {
        // Keeping the old rendering would stamp the previously chosen mark
        // into the next recording; without a picture there is no mark.
        QFile::remove(currentPicturePath());
        return;
    }
    if (!record.m_bPic)
        generateTextMarkFile(&record);
    onApplyImgEditParamThread(&record, true, nullptr);
}

void WaterMarkDataManage::onSaveImgEditedThread(QImage* image, QWidget* parent)
{
    if (!parent || !image)
        return;
    auto* worker = new ApplyWMEditThread(this);
    worker->onSetSaveImgEdited(*image);
    runWorker(worker, parent, 2);
    worker->deleteLater();
}

// ---- Names and popups ------------------------------------------------------------------

QString WaterMarkDataManage::getWatermarkName(int index) const
{
    if (index >= 0 && index < m_lstWaterMark.size())
        return m_lstWaterMark.at(index).m_strWaterMarkName;
    return QCoreApplication::translate("WaterMarkDataManage", "No Watermark");
}

void WaterMarkDataManage::setPosShowDlg(QWidget* popup, QWidget* anchor, QRect anchorRect)
{
    if (!popup || !anchor || anchorRect.left() > anchorRect.right() || anchorRect.top() > anchorRect.bottom())
        return;
    const QRect screen = Utils::screenGeometry();
    const QSize size = popup->size();
    const QPoint below = anchor->mapToGlobal(anchorRect.bottomLeft());
    const bool fitsBelow = below.y() + size.height() <= screen.height();
    const bool fitsRight = below.x() + size.width() <= screen.width();

    QRect geometry(QPoint(0, 0), size);
    if (fitsBelow && fitsRight)
        geometry.moveTopLeft(below);
    else if (fitsBelow)
        geometry.moveTopRight(anchor->mapToGlobal(anchorRect.bottomRight()));
    else if (fitsRight)
        geometry.moveBottomLeft(anchor->mapToGlobal(anchorRect.topLeft()));
    else
        geometry.moveBottomRight(anchor->mapToGlobal(anchorRect.topRight()));
    popup->setGeometry(geometry);
}
