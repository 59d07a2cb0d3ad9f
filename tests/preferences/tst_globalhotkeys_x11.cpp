// The global hotkeys on a real X server: keys pressed through XTest from
// another connection reach SignalsTransfer::hotKeyPressed once per press, on
// the main thread, whatever the lock keys; a held key fires once; a
// combination another client grabbed first stays with it while the other four
// work; a change of the store moves the hotkey; without a holder nothing fires
// and the combinations are free for other clients again.
#include "core/signalstransfer.h"
#include "framework/ovtesthooks.h"
#include "platform/hotkeybackend.h"
#include "platform/hotkeystore.h"
#include "preferences/dlghotkeymessage.h"
#include "preferences/framemasshotcut.h"
#include "preferences/masshortcut.h"
#include "preferences/nsviewwidget.h"

#include <QApplication>
#include <QThread>
#include <QtTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>

namespace {

constexpr uint kCtrlCmd = MASShortcut::kControlKeyMask | MASShortcut::kCommandKeyMask;

const QStringList kKeys = {QStringLiteral("keysPause"), QStringLiteral("keysStop"),
                           QStringLiteral("keysSnapshot"), QStringLiteral("keysWebCam"),
                           QStringLiteral("keysFloat")};

int g_lastXError = 0;
int recordError(Display*, XErrorEvent* e)
{
    g_lastXError = e->error_code;
    return 0;
}

// Another X client: presses keys as a user would, or holds grabs of its own.
class OtherClient
{
public:
    OtherClient() : m_display(XOpenDisplay(nullptr)) {}
    ~OtherClient()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool isOpen() const { return m_display; }

    // The first keycode the server's modifier map puts in a row
    // (ShiftMapIndex ... Mod5MapIndex).
    KeyCode modifierKey(int row) const
    {
        XModifierKeymap* map = XGetModifierMapping(m_display);
        KeyCode code = 0;
        for (int i = 0; i < map->max_keypermod && !code; ++i)
            code = map->modifiermap[row * map->max_keypermod + i];
        XFreeModifiermap(map);
        return code;
    }
    KeyCode key(KeySym sym) const { return XKeysymToKeycode(m_display, sym); }

    void down(KeyCode code)
    {
        XTestFakeKeyEvent(m_display, code, True, 0);
        XSync(m_display, False);
    }
    void up(KeyCode code)
    {
        XTestFakeKeyEvent(m_display, code, False, 0);
        XSync(m_display, False);
    }
    // Control and Super held around the key.
    void pressCtrlSuper(KeySym sym, int holdMs = 0)
    {
        const KeyCode ctrl = modifierKey(ControlMapIndex);
        const KeyCode super = modifierKey(Mod4MapIndex);
        down(ctrl);
        down(super);
        down(key(sym));
        if (holdMs)
            QTest::qWait(holdMs);
        up(key(sym));
        up(super);
        up(ctrl);
    }
    bool numLockOn() const
    {
        // The locked modifier is what a grab sees.
        XkbStateRec xkb;
        XkbGetState(m_display, XkbUseCoreKbd, &xkb);
        return xkb.locked_mods & Mod2Mask;
    }
    void toggleNumLock()
    {
        const KeyCode numLock = modifierKey(Mod2MapIndex);
        down(numLock);
        up(numLock);
    }

    // A grab on the root window with all lock variants; true when the server accepted it.
    bool grab(KeySym sym, unsigned int modifiers)
    {
        XErrorHandler old = XSetErrorHandler(recordError);
        g_lastXError = 0;
        for (unsigned int lock : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
            XGrabKey(m_display, key(sym), modifiers | lock, DefaultRootWindow(m_display), False, GrabModeAsync,
                     GrabModeAsync);
        XSync(m_display, False);
        XSetErrorHandler(old);
        return g_lastXError == 0;
    }
    void ungrab(KeySym sym, unsigned int modifiers)
    {
        for (unsigned int lock : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
            XUngrabKey(m_display, key(sym), modifiers | lock, DefaultRootWindow(m_display));
        XSync(m_display, False);
    }

private:
    Display* m_display;
};

} // namespace

class GlobalHotkeysX11Test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ctrlSuperS_firesOnceOnMainThread();
    void numLockOn_stillFires();
    void heldKey_firesOnce();
    void grabbedByAnotherClient_staysUnregisteredSilently();
    void storeChange_movesTheHotkey();
    void noHolder_nothingFiresAndCombinationsAreFree();
    void recordingField_suspendsEveryGrab();

private:
    // Registers the stored hotkeys (the defaults on a first run).
    void makeHolder();
    // Presses Ctrl+Super+key and collects the ids announced within a short while.
    QList<int> idsAfterPress(KeySym sym, int expected, int holdMs = 0);

