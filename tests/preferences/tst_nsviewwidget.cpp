// The hotkey recorder field on the offscreen platform: what a click does where,
// the keys typed while it records (taken from whichever widget has them),
// placeholders, beeps, the conflict box, one recording field at a time, the
// hotkeys suspended meanwhile, tool tips and the title's grey.
#include "framework/ovtesthooks.h"
#include "platform/fakehotkeybackend.h"
#include "preferences/masshortcut.h"
#include "preferences/nsviewwidget.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolTip>
#include <QtTest>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

constexpr uint kCmd = MASShortcut::kCommandKeyMask;
constexpr uint kCtrl = MASShortcut::kControlKeyMask;

// Counts the keys that reach it.
class KeyTarget : public QLineEdit
{
public:
    // Presses only, not releases. A key swallowed by the recording field never gets here, so the
    // number tells how many were passed on.
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Counted before the base class handles the key, so keys that the line edit has no use for
        // count as well.
        ++presses;
        QLineEdit::keyPressEvent(event);
    }
};

// "+Shift" presses (with its modifiers: "+Ctrl+X"), "-Shift" releases, anything else ("Ctrl+Meta+X", "Escape")
// is pressed and released with its modifiers.
void type(QWidget* target, const QString& keys)
{
    // The keys are sent in order, each finished before the next. A leading plus or minus is read
    // as press or release, so a bare plus or minus key cannot be typed this way.
    for (const QString& token : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (token.startsWith(QLatin1Char('+')) || token.startsWith(QLatin1Char('-'))) {
            // The text after the sign is parsed as a key sequence and its first combination used:
            // "+Ctrl+Meta+Print" presses Print with Control and Meta and leaves it unreleased.
            const QKeyCombination held = QKeySequence(token.mid(1))[0];
            if (token.startsWith(QLatin1Char('+')))
                QTest::keyPress(target, held.key(), held.keyboardModifiers());
            else
                QTest::keyRelease(target, held.key(), held.keyboardModifiers());
            continue;
        }
        const QKeyCombination combination = QKeySequence(token)[0];
        QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
    }
}

} // namespace

// Each case gets its own window with a recorder field and a line edit beside it. The backend and
// the beep hook are installed once and stay for the whole run, so init and cleanup reset what they
// have gathered.
class NsViewWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keys_whileRecording_data();
    void keys_whileRecording();
    void takenCombination_boxThenRecordingGoesOn();
    void clicks_startClearAndStop();
    void secondView_deactivation_disabling_stopRecording();
    void recording_suspendsHotkeys();
    void toolTips_byRectangle();
    void title_greyFollowsSkinChoice();

private:
    FakeHotkeyBackend* m_backend = nullptr;
    // Owns the field and the line edit as their parent, so resetting it destroys both.
    std::unique_ptr<QWidget> m_window;
    // Belongs to the window. A case that deletes the field itself sets this to null.
    NsViewWidget* m_view = nullptr;
    KeyTarget* m_target = nullptr;
    // Raised by the beep hook, set back to 0 before each case.
    int m_beeps = 0;
};

void NsViewWidgetTest::initTestCase()
{
    auto backend = std::make_unique<FakeHotkeyBackend>();
    m_backend = backend.get();
    HotkeyBackend::setInstance(std::move(backend));
    // Replaces the audible beep by a counter. The hook captures this, which is fine as the test
    // object outlives its cases.
    NsViewWidget::setBeepForTest([this] { ++m_beeps; });
}

void NsViewWidgetTest::init()
{
    OvTest::reset();
    // Set before any case runs, so a conflict box that a case does not expect shows up as a
    // failure.
    OvTest::setStrict(true);
    m_beeps = 0;
    m_window = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(m_window.get());
    m_view = new NsViewWidget(m_window.get());
    // Created without a parent; adding it to the window's layout makes it the window's child.
    m_target = new KeyTarget;
    layout->addWidget(m_view);
    layout->addWidget(m_target);
    m_window->resize(500, 60);
    m_window->show();
    // The cases click at positions inside the field, so the window has to be laid out and exposed
    // first. When this fails, QTest skips the case.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_view->setShortcutValue(MASShortcut(1, kCtrl | kCmd)); // ⌃⌘S
}

