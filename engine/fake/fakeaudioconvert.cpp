/*
 * Keeps what the conversion was created with and answers Progress() through the fake engine's
 * script, passing 0.0 as the default.
 */
#include "engine/fake/fakeaudioconvert.h"

FakeAudioConvert::FakeAudioConvert(FakeEngine* engine, CAudioConvertCallback* cb, const QString& outPath,
                                   OutputAudioFileType type, int quality)
    : FakeEngineObject<CAudioConvertObject>(engine, "CAudioConvertObject"),
      m_callback(cb),
      m_outPath(outPath),
      m_type(type),
      m_quality(quality)
{
}

double FakeAudioConvert::Progress()
{
    return answer<double>("Progress", {}, 0.0);
}
