// Fake video player from CreateAVPlayer: records its operations; an accepted Export
// keeps its callback until the test fires it (fireExport), CancelExport or Release.
#pragma once

#include "engine/fake/fakeobject.h"

class FakeAVPlayer final : public FakeEngineObject<CAVPlayerObject>
{
public:
    FakeAVPlayer(FakeEngine* engine, CAVPlayerCallback* cb, const QString& path, QWidget* view);

    int BeginTrimming() override;                 // scripted; 0 otherwise
    int SetTrimBegin(double seconds) override;    // scripted; 0 otherwise
    int SetTrimEnd(double seconds) override;      // scripted; 0 otherwise
    void Pause() override;
    void Resume() override;
    void SetControlsStyle(contralsStyle style) override;
    int Export(const char* path, OutputVideoFileType type, CAVPlayerExportCallback* cb) override;
    double ExportProgress() override;             // scripted; 0 otherwise
    int64_t ExportFileSize() override;            // scripted; 0 otherwise
    void CancelExport() override;

    CAVPlayerCallback* callback() const { return m_callback; }
    CAVPlayerExportCallback* exportCallback() const { return m_exportCallback; }
    QString path() const { return m_path; }
    QWidget* view() const { return m_view; }
    bool isExporting() const { return m_exportCallback != nullptr; }

    void fire(std::function<void(CAVPlayerCallback*)> fn, FakeDelivery how = FakeDelivery::Posted)
    {
        fireTo(m_callback, std::move(fn), how);
    }
    // Ends the running export with OnExportCompleted(ok); does nothing without one.
    void fireExport(bool ok, FakeDelivery how = FakeDelivery::Posted);

private:
    CAVPlayerCallback* m_callback;
    QString m_path;
    QWidget* m_view;
    CAVPlayerExportCallback* m_exportCallback = nullptr;
};
