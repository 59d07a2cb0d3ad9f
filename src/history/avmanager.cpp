/*
 * Passes the engine's callbacks on as SignalsTransfer signals, and creates and destroys the
 * callback objects together with the engine objects that use them.
 */
#include "history/avmanager.h"

#include "core/signalstransfer.h"

void AVPlayerExportCallback::OnExportCompleted(bool ok)
{
    emit SignalsTransfer::instance()->OnExportCompleted(ok);
}

void AVPlayerStatusCallback::OnStatueChanged(AVPlayerItemStatus status)
{
    emit SignalsTransfer::instance()->OnStatueChanged(static_cast<int>(status));
}

void AVPlayerStatusCallback::OnTrimCancel()
{
    emit SignalsTransfer::instance()->OnTrimCancel();
}

void AVPlayerStatusCallback::OnTrimOK(double begin, double end)
{
    emit SignalsTransfer::instance()->OnTrimOK(begin, end);
}

void AudioConvertCallback::OnComplete(int code)
{
    // Code 0 is success. A conversion ends with the same signal as a video export, so the dialog
    // handles both in one slot.
    emit SignalsTransfer::instance()->OnExportCompleted(code == 0);
}

AVManager::AVManager()
    : m_exportCallback(new AVPlayerExportCallback),
      m_statusCallback(new AVPlayerStatusCallback),
      m_convertCallback(new AudioConvertCallback)
{
}

AVManager::~AVManager()
{
    // The engine objects first: after their Release no callback of theirs runs.
    m_videoPlayer.reset();
    m_audioPlayer.reset();
    m_audioConverter.reset();
    delete m_exportCallback;
    delete m_statusCallback;
    delete m_convertCallback;
}
