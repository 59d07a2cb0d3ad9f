/*
 * Builds the default watermark record and defines when two records count as equal. The constructor
 * asks the watermark store for a path, and the store in turn builds records while loading; this
 * works because the store registers its instance before it loads.
 */
#include "watermark/watermarkdata.h"

#include "framework/ovproductinfo.h"
#include "watermark/watermarkdatamanage.h"

#include <QCoreApplication>
#include <QFile>

WaterMarkData::WaterMarkData()
    : m_strWaterMarkName(QCoreApplication::translate("WaterMarkData", "Roruzi Duriveda"))
    , m_strWatermarkText(OvProductInfo::instance()->productNativeName())
{
    m_font.setPointSize(24);

    // The folder and the shipped picture are the store's knowledge; make sure
    // it exists (it also builds records while it loads the list).
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    const QString bundled = WaterMarkDataManage::bundlePicturePath();
    const QString local = store->getWaterMarkPngSavePath(true, QStringLiteral("WaterMark"), QStringLiteral("png"));
    // An existing local copy is kept as it is; an empty path or a failed copy falls back to the
    // bundled picture.
    if (!local.isEmpty() && (QFile::exists(local) || QFile::copy(bundled, local)))
        m_strWaterMarkPath = local;
    else
        m_strWaterMarkPath = bundled;
}

bool WaterMarkData::operator==(const WaterMarkData& other) const
{
    if (m_strWaterMarkName != other.m_strWaterMarkName || m_bPic != other.m_bPic
        || m_lstMargin != other.m_lstMargin || m_ItemSize != other.m_ItemSize
        || m_strWatermarkText != other.m_strWatermarkText || m_font != other.m_font
        || m_clrTextWatermark != other.m_clrTextWatermark)
        return false;
    if (m_bPic && m_strWaterMarkPath != other.m_strWaterMarkPath)
        return false;
    // Compared field by field, even with both shadows off. A field added to ShadowParam needs
    // adding here, or edits to it pass as no change.
    const ShadowParam& a = m_shadowParam;
    const ShadowParam& b = other.m_shadowParam;
    return m_nOpacity == other.m_nOpacity && a.m_bShadow == b.m_bShadow && a.m_clrShadow == b.m_clrShadow
           && a.m_OffsetX == b.m_OffsetX && a.m_OffsetY == b.m_OffsetY && a.m_Blur == b.m_Blur;
}
