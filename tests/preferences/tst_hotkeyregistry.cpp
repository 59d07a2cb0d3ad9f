// Global hotkey registration on the fake grab backend: defaults stored and
// grabbed on a first run, one grab per combination, clearing, following the
// store, the holder's life, and the two ways a cleared hotkey used to go
// wrong (a stale registry entry removing another hotkey's registration; the
// default coming back at the next frame).
#include "core/signalstransfer.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"
#include "platform/fakehotkeybackend.h"
#include "platform/hotkeystore.h"
#include "platform/nullhotkeybackend.h"
#include "preferences/framemasshotcut.h"
#include "preferences/masshortcut.h"
#include "preferences/masshortcuthotkey.h"
#include "preferences/nsviewwidget.h"
#include "preferences/testmasshotcutpriv.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <memory>

namespace {

// The same combination as kCtrlCmd below, as the backend sees it. The names cross over: the stored
// Command becomes the desktop's Control and the stored Control becomes Super (Mod4), so kCtrlCmd
// in the store must turn up as kCtrlSuper in a grab.
constexpr quint32 kCtrlSuper = HotkeyBackend::kControl | HotkeyBackend::kMod4;
constexpr uint kCtrlCmd = MASShortcut::kControlKeyMask | MASShortcut::kCommandKeyMask;

// The order matches the ids that hotKeyPressed carries: pause 0, stop 1, snapshot 2, webcam 3,
// float 4. The cases compare against these numbers.
const QStringList kKeys = {QStringLiteral("keysPause"), QStringLiteral("keysStop"),
                           QStringLiteral("keysSnapshot"), QStringLiteral("keysWebCam"),
                           QStringLiteral("keysFloat")};

// One turn of the event loop: the store's change notices are delivered.
void turn()
{
    // One pass over the pending events. Checks placed before a turn see what happens
    // synchronously, checks after it see what the store's notices caused.
    QCoreApplication::processEvents();
}

} // namespace

// QtTest runs initTestCase once, then init, the case and cleanup for each case or data row. The
// cases share one store and, but for the null backend case, one fake backend, so a frame must be
// gone when its case returns: locals die before cleanup looks at the registry.
class HotkeyRegistryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyStore_defaultsStoredAndGrabbedAfterOneTurn();
    void press_emitsHotKeyPressedOnMainThread();
    void sameCombinationUnderTwoKeys_oneGrab_firstKeepsIt();
    void clearingInView_ungrabsAndStoresCleared();
    void clearedHotkey_doesNotUnregisterItsOldCombinationsNewHolder();
    void clearedHotkey_staysClearedInNextFrame();
    void storeChange_followedAtOnce();
    void deletingHolder_ungrabsAllAndNewHolderGrabsAgain();
    void heldElsewhere_staysUnregisteredOthersWork();
    // QtTest pairs this with the slot of the same name without _data and runs that slot once per
    // row.
    void storedCombinationTheFieldRefuses_isNotGrabbed_data();
    void storedCombinationTheFieldRefuses_isNotGrabbed();
    void restoreDefaults_forcesEveryRow();
    void idOutsideRange_bindsEmptyKey();
    void suspendedBackend_deliversNoPress();
    void nullBackend_offscreen_refusesEveryGrab();
    void fontColour_followsSkin_data();
    void fontColour_followsSkin();

private:
    QList<int> pressesOf(quint32 keysym, quint32 modifiers);

    // Not owned: HotkeyBackend holds the object. It must be renewed whenever a case installs
    // another backend.
    FakeHotkeyBackend* m_backend = nullptr;
};

void HotkeyRegistryTest::initTestCase()
{
    // The raw pointer is taken before the move, because the unique_ptr is null afterwards.
    auto backend = std::make_unique<FakeHotkeyBackend>();
    m_backend = backend.get();
    HotkeyBackend::setInstance(std::move(backend));
}

