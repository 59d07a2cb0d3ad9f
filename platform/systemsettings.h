// Opens the desktop's own settings pages (mouse, sound, displays, keyboard
// shortcuts) with the first settings program installed. Main thread only.
#pragma once

namespace SystemSettings {

enum Kind { Mouse, Sound, Display, Keyboard };

// Whether a settings program for the kind is installed.
bool available(Kind kind);
// Starts it, detached. False when none is installed or it did not start.
bool open(Kind kind);

} // namespace SystemSettings