void NsViewWidgetTest::cleanup()
{
    m_window.reset();
    // Undoes the hold set by the conflict case even if that case stopped halfway. For the other
    // cases it changes nothing.
    m_backend->setHeldElsewhere(XKB_KEY_t, HotkeyBackend::kControl | HotkeyBackend::kMod4, false);
    OvTest::reset();
}

// Each row starts from a field that holds Control+Command+S and has just begun recording. The
// value column uses the stored names and the title column the desktop's, so Qt's Ctrl appears as
// Command in one and as Ctrl in the other.
void NsViewWidgetTest::keys_whileRecording_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("value"); // "" none
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<int>("passed"); // keys that went on to the widget they were typed into
    // value: the stored identity; title: the desktop's words.
    const QString keep = QString::fromUtf8("\u2303\u2318S");
    const QString keepTitle = QStringLiteral("Ctrl+Super+S");
    // While only modifiers are held the title shows them. Letting go brings back the prompt, as
    // the next row checks.
    QTest::newRow("shift alone") << "+Shift" << keep << true << "Shift" << 0 << 0;
    QTest::newRow("shift released") << "+Shift -Shift" << keep << true << "Type New Shortcut" << 0 << 0;
    QTest::newRow("super alone") << "+Meta" << keep << true << "Super" << 0 << 0;
    // Neither Option nor Shift makes a letter valid, so the field beeps once and goes on waiting.
    QTest::newRow("option+A beeps") << "Alt+A" << keep << true << "Type New Shortcut" << 1 << 0;
    QTest::newRow("shift+A beeps") << "Shift+A" << keep << true << "Type New Shortcut" << 1 << 0;
    QTest::newRow("backspace clears") << "Backspace" << "" << false << "No Shortcut" << 0 << 0;
    QTest::newRow("delete clears") << "Del" << "" << false << "No Shortcut" << 0 << 0;
    QTest::newRow("escape cancels") << "Esc" << keep << false << keepTitle << 0 << 0;
    QTest::newRow("ctrl+super+X") << "Ctrl+Meta+X" << QString::fromUtf8("\u2303\u2318X") << false
                                  << "Ctrl+Super+X" << 0 << 0;
    // Ctrl here is the Command modifier, so the stored identity reads Shift, Command, left arrow
    // while the title says Ctrl+Shift+Left.
    QTest::newRow("ctrl+shift+left") << "Ctrl+Shift+Left" << QString::fromUtf8("\u21E7\u2318\u2190") << false
                                     << "Ctrl+Shift+Left" << 0 << 0;
    QTest::newRow("F5 alone") << "F5" << "F5" << false << "F5" << 0 << 0;
    // A key without a code gives neither a value nor a beep. It is pressed and not released, so
    // the title still shows the held modifiers.
    QTest::newRow("key outside the table") << "+Ctrl+Meta+Print" << keep << true << "Ctrl+Super" << 0 << 0;
    // Command+W and Command+Q are the combinations that shouldBypass lets through: recording ends,
    // the old value stays, and the key reaches the widget it was typed into.
    QTest::newRow("ctrl+W passes on") << "Ctrl+W" << keep << false << keepTitle << 0 << 1;
    QTest::newRow("ctrl+Q passes on") << "Ctrl+Q" << keep << false << keepTitle << 0 << 1;
}

