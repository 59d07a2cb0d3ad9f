// What a screen recording covers: full display, a custom region with its size menu
// and fields, the ratio lock, the video switch, the display choice, follow or around
// the mouse, and the control bar's place next to the recorded rectangle.
#include "mainwindow/mainwindow.h"

#include "mainwindow/mainwindow_ui.h"
#include "mainwindow/dlglockwindow.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/systemstatusbar.h"
#include "mainwindow/videorecctlwdg.h"

#include "capture/devicemanager.h"
#include "capture/screenrecorder.h"
#include "capture/screenregion.h"
#include "core/osserviceutils.h"
#include "core/recordparameter.h"
#include "widgets/custommenu.h"
#include "widgets/customspin.h"
#include "widgets/ffswitchbutton.h"
#include "widgets/ovcomboboxviewitemdelegate.h"

#include "framework/ovsettings.h"
#include "logging/ovlog.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

const char* const kModule = "MainWindow";
// Smallest side of a region, used twice: as the lower bound of both size fields, set in
// onDisplayIndexChange, and as the limit under which onSetVideoEnable rejects a saved region.
constexpr int kMinSide = 64;

// The function object lives in a local static, built on first use and handed out by reference, so
// the test setter can replace it in place.
std::function<qreal()>& devicePixelRatioSource()
{
    static std::function<qreal()> source;
    return source;
}

qreal devicePixelRatio()
{
    // An empty source means no override is set, and Qt's application-wide ratio is used.
    return devicePixelRatioSource() ? devicePixelRatioSource()() : qApp->devicePixelRatio();
}

// The answer follows the selected display, so code that switches displays must call setUseDisplay
// before it asks for the size.
QSize displaySize()
{
    return DeviceManager::instance()->getSelectedDisplayRect().size();
}

// The region used when nothing valid is stored: 1280 x 720 where the display is that
// large, else the display's own size; twice that on high-density displays.
QSize defaultRegionSize(QSize display)
{
    if (devicePixelRatio() > 1.0)
        return QSize(2560, 1440);
    // Each side is limited by itself: a 1366x700 display gives 1280x700.
    return QSize(display.width() > 1279 ? 1280 : display.width(), display.height() > 719 ? 720 : display.height());
}

// Integer halves put an even size one pixel right of the exact middle: 1280 in 1920 gives 960 -
// 639 = 321. A full 1920 gives 1, which centredStartOnDisplay pulls back to 0.
int centredStart(int extent, int size)
{
    return extent / 2 - (size - 1) / 2;
}

// A side that fits the display stays on it: centring an even display's full width
// would otherwise start one pixel in and end one past its edge.
int centredStartOnDisplay(int extent, int size)
{
    const int start = centredStart(extent, size);
    // The size test also protects std::clamp, whose upper bound must not be below its lower one.
    // An oversized side keeps its negative start: 1920 on 1280 gives 640 - 959 = -319, and
    // onSetVideoEnable relies on such values failing its range check.
    return size <= extent ? std::clamp(start, 0, extent - size) : start;
}

QRect centredRegion(QSize display, int w, int h)
{
    return QRect(centredStartOnDisplay(display.width(), w), centredStartOnDisplay(display.height(), h), w, h);
}

// One row of the "Around mouse" submenu. A null text marks a separator, and its width and height
// are then ignored.
struct AroundSize
{
    const char* text;
    int width;
    int height;
};

// Row order is menu order, since initAroundMouseMenu adds the entries as it walks the table.
const AroundSize kAroundSizes[] = {
    {"1920x1080 (1080p)", 1920, 1080}, {"1280x720 (720p)", 1280, 720}, {"854x480 (480p)", 854, 480},
    {nullptr, 0, 0},
    {"1024x768", 1024, 768}, {"640x480", 640, 480}, {"480x360", 480, 360}, {"320x240", 320, 240},
    {"192x144", 192, 144},
    {nullptr, 0, 0},
    {"2436x1124 (iPhone X)", 2436, 1124}, {"1920x1080 (iPhone 6/6s/7/8 Plus)", 1920, 1080},
    {"1334x750 (iPhone 6/6s/7/8)", 1334, 750}, {"1136x640 (iPhone 5/5s)", 1136, 640},
    {"1024x768 (ipad)", 1024, 768},
};

} // namespace

