// The drawing history of a canvas: the drawings shown now, and the steps to undo and redo.
// Every step (a drawing added, everything cleared) is one command. GUI thread.
#pragma once

#include "engine/imagecapture/canvasshape.h"

#include <vector>

namespace capengine {

class CanvasHistory
{
public:
    using Drawings = std::vector<CanvasShapePtr>;

    const Drawings& drawings() const { return m_states[m_current]; }
    void add(CanvasShapePtr shape);
    // False when there is nothing to clear (no step is made).
    bool clear();
    bool undo();
    bool redo();
    bool canUndo() const { return m_current > 0; }
    bool canRedo() const { return m_current + 1 < m_states.size(); }

private:
    void push(Drawings state);

    // Each command leaves a state; the states share their drawings, so a step costs one
    // list of pointers.
    std::vector<Drawings> m_states{Drawings{}};
    size_t m_current = 0;
};

} // namespace capengine
