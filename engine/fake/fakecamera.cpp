/*
 * Models a camera whose recording and paused flags follow the calls made on it. Record sets the
 * first and clears the second when its answer is 0, StopRecord picks its fallback from the
 * recording flag, and the other queries give scripted values or zeros.
 */
#include "engine/fake/fakecamera.h"

#include <QSize>

namespace {
QVariant text(const char* s)
{
    return s ? QVariant(QString::fromUtf8(s)) : QVariant();
}
} // namespace

FakeCamera::FakeCamera(FakeEngine* engine, CCameraCallback* cb, QWidget* preview, const QString& uid,
                       bool recorderWindow)
    : FakeEngineObject<CCameraObject>(engine, "CCameraObject"),
      m_callback(cb),
      m_preview(preview),
      m_uid(uid),
      m_recorderWindow(recorderWindow)
{
}

void FakeCamera::GetVideoSize(int& width, int& height)
{
    const QSize size = answer<QSize>("GetVideoSize", {}, QSize(0, 0));
    width = size.width();
    height = size.height();
}

int FakeCamera::Capture(const char* path)
{
    return answer<int>("Capture", {text(path)}, 0);
}

void FakeCamera::SetMicrophone(const char* uid)
{
    op("SetMicrophone", {text(uid)});
    m_microphone = uid ? QString::fromUtf8(uid) : QString();
}

int FakeCamera::Record(const char* path)
{
    const int result = answer<int>("Record", {text(path)}, 0);
    if (result == 0) {
        m_recording = true;
        m_paused = false;
    }
    return result;
}

int FakeCamera::StopRecord()
{
    // The fallback is chosen before the flag changes, so a second stop in a row gets 1 unless a
    // script says otherwise.
    const int result = answer<int>("StopRecord", {}, m_recording ? 0 : 1);
    if (result == 0)
        m_recording = false;
    return result;
}

void FakeCamera::Pause()
{
    op("Pause");
    // A pause outside a recording is logged but sets no flag.
    if (m_recording)
        m_paused = true;
}

void FakeCamera::Resume()
{
    op("Resume");
    m_paused = false;
}

double FakeCamera::Duration()
{
    return answer<double>("Duration", {}, 0.0);
}

int64_t FakeCamera::FileSize()
{
    return answer<qint64>("FileSize", {}, 0);
}
