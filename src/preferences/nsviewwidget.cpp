/*
 * Draws a hotkey field and runs its recording: a click starts it, an event filter on the whole
 * application then catches the keys, and an accepted combination becomes the value. Value changes
 * go through setShortcutValue, whose signal lets the observer store them. Recording starts and
 * ends in setRecording, which allows one recording field at a time and pairs the hotkey suspension
 * with the filter. Monitoring is a separate state because it pauses under the conflict box while
 * recording goes on.
 */
#include "preferences/nsviewwidget.h"

#include "framework/ovmessagebox.h"
#include "platform/activewindowwatch.h"
#include "platform/hotkeybackend.h"
#include "platform/hotkeystore.h"
#include "preferences/maputils.h"
#include "preferences/masshortcutdefaultsobserver.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolTip>

namespace {

// The one field that records now.
QPointer<NsViewWidget>& recordingView()
{
    static QPointer<NsViewWidget> view;
    return view;
}

std::function<void()>& beepForTest()
{
    static std::function<void()> beep;
    return beep;
}

constexpr int kHintWidth = 32;
constexpr uint kKeyDelete = 51;        // Backspace on a PC keyboard
constexpr uint kKeyForwardDelete = 117; // Delete
constexpr uint kKeyEscape = 53;

// The modifier a modifier key stands for, as Qt names it; none for other keys.
Qt::KeyboardModifier modifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Meta: case Qt::Key_Super_L: case Qt::Key_Super_R: return Qt::MetaModifier;
    case Qt::Key_Alt: case Qt::Key_AltGr: return Qt::AltModifier;
    default: return Qt::NoModifier;
    }
}

} // namespace

NsViewWidget::NsViewWidget(QWidget* parent)
    : QWidget(parent)
    , m_strArray{QStringLiteral("Use Old Shortcut"), QStringLiteral("Type New Shortcut"),
                 QStringLiteral("Cancel"), QStringLiteral("Type Shortcut"), QStringLiteral("No Shortcut"),
                 QStringLiteral("Click to Type New Shortcut"), QStringLiteral("Delete Shortcut")}
{
    setAttribute(Qt::WA_Hover);
    // Without tracking, moves come only with a button held and the hint would not follow the
    // pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
}

NsViewWidget::~NsViewWidget()
{
    // The observer's destructor calls setShortcutValue on this view, so it must run while the view
    // is still whole. Ending recording then lifts the hotkey suspension, which would otherwise
    // outlast the field.
    m_observer.reset();
    setRecording(false);
}

void NsViewWidget::setShortcutValue(const std::optional<MASShortcut>& value)
{
    m_shortcutValue = value;
    resetToolTips();
    update();
    emit shortcutValueChanged();
}

void NsViewWidget::resetToolTips()
{
    // The texts depend on where the pointer is; a shown one may be stale now.
    if (QToolTip::isVisible())
        QToolTip::hideText();
}

// With a width of 200 the hint part covers x 168 to 199 and the text part 0 to 167.
QRect NsViewWidget::hintRect() const
{
    return QRect(width() - kHintWidth, 0, kHintWidth, height());
}

void NsViewWidget::setBeepForTest(std::function<void()> beep)
{
    beepForTest() = std::move(beep);
}

void NsViewWidget::setAssociatedUserDefaultsKey(const QString& key)
{
    // The old observer must be gone before the new one is built. Assigning alone would build the
    // new one first, and the old one's destructor would then put its saved value into the view,
    // which the new observer would store under the new key.
    m_observer.reset();
    m_observer = std::make_unique<MASShortcutDefaultsObserver>(this, key);
}

QString NsViewWidget::associatedUserDefaultsKey() const
{
    return m_observer ? m_observer->userDefaultsKey() : QString();
}

void NsViewWidget::setMASFontColor(_MASFontColo color)
{
    m_whiteWolor = color == MASFontColorLight;
    update();
}

