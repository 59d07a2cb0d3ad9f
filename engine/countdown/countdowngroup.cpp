#include "engine/countdown/countdowngroup.h"

#include "engine/core/enginelog.h"

namespace capengine {

CountdownGroup::CountdownGroup() : EngineGroup("countdown") {}

// Not provided yet: each function logs "not available" once and gives its failure result.

CBasePtr<CPictureObject> CountdownGroup::ShowPictureOnScreen(const char* utf8Path)
{
    EngineLog::notAvailable("ShowPictureOnScreen");
    return {};
}

} // namespace capengine
