/*
 * Runs a small floating recording panel that hides at a screen edge. Its buttons and menus mostly
 * emit signals for others to act on. A drag that leaves the panel partly off screen docks it and
 * records the resting place; a timer then watches the cursor, sliding the panel out when the
 * cursor leaves and back when it reaches the edge picture left behind. Slides wait in m_animations
 * and run one at a time, and the end of each one toggles that picture. The picture window exists
 * only between showEvent and hideEvent, so the code using it checks for null.
 */
#include "mainwindow/fffloatwindow.h"

#include "capture/cameramanager.h"
#include "capture/devicemanager.h"
#include "core/recordparameter.h"
#include "core/utils.h"
#include "platform/windowstate.h"
#include "snapshot/dlgpainttoscreen.h"
#include "widgets/formparts.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTimerEvent>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>

using namespace FormParts;

namespace {

// The cursor is polled at this interval, so a slide of kSlideMs spans about two ticks; timerEvent
// decides nothing while one runs.
constexpr int kTickMs = 50;
constexpr int kSlideMs = 100;
// How far past an edge the panel must lie before it slides out there.
constexpr int kLeftEdge = -12;
// On a screen whose right() is 1919, the panel's right() must reach 1934.
constexpr int kRightEdge = 15;
// The test is strict: a top of -11 stays put, -12 slides out.
constexpr int kTopEdge = -11;
// On a screen whose bottom() is 1079, the panel's bottom() must reach 1091.
constexpr int kBottomEdge = 12;
// The edge picture's window is this much larger than the picture (its shadow).
constexpr int kPictureMargin = 18;

QFrame* separator(QWidget* parent, const char* name, QHBoxLayout* into)
{
    QFrame* line = frame(parent, name);
    line->setFrameShape(QFrame::VLine);
    into->addWidget(line);
    return line;
}

// With menuPopup only the arrow opens the menu by itself; a click on the button's body just emits
// clicked(), which is why the constructor connects those clicks to showMenu().
QToolButton* toolButton(QWidget* parent, const char* name, QHBoxLayout* into, bool checkable = false,
                        bool checked = false, bool menuPopup = false)
{
    auto* b = button<QToolButton>(parent, name, into);
    b->setCheckable(checkable);
    b->setChecked(checked);
    if (menuPopup)
        b->setPopupMode(QToolButton::MenuButtonPopup);
    return b;
}

} // namespace