// A short list is refused whole, since the texts are read by fixed index; surplus entries are
// dropped.
void NsViewWidget::setMASMASLanuage(const QList<QString>& texts)
{
    if (texts.size() < TextCount)
        return;
    m_strArray = texts.mid(0, TextCount);
    resetToolTips();
    update();
}

// Without force, the default only fills a field that has neither a value nor a stored entry; a
// cleared hotkey still has its entry, archiveOfNothing(). Key code 15 gives R with flags 0x40000 |
// 0x100000 = 0x140000, grabbed as Super and Ctrl.
void NsViewWidget::setDefaulKeyCode(int keyCode, bool force)
{
    if (!force) {
        if (m_shortcutValue)
            return;
        const QString key = associatedUserDefaultsKey();
        if (!key.isEmpty() && HotkeyStore::instance()->contains(key))
            return; // stored and cleared by the user
    }
    setShortcutValue(MASShortcut(uint(keyCode), MASShortcut::kControlKeyMask | MASShortcut::kCommandKeyMask));
}

void NsViewWidget::setCellDisenabled()
{
    setRecording(false);
}

void NsViewWidget::setRecording(bool recording)
{
    // Only starting is refused when disabled; changeEvent must still be able to stop.
    if (recording && !isEnabled())
        return;
    QPointer<NsViewWidget>& current = recordingView();
    // The other field stops first because its end lifts the hotkey suspension; done after
    // setSuspended(true) below, it would leave this field recording with the hotkeys live.
    if (recording && current && current != this)
        current->setRecording(false);
    if (recording == m_recording)
        return;
    m_recording = recording;
    m_shortcutPlaceholder.clear();
    if (recording)
        current = this;
    else if (current == this)
        current = nullptr;
    HotkeyBackend::instance()->setSuspended(recording);
    setMonitoring(recording);
    resetToolTips();
    update();
}

// Filter and watch come and go together. presentTaken switches them off while m_recording stays
// true, so the state has a flag of its own, and a repeated call changes nothing.
void NsViewWidget::setMonitoring(bool on)
{
    if (on == m_monitoring)
        return;
    m_monitoring = on;
    if (on) {
        qApp->installEventFilter(this);
        // The press that started recording gave the dialog the keyboard. When the user
        // goes to another application, recording ends as it does when the dialog loses
        // the focus, and what is typed there is that application's.
        m_activeWindowWatch = std::make_unique<ActiveWindowWatch>();
        // Queued because the slot ends in m_activeWindowWatch.reset(): a direct call would delete
        // the watch while it is still emitting.
        connect(m_activeWindowWatch.get(), &ActiveWindowWatch::otherClientActivated, this,
                &NsViewWidget::setCellDisenabled, Qt::QueuedConnection);
        if (window()->isVisible() && !window()->isActiveWindow())
            window()->activateWindow();
    } else {
        qApp->removeEventFilter(this);
        m_activeWindowWatch.reset();
    }
}

void NsViewWidget::setHinting(bool hinting)
{
    if (hinting == m_hinting)
        return;
    m_hinting = hinting;
    update();
}

// While recording, hinting shows what a click on the hint part does, ahead of the modifiers typed
// so far. When idle, it does not alter the title.
QString NsViewWidget::title() const
{
    if (m_shortcutValue) {
        if (!m_recording)
            return MapUtils::keyCombinationText(*m_shortcutValue);
        if (m_hinting)
            return m_strArray.at(UseOld);
        return m_shortcutPlaceholder.isEmpty() ? m_strArray.at(TypeNew) : m_shortcutPlaceholder;
    }
    if (m_recording) {
        if (m_hinting)
            return m_strArray.at(Cancel);
        return m_shortcutPlaceholder.isEmpty() ? m_strArray.at(TypeShortcut) : m_shortcutPlaceholder;
    }
    return m_strArray.at(NoShortcut);
}

QSize NsViewWidget::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(qMax(200, fm.horizontalAdvance(m_strArray.at(TypeNew)) + 2 * kHintWidth),
                 qMax(30, fm.height() + 12));
}

