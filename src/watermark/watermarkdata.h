// One watermark as a value: a picture, or a text rendered to a picture, with
// its place in the recorded frame, opacity and drop shadow. Plain data with
// value semantics; any thread may copy it, the default constructor runs on the
// main thread (it asks the watermark store for its folder).
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QSize>
#include <QString>

// The drop shadow of a watermark. The field names are also its keys in the
// list file, so they never change.
struct ShadowParam
{
    bool m_bShadow = false;
    QColor m_clrShadow = QColor(0, 0, 0);
    int m_OffsetX = 2;   // picture pixels
    int m_OffsetY = 2;
    int m_Blur = 2;      // blur radius in picture pixels
};

class WaterMarkData
{
public:
    // The default record: a picture watermark with the shipped picture, 60
    // pixels from the right and bottom edges. Copies the shipped picture into
    // the watermark folder when it is not there yet.
    WaterMarkData();
    WaterMarkData(const WaterMarkData& other) = default;
    WaterMarkData& operator=(const WaterMarkData& other) = default;

    // Equal when everything the user edits is equal. The picture of a text
    // watermark is only its last rendering and does not count.
    bool operator==(const WaterMarkData& other) const;
    bool operator!=(const WaterMarkData& other) const { return !(*this == other); }

    QString m_strWaterMarkName;
    bool m_bPic = true;                      // false: a text watermark
    QList<int> m_lstMargin{-1, 60, 60, -1};  // top, right, bottom, left; -1 leaves the side free
    QSize m_ItemSize{-1, -1};                // negative: the picture's own size
    QString m_strWatermarkText;              // lines separated by "\n"
    QFont m_font;
    QColor m_clrTextWatermark;               // unset paints as opaque black
    QString m_strWaterMarkPath;              // the picture; for a text, its last rendering
    int m_nOpacity = 100;                    // percent, 0..100
    ShadowParam m_shadowParam;
};