// Builds the panel from left to right: settings, devices, then snapshot and start. Each device has
// an ON and an OFF button side by side, and the constructor hides the OFF ones, so one of each
// pair shows at first. retranslateUi comes last because it touches nearly all the buttons made
// here.
void Ui_FfFloatWindow::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("FfFloatWindow"));
    widget->resize(371, 63);
    horizontalLayout = layout<QHBoxLayout>(widget, "horizontalLayout", 0);
    ovWidgetExClient = FormParts::frame(widget, "ovWidgetExClient");
    horizontalLayout->addWidget(ovWidgetExClient);
    horizontalLayout_2 = layout<QHBoxLayout>(ovWidgetExClient, "horizontalLayout_2", 0);
    frmContent = FormParts::frame(ovWidgetExClient, "frmContent");
    horizontalLayout_2->addWidget(frmContent);
    horizontalLayout_3 = layout<QHBoxLayout>(frmContent, "horizontalLayout_3", 0);

    frmSettings = FormParts::frame(frmContent, "frmSettings");
    horizontalLayout_3->addWidget(frmSettings);
    horizontalLayout_4 = layout<QHBoxLayout>(frmSettings, "horizontalLayout_4");
    btnbackToMainWin = toolButton(frmSettings, "btnbackToMainWin", horizontalLayout_4);
    frmPersetMenu = FormParts::frame(frmSettings, "frmPersetMenu");
    horizontalLayout_4->addWidget(frmPersetMenu);
    horizontalLayout_5 = layout<QHBoxLayout>(frmPersetMenu, "horizontalLayout_5");
    frmLine = separator(frmPersetMenu, "frmLine", horizontalLayout_5);
    btnPersetMenu = toolButton(frmPersetMenu, "btnPersetMenu", horizontalLayout_5, false, false, true);
    horizontalSpacer = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_4->addItem(horizontalSpacer);
    btnOptions = toolButton(frmSettings, "btnOptions", horizontalLayout_4);

    frmRecordDevice = FormParts::frame(frmContent, "frmRecordDevice");
    horizontalLayout_3->addWidget(frmRecordDevice);
    horizontalLayout_6 = layout<QHBoxLayout>(frmRecordDevice, "horizontalLayout_6");
    btnMoniter = toolButton(frmRecordDevice, "btnMoniter", horizontalLayout_6, true, true, true);
    btnMoniterOff = toolButton(frmRecordDevice, "btnMoniterOff", horizontalLayout_6, true, false, true);
    frmLineM = separator(frmRecordDevice, "frmLineM", horizontalLayout_6);
    btnCamera = toolButton(frmRecordDevice, "btnCamera", horizontalLayout_6, true, true, true);
    btnCameraOff = toolButton(frmRecordDevice, "btnCameraOff", horizontalLayout_6, true, false, true);
    frmLineC = separator(frmRecordDevice, "frmLineC", horizontalLayout_6);
    btnSpeaker = toolButton(frmRecordDevice, "btnSpeaker", horizontalLayout_6);
    btnSpeakerOff = toolButton(frmRecordDevice, "btnSpeakerOff", horizontalLayout_6);
    frmLineS = separator(frmRecordDevice, "frmLineS", horizontalLayout_6);
    btnMicrophone = toolButton(frmRecordDevice, "btnMicrophone", horizontalLayout_6);
    btnMicrophoneOff = toolButton(frmRecordDevice, "btnMicrophoneOff", horizontalLayout_6);

    frmRecordActions = FormParts::frame(frmContent, "frmRecordActions");
    horizontalLayout_3->addWidget(frmRecordActions);
    horizontalLayout_7 = layout<QHBoxLayout>(frmRecordActions, "horizontalLayout_7");
    frame = FormParts::frame(frmRecordActions, "frame");
    horizontalLayout_7->addWidget(frame);
    horizontalLayout_8 = layout<QHBoxLayout>(frame, "horizontalLayout_8");
    btnSnapshot = toolButton(frame, "btnSnapshot", horizontalLayout_8);
    frmStart = FormParts::frame(frmRecordActions, "frmStart");
    horizontalLayout_7->addWidget(frmStart);
    horizontalLayout_9 = layout<QHBoxLayout>(frmStart, "horizontalLayout_9");
    btnStart = toolButton(frmStart, "btnStart", horizontalLayout_9);

    retranslateUi(widget);
}

// The display and webcam buttons get no tooltip here, since theirs depends on the checked state
// and is set in eventFilter.
void Ui_FfFloatWindow::retranslateUi(QWidget*)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("FfFloatWindow", text); };
    btnbackToMainWin->setToolTip(tr("Show main interface"));
    btnOptions->setToolTip(tr("Preferences"));
    btnSpeaker->setToolTip(tr("System Sound (ON)"));
    btnSpeakerOff->setToolTip(tr("System Sound (OFF)"));
    btnMicrophone->setToolTip(tr("Microphone (ON)"));
    btnMicrophoneOff->setToolTip(tr("Microphone (OFF)"));
    btnSnapshot->setToolTip(tr("Screen Capture"));
    btnStart->setToolTip(tr("Start recording"));
    for (QToolButton* b : {btnbackToMainWin, btnPersetMenu, btnOptions, btnMoniter, btnMoniterOff, btnCamera,
                           btnCameraOff, btnSpeaker, btnSpeakerOff, btnMicrophone, btnMicrophoneOff, btnSnapshot,
                           btnStart})
        b->setText(QString());
}

// Makes one radio button row for a device menu. The "Index" property carries the device number to
// onDeviceEntry, with -1 for OFF. The action owns the radio button and the menu owns the action,
// so clearing the menu deletes both.
QRadioButton* addWidgetAction(QMenu* menu, const QString& text, int index, bool checked)
{
    auto* radio = new QRadioButton(text);
    radio->setProperty("Index", index);
    radio->setChecked(checked);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(radio);
    menu->addAction(action);
    return radio;
}

