// The watermark effect worker: loads a picture, adds its drop shadow and
// opacity, and optionally saves the result as the current watermark picture.
// Set up and read on the creating (main) thread before start() and after
// finished(); run() touches only the worker's own copies of its inputs.
#pragma once

#include "watermark/watermarkdata.h"

#include <QImage>
#include <QString>
#include <QThread>

class ApplyWMEditThread : public QThread
{
    Q_OBJECT

public:
    explicit ApplyWMEditThread(QObject* parent = nullptr);

    // The job: picture, shadow and opacity (0..1) are copied, so the caller
    // may go on editing its record while the run goes on.
    void onSetParam(const QString& sourcePath, const ShadowParam& shadow, double opacity, bool save);
    // Makes the run only save this (copied) finished picture.
    void onSetSaveImgEdited(const QImage& image);

    // After finished(): the finished picture (null when the source could not
    // be loaded) and where it was saved (empty when nothing was written).
    QImage getImgEdited() const { return m_imgEdited; }
    QString getSavePath() const { return m_strSavePath; }

protected:
    void run() override;

private:
    void edit();
    QString m_strSourcePath;
    ShadowParam m_shadow;
    double m_dOpacity = 1.0;
    QImage m_imgEdited;
    bool m_bSave = false;
    QString m_strSavePath;
    QImage m_imgToSave;
    bool m_bSaveOnly = false;
};
