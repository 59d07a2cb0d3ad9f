#include "capture/showpicture.h"

#include "framework/ovresourcemgr.h"
#include "logging/ovlog.h"

#include <QDir>
#include <QPixmap>
#include <QTimer>

namespace {
const char* const kModule = "ShowPicture";
ShowPicture::Timing g_timing;
}

void ShowPicture::setTiming(const Timing& timing)
{
    g_timing = timing;
}

ShowPicture::Timing ShowPicture::timing()
{
    return g_timing;
}

ShowPicture::ShowPicture(QObject* parent)
    : QObject(parent), m_pTimer(new QTimer), m_timing(g_timing)
{
    // A coarse timer may fire up to 5 % early; a countdown must never show a
    // number before its time.
    m_pTimer->setTimerType(Qt::PreciseTimer);
    connect(m_pTimer, &QTimer::timeout, this, &ShowPicture::onShowPicture);
    m_strFolder = OvResourceMgr::resourcesPath() + QStringLiteral("/countdown");
    const QDir folder(m_strFolder);
    // The default filter lists "." and ".." too: n pictures make n + 2 ticks, so the last
    // picture stays on screen for three ticks before the countdown ends.
    if (folder.exists())
        m_nFrameCount = int(folder.count());
    else
        Log(kModule, 2, "no countdown folder %s", qUtf8Printable(m_strFolder));
}

ShowPicture::~ShowPicture()
{
    delete m_pTimer;
    m_picture.reset();
}

int ShowPicture::frameInterval() const
{
    return m_pTimer->isActive() ? m_pTimer->interval() : 0;
}

void ShowPicture::start()
{
    if (m_bStarted)
        return;
    m_bStarted = true;
    if (m_nFrameCount == 0) {
        QTimer::singleShot(m_timing.noFramesMs, Qt::PreciseTimer, this, &ShowPicture::showPicEnd);
        return;
    }
    m_pTimer->start(m_timing.totalMs / m_nFrameCount);
}

void ShowPicture::onShowPicture()
{
    ++m_nCurrentFrame;
    const QString path = m_strFolder + QLatin1Char('/') + QString::number(m_nCurrentFrame) + QStringLiteral(".png");
    if (!QPixmap(path).isNull()) {
        const QByteArray utf8 = path.toUtf8();
        if (m_picture)
            m_picture->SetPicture(utf8.constData());
        else
            m_picture = ShowPictureOnScreen(utf8.constData());
        if (!m_picture)
            Log(kModule, 2, "the engine did not show %s", utf8.constData());
    }

    if (m_nCurrentFrame == m_nFrameCount) {
        if (m_picture) {
            m_picture->Show(false);
            m_picture.reset();
        }
        m_pTimer->stop();
        QTimer::singleShot(m_timing.endDelayMs, Qt::PreciseTimer, this, &ShowPicture::showPicEnd);
    }
}