void NsViewWidgetTest::keys_whileRecording()
{
    QFETCH(QString, keys);
    QFETCH(QString, value);
    QFETCH(bool, recording);
    QFETCH(QString, title);
    QFETCH(int, beeps);
    QFETCH(int, passed);
    // Created after init has set the starting value, so only changes made by the typed keys are
    // counted.
    QSignalSpy changed(m_view, &NsViewWidget::shortcutValueChanged);
    QTest::mouseClick(m_view, Qt::LeftButton, {}, QPoint(20, m_view->height() / 2));
    QVERIFY(m_view->isRecording());
    QCOMPARE(m_view->title(), QStringLiteral("Type New Shortcut"));
    // Typed into another widget of the window: the recording field takes them.
    type(m_target, keys);
    // Without a value the empty string stands in, which matches the "" of the rows that clear.
    QCOMPARE(m_view->shortcutValue() ? m_view->shortcutValue()->description() : QString(), value);
    QCOMPARE(m_view->isRecording(), recording);
    QCOMPARE(m_view->title(), title);
    QCOMPARE(m_beeps, beeps);
    QCOMPARE(m_target->presses, passed);
    // The signal is expected exactly when the value differs from the starting one. Cancelling or
    // beeping must stay silent.
    QCOMPARE(changed.isEmpty(), value == QString::fromUtf8("\u2303\u2318S"));
    QVERIFY(m_target->text().isEmpty() || passed);
    // Once it stops, keys reach their widget again.
    m_view->setCellDisenabled();
    // Some rows leave the field recording, and then B would be taken by it. With recording stopped
    // the count rises by one in every row.
    QTest::keyClick(m_target, Qt::Key_B);
    QCOMPARE(m_target->presses, passed + 1);
}

void NsViewWidgetTest::takenCombination_boxThenRecordingGoesOn()
{
    m_backend->setHeldElsewhere(XKB_KEY_t, HotkeyBackend::kControl | HotkeyBackend::kMod4);
    QString text, informative;
    QStringList buttons;
    Qt::WindowModality modality = Qt::NonModal;
    // Called in place of showing the dialog modally. It notes what the box holds and returns the
    // button that closes it, so the test never waits for a user.
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        auto* box = qobject_cast<QMessageBox*>(d);
        text = box->text();
        informative = box->informativeText();
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        modality = box->windowModality();
        return QMessageBox::Ok;
    });
    m_view->setRecording(true);
    type(m_target, QStringLiteral("Ctrl+Meta+T"));
    QCOMPARE(OvTest::execLog().size(), 1);
    QCOMPARE(text, QStringLiteral("This combination (Ctrl+Super+T) cannot be used because it is already used by a "
                                  "system-wide keyboard shortcut."));
    QVERIFY(informative.startsWith(QLatin1String("If you really want to use this key combination")));
    // The order of the buttons depends on the platform's style, so both lists are compared sorted.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("Change in System Preferences"), QStringLiteral("OK")}));
    QCOMPARE(modality, Qt::WindowModal);
    // "OK" drops the refused combination only: recording goes on and the old value is untouched.
    QVERIFY(m_view->isRecording());
    QCOMPARE(m_view->shortcutValue()->description(), QString::fromUtf8("\u2303\u2318S"));
    // A free one is then taken as usual.
    type(m_target, QStringLiteral("Ctrl+Meta+Y"));
    QCOMPARE(m_view->shortcutValue()->description(), QString::fromUtf8("\u2303\u2318Y"));
    QVERIFY(!m_view->isRecording());
}

void NsViewWidgetTest::clicks_startClearAndStop()
{
    const QPoint inTitle(20, m_view->height() / 2);
    // The hint rectangle is asked from the field itself, so these clicks follow the layout instead
    // of a fixed width.
    const QPoint inHint = m_view->hintRect().center();
    // Recording: a click in the title does nothing, in the hint area it stops.
    QTest::mouseClick(m_view, Qt::LeftButton, {}, inTitle);
    QVERIFY(m_view->isRecording());
    QTest::mouseClick(m_view, Qt::LeftButton, {}, inTitle);
    QVERIFY(m_view->isRecording());
    // Hovering changes just the title, to say what a click there would do. The state changes with
    // the click.
    QTest::mouseMove(m_view, inHint);
    QCOMPARE(m_view->title(), QStringLiteral("Use Old Shortcut"));
    QTest::mouseClick(m_view, Qt::LeftButton, {}, inHint);
    QVERIFY(!m_view->isRecording());
    QVERIFY(m_view->shortcutValue());
    // Idle with a value: the hint area clears it.
    QTest::mouseClick(m_view, Qt::LeftButton, {}, inHint);
    QVERIFY(!m_view->isRecording());
    // The same spot clicked twice does two things: the first click ended recording and kept the
    // value, this one deletes it.
    QVERIFY(!m_view->shortcutValue());
    QCOMPARE(m_view->title(), QStringLiteral("No Shortcut"));
    // Without a value any click starts recording; the hint then cancels.
    QTest::mouseClick(m_view, Qt::LeftButton, {}, inHint);
    QVERIFY(m_view->isRecording());
    // The pointer is still over the hint, so its words show at once. With no old shortcut to go
    // back to they read "Cancel" rather than "Use Old Shortcut".
    QCOMPARE(m_view->title(), QStringLiteral("Cancel"));
    QTest::mouseMove(m_view, inTitle);
    QCOMPARE(m_view->title(), QStringLiteral("Type Shortcut"));
}