void HotkeyRegistryTest::init()
{
    // With the keys removed, a new frame finds an empty store and behaves as on a first run. A
    // cleared hotkey would not do: its record stays in the store and keeps the default away.
    for (const QString& key : kKeys)
        HotkeyStore::instance()->remove(key);
    // Delivers the notices of the removals now, so they cannot arrive in the middle of the case.
    turn();
    QVERIFY(m_backend->grabs().isEmpty());
}

void HotkeyRegistryTest::cleanup()
{
    // Every case leaves no registration behind.
    QVERIFY(MASShortcut::registeredUserDefaultsHotKeys().isEmpty());
    // Checks both sides: the registry could be empty while a grab was left behind in the backend,
    // or the other way round.
    QVERIFY(m_backend->grabs().isEmpty());
    QVERIFY(!m_backend->hasHandler());
}

// Simulates one key press and returns the ids announced for it, in order. An empty list means that
// no hotkey answered, and two entries would mean that one press fired twice.
QList<int> HotkeyRegistryTest::pressesOf(quint32 keysym, quint32 modifiers)
{
    // The spy lives for this one press, so earlier presses do not count. There is no turn after
    // press(), so the signal has to be emitted before press() returns.
    QSignalSpy spy(SignalsTransfer::instance(), &SignalsTransfer::hotKeyPressed);
    m_backend->press(keysym, modifiers);
    QList<int> ids;
    for (const QList<QVariant>& args : std::as_const(spy))
        ids << args.at(0).toInt();
    return ids;
}

void HotkeyRegistryTest::emptyStore_defaultsStoredAndGrabbedAfterOneTurn()
{
    auto frame = std::make_unique<FrameMASShotcut>();
    // The rows show the defaults at once; they are stored, and grabbed once
    // the store's notice has come round.
    Ui_FrameMASShotcut* ui = frame->form();
    QCOMPARE(ui->viewStop->title(), QStringLiteral("Ctrl+Super+S"));
    QCOMPARE(ui->viewPause->title(), QStringLiteral("Ctrl+Super+R"));
    QCOMPARE(ui->viewSnapshot->title(), QStringLiteral("Ctrl+Super+C"));
    QCOMPARE(ui->viewWebCam->title(), QStringLiteral("Ctrl+Super+W"));
    QCOMPARE(ui->viewFloat->title(), QStringLiteral("Ctrl+Super+K"));
    // The numbers are Mac virtual key codes, not characters: 15 is R, 1 is S, 8 is C, 13 is W and
    // 40 is K, in line with the titles above.
    const QList<QPair<QString, int>> stored = {{QStringLiteral("keysPause"), 15}, {QStringLiteral("keysStop"), 1},
                                               {QStringLiteral("keysSnapshot"), 8}, {QStringLiteral("keysWebCam"), 13},
                                               {QStringLiteral("keysFloat"), 40}};
    for (const auto& [key, code] : stored) {
        const std::optional<HotkeyRecord> record = HotkeyStore::instance()->read(key);
        // Must come before the comparisons, which dereference the optional.
        QVERIFY2(record, qPrintable(key));
        QCOMPARE(record->keyCode, code);
        QCOMPARE(record->modifierFlags, int(kCtrlCmd));
    }
    QVERIFY(m_backend->grabs().isEmpty());

    turn();
    QCOMPARE(m_backend->grabs().size(), 5);
    // Letters are grabbed by their lower-case keysym, although the titles show capitals.
    for (quint32 sym : {XKB_KEY_r, XKB_KEY_s, XKB_KEY_c, XKB_KEY_w, XKB_KEY_k})
        QVERIFY2(m_backend->idOf(sym, kCtrlSuper), qPrintable(QString::number(sym, 16)));
    QVERIFY(m_backend->hasHandler());
}