FfFloatWindow::FfFloatWindow(QWidget* parent) : OvWidgetBase(parent), ui(new Ui_FfFloatWindow)
{
    ui->setupUi(this);
    OvWidgetBase::setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // It floats over what is being recorded, which keeps the keyboard.
    WindowState::keepOffKeyboard(this);
    // Must come before the connections, which use m_pActShowMain, and after setupUi, because it
    // attaches menus to the buttons.
    buildMenus();

    // queueSlide emits mouseMove once a slide is queued, so this connection is what sets the queue
    // going.
    connect(this, &FfFloatWindow::mouseMove, this, &FfFloatWindow::startNextSlide);
    connect(ui->btnStart, &QToolButton::clicked, this, &FfFloatWindow::start);
    connect(ui->btnPersetMenu, &QToolButton::clicked, ui->btnPersetMenu, &QToolButton::showMenu);
    connect(ui->btnbackToMainWin, &QToolButton::clicked, m_pActShowMain, &QAction::trigger);
    connect(ui->btnOptions, &QToolButton::clicked, this, &FfFloatWindow::showOptions);
    connect(ui->btnSnapshot, &QToolButton::clicked, this, &FfFloatWindow::snapshot);
    // The ON button switches off, the OFF button on; the pair shows the new state.
    const auto pair = [this](QToolButton* on, QToolButton* off, void (FfFloatWindow::*changed)(bool)) {
        // The panel starts with sound and microphone shown as on. A click on the ON button gives
        // nowOn false: ON hides, OFF appears and the signal carries false; a click on OFF does the
        // reverse.
        off->hide();
        for (QToolButton* b : {on, off}) {
            connect(b, &QToolButton::clicked, this, [this, b, on, off, changed] {
                const bool nowOn = b != on;
                on->setVisible(nowOn);
                off->setVisible(!nowOn);
                emit(this->*changed)(nowOn);
            });
        }
    };
    pair(ui->btnSpeaker, ui->btnSpeakerOff, &FfFloatWindow::speakerChanged);
    pair(ui->btnMicrophone, ui->btnMicrophoneOff, &FfFloatWindow::microphonerChanged);
    // The display and webcam buttons show on or off by their checked state.
    ui->btnMoniterOff->hide();
    ui->btnCameraOff->hide();
    for (QToolButton* b : {ui->btnMoniter, ui->btnCamera}) {
        connect(b, &QToolButton::clicked, this, [b] {
            // Undone before showMenu(), which does not return until the menu closes: the menu's
            // aboutToShow handler reads isChecked() to mark the current row and would otherwise
            // see the flipped state.
            b->setChecked(!b->isChecked());   // a click opens the menu, it switches nothing
            b->showMenu();
        });
    }
    ui->frmPersetMenu->show();
    ui->btnMoniter->installEventFilter(this);
    ui->btnCamera->installEventFilter(this);
    postCreateDerivedWidget(false, false, nullptr);
    m_cursor = cursor();
    // Polling rather than enter and leave events, because a panel lying off screen gets no mouse
    // events and the edge picture is a separate window.
    startTimer(kTickMs, Qt::CoarseTimer);
}

FfFloatWindow::~FfFloatWindow()
{
    // Created without a parent, so Qt would not delete it with the panel; it is null after a hide,
    // which delete accepts.
    delete m_pPaintToScreen;
    delete ui;
}

void FfFloatWindow::buildMenus()
{
    m_pContextMenu = new QMenu(this);
    m_pActStart = m_pContextMenu->addAction(QString());
    m_pActShowMain = m_pContextMenu->addAction(QString());
    m_pActTask = m_pContextMenu->addAction(QString());
    // Gives the three empty actions their texts, so it has to follow their creation.
    changeLanguage();
    // Also reached by btnbackToMainWin, which triggers the action: a menu reports every
    // trigger of its actions.
    connect(m_pContextMenu, &QMenu::triggered, this, [this](QAction* action) {
        if (action == m_pActStart) {
            emit start();
        } else if (action == m_pActShowMain) {
            // The panel hides before the signal goes out, so receivers of showMain() find it
            // already gone, its edge picture included.
            hide();
            emit showMain();
        } else if (action == m_pActTask) {
            emit taskTriggered();
        }
    });
    Utils::setTopWindowLevel(m_pContextMenu, false);

    m_pMoniterMenu = new QMenu(this);
    m_pMoniterMenu->setObjectName(QStringLiteral("miniMoniterMenu"));
    m_pCameraMenu = new QMenu(this);
    m_pCameraMenu->setObjectName(QStringLiteral("miniCameraMenu"));
    for (QMenu* menu : {m_pMoniterMenu, m_pCameraMenu})
        Utils::setTopWindowLevel(menu, false);
    ui->btnMoniter->setMenu(m_pMoniterMenu);
    ui->btnCamera->setMenu(m_pCameraMenu);
    connect(m_pMoniterMenu, &QMenu::triggered, this, &FfFloatWindow::actionTriggeredFromFloatWindow);
    // The devices as they are when the menu opens.
    connect(m_pMoniterMenu, &QMenu::aboutToShow, this, [this] {
        // Reading names and the current index at each opening picks up devices added or removed
        // since the last one.
        DeviceManager* devices = DeviceManager::instance();
        QStringList names;
        for (int i = 0; i < devices->getDisplayCount(); ++i)
            names << devices->getDisplayName(i);
        fillDeviceMenu(m_pMoniterMenu, m_lstMoniterEntries, names, RecordParameter::instance()->getUseDisplayIndex(),
                       ui->btnMoniter->isChecked());
    });
    connect(m_pCameraMenu, &QMenu::aboutToShow, this, [this] {
        fillDeviceMenu(m_pCameraMenu, m_lstCameraEntries, CameraManager::instance()->getCameras(),
                       RecordParameter::instance()->getCameraIndex(), ui->btnCamera->isChecked());
    });
    // Each menu holds a checked OFF row from the start; the device rows come with the first
    // aboutToShow.
    fillDeviceMenu(m_pMoniterMenu, m_lstMoniterEntries, {}, -1, false);
    fillDeviceMenu(m_pCameraMenu, m_lstCameraEntries, {}, -1, false);
}

