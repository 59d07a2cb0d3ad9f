// Global hotkeys: a combination grabbed for the whole desktop, so its press
// reaches the application whichever window has the keyboard. One backend per
// process: X11 grabs on an X server, a null backend that refuses every grab
// elsewhere (offscreen, Wayland), or a fake one that tests install.
// Main thread only; the handler is called on the main thread.
#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class HotkeyBackend
{
public:
    // The modifier bits a combination is grabbed with (the X core masks).
    static constexpr quint32 kShift = 0x01;
    static constexpr quint32 kControl = 0x04;
    static constexpr quint32 kMod1 = 0x08; // Alt
    static constexpr quint32 kMod4 = 0x40; // Super
    static constexpr quint32 kModifierMask = kShift | kControl | kMod1 | kMod4;

    using Handler = std::function<void(quint32 id)>;

    virtual ~HotkeyBackend();

    // The process's backend: the one a test installed, else X11 when Qt runs
    // on xcb, else the null backend. Created on first use.
    static HotkeyBackend* instance();
    // Replaces the process's backend (tests); nullptr goes back to the
    // platform's own choice at the next instance().
    static void setInstance(std::unique_ptr<HotkeyBackend> backend);

    // Starts delivering presses of grabbed combinations to the handler, with
    // the id they were grabbed under. False when presses cannot be received.
    virtual bool installHandler(Handler handler) = 0;
    virtual void removeHandler() = 0;
    virtual bool hasHandler() const = 0;

    // Grabs keysym with exactly the modifiers (kShift...kMod4; lock keys such
    // as Caps Lock and Num Lock do not matter). False when the combination is
    // held by another client or the keysym has no key on this keyboard.
    virtual bool grab(quint32 id, quint32 keysym, quint32 modifiers) = 0;
    virtual void ungrab(quint32 id) = 0;

    // Whether another client holds the combination (a trial grab). The
    // application's own grabs are never reported as taken.
    virtual bool isTaken(quint32 keysym, quint32 modifiers) = 0;

    // While suspended no combination is grabbed, so a key typed into the
    // application (a hotkey being recorded) reaches its window; grabs made or
    // dropped meanwhile take effect when the suspension ends.
    virtual void setSuspended(bool suspended) = 0;
    virtual bool isSuspended() const = 0;
};