void HotkeyRegistryTest::press_emitsHotKeyPressedOnMainThread()
{
    auto frame = std::make_unique<FrameMASShotcut>();
    turn();
    QThread* thread = nullptr;
    {
        QObject scope; // the connection ends with this block, even on a failure
        // A direct connection runs the lambda in the emitting thread, so currentThread() names the
        // emitter. An automatic one would be queued to the thread of scope if another thread
        // emitted, and would hide the difference.
        connect(SignalsTransfer::instance(), &SignalsTransfer::hotKeyPressed, &scope,
                [&thread] { thread = QThread::currentThread(); }, Qt::DirectConnection);
        QCOMPARE(pressesOf(XKB_KEY_s, kCtrlSuper), QList<int>{1});
    }
    QCOMPARE(thread, QCoreApplication::instance()->thread());
    QCOMPARE(pressesOf(XKB_KEY_r, kCtrlSuper), QList<int>{0});
    QCOMPARE(pressesOf(XKB_KEY_c, kCtrlSuper), QList<int>{2});
    QCOMPARE(pressesOf(XKB_KEY_w, kCtrlSuper), QList<int>{3});
    QCOMPARE(pressesOf(XKB_KEY_k, kCtrlSuper), QList<int>{4});
    // Other modifiers are another combination.
    QCOMPARE(pressesOf(XKB_KEY_s, HotkeyBackend::kControl), QList<int>{});
}

void HotkeyRegistryTest::sameCombinationUnderTwoKeys_oneGrab_firstKeepsIt()
{
    // Both records are in place before the frame exists, so neither hotkey has a head start from
    // an earlier grab. Code 15 is R, the default of pause; stop is moved onto it.
    HotkeyStore::instance()->write(QStringLiteral("keysPause"), HotkeyRecord{15, int(kCtrlCmd)});
    HotkeyStore::instance()->write(QStringLiteral("keysStop"), HotkeyRecord{15, int(kCtrlCmd)});
    turn();
    auto frame = std::make_unique<FrameMASShotcut>();
    turn();
    // Counts by keysym alone, so a second grab of R with other modifiers would show up as well.
    int grabsOfR = 0;
    for (const FakeHotkeyBackend::Grab& g : m_backend->grabs())
        grabsOfR += g.keysym == XKB_KEY_r ? 1 : 0;
    QCOMPARE(grabsOfR, 1);
    // Five hotkeys less the refused stop. Stop does not fall back to its default S, because the
    // store holds a value for it.
    QCOMPARE(m_backend->grabs().size(), 4); // S is nowhere
    // Pause is bound before stop, and keeps the combination through every
    // later change of the store.
    QCOMPARE(pressesOf(XKB_KEY_r, kCtrlSuper), QList<int>{0});
    HotkeyStore::instance()->write(QStringLiteral("keysFloat"), HotkeyRecord{40, int(kCtrlCmd)});
    turn();
    QCOMPARE(pressesOf(XKB_KEY_r, kCtrlSuper), QList<int>{0});
    // The stored value of the refused one is kept.
    QCOMPARE(HotkeyStore::instance()->read(QStringLiteral("keysStop"))->keyCode, 15);
}

void HotkeyRegistryTest::clearingInView_ungrabsAndStoresCleared()
{
    auto frame = std::make_unique<FrameMASShotcut>();
    turn();
    frame->form()->viewSnapshot->setShortcutValue(std::nullopt);
    QCOMPARE(frame->form()->viewSnapshot->title(), QStringLiteral("No Shortcut"));
    // The record is written at once, before the turn. Clearing stores an explicit "nothing"
    // instead of removing the key, which is how a cleared hotkey differs from one that was not set
    // yet.
    QCOMPARE(*HotkeyStore::instance()->read(QStringLiteral("keysSnapshot")), MASShortcut::archiveOfNothing());
    turn();
    QCOMPARE(m_backend->grabs().size(), 4);
    QVERIFY(!m_backend->idOf(XKB_KEY_c, kCtrlSuper));
    QCOMPARE(pressesOf(XKB_KEY_c, kCtrlSuper), QList<int>{});
}