// Passing an empty function returns to the application's own ratio. The override is shared by the
// whole process, so it stays until it is replaced.
void MainWindow::setDevicePixelRatioSourceForTest(std::function<qreal()> source)
{
    devicePixelRatioSource() = std::move(source);
}

// Writes both fields with their signals blocked, so a size set by code does not come back as a
// user edit. The blockers restore the earlier state when the function returns.
void MainWindow::setEditRect(int w, int h)
{
    const QSignalBlocker blockWidth(ui->editWidth);
    const QSignalBlocker blockHeight(ui->editHeight);
    ui->editWidth->setValue(w);
    ui->editHeight->setValue(h);
}

// Turns a wanted size into the stored region and returns it; drawing the box is left to the
// caller. With centre set the region goes to the middle of the display, otherwise fixVideoRect
// places it with the stored one as its starting point.
QRect MainWindow::setCustomRegionBox(int w, int h, bool centre)
{
    RecordParameter* rp = RecordParameter::instance();
    const QRect stored = rp->getVideoRect();
    // An unchanged size ends here, before the ratio and the centring. Choosing the current size
    // from the menu therefore leaves a moved region where it is.
    if (stored.width() == w && stored.height() == h)
        return stored;
    if (rp->iskeepRatio()) {
        // The other side follows the edited one; when that leaves the field's range it
        // is clamped and the edited side derived back from it, so the stored region
        // never outgrows the display nor falls under the smallest side.
        const double ratio = rp->getRatio();
        // The limits come from the fields themselves, so onDisplayIndexChange must have set their
        // range for the display in use.
        const auto fitWidth = [this](int v) { return std::clamp(v, ui->editWidth->minimum(), ui->editWidth->maximum()); };
        const auto fitHeight = [this](int v) {
            return std::clamp(v, ui->editHeight->minimum(), ui->editHeight->maximum());
        };
        // Only an edit of the width field makes the width lead; any other sender, a menu action
        // included, keeps the height. With ratio 0.5 and a height limit of 1080, a typed width of
        // 600 gives height 1200, which is cut to 1080 and brings the width back to 540.
        if (sender() == ui->editWidth) {
            h = int(w / ratio);
            if (fitHeight(h) != h) {
                h = fitHeight(h);
                w = int(ratio * h);
            }
        } else {
            w = int(ratio * h);
            if (fitWidth(w) != w) {
                w = fitWidth(w);
                h = int(w / ratio);
            }
        }
        // Deriving a side back can push it out of its own range, and then the range wins over the
        // ratio. With ratio 40 on 1920x1080, width 1920 gives height 48, raised to 64; the width
        // becomes 2560 and is cut to 1920.
        w = fitWidth(w);
        h = fitHeight(h);
    }
    // The fields show the final numbers, which may differ from what was typed once the ratio has
    // been applied.
    setEditRect(w, h);
    const QRect region = centre ? centredRegion(displaySize(), w, h) : rp->fixVideoRect(w, h, stored);
    rp->setVideoRect(region);
    Log(kModule, 1, "setCustomRegionBox");
    return region;
}

void MainWindow::onSetFullRegionBox()
{
    ui->btnFull->setChecked(true);
    ui->btnCustom->setChecked(false);
    const QSize display = displaySize();
    setEditRect(display.width(), display.height());
    // Regions are measured from the display's own top left corner, so a full one starts at 0,0
    // whichever display is selected.
    const QRect region(QPoint(0, 0), display);
    RecordParameter::instance()->setVideoRect(region);
    ScreenRegion::instance()->showRegionBox(region);
    Log(kModule, 1, "onSetFullRegionBox");
}

