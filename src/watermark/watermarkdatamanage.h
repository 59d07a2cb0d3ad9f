// The process-wide watermark store: the list and its file "WaterMark.json",
// the current watermark, the watermark folders, text rendering and the
// finished picture handed to the capture engine before each recording.
// Main thread only, except the static path and image functions, which any
// thread may call (the effect worker does).
#pragma once

#include "watermark/watermarkdata.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// File types offered when a picture is imported, joined by "*" as the file
// panels expect them; the manager dialog builds its filter from it.
extern const QString SupportedPictureFileSelectedFilter;

class WaterMarkDataManage : public QObject
{
    Q_OBJECT

public:
    // Created on first use and never destroyed.
    static WaterMarkDataManage* instance();

    // Appends the records of "WaterMark.json" to the list. False when there
    // is no file, it cannot be read or parsed, or it holds no record. A file
    // that cannot be read whole is first kept as "WaterMark.json.bad"; one
    // with damaged elements (not objects) is also written back without them,
    // with the stored index moved to the same watermark (-1 when the current
    // one was damaged).
    bool loadWaterMarkDataFile();
    // Appends the built-in picture and text watermarks.
    void onLoadDefultWaterMarkData();
    // Writes the list atomically: the old file is replaced only by a complete
    // new one. An empty list writes nothing. False when nothing was written.
    bool saveWaterMarkDataFile();

    // The list file's path; with create, a missing folder is created (empty
    // result when that fails).
    static QString getWaterMarkDataSavePath(bool create);
    // folder + base + "." + suffix with fixedName, else the first free one of
    // base, base + "1", base + "2", ...; creates the folder (empty on failure).
    static QString getWaterMarkPngSavePath(bool fixedName, const QString& base, const QString& suffix);
    // Deletes an imported picture; the default and the shipped picture stay.
    static void removeWaterMarkPngPath(const QString& path);
    // A writable path name + ".png" in the per-user temporary folder; a stale
    // file there is deleted, and one that cannot be is side-stepped.
    static QString getTextMarkFilePath(const QString& name);
    // The user's private temporary folder (the XDG runtime folder, else the
    // cache folder), created when missing. Rendered text pictures live in
    // "QZ/<product GUID>" under it; the custom-region snapshot of the
    // manager dialog belongs here too, as "cussnapshot.png".
    static QString userTempLocation();
    // The picture shipped with the application.
    static QString bundlePicturePath();

    // Renders the record's text into a PNG and points m_strWaterMarkPath at
    // it; clears the path when the picture could not be written.
    void generateTextMarkFile(WaterMarkData* data);
    // The finished current watermark "CurWaterMarkImg.png" and its place in a
    // frame of that size (scaled down to 3840 x 2160 first); a null string
    // when there is none.
    QString makeWaterMark(QSize frame, QRect& rect);
    // Where the mark of that picture size lies inside frame.
    QRect onCalculationRect(const QRect& frame, QSize picture, const WaterMarkData* data) const;
    // Gives the engine the current watermark for a recording of that size, or
    // clears it. True when one was set.
    bool useWaterMark(QSize frame);

    // Shadow and opacity of the record's picture, made on the effect worker
    // while the caller waits (behind a progress dialog on parent, else in a
    // nested event loop). With save the result also becomes
    // "CurWaterMarkImg.png". Null when the record needs no effect.
    QImage onApplyImgEditParamThread(WaterMarkData* data, bool save, QWidget* parent);
    // The picture with its drop shadow, on a transparent border as wide as
    // each offset on both sides; a copy without shadow, null for null.
    static QImage applyEffectToImage(const QImage& src, const ShadowParam& shadow);
    // The picture drawn with that opacity (0..1) onto a transparent one.
    static QImage onApplyOpacityImg(const QImage& src, double opacity);
    // Re-renders "CurWaterMarkImg.png" for the watermark at index.
    void saveCurWaterMarkEditImg(int index);
    // Saves a finished picture as "CurWaterMarkImg.png" on the worker behind
    // a progress dialog; nothing without a parent.
    void onSaveImgEditedThread(QImage* image, QWidget* parent);

    // The watermark's name, or "No Watermark" outside the list.
    QString getWatermarkName(int index) const;
    // Places popup under anchorRect (anchor's coordinates), flipped left or
    // above where it would leave the screen; the popup keeps its size.
    static void setPosShowDlg(QWidget* popup, QWidget* anchor, QRect anchorRect);

    int m_nCurIndex = -1;   // -1: no watermark; stored as "WatermarkIndex"
    QList<WaterMarkData> m_lstWaterMark;

private:
    void keepDamagedFile(const QString& path);
    WaterMarkDataManage();
    static WaterMarkDataManage* s_instance;
};