// The hint part cancels while recording and deletes the value when idle. With neither a value nor
// recording, a click there starts recording like one on the text.
void NsViewWidget::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const bool inHint = hintRect().contains(event->position().toPoint());
    if (m_recording) {
        if (inHint)
            setRecording(false);
    } else if (m_shortcutValue && inHint) {
        setShortcutValue(std::nullopt);
    } else {
        setRecording(true);
    }
    event->accept();
}

void NsViewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The click was the field's: its release must not reach the page below,
    // which ends recording on a release.
    event->accept();
}

void NsViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    setHinting(isEnabled() && hintRect().contains(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void NsViewWidget::leaveEvent(QEvent* event)
{
    setHinting(false);
    QWidget::leaveEvent(event);
}

void NsViewWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        setHinting(false);
        setRecording(false);
    }
}

bool NsViewWidget::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (m_shortcutValue && !m_recording && isEnabled()) {
            const bool inHint = hintRect().contains(help->pos());
            // The rectangle hides the tip once the pointer leaves that part, so the other part
            // gets its own text.
            QToolTip::showText(help->globalPos(), m_strArray.at(inHint ? DeleteShortcut : ClickToType), this,
                               inHint ? hintRect() : rect().adjusted(0, 0, -kHintWidth, 0));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

// Sees the events of every object in the application while monitoring is on; true swallows the
// event, false lets it go on to its receiver.
bool NsViewWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_recording)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Menu shortcuts must not act on the combination being typed, except
        // the two that always reach the application (close and quit).
        if (MASShortcut::shortcutWithEvent(static_cast<QKeyEvent*>(event)).shouldBypass()) {
            setRecording(false);
            return false;
        }
        // An accepted override makes Qt deliver the combination as an ordinary key press instead
        // of triggering a shortcut, and that press comes to handleKey.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return handleKey(static_cast<QKeyEvent*>(event));
    case QEvent::WindowDeactivate:
        if (watched == window())
            setRecording(false);
        return false;
    case QEvent::MouseButtonPress:
        // A press anywhere but on the field ends recording, and goes on.
        if (watched->isWidgetType() &&
            !rect().contains(mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint())))
            setRecording(false);
        return false;
    default:
        return false;
    }
}

// Returns true when the key is used up here. Clearing, cancelling and the bypassed combinations
// are tested first, so they are not judged as candidate hotkeys.
bool NsViewWidget::handleKey(QKeyEvent* event)
{
    const Qt::KeyboardModifier own = modifierOfKey(event->key());
    // The released modifier is taken out because the event may still list it: letting go of Shift
    // with Ctrl held goes from 0x120000 to 0x100000, which leaves the placeholder with Ctrl's flag
    // only.
    if (event->type() == QEvent::KeyRelease) {
        // Only a modifier's release changes what is shown.
        if (own != Qt::NoModifier)
            m_shortcutPlaceholder = MapUtils::keyCombinationText(
                MASShortcut(MASShortcut::kNotFound, MASShortcut::modifierFlagsForQt(event->modifiers() & ~own)));
        update();
        return true;
    }
    MASShortcut shortcut = MASShortcut::shortcutWithEvent(event);
    if (own != Qt::NoModifier) // the modifiers held, the one just pressed included
        shortcut = MASShortcut(MASShortcut::kNotFound, MASShortcut::modifierFlagsForQt(event->modifiers() | own));

    if (shortcut.keyCode() == kKeyDelete || shortcut.keyCode() == kKeyForwardDelete) {
        setShortcutValue(std::nullopt);
        setRecording(false);
        return true;
    }
    if (shortcut.keyCode() == kKeyEscape) {
        setRecording(false);
        return true;
    }
    // Reached when a press came without an override before it; false passes the key on to the
    // application.
    if (shortcut.shouldBypass()) {
        setRecording(false);
        return false;
    }
    if (shortcut.keyCodeString().isEmpty()) {
        // Only modifiers so far, or a key that cannot be a hotkey here.
        m_shortcutPlaceholder =
            MapUtils::keyCombinationText(MASShortcut(MASShortcut::kNotFound, shortcut.modifierFlags()));
        update();
        return true;
    }
    if (!shortcut.isValid()) {
        if (beepForTest())
            beepForTest()();
        else
            QApplication::beep();
        return true;
    }
    MASShortcutError error;
    if (shortcut.isTakenError(&error)) {
        presentTaken(shortcut, error);
        return true;
    }
    // The value is set, and stored by the observer if there is one, before recording ends and the
    // hotkeys come back.
    setShortcutValue(shortcut);
    setRecording(false);
    return true;
}

