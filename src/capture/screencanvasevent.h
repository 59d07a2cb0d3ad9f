// The canvas callback of ScreenRecorder: keeps the canvas's undo and redo state in the
// recorder and announces the next callout number through the hub. GUI thread.
#pragma once

#include "engine/capengine.h"

class ScreenRecorder;

class ScreenCanvasEvent : public CScreenCanvasEvent
{
public:
    explicit ScreenCanvasEvent(ScreenRecorder* recorder);
    ~ScreenCanvasEvent() override;

    void OnScreenCanvasEvent(bool canUndo, bool canRedo) override;
    void OnNumberChanged(int next) override;

private:
    ScreenRecorder* m_pRecorder;
};
