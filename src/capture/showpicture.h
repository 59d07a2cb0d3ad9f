// Plays the countdown before a screen recording: numbered frames from the Resources
// folder's "countdown" folder, shown over the screen by the engine's picture overlay, then
// showPicEnd(). One object runs one countdown. GUI thread only.
#pragma once

#include "engine/capengine.h"

#include <QObject>
#include <QString>

class QTimer;

class ShowPicture : public QObject
{
    Q_OBJECT

public:
    // How long the countdown takes. Tests shorten it; every object created afterwards uses
    // the new values.
    struct Timing
    {
        int totalMs = 3000;      // from start() to the last frame
        int endDelayMs = 500;    // from the last frame to showPicEnd()
        int noFramesMs = 10;     // showPicEnd() after start() when there are no frames
    };
    static void setTiming(const Timing& timing);
    static Timing timing();

    explicit ShowPicture(QObject* parent = nullptr);
    ~ShowPicture() override;

    // Starts the countdown; a second call does nothing.
    void start();

    int frameCount() const { return m_nFrameCount; }
    // The time between two frames once started; 0 before.
    int frameInterval() const;
    QString frameFolder() const { return m_strFolder; }

signals:
    void showPicEnd();

public slots:
    void onShowPicture();

private:
    QTimer* m_pTimer;
    int m_nFrameCount = 0;
    int m_nCurrentFrame = 0;
    QString m_strFolder;
    CBasePtr<CPictureObject> m_picture;
    Timing m_timing;
    bool m_bStarted = false;
};