void MainWindow::onCustomMenu(QAction* action)
{
    ui->btnFull->setChecked(false);
    ui->btnCustom->setChecked(true);
    // Interactive selection stores nothing here; the old box is taken away first, and the
    // rectangle is recorded only when a selection is reported to onEndSelectRegion.
    if (action == ui->actionsleect) {
        ScreenRegion::instance()->hideRegionBox();
        ScreenRegion::instance()->startSelect();
        return;
    }
    // The icon text must be two plain numbers, such as "1280x720". A further "x" makes three parts
    // and the action is ignored, while other text after the digits makes toInt return 0.
    const QStringList parts = action->iconText().split(QLatin1Char('x'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return;
    const QRect region = setCustomRegionBox(parts.at(0).toInt(), parts.at(1).toInt(), true);
    ScreenRegion::instance()->showRegionBox(region);
}

// The passed value does not tell which field changed, so both are read and setCustomRegionBox
// finds the edited one through sender(). This has to run as a directly connected slot for that to
// work.
void MainWindow::onSizeChange(int /*value*/)
{
    const QRect region = setCustomRegionBox(ui->editWidth->value(), ui->editHeight->value(), false);
    ScreenRegion::instance()->showRegionBox(region);
    ui->btnFull->setChecked(false);
    ui->btnCustom->setChecked(true);
}

void MainWindow::onBtnLockClicked()
{
    if (m_pMainWindowBase)
        m_pMainWindowBase->saveWindowPos();
    RecordParameter* rp = RecordParameter::instance();
    // Flipping the lock leaves the region's size alone; the ratio takes effect at the next size
    // change in setCustomRegionBox. The lock buttons are set from the stored flag, so exactly one
    // of them is made visible.
    rp->setKeepRatio(!rp->iskeepRatio());
    ui->btnLockOff->setVisible(!rp->iskeepRatio());
    ui->btnLockOn->setVisible(rp->iskeepRatio());
    ScreenRegion::instance()->hideRegionBox();
    ScreenRegion::instance()->showRegionBox(rp->getVideoRect());
    if (m_pMainWindowBase)
        m_pMainWindowBase->loadDefaultWindowPos(0, 0, false);
}

void MainWindow::onSetVideoEnable(bool on)
{
    RecordParameter* rp = RecordParameter::instance();
    rp->setVideoEnable(on);
    for (QWidget* w : {static_cast<QWidget*>(ui->btnFull), static_cast<QWidget*>(ui->btnCustom),
                       static_cast<QWidget*>(ui->btnLockOn), static_cast<QWidget*>(ui->btnLockOff),
                       static_cast<QWidget*>(ui->editWidth), static_cast<QWidget*>(ui->editHeight),
                       static_cast<QWidget*>(ui->btnUseCamera)})
        w->setEnabled(on);
    ui->frameRecord->setEnabled(onCheckCanRec());

    if (on) {
        // Recording the screen excludes the camera-only and audio-only modes, so switching video
        // on clears both.
        rp->setOnlyRecordCamera(false);
        rp->setAudioOnly(false);
        const QSize display = displaySize();
        const QSize def = defaultRegionSize(display);
        const QRect fallback = centredRegion(display, def.width(), def.height());
        // This is the key onEndSelectRegion writes. The saved region may come from another display
        // or resolution, so it is checked against the current one before use.
        QRect region = OvSettings::instance()
                           ->applicationParam(QStringLiteral("VideoLast/VideoRect"), fallback)
                           .toRect();
        // QRect::right() is the last pixel inside, hence the + 1: left 640 with width 1280 ends
        // exactly at 1920 and passes. A failure resets the width but keeps the height, and centres
        // both ways. On 1920x1080 at normal density, a saved 1280x600 at 1000,100 moves to
        // 321,241.
        if (region.left() < 0 || region.width() < kMinSide || region.right() + 1 > display.width()) {
            region = QRect(centredStartOnDisplay(display.width(), def.width()),
                           centredStartOnDisplay(display.height(), region.height()), def.width(), region.height());
        }
        // Works on the result of the horizontal check, so a width just repaired is kept. A height
        // larger than the display is caught here too.
        if (region.top() < 0 || region.height() < kMinSide || region.bottom() + 1 > display.height()) {
            region = QRect(centredStartOnDisplay(display.width(), region.width()),
                           centredStartOnDisplay(display.height(), def.height()), region.width(), def.height());
        }
        setEditRect(region.width(), region.height());
        ScreenRegion::instance()->showRegionBox(region);
        rp->setVideoRect(region);
        Log(kModule, 1, "onSetVideoEnable");
        // Only the size is compared, not the position.
        const bool full = region.size() == display;
        ui->btnFull->setChecked(full);
        ui->btnCustom->setChecked(!full);
    } else {
        // Switching off leaves the stored region untouched.
        ScreenRegion::instance()->hideRegionBox();
        if (ui->btnUseCamera->isChecked())
            ui->btnUseCamera->setBtnChecked(false);
    }
    checkAccessibily();
    ui->btnAroundMouse->setEnabled(on);
}

void MainWindow::onEndSelectRegion(QRect rect)
{
    setEditRect(rect.width(), rect.height());
    RecordParameter::instance()->setVideoRect(rect);
    Log(kModule, 1, "onEndSelectRegion");
    ScreenRegion::instance()->showRegionBox(rect);
    // What is saved is the region ScreenRegion reports, not the rect passed in, so the box has to
    // be shown before this call.
    OvSettings::instance()->setApplicationParam(QStringLiteral("VideoLast/VideoRect"),
                                                ScreenRegion::instance()->resultRegion());
    // While the window chooser is open the main window stays hidden; otherwise its position is
    // saved before it is shown.
    if (!isWindowChooserOpen() && m_pMainWindowBase) {
        m_pMainWindowBase->saveWindowPos();
        m_pMainWindowBase->show();
    }
}

void MainWindow::onWindowSelect()
{
    DeviceManager* devices = DeviceManager::instance();
    int permission = devices->isPermissionScreenCapture();
    // Only the value 2 lets the chooser open. The tips appear when a signal led here, while a
    // plain call gives up silently. Asking again afterwards lets the same click go on if the
    // answer has changed.
    if (permission != 2 && sender()) {
        showPermissionsTips(Privacy_ScreenCapture, permission);
        permission = devices->isPermissionScreenCapture();
    }
    if (permission != 2 || isWindowChooserOpen())
        return;
    // Camera, main window and region box are put away before the chooser is built, so they do not
    // cover the windows to choose from.
    closeCamera();
    hideMainWindowBase();
    onHideRegionBox();
    ui->actionOptions->setEnabled(false);
    auto* chooser = new DlgLockWindow(m_pMainWindowBase);
    m_pDlgLockWindow = chooser;
    // Only the chooser still in the field may report its end: one closed by force
    // (hidePopupDialog) has already been dropped, and its queued report must not show
    // the window again in the middle of a start.
    connect(
        chooser, &QDialog::finished, this,
        [this, sent = QPointer<DlgLockWindow>(chooser)](int result) {
            // The QPointer turns null if the dialog is destroyed before the queued call arrives.
            // It is tested by itself because two null pointers would compare equal and let the
            // report through.
            if (sent && sent == m_pDlgLockWindow)
                onWindowSelectClose(result);
        },
        Qt::QueuedConnection);
    connect(chooser, &DlgLockWindow::showRegionBox, this, [this](bool show) {
        if (show)
            onShowRegionBox();
        else
            onHideRegionBox();
    });
    SystemStatusBar::instance()->setActionEnable(false);
    chooser->show();
    chooser->initModeSelected();
}

void MainWindow::onDisplayChange()
{
    DeviceManager* devices = DeviceManager::instance();
    const int count = devices->getDisplayCount();
    // Not blocked: the first item becoming current re-fits the region to its display.
    ui->cmbDisplay->clear();
    // Labels count from 1 while the stored data counts from 0, as DeviceManager is given it:
    // "Display 1" carries 0.
    for (int i = 1; i <= count; ++i)
        ui->cmbDisplay->addItem(tr("Display %1").arg(i), i - 1);
    delete m_pDisplayDelegate;
    m_pDisplayDelegate = new OvComboboxViewItemDelegate(ui->cmbDisplay);
    m_pDisplayDelegate->setTextLeftMargin(8);
    updateComboBox();
    ui->cmbDisplay->setItemDelegate(m_pDisplayDelegate);
}

void MainWindow::onDisplayIndexChange(int index)
{
    // Clearing the list in onDisplayChange reports index -1, which names no display.
    if (index == -1)
        return;
    // The item keeps its display index: a translated text need not hold the number
    // as its second word.
    const int display = ui->cmbDisplay->itemData(index).toInt();
    DeviceManager* devices = DeviceManager::instance();
    RecordParameter* rp = RecordParameter::instance();
    rp->setUseDisplayName(devices->getDisplayName(display));
    // Must come before displaySize(), which reads the selected display.
    devices->setUseDisplay(display);
    const QSize size = displaySize();
    Log(kModule, 1, "MAXX:%d,MAXY:%d", size.width(), size.height());
    QRect region = rp->getVideoRect();
    // A region that fits keeps its size and is centred; one too large on either side becomes the
    // whole display. Taking 1 from both extents makes even sizes exact: 1280 on 2560 starts at
    // 1279 - 639 = 640, and a full width starts at 0 without clamping.
    if (region.width() <= size.width() && region.height() <= size.height()) {
        region = QRect((size.width() - 1) / 2 - (region.width() - 1) / 2,
                       (size.height() - 1) / 2 - (region.height() - 1) / 2, region.width(), region.height());
        ui->btnFull->setChecked(false);
        ui->btnCustom->setChecked(true);
    } else {
        region = QRect(QPoint(0, 0), size);
        ui->btnFull->setChecked(true);
        ui->btnCustom->setChecked(false);
    }
    {
        // A narrower range clamps the field's value; that is no edit by the user.
        const QSignalBlocker blockWidth(ui->editWidth);
        const QSignalBlocker blockHeight(ui->editHeight);
        // The range is changed before setEditRect so that the new size is already allowed.
        // setCustomRegionBox later takes its limits from here.
        ui->editWidth->setCustomRange(kMinSide, size.width());
        ui->editHeight->setCustomRange(kMinSide, size.height());
    }
    setEditRect(region.width(), region.height());
    rp->setVideoRect(region);
    Log(kModule, 1, "onDisplayIndexChange");
    if (rp->getVideoEnable() || chooseWhat == 3)
        ScreenRegion::instance()->hideRegionBox();
    onShowRegionBox();
}

void MainWindow::initAroundMouseMenu()
{
    m_pAroundMouseMenu = new CustomMenu(this);
    m_pActionFollowMouse = m_pAroundMouseMenu->addAction(tr("Follow the mouse"));
    m_pAroundMouseMenu->addSeparator();
    auto* sub = new CustomMenu(tr("Around mouse"), m_pAroundMouseMenu);
    m_pAroundMouseSubMenu = sub;
    const QRect region = RecordParameter::instance()->getVideoRect();
    m_pActionCurrentArea = sub->addAction(tr("Current area (%1x%2)").arg(region.width()).arg(region.height()));
    sub->addSeparator();
    for (const AroundSize& size : kAroundSizes) {
        if (!size.text) {
            sub->addSeparator();
            continue;
        }
        QAction* action = sub->addAction(QString::fromLatin1(size.text));
        // The size travels with the action, so onAroundMouseRecord need not parse the label.
        action->setData(QSize(size.width, size.height));
    }
    m_pAroundMouseMenu->addMenu(sub);
    ui->btnAroundMouse->setMenu(m_pAroundMouseMenu);
    connect(sub, &QMenu::triggered, this, &MainWindow::onAroundMouseRecord);
    // A submenu's triggered signal also reaches its parent menu, so onSpecialMenu is called for
    // size picks as well and has to filter them.
    connect(m_pAroundMouseMenu, &QMenu::triggered, this, &MainWindow::onSpecialMenu);
    // The texts are rebuilt at each click because the region and the language may have changed
    // since the menu was made.
    connect(ui->btnAroundMouse, &QToolButton::clicked, this, [this] {
        m_pActionFollowMouse->setText(tr("Follow the mouse"));
        m_pAroundMouseSubMenu->setTitle(tr("Around mouse"));
        const QRect current = RecordParameter::instance()->getVideoRect();
        m_pActionCurrentArea->setText(tr("Current area (%1x%2)").arg(current.width()).arg(current.height()));
        ui->btnAroundMouse->showMenu();
    });
}

void MainWindow::onSpecialMenu(QAction* action)
{
    // Without this test, picking a size in the submenu would also switch on following the mouse.
    if (action != m_pActionFollowMouse)
        return;
    // The flag is set before recording is requested, so the start can read it.
    RecordParameter::instance()->setFollowMouse(true);
    onBtnRecClicked();
}

void MainWindow::onAroundMouseRecord(QAction* action)
{
    QSize size;
    if (action == m_pActionCurrentArea) {
        const QRect current = RecordParameter::instance()->getVideoRect();
        // The current area needs at least 65 on both sides; a smaller one starts nothing.
        if (current.width() < 65 || current.height() < 65)
            return;
        size = current.size();
    } else {
        size = action->data().toSize();
    }
    // An action without a stored size yields an invalid QSize, which counts as empty, so it cannot
    // start a recording.
    if (size.isEmpty())
        return;
    RecordParameter* rp = RecordParameter::instance();
    rp->setAroundMouse(true);
    rp->setAroundMouseSize(size);
    onBtnRecClicked();
}

void MainWindow::showCustomSizeMenu()
{
    const QSize display = displaySize();
    Log(kModule, 1, "MAXX:%d, MAXY:%d", display.width(), display.height());
    const struct {
        QAction* action;
        int width;
        int height;
    } entries[] = {
        {ui->action1920x1080_1080p, 1920, 1080}, {ui->action1280x720_720p, 1280, 720},
        {ui->action854x480_480p, 854, 480},      {ui->action1024x768, 1024, 768},
        {ui->action640x480, 640, 480},
    };
    // An entry equal to the display still fits. On 1366x768 only 1920x1080 is hidden, and 1024x768
    // stays.
    for (const auto& entry : entries)
        entry.action->setVisible(display.width() >= entry.width && display.height() >= entry.height);
}

void MainWindow::moveVideoCtlBar(QRect rect)
{
    if (!m_pVideoRecCtl)
        return;
    RecordParameter* rp = RecordParameter::instance();
    // A hidden bar is still positioned below, so it is in place if it is shown later.
    if (!rp->isHideFloat())
        m_pVideoRecCtl->show();
    const QRect full = DeviceManager::instance()->getFullScreenRect(rp->getUseDisplayIndex());
    const int bw = m_pVideoRecCtl->width();
    const int bh = m_pVideoRecCtl->height();
    const QRect selected = DeviceManager::instance()->getSelectedDisplayRect();
    Log(kModule, 1,
        "rect leftTop(%d,%d),size: %d*%d  |  VideoRecCtl: %d*%d  |  SelectedDisplayRect: %d*%d | FullDisplayRect "
        "leftTop(%d,%d),size: %d*%d",
        rect.left(), rect.top(), rect.width(), rect.height(), bw, bh, selected.width(), selected.height(),
        full.left(), full.top(), full.width(), full.height());
    // The bar keeps off the desktop's panels and docks (the edges of the work area): over
    // a top panel it would hide the status item, one of the ways to stop.
    QRect area = full;
    // No screen may lie at that point, and the work area may not overlap the display's rectangle;
    // in both cases the full display is used.
    if (const QScreen* screen = QGuiApplication::screenAt(full.center())) {
        const QRect free = full.intersected(screen->availableGeometry());
        if (!free.isEmpty())
            area = free;
    }
    int x = 0;
    int y = 0;
    // A rectangle around or following the mouse roams the whole display, and the stored
    // region is not what is recorded: the bar keeps to the display's corner. The start
    // has cleared the settings' choice by now; the recorder knows what it records.
    if (ScreenRecorder::instance()->isMouseRegion()) {
        x = area.right() - bw;
        y = area.top() + 5;
    } else {
        // Below the region is tried first, then above, then just inside its top edge. For a full
        // 1920x1080 region and a bar 40 high, 1084 is too low and -45 too high, so the bar lands
        // at 5.
        x = rect.right() - bw;
        y = rect.bottom() + 5;
        if (y + bh >= area.bottom()) {
            y = rect.top() - bh - 5;
            if (y < area.top())
                y = rect.top() + 5;
        }
        // A region narrower than the bar at the left edge would push it off: a right edge of 199
        // and a bar 300 wide give -101, raised to the area's left.
        x = std::max(x, area.left());
        y = std::max(y, area.top());
    }
    m_pVideoRecCtl->setGeometry(x, y, bw, bh);
    Log(kModule, 1, "the end barRect leftTop(%d,%d),size: %d*%d ", rect.left(), rect.top(), rect.width(),
        rect.height());
}
