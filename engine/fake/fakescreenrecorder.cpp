/*
 * Answers recorder calls from the test's scripts, with fixed fallbacks, and imitates what a
 * started recorder brings about: a canvas can be had, and a file is left at the path.
 */
#include "engine/fake/fakescreenrecorder.h"

#include "engine/fake/fakerecords.h"

#include <QFile>

FakeScreenRecorder::FakeScreenRecorder(FakeEngine* engine, CRecoderCallback* cb, const QString& path)
    : FakeRecorderObject<CScreenRecoderObject>(engine, "CScreenRecoderObject", cb),
      m_path(path)
{
}

FakeScreenRecorder::~FakeScreenRecorder() = default;

int64_t FakeScreenRecorder::GetFrameCount()
{
    return answer<qint64>("GetFrameCount", {}, 0);
}

CScreenCanvasObject* FakeScreenRecorder::CreateCanvas(CScreenCanvasEvent* ev)
{
    // The engine's rule: no canvas before Start. A script of true or false overrides it.
    const bool give = answer<bool>("CreateCanvas", {QVariant::fromValue(static_cast<void*>(ev))},
                                   isStarted());
    if (!give)
        return nullptr;
    return giveCanvas(m_canvas, ev);
}

int FakeScreenRecorder::Snapshot(const char* path, int imageType)
{
    // A null path is passed on as an invalid QVariant, which keeps it apart from an empty string.
    return answer<int>("Snapshot", {path ? QVariant(QString::fromUtf8(path)) : QVariant(), imageType}, 0);
}

void FakeScreenRecorder::Release()
{
    // An existing file is left untouched, since opening it with WriteOnly would truncate it.
    if (isStarted() && !isReleased() && m_leavesFile && !m_path.isEmpty()) {
        QFile file(m_path);
        if (!file.exists())
            file.open(QIODevice::WriteOnly);
    }
    releaseObject();
}