    std::unique_ptr<OtherClient> m_other;
    std::unique_ptr<DlgHotKeyMessage> m_holder; // what the main window keeps
    QList<QThread*> m_threads;
};

void GlobalHotkeysX11Test::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_other = std::make_unique<OtherClient>();
    QVERIFY(m_other->isOpen());
    QVERIFY(m_other->modifierKey(ControlMapIndex));
    QVERIFY(m_other->modifierKey(Mod4MapIndex));
    OvTest::setStrict(true);
    OvTest::watchAllModals(true);
    connect(SignalsTransfer::instance(), &SignalsTransfer::hotKeyPressed, this,
            [this] { m_threads << QThread::currentThread(); }, Qt::DirectConnection);
}

void GlobalHotkeysX11Test::init()
{
    for (const QString& key : kKeys)
        HotkeyStore::instance()->remove(key);
    QCoreApplication::processEvents();
    m_threads.clear();
}

void GlobalHotkeysX11Test::cleanup()
{
    m_holder.reset();
    QVERIFY(OvTest::execLog().isEmpty()); // no message ever
}

void GlobalHotkeysX11Test::makeHolder()
{
    m_holder = std::make_unique<DlgHotKeyMessage>(nullptr);
    QCoreApplication::processEvents(); // the defaults' store notices
}

QList<int> GlobalHotkeysX11Test::idsAfterPress(KeySym sym, int expected, int holdMs)
{
    QSignalSpy spy(SignalsTransfer::instance(), &SignalsTransfer::hotKeyPressed);
    m_other->pressCtrlSuper(sym, holdMs);
    if (expected > 0)
        spy.wait(2000);
    QTest::qWait(200); // anything more that might come
    QList<int> ids;
    for (const QList<QVariant>& args : std::as_const(spy))
        ids << args.at(0).toInt();
    return ids;
}

void GlobalHotkeysX11Test::ctrlSuperS_firesOnceOnMainThread()
{
    makeHolder();
    QCOMPARE(idsAfterPress(XK_s, 1), QList<int>{1});
    QCOMPARE(m_threads, QList<QThread*>{QCoreApplication::instance()->thread()});
    QCOMPARE(idsAfterPress(XK_r, 1), QList<int>{0});
    QCOMPARE(idsAfterPress(XK_k, 1), QList<int>{4});
    // Ctrl+S alone is not the hotkey.
    QSignalSpy spy(SignalsTransfer::instance(), &SignalsTransfer::hotKeyPressed);
    const KeyCode ctrl = m_other->modifierKey(ControlMapIndex);
    m_other->down(ctrl);
    m_other->down(m_other->key(XK_s));
    m_other->up(m_other->key(XK_s));
    m_other->up(ctrl);
    QTest::qWait(200);
    QCOMPARE(spy.count(), 0);
}

void GlobalHotkeysX11Test::numLockOn_stillFires()
{
    makeHolder();
    QVERIFY(m_other->modifierKey(Mod2MapIndex));
    if (!m_other->numLockOn())
        m_other->toggleNumLock();
    QVERIFY(m_other->numLockOn());
    const QList<int> ids = idsAfterPress(XK_s, 1);
    m_other->toggleNumLock();
    QVERIFY(!m_other->numLockOn());
    QCOMPARE(ids, QList<int>{1});
}

