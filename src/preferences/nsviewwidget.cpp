#include "preferences/nsviewwidget.h"

#include "platform/hotkeybackend.h"
#include "platform/hotkeystore.h"
#include "preferences/masshortcutdefaultsobserver.h"

#include <QPainter>
#include <QPointer>

namespace {

// The one field that records now.
QPointer<NsViewWidget>& recordingView()
{
    static QPointer<NsViewWidget> view;
    return view;
}

constexpr int kHintWidth = 32;

} // namespace

NsViewWidget::NsViewWidget(QWidget* parent)
    : QWidget(parent)
    , m_strArray{QStringLiteral("Use Old Shortcut"), QStringLiteral("Type New Shortcut"),
                 QStringLiteral("Cancel"), QStringLiteral("Type Shortcut"), QStringLiteral("No Shortcut"),
                 QStringLiteral("Click to Type New Shortcut"), QStringLiteral("Delete Shortcut")}
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
}

NsViewWidget::~NsViewWidget()
{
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
    setToolTip(m_shortcutValue && isEnabled() && !m_recording ? m_strArray.at(ClickToType) : QString());
}

void NsViewWidget::setAssociatedUserDefaultsKey(const QString& key)
{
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

void NsViewWidget::setMASMASLanuage(const QList<QString>& texts)
{
    if (texts.size() < TextCount)
        return;
    m_strArray = texts.mid(0, TextCount);
    resetToolTips();
    update();
}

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
    if (recording && !isEnabled())
        return;
    QPointer<NsViewWidget>& current = recordingView();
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
    resetToolTips();
    update();
}

QString NsViewWidget::title() const
{
    if (m_shortcutValue) {
        if (!m_recording)
            return m_shortcutValue->description();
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

void NsViewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Light titles sit on a dark field and dark titles on a light one, so
    // either skin choice stays readable; recording shows in the accent colour.
    const QColor field = m_whiteWolor ? QColor(0x3a, 0x3f, 0x47) : QColor(0xff, 0xff, 0xff);
    const QColor border = m_recording ? QColor(0x2f, 0x7c, 0xf6) : QColor(0xc4, 0xc9, 0xd1);
    painter.setPen(QPen(border, 1));
    painter.setBrush(isEnabled() ? field : field.darker(110));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);

    const float grey = m_whiteWolor ? 0.9f : 0.271f;
    painter.setPen(QColor::fromRgbF(grey, grey, grey, 1.0f));
    QRect titleRect = rect();
    if (m_shortcutValue || m_recording) {
        // The hint sign at the right end: Escape while recording, Delete otherwise.
        const QRect hintRect(width() - kHintWidth, 0, kHintWidth, height());
        painter.drawText(hintRect, Qt::AlignCenter, QString(QChar(m_recording ? 0x238B : 0x232B)));
        titleRect.setWidth(width() - kHintWidth);
    }
    painter.drawText(titleRect, Qt::AlignCenter, title());
}