void HotkeyRegistryTest::clearedHotkey_doesNotUnregisterItsOldCombinationsNewHolder()
{
    auto frame = std::make_unique<FrameMASShotcut>();
    turn();
    Ui_FrameMASShotcut* ui = frame->form();
    ui->viewStop->setShortcutValue(std::nullopt); // ⌃⌘S is free
    turn();
    // Pause gives up R for S, so the grabs are now S, C, W and K.
    ui->viewPause->setShortcutValue(MASShortcut(1, kCtrlCmd)); // pause takes ⌃⌘S
    turn();
    QCOMPARE(pressesOf(XKB_KEY_s, kCtrlSuper), QList<int>{0});
    // Any later change reinstalls every hotkey: the cleared one must not
    // remove ⌃⌘S, which it no longer holds.
    ui->viewFloat->setShortcutValue(MASShortcut(45, kCtrlCmd));
    turn();
    QCOMPARE(pressesOf(XKB_KEY_s, kCtrlSuper), QList<int>{0});
    QCOMPARE(pressesOf(XKB_KEY_n, kCtrlSuper), QList<int>{4});
    QCOMPARE(m_backend->grabs().size(), 4);
}

void HotkeyRegistryTest::clearedHotkey_staysClearedInNextFrame()
{
    {
        // The inner block ends the first frame, so the second one has nothing but the store to
        // learn from.
        FrameMASShotcut frame;
        turn();
        frame.form()->viewStop->setShortcutValue(std::nullopt);
        turn();
    }
    turn();
    // The next frame (after Preferences, or the next reminder) leaves it cleared.
    FrameMASShotcut frame;
    // Looked at before the turn and again after it, since a default could come back either while
    // the views are bound or with the store's notice.
    QCOMPARE(frame.form()->viewStop->title(), QStringLiteral("No Shortcut"));
    QVERIFY(!frame.form()->viewStop->shortcutValue());
    turn();
    QCOMPARE(*HotkeyStore::instance()->read(QStringLiteral("keysStop")), MASShortcut::archiveOfNothing());
    QVERIFY(!m_backend->idOf(XKB_KEY_s, kCtrlSuper));
    QCOMPARE(m_backend->grabs().size(), 4);
}

void HotkeyRegistryTest::storeChange_followedAtOnce()
{
    auto frame = std::make_unique<FrameMASShotcut>();
    turn();
    // Written past the view, straight into the store. The view has to take over the new title, and
    // S has to be released when T is grabbed, so the count stays at five.
    HotkeyStore::instance()->write(QStringLiteral("keysStop"), HotkeyRecord{17, int(kCtrlCmd)}); // ⌃⌘T
    turn();
    QCOMPARE(frame->form()->viewStop->title(), QStringLiteral("Ctrl+Super+T"));
    QCOMPARE(pressesOf(XKB_KEY_t, kCtrlSuper), QList<int>{1});
    QCOMPARE(pressesOf(XKB_KEY_s, kCtrlSuper), QList<int>{});
    QCOMPARE(m_backend->grabs().size(), 5);
}

void HotkeyRegistryTest::storedCombinationTheFieldRefuses_isNotGrabbed_data()
{
    // A row gives one combination in three forms: as stored (keyCode, flags), as a Qt key event
    // (qtKey, qtModifiers) and as a grab (keysym, x11Modifiers). The three must agree, or the
    // field and the registration would be tested on different keys.
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("qtModifiers");
    QTest::addColumn<quint32>("keysym");
    QTest::addColumn<quint32>("x11Modifiers");
    QTest::addColumn<QString>("refused"); // the combination as logged; "" when it is grabbed
    constexpr int kShift = int(MASShortcut::kShiftKeyMask);
    constexpr int kOpt = int(MASShortcut::kAlternateKeyMask);
    constexpr int kCmd = int(MASShortcut::kCommandKeyMask);
    QTest::newRow("bare letter") << 1 << 0 << int(Qt::Key_S) << 0 << quint32(XKB_KEY_s) << 0u << "S";
    // Key code 0 is the A key and thus a real value, not a mark for "no key".
    QTest::newRow("shift+letter") << 0 << kShift << int(Qt::Key_A) << int(Qt::ShiftModifier) << quint32(XKB_KEY_a)
                                  << HotkeyBackend::kShift << "Shift+A";
    QTest::newRow("alt+letter") << 0 << kOpt << int(Qt::Key_A) << int(Qt::AltModifier) << quint32(XKB_KEY_a)
                                << HotkeyBackend::kMod1 << "Alt+A";
    // Alt alone is too little for a letter but enough for Space, and F5 below needs no modifier at
    // all.
    QTest::newRow("alt+space") << 49 << kOpt << int(Qt::Key_Space) << int(Qt::AltModifier)
                               << quint32(XKB_KEY_space) << HotkeyBackend::kMod1 << "";
    QTest::newRow("F5 alone") << 96 << 0 << int(Qt::Key_F5) << 0 << quint32(XKB_KEY_F5) << 0u << "";
    QTest::newRow("ctrl+letter") << 1 << kCmd << int(Qt::Key_S) << int(Qt::ControlModifier) << quint32(XKB_KEY_s)
                                 << HotkeyBackend::kControl << "";
}

