// Questions about the keyboard input source, for the hotkey editor field.
// Main thread.
#pragma once

class inputMethod
{
public:
    // True when hotkeys can be typed as they are. X11 key events and grabs
    // carry keysyms whatever the input method, so this is always true here.
    static bool currentInputMethodIsABC();
    // Switches to an English input source; nothing to switch here.
    static void setInputMethodABC();
};
