/*
 * Slides a knob, a child tool button, between two ends by animating its "pos" property, with
 * m_checked as the state. Clicks on the knob and releases on the track both go through checkBtn,
 * and the handlers then repaint and emit clicked. onType and offType load the track pictures at
 * each show and skin change, and paintEvent picks picture, word and colour from m_checked.
 * placeKnob puts the knob back after a layout run or a resize.
 */
#include "widgets/ffswitchbutton.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>

void Ui_FfSwitchButton::setupUi(QFrame* frame)
{
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("FfSwitchButton"));
    frame->resize(43, 42);
    horizontalLayout = new QHBoxLayout(frame);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    btnSwitch = new QToolButton(frame);
    btnSwitch->setObjectName(QStringLiteral("btnSwitch"));
    btnSwitch->setFocusPolicy(Qt::NoFocus);
    QIcon icon;
    icon.addFile(QStringLiteral(":/skins/Elegance/switch_d.png"), QSize(), QIcon::Disabled, QIcon::Off);
    icon.addFile(QStringLiteral(":/skins/Elegance/switch_d.png"), QSize(), QIcon::Disabled, QIcon::On);
    btnSwitch->setIcon(icon);
    horizontalLayout->addWidget(btnSwitch);
    retranslateUi(frame);
}

void Ui_FfSwitchButton::retranslateUi(QFrame* frame)
{
    frame->setWindowTitle(QString());
    btnSwitch->setText(QString());
}

FfSwitchButton::FfSwitchButton(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui_FfSwitchButton)
{
    ui->setupUi(this);
    m_animation = new QPropertyAnimation(ui->btnSwitch, "pos", this);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    m_animation->setDuration(100);
    connect(ui->btnSwitch, &QToolButton::clicked, this, &FfSwitchButton::onMouseClikced);
    // Polishing here lets a style sheet write the path and colour properties before the first
    // show.
    ensurePolished();
}

void FfSwitchButton::setSwitchName(const QString& name)
{
    setAccessibleName(name);
    ui->btnSwitch->setAccessibleName(name);
}

FfSwitchButton::~FfSwitchButton()
{
    m_animation->stop();
    m_animation->deleteLater();
    // Frees only the struct of pointers; the layout and the knob are children of this widget and
    // go with it.
    delete ui;
}

QPoint FfSwitchButton::offPos() const
{
    return QPoint(1, 0);
}

// For a 60 by 20 switch this gives x = 39: a 20-pixel knob covers 39 to 58 and leaves one free
// column, as offPos does on the left.
QPoint FfSwitchButton::onPos() const
{
    // The far end is measured with the switch's height: the knob is square.
    return QPoint(width() - height() - 1, 0);
}

void FfSwitchButton::checkBtn()
{
    if (!m_animation || m_animation->state() == QAbstractAnimation::Running)
        return;
    if (m_checked) {
        m_animation->setStartValue(onPos());
        m_animation->setEndValue(offPos());
    } else {
        m_animation->setStartValue(offPos());
        m_animation->setEndValue(onPos());
    }
    m_animation->start();
    // Flipped as the slide starts, not when it ends, so isChecked and paintEvent already give the
    // new state while the knob moves.
    m_checked = !m_checked;
}

void FfSwitchButton::setBtnChecked(bool on)
{
    // A knob still moving would swallow the toggle below and leave the switch
    // in the opposite state to the one emitted: finish in the state asked for.
    if (m_animation->state() != QAbstractAnimation::Stopped)
        m_animation->stop();
    // Preset to the opposite because checkBtn flips it: for on = true it becomes false, the knob
    // slides from offPos to onPos, and m_checked ends true. Asking for the present state replays
    // the slide and emits again.
    m_checked = !on;
    checkBtn();
    update();
    emit clicked(on);
}

void FfSwitchButton::setBtnOnlyOff()
{
    if (m_animation->state() != QAbstractAnimation::Stopped)
        m_animation->stop();
    // checkBtn would turn an off switch on, so the slide is set up by hand; it starts from the on
    // end even if the switch is already off.
    m_animation->setStartValue(onPos());
    m_animation->setEndValue(offPos());
    m_animation->start();
    m_checked = false;
    update();
}

void FfSwitchButton::onMouseClikced()
{
    checkBtn();
    update();
    emit clicked(m_checked);
}

void FfSwitchButton::mouseReleaseEvent(QMouseEvent* e)
{
    checkBtn();
    update();
    emit clicked(m_checked);
    QFrame::mouseReleaseEvent(e);
}

