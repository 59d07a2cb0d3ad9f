/*
 * Paints a stored picture over the paint area and an optional frame picture behind it, both
 * stretched to the current size, so that resizing or animating the window rescales them and leaves
 * the stored images alone. The constructor builds the widgets and installs the event filter;
 * setImg then sizes the window, and the filter draws the picture whenever the paint area is
 * painted. The mouse handlers share one optional offset, which is set only during a left-button
 * drag. flyAway puts such a window through a geometry animation inside a nested event loop.
 */
#include "snapshot/dlgpainttoscreen.h"

#include "core/utils.h"
#include "widgets/formparts.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

void Ui_DlgPaintToScreen::setupUi(QDialog* dialog)
{
    using namespace FormParts;
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DlgPaintToScreen"));
    dialog->resize(218, 118);
    auto* outer = layout<QVBoxLayout>(dialog, "verticalLayout", 0);
    ovDialogExClient = frame(dialog, "ovDialogExClient");
    outer->addWidget(ovDialogExClient);
    // The picture keeps the frame picture's margin on every side.
    auto* client = new QVBoxLayout(ovDialogExClient);
    client->setObjectName(QStringLiteral("verticalLayout_2"));
    // Half of kFrameMargin is 9 pixels a side, which uses up the 18 that setImg adds in each
    // direction: a 320x180 picture makes a 338x198 window and leaves 320x180 here. Keep
    // kFrameMargin even, or the integer division loses a pixel.
    client->setContentsMargins(DlgPaintToScreen::kFrameMargin / 2, DlgPaintToScreen::kFrameMargin / 2,
                               DlgPaintToScreen::kFrameMargin / 2, DlgPaintToScreen::kFrameMargin / 2);
    client->setSpacing(0);
    frmPaint = frame(ovDialogExClient, "frmPaint");
    client->addWidget(frmPaint);

    // The close button floats over the paint area's top-right corner.
    auto* paintLayout = layout<QVBoxLayout>(frmPaint, "verticalLayoutPaint", 0);
    frmBtnBg = frame(frmPaint, "frmBtnBg");
    auto* strip = layout<QHBoxLayout>(frmBtnBg, "horizontalLayoutBtn", 0);
    strip->addStretch();
    frmCloseButton = frame(frmBtnBg, "frmCloseButton");
    auto* closeLayout = layout<QHBoxLayout>(frmCloseButton, "horizontalLayoutClose", 0);
    btnClose = new QToolButton(frmCloseButton);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFocusPolicy(Qt::NoFocus);
    closeLayout->addWidget(btnClose);
    strip->addWidget(frmCloseButton);
    paintLayout->addWidget(frmBtnBg);
    paintLayout->addStretch();
    retranslateUi(dialog);
}

void Ui_DlgPaintToScreen::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("DlgPaintToScreen", "DlgPaintToScreen"));
    btnClose->setToolTip(QCoreApplication::translate("DlgPaintToScreen", "Close"));
}

DlgPaintToScreen::DlgPaintToScreen(QWidget* parent)
    : OvDialogBase(parent), ui(new Ui_DlgPaintToScreen)
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    ui->setupUi(this);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    ui->btnClose->hide();
    ui->frmPaint->installEventFilter(this);
    ui->frmCloseButton->installEventFilter(this);
    postCreateDerivedDialog(false);
    Utils::setTopWindowLevel(this, false);
}

DlgPaintToScreen::~DlgPaintToScreen()
{
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

void DlgPaintToScreen::setImg(const QImage& img)
{
    m_img = img;
    ui->frmPaint->setBaseSize(img.size());
    resize(img.width() + kFrameMargin, img.height() + kFrameMargin);
    ui->frmPaint->update();
}

void DlgPaintToScreen::setShadowImg(const QImage& img)
{
    m_shadowImg = img;
    m_shadowUnset = false;
    update();
}

// Turning this on does not show the button at once; the next enterEvent does. Turning it off hides
// it immediately, even under the mouse.
void DlgPaintToScreen::setShowClose(bool show)
{
    m_showClose = show;
    if (!show)
        ui->btnClose->hide();
}

bool DlgPaintToScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->frmPaint && event->type() == QEvent::Paint && !m_img.isNull()) {
        // A widget may be painted only during its own paint event, which is being delivered here.
        // The painter must end with this block, before the event goes on and the frame opens a
        // painter of its own.
        QPainter painter(ui->frmPaint);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(ui->frmPaint->rect(), m_img);
    }
    return OvDialogBase::eventFilter(watched, event);
}

void DlgPaintToScreen::paintEvent(QPaintEvent* event)
{
    // The frame picture goes down first; child widgets, the paint area among them, are painted
    // after their parent and so cover it.
    if (!m_shadowUnset) {
        QPainter painter(this);
        painter.drawImage(QRect(0, 0, width(), height()), m_shadowImg);
    }
    OvDialogBase::paintEvent(event);
}

void DlgPaintToScreen::enterEvent(QEnterEvent* event)
{
    if (m_showClose)
        ui->btnClose->show();
    OvDialogBase::enterEvent(event);
}

void DlgPaintToScreen::leaveEvent(QEvent* event)
{
    ui->btnClose->hide();
    OvDialogBase::leaveEvent(event);
}

void DlgPaintToScreen::mousePressEvent(QMouseEvent* event)
{
    // Presses on the close button never get here: the button takes them.
    if (event->button() == Qt::LeftButton) {
        // A press at (500, 300) on a window at (480, 290) stores (20, 10); moving the mouse to
        // (510, 305) then puts the window at (490, 295), so the same point stays under the cursor.
        m_dragOffset = event->globalPosition().toPoint() - pos();
        event->accept();
        return;
    }
    OvDialogBase::mousePressEvent(event);
}

void DlgPaintToScreen::mouseMoveEvent(QMouseEvent* event)
{
    // Move events report no single button, so the held state has to come from buttons().
    if (m_dragOffset && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *m_dragOffset);
        event->accept();
        return;
    }
    OvDialogBase::mouseMoveEvent(event);
}

void DlgPaintToScreen::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragOffset) {
        m_dragOffset.reset();
        event->accept();
        return;
    }
    OvDialogBase::mouseReleaseEvent(event);
}

bool DlgPaintToScreen::flyAway(QWidget* owner, const QImage& picture, const QRect& from, const QRect& to,
                               const QSize& baseSize)
{
    auto* pin = new DlgPaintToScreen(owner);
    pin->setImg(picture);
    if (baseSize.isValid())
        pin->setBaseSize(baseSize);
    pin->setShowClose(false);
    // Must follow setImg, which resizes the window to the picture.
    pin->setGeometry(from);
    // Owned by the pin, so both go together. No duration is set, which leaves Qt's default of 250
    // ms.
    auto* animation = new QPropertyAnimation(pin, "geometry", pin);
    animation->setStartValue(from);
    animation->setEndValue(to);
    QEventLoop loop;
    // Slots run in the order they were connected: the pin closes first, then the loop ends.
    connect(animation, &QPropertyAnimation::finished, pin, &QWidget::close);
    connect(animation, &QPropertyAnimation::finished, &loop, &QEventLoop::quit);
    // What the loop handles meanwhile (a stop, a close) may delete the owner, and the
    // pin and its animation with it.
    connect(owner, &QObject::destroyed, &loop, &QEventLoop::quit);
    QPointer<QWidget> ownerAlive(owner);
    pin->show();
    animation->start();
    loop.exec();
    // Has to come before any use of pin, which dangles once the owner has deleted its children.
    if (!ownerAlive)
        return false;
    pin->deleteLater();
    return true;
}