void NsViewWidgetTest::secondView_deactivation_disabling_stopRecording()
{
    auto* second = new NsViewWidget(m_window.get());
    m_window->layout()->addWidget(second);
    m_view->setRecording(true);
    // Starting the second field is what stops the first; nobody calls setRecording(false) on it.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(second->isRecording());
    QVERIFY(!m_view->isRecording());
    // Keys go to the one recording now.
    type(m_target, QStringLiteral("Ctrl+Meta+J"));
    QCOMPARE(second->shortcutValue()->description(), QString::fromUtf8("\u2303\u2318J"));
    // The key must change only the field that is recording, so the first one keeps its value.
    QCOMPARE(m_view->shortcutValue()->description(), QString::fromUtf8("\u2303\u2318S"));

    m_view->setRecording(true);
    QEvent deactivate(QEvent::WindowDeactivate);
    // Sent to the window and not to the field, so the field has to watch its window for this.
    QCoreApplication::sendEvent(m_window.get(), &deactivate);
    QVERIFY(!m_view->isRecording());

    m_view->setRecording(true);
    m_view->setEnabled(false);
    QVERIFY(!m_view->isRecording());
    // A click on the disabled field must not start it again.
    QTest::mouseClick(m_view, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(!m_view->isRecording());
}

void NsViewWidgetTest::recording_suspendsHotkeys()
{
    // The starting state matters: without it the checks below could not tell a resumed backend
    // from one that never was suspended.
    QVERIFY(!m_backend->isSuspended());
    m_view->setRecording(true);
    QVERIFY(m_backend->isSuspended());
    type(m_target, QStringLiteral("Esc"));
    QVERIFY(!m_backend->isSuspended());
    m_view->setRecording(true);
    delete m_view; // a field that goes while recording gives the hotkeys back
    // Nulled since the widget is gone. The window no longer lists it as a child, so cleanup does
    // not delete it twice.
    m_view = nullptr;
    QVERIFY(!m_backend->isSuspended());
}

void NsViewWidgetTest::toolTips_byRectangle()
{
    const auto tipAt = [this](QPoint p) {
        QToolTip::hideText();
        // QToolTip hides with a short delay, so a tip from the previous call could be mistaken for
        // the new one. The wait lets it go first.
        QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000);
        QHelpEvent help(QEvent::ToolTip, p, m_view->mapToGlobal(p));
        QCoreApplication::sendEvent(m_view, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QPoint inTitle(20, m_view->height() / 2);
    QCOMPARE(tipAt(inTitle), QStringLiteral("Click to Type New Shortcut"));
    QCOMPARE(tipAt(m_view->hintRect().center()), QStringLiteral("Delete Shortcut"));
    m_view->setRecording(true);
    // No tip is shown while recording, nor for an idle field without a value as checked at the
    // end.
    QCOMPARE(tipAt(inTitle), QString());
    m_view->setRecording(false);
    m_view->setShortcutValue(std::nullopt);
    QCOMPARE(tipAt(inTitle), QString());
}

void NsViewWidgetTest::title_greyFollowsSkinChoice()
{
    // Counts the pixels that have exactly this grey. Smoothed edges of the letters have other
    // shades and are left out, so the checks ask for more than 10 pixels and not for a precise
    // number.
    const auto count = [this](int grey) {
        const QImage img = m_view->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y) == QColor(grey, grey, grey);
        return n;
    };
    m_view->setMASFontColor(MASFontColorLight);
    QVERIFY(count(230) > 10);
    QCOMPARE(count(69), 0);
    m_view->setMASFontColor(MASFontColorDark);
    QVERIFY(count(69) > 10);
}

QTEST_MAIN(NsViewWidgetTest)
#include "tst_nsviewwidget.moc"
