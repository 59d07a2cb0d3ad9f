// Fake audio conversion from scAudioConvert: Progress is scripted; the test fires OnComplete.
#pragma once

#include "engine/fake/fakeobject.h"

// Holds the arguments of the conversion request and exposes them through accessors, so a test can
// check them. The stored callback is also the target of fire().
class FakeAudioConvert final : public FakeEngineObject<CAudioConvertObject>
{
public:
    FakeAudioConvert(FakeEngine* engine, CAudioConvertCallback* cb, const QString& outPath,
                     OutputAudioFileType type, int quality);

    double Progress() override;   // scripted; 0 otherwise

    CAudioConvertCallback* callback() const { return m_callback; }
    QString outPath() const { return m_outPath; }
    OutputAudioFileType type() const { return m_type; }
    int quality() const { return m_quality; }

    // The test chooses the callback method inside fn; fireTo() receives the stored callback with
    // it, using Posted delivery unless how says otherwise.
    void fire(std::function<void(CAudioConvertCallback*)> fn, FakeDelivery how = FakeDelivery::Posted)
    {
        fireTo(m_callback, std::move(fn), how);
    }

private:
    CAudioConvertCallback* m_callback;
    QString m_outPath;
    OutputAudioFileType m_type;
    int m_quality;
};
