/*
 * Undo and redo work on snapshots: each step stores a whole list, and m_current picks the one
 * shown. The first, empty list is never removed.
 */
#include "engine/imagecapture/canvashistory.h"

namespace capengine {

void CanvasHistory::push(Drawings state)
{
    // With four states and m_current at 1, two stay and the new one gets index 2.
    m_states.resize(m_current + 1);   // a new step drops what could be redone
    m_states.push_back(std::move(state));
    m_current = m_states.size() - 1;
}

void CanvasHistory::add(CanvasShapePtr shape)
{
    Drawings next = drawings();
    next.push_back(std::move(shape));
    push(std::move(next));
}

bool CanvasHistory::clear()
{
    if (drawings().empty())
        return false;
    push(Drawings{});
    return true;
}

bool CanvasHistory::undo()
{
    if (!canUndo())
        return false;
    --m_current;
    return true;
}

bool CanvasHistory::redo()
{
    if (!canRedo())
        return false;
    ++m_current;
    return true;
}

} // namespace capengine
