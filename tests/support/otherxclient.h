// Stands in for the application being recorded in tests under a real X server: a
// plain window of another X client (a connection of its own), activated through the
// window manager as a pager would, so that it holds the keyboard. It is on the screen
// once constructed, and the window manager gives it the keyboard only when asked: a
// window manager that focused it on its own would do so whenever it got round to it,
// after the test's next click on a loaded machine. GUI thread.
#pragma once

#include "xcbatom.h"

#include <QDeadlineTimer>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

class OtherClient
{
public:
    OtherClient() : m_conn(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        m_root = screen->root;
        m_window = xcb_generate_id(m_conn);
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 240, 160, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        // A user time of 0 asks the window manager not to focus the window as it maps it.
        const uint32_t never = 0;
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_window, internAtom(m_conn, "_NET_WM_USER_TIME"),
                            XCB_ATOM_CARDINAL, 32, 1, &never);
        xcb_map_window(m_conn, m_window);
        xcb_flush(m_conn);
        // The map request goes to the window manager, which frames, places and maps the
        // window in its own time: viewable means it has done so.
        QDeadlineTimer deadline(5000);
        while (!(m_onScreen = isViewable(m_conn, m_window)) && !deadline.hasExpired())
            QTest::qWait(10);
    }
    ~OtherClient() { xcb_disconnect(m_conn); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    // Asks the window manager to activate the window until it is the active window
    // and has the input focus (false after 5 s).
    bool activate()
    {
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            xcb_client_message_event_t ev;
            std::memset(&ev, 0, sizeof ev);
            ev.response_type = XCB_CLIENT_MESSAGE;
            ev.format = 32;
            ev.window = m_window;
            ev.type = internAtom(m_conn, "_NET_ACTIVE_WINDOW");
            ev.data.data32[0] = 2;
            xcb_send_event(m_conn, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&ev));
            xcb_flush(m_conn);
            QTest::qWait(50);
            if (activeWindow() == m_window && inputFocus() == m_window)
                return true;
        }
        return false;
    }

    xcb_window_t window() const { return m_window; }
    // Whether the window manager had mapped the window by the end of construction (5 s).
    bool isOnScreen() const { return m_onScreen; }

private:
    xcb_window_t activeWindow() { return activeWindowOf(m_conn); }
    xcb_window_t inputFocus()
    {
        xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr);
        const xcb_window_t window = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        return window;
    }

    xcb_connection_t* m_conn;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    bool m_onScreen = false;
};
