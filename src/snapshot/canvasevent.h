// The screenshot dialog's canvas callback: a placed callout steps the palette's number;
// the undo and redo state is not shown. GUI thread (the engine posts it there).
#pragma once

#include "engine/capengine.h"

class DlgSnapshot;

class CanvasEvent : public CScreenCanvasEvent
{
public:
    explicit CanvasEvent(DlgSnapshot* dialog);
    ~CanvasEvent() override;

    void OnScreenCanvasEvent(bool canUndo, bool canRedo) override;
    void OnNumberChanged(int next) override;

private:
    DlgSnapshot* m_dialog;
};