void FfFloatWindow::fillDeviceMenu(QMenu* menu, QList<QRadioButton*>& entries, const QStringList& names,
                                   int current, bool on)
{
    // The old pointers in entries dangle after this, so the list is emptied at once, before new
    // rows go in.
    menu->clear();   // deletes the widget actions and their buttons
    entries.clear();
    const bool camera = menu == m_pCameraMenu;
    // With the device on, current 1 and two names, the rows carry -1, 0 and 1 and the last is
    // checked. With it off, OFF is checked whatever current says.
    entries << addWidgetAction(menu, tr("OFF"), -1, !on);
    for (int i = 0; i < names.size(); ++i)
        entries << addWidgetAction(menu, names.at(i), i, on && i == current);
    for (QRadioButton* entry : std::as_const(entries))
        connect(entry, &QRadioButton::clicked, this, [this, entry, camera] { onDeviceEntry(entry, camera); });
}

// Handles a click on a device row. The button's checked state is updated first, then the on/off
// signal is sent, and the index follows only for a real device. The row outlives its own click
// handler because the menu is refilled at its next opening, not here.
void FfFloatWindow::onDeviceEntry(QRadioButton* entry, bool camera)
{
    const int index = entry->property("Index").toInt();
    QToolButton* owner = camera ? ui->btnCamera : ui->btnMoniter;
    owner->setChecked(index != -1);
    if (camera) {
        // Despite the signal's name the argument is true when a webcam was picked and false for
        // OFF; switchOffMoniter works the same way.
        emit switchOffCamera(index != -1);
        if (index != -1)
            emit changeCamera(index);
        // A click on a widget inside a menu does not close the menu as a plain action would, so it
        // is hidden by hand.
        m_pCameraMenu->hide();
    } else {
        emit switchOffMoniter(index != -1);
        if (index != -1)
            emit changeMoniter(index);
        m_pMoniterMenu->hide();
    }
}

// Covers both ways to start, the button and the context menu entry, so neither stays usable while
// the other is disabled.
void FfFloatWindow::setCanStart(bool can)
{
    m_pActStart->setEnabled(can);
    ui->btnStart->setEnabled(can);
}

// The device menus need nothing here: their OFF row is translated anew each time they open.
void FfFloatWindow::changeLanguage()
{
    m_pActStart->setText(tr("Start recording"));
    m_pActShowMain->setText(tr("Show main interface"));
    m_pActTask->setText(tr("Task schedule"));
    ui->retranslateUi(this);
}

// Keeps the panel in place while a menu is open, since the cursor is then often outside the panel.
// The preset button may have no menu, hence the null check.
bool FfFloatWindow::anyMenuVisible() const
{
    const QMenu* presets = ui->btnPersetMenu->menu();
    return m_pContextMenu->isVisible() || (presets && presets->isVisible()) || m_pMoniterMenu->isVisible()
        || m_pCameraMenu->isVisible();
}

void FfFloatWindow::moveEvent(QMoveEvent* event)
{
    // Only a drag decides docking. Slides move the panel as well, with the button up, and must not
    // change the flag that enterGeometry relies on.
    if (m_bPressed)
        m_bDocked = !Utils::screenGeometry().contains(geometry());
    OvWidgetBase::moveEvent(event);
}

void FfFloatWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        m_pContextMenu->exec(event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_bPressed = true;
        // Where the panel was gripped: a press at (510, 320) on a panel at (500, 300) gives (10,
        // 20), so moving the cursor to (600, 400) puts the panel at (590, 380).
        m_dragOffset = event->globalPosition().toPoint() - pos();
    }
    OvWidgetBase::mousePressEvent(event);
}

void FfFloatWindow::mouseMoveEvent(QMouseEvent* event)
{
    // A frameless panel: dragged by its body.
    if (m_bPressed && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    OvWidgetBase::mouseMoveEvent(event);
}

void FfFloatWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_bPressed = false;
        // Where a drag that docked the panel ended is where it comes back to.
        if (m_bDocked)
            m_restPos = pos();
    }
    OvWidgetBase::mouseReleaseEvent(event);
}

void FfFloatWindow::timerEvent(QTimerEvent* event)
{
    const QPoint cursor = QCursor::pos();
    // With the panel slid out its own geometry is off screen, so the edge picture is what the
    // cursor can reach to bring it back.
    m_bMouseIn = geometry().contains(cursor)
        || (m_pPaintToScreen && m_pPaintToScreen->isVisible() && m_pPaintToScreen->geometry().contains(cursor));
    if (isSliding()) {
        OvWidgetBase::timerEvent(event);
        return;
    }
    // m_bSlidOut records that a leave was handled, even when leaveGeometry moved nothing. So one
    // leave makes one attempt instead of one every tick, and the flag resets when the cursor
    // returns.
    if (m_bMouseIn && m_bSlidOut) {
        m_bSlidOut = false;
        enterGeometry();
    } else if (!m_bMouseIn && !m_bSlidOut && !anyMenuVisible()) {
        m_bSlidOut = true;
        leaveGeometry();
    }
    OvWidgetBase::timerEvent(event);
}

// Picks the edge the panel hangs over and queues the slide out. Edges are tried left, right, top,
// bottom, so in a corner the first match wins. The target is reckoned from m_restPos, the place
// the panel later returns to, not from wherever it is now.
void FfFloatWindow::leaveGeometry()
{
    if (!m_bDocked || m_bPressed)
        return;
    // Set again only if an edge matches. A panel dragged just 5 pixels past the left edge matches
    // none, so it stays where it is and counts as undocked.
    m_bDocked = false;
    const QRect panel = geometry();
    const QRect screen = Utils::screenGeometry();
    const QPoint p = m_restPos;
    const QSize picture = m_pPaintToScreen ? m_pPaintToScreen->geometry().size() : QSize();
    const bool withPicture = m_pPaintToScreen != nullptr;
    if (panel.left() < kLeftEdge) {
        // One full width beyond the resting place: resting at x -20 with a width of 371, the panel
        // goes to -391, wholly out of view.
        m_hidePos = QPoint(p.x() - width(), p.y());
        // A quarter of the picture goes past the edge: 118 pixels wide, it lands at x -29 (-29.5
        // truncated), leaving 89 to hover over.
        if (withPicture)
            m_picPos = QPoint(int(std::trunc(-picture.width() * 0.25)), p.y() + m_nHoverImgOffsetY);
    } else if (panel.right() >= screen.right() + kRightEdge) {
        // On the right the picture starts three quarters of its width before the edge: 1919 - 88.5
        // truncates to 1830 for a width of 118.
        m_hidePos = QPoint(p.x() + width(), p.y());
        if (withPicture)
            m_picPos = QPoint(int(std::trunc(screen.right() - picture.width() * 0.75)), p.y() + m_nHoverImgOffsetY);
    } else if (panel.top() < kTopEdge) {
        m_hidePos = QPoint(p.x(), p.y() - height());
        if (withPicture)
            m_picPos = QPoint(p.x() + m_nHoverImgOffsetX, int(std::trunc(-picture.height() * 0.25)));
    } else if (panel.bottom() >= screen.bottom() + kBottomEdge) {
        m_hidePos = QPoint(p.x(), p.y() + height());
        if (withPicture)
            m_picPos = QPoint(p.x() + m_nHoverImgOffsetX, int(std::trunc(screen.bottom() - picture.height() * 0.75)));
    } else {
        return;
    }
    // Still docked while out of sight, otherwise enterGeometry would refuse to bring the panel
    // back.
    m_bDocked = true;
    queueSlide(pos(), m_hidePos, false);
}

void FfFloatWindow::enterGeometry()
{
    if (m_bPressed || !m_bDocked)
        return;
    // The resting place still hangs over the edge and m_bDocked stays set, so the next leave can
    // slide the panel out again.
    queueSlide(pos(), m_restPos, true);
}

