// Another application for tests under a real X server: a child process (the test
// program started again with kKeyListenerFlag, see childtestmain.h) that shows one
// plain window where the user put it and prints "key" for every key press it gets.
// The test side starts it, knows its window and counts the keys it got. GUI thread.
#pragma once

#include <QCoreApplication>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

inline constexpr char kKeyListenerFlag[] = "--key-listener";
// Where its window is: at the right of a 1280 x 800 screen, below the main window the tests
// show at the top left and clear of dialogs there. A window the manager maps without focus
// (the user was busy elsewhere a moment before) goes under the focused one, and a click
// into it that lands on our window there never gives it the keyboard.
inline const QRect kKeyListenerRect(950, 560, 300, 200);

// The child's main: runs until its input ends.
inline int runKeyListener(int, char**)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_EXPOSURE};
    const QRect r = kKeyListenerRect;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()),
                      uint16_t(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // Where the user put it (USPosition, USSize): the window manager keeps the place.
    uint32_t normalHints[18] = {1 | 2, uint32_t(r.x()), uint32_t(r.y()), uint32_t(r.width()), uint32_t(r.height())};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        normalHints);
    xcb_map_window(c, w);
    xcb_flush(c);
    std::printf("%u\n", w);
    std::fflush(stdout);
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        if ((e->response_type & 0x7f) == XCB_KEY_PRESS) {
            std::printf("key\n");
            std::fflush(stdout);
        }
        std::free(e);
    }
    return 0;
}

class KeyListener
{
public:
    bool start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kKeyListenerFlag)});
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(20000))
            return false;
        m_window = m_process.readLine().trimmed().toUInt();
        return m_window != 0;
    }
    ~KeyListener()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    uint32_t window() const { return m_window; }
    // A point inside its window.
    QPoint inside() const { return kKeyListenerRect.center(); }
    // The key presses it got since the last call, after a moment for late ones.
    int keys()
    {
        QTest::qWait(200);
        return int(m_process.readAll().count("key\n"));
    }

private:
    QProcess m_process;
    uint32_t m_window = 0;
};
