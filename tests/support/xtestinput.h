// Synthetic pointer and key input through the XTEST extension, on a connection of its
// own, as a user's hands would give it (the tests' windows never see where it came from).
#pragma once

#include <QCoreApplication>
#include <QPoint>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <initializer_list>

class XTestInput
{
public:
    XTestInput() : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~XTestInput() { xcb_disconnect(m_c); }

    void moveTo(QPoint p)
    {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(p.x()),
                            int16_t(p.y()), 0);
        settle();
    }
    // The window that has the keyboard now (the X server's input focus).
    uint32_t inputFocus()
    {
        xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
        const uint32_t window = reply ? reply->focus : 0;
        std::free(reply);
        return window;
    }
    // The deepest window under the pointer now: the one a click there would go to.
    uint32_t windowUnderPointer()
    {
        xcb_window_t window = m_root;
        for (int depth = 0; depth < 16; ++depth) {
            xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(m_c, xcb_query_pointer(m_c, window), nullptr);
            const xcb_window_t child = reply ? reply->child : xcb_window_t(XCB_WINDOW_NONE);
            std::free(reply);
            if (child == XCB_WINDOW_NONE)
                break;
            window = child;
        }
        return window;
    }
    void press(int button = 1) { fake(XCB_BUTTON_PRESS, button); }
    void release(int button = 1) { fake(XCB_BUTTON_RELEASE, button); }
    void click(QPoint p, int button = 1)
    {
        moveTo(p);
        press(button);
        release(button);
    }
    // A drag in steps, so the motion between press and release is seen.
    void drag(QPoint from, QPoint to, int steps = 8)
    {
        moveTo(from);
        press();
        for (int i = 1; i <= steps; ++i)
            moveTo(from + (to - from) * i / steps);
        release();
    }
    // keycode as the X server numbers keys (9 is Escape in the default keymap).
    void key(int keycode)
    {
        fake(XCB_KEY_PRESS, keycode);
        fake(XCB_KEY_RELEASE, keycode);
    }
    // A key held (a modifier, say) while others are typed.
    void keyDown(int keycode) { fake(XCB_KEY_PRESS, keycode); }
    void keyUp(int keycode) { fake(XCB_KEY_RELEASE, keycode); }
    // Keys pressed in order and released in reverse, as a shortcut is typed.
    void chord(std::initializer_list<int> keycodes)
    {
        for (int k : keycodes)
            keyDown(k);
        for (auto it = std::rbegin(keycodes); it != std::rend(keycodes); ++it)
            keyUp(*it);
    }
    // The first key of the server's keymap that gives the keysym (0 when none), e.g.
    // 0xffe3 Control_L, 0xffeb Super_L, 0x73 s.
    int keycodeOf(uint32_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(m_c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, uint8_t(count)), nullptr);
        if (!map)
            return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        const int perKey = map->keysyms_per_keycode;
        int found = 0;
        for (int i = 0; i < count * perKey && !found; ++i) {
            if (syms[i] == keysym)
                found = setup->min_keycode + i / perKey;
        }
        free(map);
        return found;
    }

private:
    void fake(uint8_t type, int detail)
    {
        xcb_test_fake_input(m_c, type, uint8_t(detail), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        settle();
    }
    // The X server has the event and the application has handled what came of it.
    void settle()
    {
        xcb_flush(m_c);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        QTest::qWait(15);
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root;
};