void NsViewWidget::presentTaken(const MASShortcut& shortcut, const MASShortcutError& error)
{
    // The box takes the keys while it is open; recording resumes after it.
    setMonitoring(false);
    // box.exec() runs a nested event loop in which this field can be deleted, so no member may be
    // touched after it until self is checked.
    QPointer<NsViewWidget> self(this);
    MASShortcutError shown = error;
    for (;;) {
        OvMessageBox box(window());
        box.setWindowModality(Qt::WindowModal);
        box.setIcon(2);
        box.setText(shown.localizedDescription);
        box.setInformativeText(shown.localizedRecoverySuggestion);
        box.setButtons(QMessageBox::NoButton);
        const QStringList options =
            shown.localizedRecoveryOptions.isEmpty() ? QStringList{tr("OK")} : shown.localizedRecoveryOptions;
        box.addButton(options.at(0), QMessageBox::Ok);
        if (options.size() > 1)
            box.addButton(options.at(1), QMessageBox::Open);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        const int answer = box.exec();
        if (!self)
            return;
        // The loop repeats only when the recovery was chosen, failed and left a text, which the
        // next box then shows.
        if (!shown.hasRecoveryAttempter || answer != QMessageBox::Open)
            break;
        MASShortcutError failure;
        if (shortcut.attemptRecoveryFromError(shown, 1, &failure) || failure.localizedDescription.isEmpty())
            break;
        shown = failure; // the failure of opening the settings is shown too
    }
    m_shortcutPlaceholder.clear();
    update();
    // Recording may have ended while the box was open, for instance by the field being disabled;
    // the filter must not come back then.
    if (m_recording)
        setMonitoring(true);
}

void NsViewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const float grey = m_whiteWolor ? 0.9f : 0.271f;
    const QColor titleColour = QColor::fromRgbF(grey, grey, grey, 1.0f);

    // The whole field as a button, released; while recording the shortcut
    // part is drawn again pressed, and the hint sign sits at the right end.
    QStyleOptionButton whole;
    whole.initFrom(this);
    // Light titles sit on a dark field and dark titles on a light one, so
    // either choice of the skin stays readable.
    whole.palette.setColor(QPalette::Button, m_whiteWolor ? QColor(0x3a, 0x3f, 0x47) : QColor(0xff, 0xff, 0xff));
    whole.state |= QStyle::State_Raised;
    if (!isEnabled())
        whole.state &= ~QStyle::State_Enabled;
    style()->drawControl(QStyle::CE_PushButtonBevel, &whole, &painter, this);

    QRect titleRect = rect();
    if (m_shortcutValue || m_recording) {
        titleRect.setWidth(width() - kHintWidth);
        if (m_recording) {
            QStyleOptionButton part = whole;
            part.rect = titleRect;
            part.state = (part.state & ~QStyle::State_Raised) | QStyle::State_On | QStyle::State_Sunken;
            style()->drawControl(QStyle::CE_PushButtonBevel, &part, &painter, this);
        }
        painter.setPen(m_hinting ? palette().color(QPalette::Highlight) : titleColour);
        painter.drawText(hintRect(), Qt::AlignCenter, QString(QChar(m_recording ? 0x238B : 0x232B)));
    }
    painter.setPen(titleColour);
    // Keeps 4 pixels free on each side: with a titleRect of 168 the text is cut to 160.
    const QString text = fontMetrics().elidedText(title(), Qt::ElideRight, titleRect.width() - 8);
    painter.drawText(titleRect, Qt::AlignCenter, text);
}