void FfFloatWindow::queueSlide(const QPoint& from, const QPoint& to, bool mouseIn)
{
    auto* slide = new QPropertyAnimation(this, "pos", this);
    slide->setEasingCurve(QEasingCurve::Linear);
    slide->setDuration(kSlideMs);
    slide->setProperty("isMouseIn", mouseIn);
    slide->setStartValue(from);
    slide->setEndValue(to);
    // Direct connections run in this order: the finished slide leaves the queue first, then the
    // picture is toggled.
    connect(slide, &QPropertyAnimation::finished, this, &FfFloatWindow::onSlideFinished);
    connect(slide, &QPropertyAnimation::finished, this, &FfFloatWindow::showHalf);
    // The group serves as a queue and takes ownership of the slide until onSlideFinished removes
    // it.
    m_animations.addAnimation(slide);
    emit mouseMove();
}

void FfFloatWindow::startNextSlide()
{
    if (m_animations.animationCount() == 0)
        return;
    // Starts the first slide itself, not the group. If it is already running, a newly queued one
    // waits until onSlideFinished calls this again.
    QAbstractAnimation* next = m_animations.animationAt(0);
    if (next->state() != QAbstractAnimation::Running)
        next->start();
}

void FfFloatWindow::onSlideFinished()
{
    // The slide is identified by sender(), so this has to be reached through its signal; a plain
    // call finds no slide and returns.
    auto* done = qobject_cast<QAbstractAnimation*>(sender());
    if (!done)
        return;
    m_animations.removeAnimation(done);
    // Deferred, because the animation is still emitting finished() at this point.
    done->deleteLater();
    startNextSlide();
}

// A toggle that follows the slides in turn: the end of a slide out shows the picture, the end of a
// slide in hides it. An extra call, or a slide that never finishes, would leave the picture shown
// at the wrong times.
void FfFloatWindow::showHalf()
{
    if (!m_pPaintToScreen)
        return;
    m_pPaintToScreen->setVisible(!m_pPaintToScreen->isVisible());
    m_pPaintToScreen->setGeometry(QRect(m_picPos, m_halfPic.size() + QSize(kPictureMargin, kPictureMargin)));
}

void FfFloatWindow::showEvent(QShowEvent* event)
{
    // Made anew after each hide, and it starts invisible, which the toggle in showHalf counts on.
    if (!m_pPaintToScreen) {
        m_pPaintToScreen = new DlgPaintToScreen(nullptr);
        m_pPaintToScreen->setImg(m_halfPic);
        m_pPaintToScreen->setShadowImg(m_halfPicShadow);
        m_pPaintToScreen->setShowClose(false);
        // Its size from the start: the first slide-out places the picture by it, and a
        // window of some default size would put the picture out of sight, leaving the
        // panel with nothing to bring it back.
        m_pPaintToScreen->resize(m_halfPic.size() + QSize(kPictureMargin, kPictureMargin));
    }
    // A null point, exactly (0, 0), means no docking drag has set a place yet. Otherwise the panel
    // returns to its resting place first, because leaveGeometry tests the current geometry for the
    // edge.
    if (!m_restPos.isNull()) {
        move(m_restPos);
        leaveGeometry();
    }
    OvWidgetBase::showEvent(event);
}

void FfFloatWindow::hideEvent(QHideEvent* event)
{
    if (m_pPaintToScreen) {
        m_pPaintToScreen->close();
        m_pPaintToScreen->deleteLater();
        // Cleared at once, since the deletion is deferred and the timer keeps running while the
        // panel is hidden.
        m_pPaintToScreen = nullptr;
    }
    OvWidgetBase::hideEvent(event);
}

bool FfFloatWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the event before the button does, so the text set here is the one the
    // tooltip then shows for the present state.
    if (event->type() == QEvent::ToolTip) {
        if (watched == ui->btnMoniter)
            ui->btnMoniter->setToolTip(ui->btnMoniter->isChecked() ? tr("Display (ON)") : tr("Display (OFF)"));
        else if (watched == ui->btnCamera)
            ui->btnCamera->setToolTip(ui->btnCamera->isChecked() ? tr("Webcam (ON)") : tr("Webcam (OFF)"));
    }
    return OvWidgetBase::eventFilter(watched, event);
}

bool FfFloatWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    return OvWidgetBase::nativeEvent(eventType, message, result);
}
