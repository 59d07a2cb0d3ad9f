// The countdown picture shown above every window. GUI thread.
#pragma once

#include "engine/capengine.h"
#include "engine/core/enginegroup.h"

namespace capengine {

class CountdownGroup : public EngineGroup
{
public:
    CountdownGroup();

    CBasePtr<CPictureObject> ShowPictureOnScreen(const char* utf8Path);
};

} // namespace capengine
