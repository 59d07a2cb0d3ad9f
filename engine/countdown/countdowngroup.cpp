/*
 * Creates the countdown picture object on request, and refuses while the group is not ready.
 */
#include "engine/countdown/countdowngroup.h"

#include "engine/core/enginelog.h"
#include "engine/countdown/pictureobject.h"

namespace capengine {

CountdownGroup::CountdownGroup() : EngineGroup("countdown") {}

CBasePtr<CPictureObject> CountdownGroup::ShowPictureOnScreen(const char* utf8Path)
{
    if (!ready()) {
        EngineLog::write(2, "countdown", "ShowPictureOnScreen: the engine is not running");
        return {};
    }
    // create() answers null for an unreadable picture; the caller then gets an empty pointer.
    return CBasePtr<CPictureObject>(PictureObject::create(utf8Path));
}

} // namespace capengine