void GlobalHotkeysX11Test::heldKey_firesOnce()
{
    makeHolder();
    QCOMPARE(idsAfterPress(XK_c, 1, 1000), QList<int>{2});
    // And the next press fires again.
    QCOMPARE(idsAfterPress(XK_c, 1), QList<int>{2});
}

void GlobalHotkeysX11Test::grabbedByAnotherClient_staysUnregisteredSilently()
{
    QVERIFY(m_other->grab(XK_c, ControlMask | Mod4Mask));
    makeHolder();
    QCOMPARE(idsAfterPress(XK_c, 0), QList<int>{});
    QCOMPARE(idsAfterPress(XK_s, 1), QList<int>{1});
    QCOMPARE(idsAfterPress(XK_r, 1), QList<int>{0});
    QCOMPARE(idsAfterPress(XK_w, 1), QList<int>{3});
    QCOMPARE(idsAfterPress(XK_k, 1), QList<int>{4});
    // The value stays stored; the other client keeps its grab.
    QCOMPARE(HotkeyStore::instance()->read(QStringLiteral("keysSnapshot"))->keyCode, 8);
    QVERIFY(!HotkeyBackend::instance()->isTaken(XK_s, HotkeyBackend::kControl | HotkeyBackend::kMod4)); // ours
    QVERIFY(HotkeyBackend::instance()->isTaken(XK_c, HotkeyBackend::kControl | HotkeyBackend::kMod4));
    MASShortcutError error;
    QVERIFY(MASShortcut(8, kCtrlCmd).isTakenError(&error));
    QVERIFY(error.localizedDescription.contains(QStringLiteral("system-wide")));
    m_other->ungrab(XK_c, ControlMask | Mod4Mask);
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops)
        QVERIFY2(!w->isVisible(), qPrintable(w->metaObject()->className()));
}

void GlobalHotkeysX11Test::storeChange_movesTheHotkey()
{
    makeHolder();
    HotkeyStore::instance()->write(QStringLiteral("keysStop"), HotkeyRecord{17, int(kCtrlCmd)}); // T
    QCoreApplication::processEvents();
    QCOMPARE(idsAfterPress(XK_t, 1), QList<int>{1});
    QCOMPARE(idsAfterPress(XK_s, 0), QList<int>{});
    // The old combination is free for other clients again.
    QVERIFY(m_other->grab(XK_s, ControlMask | Mod4Mask));
    m_other->ungrab(XK_s, ControlMask | Mod4Mask);
}

void GlobalHotkeysX11Test::noHolder_nothingFiresAndCombinationsAreFree()
{
    makeHolder();
    QCOMPARE(idsAfterPress(XK_s, 1), QList<int>{1});
    m_holder.reset();
    QCOMPARE(idsAfterPress(XK_s, 0), QList<int>{});
    // Every lock variant was given back.
    QVERIFY(m_other->grab(XK_s, ControlMask | Mod4Mask));
    m_other->ungrab(XK_s, ControlMask | Mod4Mask);
    // A new holder registers them again.
    makeHolder();
    QCOMPARE(idsAfterPress(XK_s, 1), QList<int>{1});
}

void GlobalHotkeysX11Test::recordingField_suspendsEveryGrab()
{
    makeHolder();
    NsViewWidget* field = m_holder->form()->frmMASShortcut->form()->viewPause;
    field->setRecording(true);
    QVERIFY(HotkeyBackend::instance()->isSuspended());
    // The combination reaches the focused window instead of the hotkey.
    QCOMPARE(idsAfterPress(XK_s, 0), QList<int>{});
    QVERIFY(m_other->grab(XK_s, ControlMask | Mod4Mask));
    m_other->ungrab(XK_s, ControlMask | Mod4Mask);
    field->setCellDisenabled();
    QVERIFY(!HotkeyBackend::instance()->isSuspended());
    QCOMPARE(idsAfterPress(XK_s, 1), QList<int>{1});
}

QTEST_MAIN(GlobalHotkeysX11Test)
#include "tst_globalhotkeys_x11.moc"