// A value in hotkeys.ini that the hotkey field would never take (an edited or
// an old file) is not grabbed, so it cannot take its key from every other
// application; the log says which. The field and the registration refuse by
// the same rule: the same combination typed into a recording field beeps
// exactly when the stored one is not grabbed.
void HotkeyRegistryTest::storedCombinationTheFieldRefuses_isNotGrabbed()
{
    QFETCH(int, keyCode);
    QFETCH(int, flags);
    QFETCH(int, qtKey);
    QFETCH(int, qtModifiers);
    QFETCH(quint32, keysym);
    QFETCH(quint32, x11Modifiers);
    QFETCH(QString, refused);

    QTemporaryDir logDir;
    LogResetForTest();
    // Set before the frame is built, because the refusal is logged while the hotkeys are being
    // registered.
    SetLogfile(qPrintable(logDir.filePath("qz.log")));
    HotkeyStore::instance()->write(QStringLiteral("keysSnapshot"), HotkeyRecord{keyCode, flags});
    turn();
    auto frame = std::make_unique<FrameMASShotcut>();
    turn();
    QCOMPARE(bool(m_backend->idOf(keysym, x11Modifiers)), refused.isEmpty());
    QCOMPARE(pressesOf(keysym, x11Modifiers), refused.isEmpty() ? QList<int>{2} : QList<int>{});
    // The other four are grabbed as usual, and the stored value stays as it was.
    QCOMPARE(m_backend->grabs().size(), refused.isEmpty() ? 5 : 4);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(*HotkeyStore::instance()->read(QStringLiteral("keysSnapshot")), (HotkeyRecord{keyCode, flags}));
    LogResetForTest();
    QFile log(logDir.filePath("qz.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    if (refused.isEmpty())
        QVERIFY2(!text.contains("not registered"), qPrintable(text));
    else
        QVERIFY2(text.contains("E [MASShortcut] hotkey " + refused + " not registered"), qPrintable(text));

    int beeps = 0;
    // The hook is static and the lambda refers to a local, so it must be removed before this
    // function returns. That is why no QVERIFY or QCOMPARE, which return on failure, stands
    // between here and the removal.
    NsViewWidget::setBeepForTest([&beeps] { ++beeps; });
    // Typed into pause while snapshot holds the combination. In the accepted rows this must not
    // beep either.
    NsViewWidget* field = frame->form()->viewPause;
    field->setRecording(true);
    QTest::keyClick(field, Qt::Key(qtKey), Qt::KeyboardModifiers(qtModifiers));
    NsViewWidget::setBeepForTest({});
    QCOMPARE(beeps, refused.isEmpty() ? 0 : 1);
    // An accepted combination ends the recording; a refused one leaves the field waiting for
    // another try.
    QCOMPARE(field->isRecording(), !refused.isEmpty());
    field->setRecording(false);
}

void HotkeyRegistryTest::deletingHolder_ungrabsAllAndNewHolderGrabsAgain()
{
    auto frame = std::make_unique<FrameMASShotcut>();
    turn();
    QCOMPARE(m_backend->grabs().size(), 5);
    // Copied now, since the grabs are gone once the frame is deleted.
    const QList<quint32> oldIds = m_backend->grabs().keys();
    const int installs = m_backend->handlerInstalls();
    frame.reset();
    // No turn in between: the grabs must be released by the deletion itself.
    QVERIFY(m_backend->grabs().isEmpty());
    QVERIFY(!m_backend->hasHandler()); // the last removal removes the handler
    QCOMPARE(pressesOf(XKB_KEY_s, kCtrlSuper), QList<int>{});

    frame = std::make_unique<FrameMASShotcut>();
    // Stored values are registered as the views are bound, without a turn.
    QCOMPARE(m_backend->grabs().size(), 5);
    // One install serves all five grabs.
    QCOMPARE(m_backend->handlerInstalls(), installs + 1);
    // The list holds five ids, as checked above, so the iterator can be dereferenced. With rising
    // ids, an old id cannot be mistaken for a new hotkey.
    for (quint32 id : m_backend->grabs().keys())
        QVERIFY(id > *std::max_element(oldIds.cbegin(), oldIds.cend())); // ids keep rising
    QCOMPARE(pressesOf(XKB_KEY_s, kCtrlSuper), QList<int>{1});
}

void HotkeyRegistryTest::heldElsewhere_staysUnregisteredOthersWork()
{
    // Must precede the frame, so that the very first attempt on this combination is refused.
    m_backend->setHeldElsewhere(XKB_KEY_c, kCtrlSuper);
    const quint32 idBefore = MASShortcutHotKey::lastHotKeyId();
    auto frame = std::make_unique<FrameMASShotcut>();
    turn();
    QCOMPARE(m_backend->grabs().size(), 4);
    QVERIFY(!m_backend->idOf(XKB_KEY_c, kCtrlSuper));
    // Four successful grabs alone would end at idBefore + 4. With idBefore at 20, the refused
    // fifth attempt brings the last id to at least 25.
    QVERIFY(MASShortcutHotKey::lastHotKeyId() > idBefore + 4); // the refused attempt used an id too
    QCOMPARE(frame->form()->viewSnapshot->title(), QStringLiteral("Ctrl+Super+C")); // value kept
    QCOMPARE(pressesOf(XKB_KEY_r, kCtrlSuper), QList<int>{0});
    // The backend outlives this case, and later frames expect to grab this combination.
    m_backend->setHeldElsewhere(XKB_KEY_c, kCtrlSuper, false);
}

void HotkeyRegistryTest::restoreDefaults_forcesEveryRow()
{
    FrameMASShotcut frame;
    turn();
    frame.form()->viewPause->setShortcutValue(MASShortcut(17, kCtrlCmd));
    frame.form()->viewStop->setShortcutValue(std::nullopt);
    turn();
    // Without force, a changed row and a cleared one both count as set and are left alone. With
    // force, both go back to their defaults, the cleared one included.
    frame.setDefaulKeyCode(false); // keeps both
    QCOMPARE(frame.form()->viewPause->title(), QStringLiteral("Ctrl+Super+T"));
    QVERIFY(!frame.form()->viewStop->shortcutValue());
    frame.setDefaulKeyCode(true);
    turn();
    QCOMPARE(frame.form()->viewPause->title(), QStringLiteral("Ctrl+Super+R"));
    QCOMPARE(HotkeyStore::instance()->read(QStringLiteral("keysStop"))->keyCode, 1);
    QCOMPARE(pressesOf(XKB_KEY_r, kCtrlSuper), QList<int>{0});
    QCOMPARE(pressesOf(XKB_KEY_s, kCtrlSuper), QList<int>{1});
}

void HotkeyRegistryTest::idOutsideRange_bindsEmptyKey()
{
    QCOMPARE(testMASShotcutPriv::userDefaultsKey(9), QString());
    QCOMPARE(testMASShotcutPriv::userDefaultsKey(-1), QString());
    // Declared outside the block, so the view outlives the holder it is added to.
    NsViewWidget view;
    {
        testMASShotcutPriv holder;
        holder.add(&view, RP_HotKey(9));
        // A combination that would be grabbed under a real key. With an empty key it must reach
        // neither the backend nor the store.
        view.setShortcutValue(MASShortcut(17, kCtrlCmd));
        turn();
        QCOMPARE(view.associatedUserDefaultsKey(), QString());
        QVERIFY(m_backend->grabs().isEmpty());
        for (const QString& key : kKeys)
            QVERIFY(!HotkeyStore::instance()->contains(key));
    }
}

void HotkeyRegistryTest::suspendedBackend_deliversNoPress()
{
    FrameMASShotcut frame;
    turn();
    NsViewWidget* first = frame.form()->viewStop;
    NsViewWidget* second = frame.form()->viewFloat;
    first->setRecording(true);
    QVERIFY(m_backend->isSuspended());
    QCOMPARE(pressesOf(XKB_KEY_s, kCtrlSuper), QList<int>{});
    // Only one field records: starting another stops the first, the grabs stay suspended.
    second->setRecording(true);
    QVERIFY(!first->isRecording());
    QVERIFY(m_backend->isSuspended());
    // Ends the recording without a new combination. The suspension goes with it, and the existing
    // grab of S answers again without a turn.
    frame.setCellDisenabled();
    QVERIFY(!second->isRecording());
    QVERIFY(!m_backend->isSuspended());
    QCOMPARE(pressesOf(XKB_KEY_s, kCtrlSuper), QList<int>{1});
}

void HotkeyRegistryTest::nullBackend_offscreen_refusesEveryGrab()
{
    // The fake backend is given up here, so m_backend must not be used until it is set again
    // below.
    HotkeyBackend::setInstance(nullptr);
    QVERIFY(dynamic_cast<NullHotkeyBackend*>(HotkeyBackend::instance()));
    {
        // The block ends the frame before the backend changes again, so its hotkeys are removed
        // from the backend they were made with.
        FrameMASShotcut frame;
        turn();
        // Nothing is registered, nothing fails: the values are stored as usual.
        QVERIFY(MASShortcut::addGlobalHotkeyMonitorWithShortcut(MASShortcut(17, kCtrlCmd), [] {}).isEmpty());
        QCOMPARE(HotkeyStore::instance()->read(QStringLiteral("keysStop"))->keyCode, 1);
        QVERIFY(!MASShortcut(1, kCtrlCmd).isTakenError(nullptr));
    }
    // cleanup() asks m_backend right after this case, so a new fake has to be in place by then.
    auto backend = std::make_unique<FakeHotkeyBackend>();
    m_backend = backend.get();
    HotkeyBackend::setInstance(std::move(backend));
}

void HotkeyRegistryTest::fontColour_followsSkin_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<bool>("light");
    QTest::newRow("Elegance") << QStringLiteral("Elegance") << true;
    QTest::newRow("Simple") << QStringLiteral("Simple") << true;
    QTest::newRow("Royal_Blue") << QStringLiteral("Royal_Blue") << true;
    // A skin that is not among the light ones gets the other title colour; no setting has to exist
    // for it.
    QTest::newRow("unlisted") << QStringLiteral("Dark_Night") << false;
}

void HotkeyRegistryTest::fontColour_followsSkin()
{
    QFETCH(QString, skin);
    QFETCH(bool, light);
    OvSettings::instance()->setApplicationParam(QStringLiteral("Framework/Skin"), skin);
    // Confirms that the skin took effect first, so a wrong colour below cannot be blamed on the
    // setting.
    QCOMPARE(OvSettings::instance()->currentSkin(QString()), skin);
    FrameMASShotcut frame;
    frame.updateFontColor();
    // Two rows stand for the frame: the colour has to reach more than one view.
    QCOMPARE(frame.form()->viewFloat->usesLightTitle(), light);
    QCOMPARE(frame.form()->viewStop->usesLightTitle(), light);
}

// The frames are widgets, so this needs the main function with a full application object, unlike a
// test without a GUI.
QTEST_MAIN(HotkeyRegistryTest)
#include "tst_hotkeyregistry.moc"