QPixmap FfSwitchButton::loadTrack(const QString& path, QIcon::State state)
{
    QString file = path;
    if (qApp->devicePixelRatio() > 1.0) {
        const QFileInfo info(path);
        const QString base = info.fileName().section(QLatin1Char('.'), 0, 0);
        file = info.path() + QLatin1Char('/') + base + QStringLiteral("@2x.png");
    }
    QPixmap pixmap(file);
    m_icon.addFile(file, pixmap.size(), QIcon::Normal, QIcon::Off);
    return m_icon.pixmap(size(), QIcon::Normal, state);
}

void FfSwitchButton::onType()
{
    m_onPixmap = loadTrack(m_onType, QIcon::On);
}

void FfSwitchButton::offType()
{
    m_offPixmap = loadTrack(m_offType, QIcon::Off);
}

void FfSwitchButton::onSkinChange()
{
    onType();
    offType();
    // The end value is unset until the first slide; after that it is the place where the last
    // slide stops.
    const QVariant end = m_animation->endValue();
    if (end.isValid())
        ui->btnSwitch->move(end.toPoint());
    else
        placeKnob();
    update();
}

void FfSwitchButton::setIcon(const QList<QString>& files, QIcon::State state)
{
    for (int i = 0; i < files.size(); ++i) {
        const QPixmap pixmap(files.at(i));
        // The list position is the icon mode (0 Normal, 1 Disabled, 2 Active, 3 Selected), so the
        // order of the files matters and four is the most that fit.
        m_icon.addFile(files.at(i), pixmap.size(), QIcon::Mode(i), state);
    }
}

// Only stores the path; the picture changes at the next onType call.
void FfSwitchButton::setOnTypePath(const QString& path)
{
    if (m_onType != path)
        m_onType = path;
}

void FfSwitchButton::setOffTypePath(const QString& path)
{
    if (m_offType != path)
        m_offType = path;
}

void FfSwitchButton::setPanColor(const QColor& color)
{
    if (m_panColor != color)
        m_panColor = color;
}

void FfSwitchButton::setPanColorOff(const QColor& color)
{
    if (m_panColorOff != color)
        m_panColorOff = color;
}

void FfSwitchButton::setDisablePanColor(const QColor& color)
{
    m_disablePanColor = color;
}

void FfSwitchButton::placeKnob()
{
    if (m_animation->state() == QAbstractAnimation::Running)
        return;
    ui->btnSwitch->move(m_checked ? onPos() : offPos());
}

bool FfSwitchButton::event(QEvent* e)
{
    const bool result = QFrame::event(e);
    // The layout that holds the knob puts it back at its own place whenever
    // it runs; the knob belongs at the end of the current state.
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Resize)
        placeKnob();
    return result;
}

void FfSwitchButton::paintEvent(QPaintEvent* e)
{
    const int w = width();
    const int h = height();
    {
        // The inner block ends this painter before QFrame::paintEvent opens its own on the same
        // widget.
        QPainter painter(this);
        QFont font = QApplication::font();
        font.setPixelSize(10);
        painter.setFont(font);
        painter.drawPixmap(QRect(0, 0, w, h), m_checked ? m_onPixmap : m_offPixmap);
        if (!isEnabled())
            painter.setPen(m_disablePanColor);
        else
            painter.setPen(m_checked ? m_panColor : m_panColorOff);
        const int kw = ui->btnSwitch->width();
        const int kh = ui->btnSwitch->height();
        const int top = h / 2 - (kh - 1) / 2 + 3;
        // For w = 60 and a knob 20 wide, "ON" starts at 30 - 19 - 1 = 10 and "OFF" at 59 - 10 - 19
        // - 1 = 29, each on the side away from the knob.
        const int left = m_checked ? w / 2 - (w - 1 - kw) / 2 - 1
                                   : (w - 1) - kw / 2 - (w - 1 - kw) / 2 - 1;
        painter.drawText(QRectF(left, top, w - kw, kh), m_checked ? tr("ON") : tr("OFF"), QTextOption());
    }
    QFrame::paintEvent(e);
}

void FfSwitchButton::changeEvent(QEvent* e)
{
    QFrame::changeEvent(e);
    if (e->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void FfSwitchButton::showEvent(QShowEvent* e)
{
    onType();
    offType();
    QFrame::showEvent(e);
}
