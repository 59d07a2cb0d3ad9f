/*
 * Prepares a watermark picture on a worker thread. One of the two setters chooses the job before
 * start(): render a source file with shadow and opacity, or just save a finished picture. run()
 * wraps edit(), which leaves its outcome in m_imgEdited and m_strSavePath for the getters.
 */
#include "watermark/applywmeditthread.h"

#include "logging/ovlog.h"
#include "watermark/watermarkdatamanage.h"

#include <QFile>

#include <exception>

namespace {

const char kModule[] = "makeWaterMark";

QString currentPicturePath()
{
    return WaterMarkDataManage::getWaterMarkPngSavePath(true, QStringLiteral("CurWaterMarkImg"),
                                                        QStringLiteral("png"));
}

// Replaces whatever is at path; false when the picture could not be written.
bool replaceWith(const QImage& image, const QString& path)
{
    if (path.isEmpty())
        return false;
    // The result is ignored, since there may be no old file; save() alone decides success.
    QFile::remove(path);
    if (image.save(path))
        return true;
    Log(kModule, 1, "save %s failed", qUtf8Printable(path));
    return false;
}

} // namespace

ApplyWMEditThread::ApplyWMEditThread(QObject* parent)
    : QThread(parent)
{
}

void ApplyWMEditThread::onSetParam(const QString& sourcePath, const ShadowParam& shadow, double opacity, bool save)
{
    m_strSourcePath = sourcePath;
    m_shadow = shadow;
    m_dOpacity = opacity;
    m_bSave = save;
}

void ApplyWMEditThread::onSetSaveImgEdited(const QImage& image)
{
    m_imgToSave = image;
    m_bSaveOnly = true;
}

void ApplyWMEditThread::run()
{
    // Nothing may escape a worker thread: a failure is a run without result.
    try {
        edit();
    } catch (const std::exception& e) {
        Log(kModule, 1, "editing %s failed: %s", qUtf8Printable(m_strSourcePath), e.what());
        // Clears both results, so the getters do not hand out a half-finished picture or an
        // earlier path.
        m_imgEdited = QImage();
        m_strSavePath.clear();
    }
}

void ApplyWMEditThread::edit()
{
    // The save-only job skips loading and effects and leaves m_imgEdited as it was.
    if (m_bSaveOnly) {
        const QString path = currentPicturePath();
        m_strSavePath = replaceWith(m_imgToSave, path) ? path : QString();
        return;
    }

    m_imgEdited = QImage(m_strSourcePath);
    if (m_imgEdited.isNull()) {
        Log(kModule, 1, "load %s failed", qUtf8Printable(m_strSourcePath));
        m_strSavePath.clear();
        return;
    }
    // The shadow comes before the opacity, so the opacity step works on the picture with its
    // shadow.
    if (m_shadow.m_bShadow)
        m_imgEdited = WaterMarkDataManage::applyEffectToImage(m_imgEdited, m_shadow);
    // Exactly 1.0 means fully opaque, so the step can be skipped.
    if (m_dOpacity != 1.0)
        m_imgEdited = WaterMarkDataManage::onApplyOpacityImg(m_imgEdited, m_dOpacity);

    if (m_bSave) {
        // A path kept from an earlier run is used again and its file replaced.
        if (m_strSavePath.isEmpty())
            m_strSavePath = currentPicturePath();
        if (!replaceWith(m_imgEdited, m_strSavePath))
            m_strSavePath.clear();
    }
}
