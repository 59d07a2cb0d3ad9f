/*
 * Drives an area selection from start to end: createImageCapture stores the engine's capture
 * object in the Snapshot helper, whose callbacks then show, hide and place the bar. Palette
 * signals become calls on the selection's canvas, while save, copy and pin read the capture and
 * must do so before it is released. Results leave by signal, as a file path, an image or a plain
 * finished(0), and the owner acts on them. Custom-region mode never shows the bar from these
 * callbacks; it writes a PNG as soon as the selection completes.
 */
#include "snapshot/dlgsnapshot.h"

#include "capture/devicemanager.h"
#include "capture/recorderengine.h"
#include "core/recordparameter.h"
#include "core/stampclock.h"
#include "core/utils.h"
#include "framework/ovproductinfo.h"
#include "logging/ovlog.h"
#include "snapshot/ffcolor.h"
#include "snapshot/snapshot.h"
#include "watermark/watermarkdatamanage.h"
#include "widgets/formparts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const kModule = "DlgSnapshot";

} // namespace

void Ui_DlgSnapshot::setupUi(QDialog* dialog)
{
    using namespace FormParts;
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DlgSnapshot"));
    auto* outer = layout<QVBoxLayout>(dialog, "verticalLayout", 0);
    ovDialogExClient = frame(dialog, "ovDialogExClient");
    outer->addWidget(ovDialogExClient);
    auto* client = layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_2", 0);
    frmTransparentBg = frame(ovDialogExClient, "frmTransparentBg");
    client->addWidget(frmTransparentBg);
    auto* row = layout<QHBoxLayout>(frmTransparentBg, "horizontalLayout", 0);
    frmEdit = new FfColor(frmTransparentBg);
    frmEdit->setObjectName(QStringLiteral("frmEdit"));
    row->addWidget(frmEdit);
    frmAction = frame(frmTransparentBg, "frmAction");
    gridLayout = layout<QGridLayout>(frmAction, "gridLayout", 0);
    btnSaveToDisc = button<QToolButton>(frmAction, "btnSaveToDisc");
    btnClose = button<QToolButton>(frmAction, "btnClose");
    btnCopy = button<QToolButton>(frmAction, "btnCopy");
    btnFull = button<QToolButton>(frmAction, "btnFull");
    btnPainToScreen = button<QToolButton>(frmAction, "btnPainToScreen");
    gridLayout->addWidget(btnSaveToDisc, 0, 0);
    gridLayout->addWidget(btnCopy, 0, 1);
    gridLayout->addWidget(btnPainToScreen, 0, 2);
    gridLayout->addWidget(btnFull, 0, 3);
    gridLayout->addWidget(btnClose, 0, 4);
    row->addWidget(frmAction, 0, Qt::AlignTop);
    retranslateUi(dialog);
}

void Ui_DlgSnapshot::retranslateUi(QDialog* dialog)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("DlgSnapshot", text); };
    dialog->setWindowTitle(tr("DlgSnapshot"));
    btnSaveToDisc->setToolTip(tr("Save"));
    btnClose->setToolTip(tr("Close"));
    btnCopy->setToolTip(tr("Copy"));
    btnFull->setToolTip(tr("Full screen"));
    btnPainToScreen->setToolTip(tr("Pin to screen"));
}

// imageType is the code passed to the capture's Save. The two JPEG rows share suffix and filter
// but pass 1 and 5, so the type cannot be worked out from the file name. onPinToScreen and
// saveCustomRegion pass 0, the PNG row's code, without coming through here.
DlgSnapshot::ImageFormat DlgSnapshot::imageFormat(int rpFormat)
{
    const QString jpegFilter = QStringLiteral("JPEG (*.jpg *.jpeg)");
    switch (rpFormat) {
    case RP_FMT_GIF: return {QStringLiteral(".gif"), 3, QStringLiteral("GIF (*.gif)")};
    case RP_FMT_JPG: return {QStringLiteral(".jpg"), 1, jpegFilter};
    case RP_FMT_BMP: return {QStringLiteral(".bmp"), 2, QStringLiteral("BMP (*.bmp)")};
    case RP_FMT_TIFF: return {QStringLiteral(".tiff"), 4, QStringLiteral("TIFF (*.tiff)")};
    case RP_FMT_JPG2: return {QStringLiteral(".jpg"), 5, jpegFilter};
    default:
        // PNG, and any stored value outside the table: a picture is always written rather
        // than leaving the dialog hidden with the selection still open.
        return {QStringLiteral(".png"), 0, QStringLiteral("PNG (*.png)")};
    }
}

DlgSnapshot::DlgSnapshot(QWidget* parent, bool customRegion)
    : OvDialogBase(parent), ui(new Ui_DlgSnapshot), m_customRegion(customRegion)
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowStaysOnTopHint);
    m_snapshot = new Snapshot(this);

    FfColor* colors = ui->frmEdit;
    connect(colors, &FfColor::redo, this, &DlgSnapshot::onRedo);
    connect(colors, &FfColor::undo, this, &DlgSnapshot::onUndo);
    connect(colors, &FfColor::startCanvs, this, &DlgSnapshot::onStartCanvas);
    connect(colors, &FfColor::stopCanvs, this, &DlgSnapshot::onStopCanvas);
    connect(colors, &FfColor::clear, this, &DlgSnapshot::onClear);
    connect(colors, &FfColor::blurChanged, this, &DlgSnapshot::onBlurChanged);
    connect(ui->btnSaveToDisc, &QToolButton::clicked, this, &DlgSnapshot::onSave);
    connect(ui->btnClose, &QToolButton::clicked, this, &DlgSnapshot::onClose);
    connect(ui->btnCopy, &QToolButton::clicked, this, &DlgSnapshot::onCopy);
    connect(ui->btnFull, &QToolButton::clicked, this, &DlgSnapshot::onFullScreen);
    connect(ui->btnPainToScreen, &QToolButton::clicked, this, &DlgSnapshot::onPinToScreen);

    // The actions stay off until onSelectionCompleted, when there is a region to act on.
    ui->frmAction->setEnabled(false);
    colors->setHasBlur(true);
    postCreateDerivedDialog(false);
    // Unmanaged, like the selection overlay it sits on: a window manager keeps a focused
    // full-screen window (and openbox any focused window filling the screen) in a layer
    // above every managed window, "above" ones included, so a managed bar would be hidden.
    setWindowFlag(Qt::X11BypassWindowManagerHint, true);
    // A printf-style pattern: a translation must keep all four %d, in this order.
    SetZoomTipsFormat(tr("%d x %d\nLeft:%d Top:%d").toUtf8().constData());
    Utils::setTopWindowLevel(this, false);
}

DlgSnapshot::~DlgSnapshot()
{
    // The helper was given this dialog in the constructor, so it goes first, while ui still
    // exists.
    delete m_snapshot;
    delete ui;
}

FfColor* DlgSnapshot::palette() const
{
    return ui->frmEdit;
}

void DlgSnapshot::createImageCapture()
{
    m_snapshot->setCapture(CreateImageCapture(m_snapshot));
    if (!m_snapshot->capture()) {
        Log(kModule, 2, "%s", "create image capture failed");
        // Emitted from inside this call, so the owner must connect to finished before calling
        // createImageCapture.
        emit finished(0);
    }
}

void DlgSnapshot::onStartCanvas(int tool)
{
    if (tool == 0 || !m_snapshot->capture())
        return;
    m_tool = tool;
    FfColor* colors = palette();
    const ColorRef pen = qColor2ColorRef(colors->getColor());
    const ColorRef background = qColor2ColorRef(colors->getBackgroundColor());
    QString font = OvProductInfo::instance()->extendParam(QStringLiteral("fontFamily"), QStringLiteral("en"));
    if (font.isEmpty())
        font = QStringLiteral("Tahoma");
    // Kept in a local because the pointers passed to Start and Log below are valid only while this
    // array lives.
    const QByteArray fontUtf8 = font.toUtf8();
    // One size argument serves both meanings: the font size for text, the painter size for other
    // tools.
    const int size = tool == Shape_Text ? colors->getFontSize() : colors->getPainterSize();
    CScreenCanvasObject* canvas = m_snapshot->canvas();
    if (!canvas)
        return;
    // A callout takes its two colours in the opposite order, background first. Its number is set
    // before Start so that drawing begins from the palette's value; CanvasEvent::OnNumberChanged
    // writes later steps back, which keeps both counts equal.
    if (tool == Shape_Callout) {
        canvas->SetNumber(colors->numberNumber());
        canvas->Start(tool, background, pen, fontUtf8.constData(), size);
    } else {
        canvas->Start(tool, pen, background, fontUtf8.constData(), size);
    }
    m_drawingStarted = true;
    Log(kModule, 1, "screen canvas start Information: shapes: %d, size: %d, font: %s", tool, size,
        fontUtf8.constData());
}

// Stop, undo, redo and clear act only on a canvas a tool has already fetched.
void DlgSnapshot::onStopCanvas()
{
    if (CScreenCanvasObject* canvas = m_snapshot->existingCanvas())
        canvas->Stop();
}

void DlgSnapshot::onUndo()
{
    if (CScreenCanvasObject* canvas = m_snapshot->existingCanvas())
        canvas->Undo();
}

void DlgSnapshot::onRedo()
{
    if (CScreenCanvasObject* canvas = m_snapshot->existingCanvas())
        canvas->Redo();
}

void DlgSnapshot::onClear()
{
    if (CScreenCanvasObject* canvas = m_snapshot->existingCanvas())
        canvas->Clear();
}

// Goes to the capture rather than the canvas, so it takes effect even before a tool has been
// picked.
void DlgSnapshot::onBlurChanged(int value)
{
    if (CImageCaptureObject* capture = m_snapshot->capture())
        capture->SetBlur(value);
}

void DlgSnapshot::onEngineClose()
{
    if (m_customRegion) {
        // The owner takes an empty path as a cancel and ends this dialog.
        emit cusSnapshotSave(QString(), QRect());
        return;
    }
    endDialog();
}

void DlgSnapshot::onSelectionCompleted(const QRect& screenRect)
{
    if (m_customRegion) {
        saveCustomRegion(screenRect);
        return;
    }
    ui->frmAction->setEnabled(true);
    // Shown before it is placed: placeBar reads width() and height(), and the layout may not have
    // given the dialog its real size until the first show.
    show();
    placeBar(screenRect);
}

void DlgSnapshot::onBeginResize()
{
    hide();
}

// Only brings the bar back where it was; a new position comes from placeBar, by way of
// onSelectionCompleted.
void DlgSnapshot::onEndResize()
{
    if (!m_customRegion)
        show();
}

void DlgSnapshot::placeBar(const QRect& selection)
{
    const QRect display =
        DeviceManager::instance()->getFullScreenRect(RecordParameter::instance()->getUseDisplayIndex());
    const int w = width();
    const int h = height();
    // Lines the bar up with the selection's right edge. A 400-wide bar and a selection ending at
    // 299 give -101, which the last step corrects to the display's left edge.
    const int x = selection.right() - w;
    int y;
    // On a display with rows 0 to 1079 and a bar 60 high, a selection ending at 500 puts the bar
    // at 500, since 560 fits. One from 900 to 1050 does not fit below and puts it at 840. A
    // selection filling the display fits neither way, so the bar lies over its top edge.
    if (selection.bottom() + h < display.bottom())
        y = selection.bottom();
    else if (selection.top() - h >= display.top())
        y = selection.top() - h;
    else
        y = display.top();
    move(x, y);
    if (x < display.left())
        move(display.left(), y);
}

void DlgSnapshot::onSave()
{
    hide();
    const QString name = QStringLiteral("Snapshot_%1")
                             .arg(StampClock::fileStamp());
    QString path = Utils::getRecorderTmpRoot() + QLatin1Char('/') + name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const ImageFormat format = imageFormat(RecordParameter::instance()->usedImgFmt());
    const QString file = path + format.suffix;
    if (CImageCaptureObject* capture = m_snapshot->capture()) {
        const int result = capture->Save(format.imageType, file.toLocal8Bit().constData());
        // Released before the result is checked, so success and failure both close the selection.
        m_snapshot->releaseCapture();
        if (result < 0) {
            Log(kModule, 2, "%s", "snapshot save faild!");
            emit finished(0);
            return;
        }
    } else {
        m_snapshot->forgetCanvas();
    }
    // No finished(0) follows on this path: the bar stays hidden, and the receiver has to take the
    // temporary file further and end the dialog.
    emit pictureSave(file, format.filter);
}

// Does nothing in custom mode, where a cancel reaches the owner through onEngineClose instead.
void DlgSnapshot::onClose()
{
    if (m_customRegion)
        return;
    endDialog();
}

void DlgSnapshot::onCopy()
{
    // Must come before endDialog, which releases the capture holding the picture.
    if (CImageCaptureObject* capture = m_snapshot->capture())
        capture->Copy();
    endDialog();
}

void DlgSnapshot::onFullScreen()
{
    CImageCaptureObject* capture = m_snapshot->capture();
    if (!capture)
        return;
    // The selection's right and bottom are exclusive: the whole display is (0, 0, w, h).
    const QRect display = DeviceManager::instance()->getSelectedDisplayRect();
    // QRect::right() is left + width - 1, so a 1920x1080 display at the origin gives 1919 and
    // 1079; adding one turns them into the exclusive 1920 and 1080.
    capture->SetSelection(display.left(), display.top(), display.right() + 1.0, display.bottom() + 1.0);
}

void DlgSnapshot::onPinToScreen()
{
    QString path = Utils::getAppDataLocation() + QStringLiteral("/paintToScreen.png");
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (CImageCaptureObject* capture = m_snapshot->capture()) {
        // Only 0 counts as success here, while onSave rejects just negative results. On any other
        // value nothing is pinned, but the dialog still ends.
        if (capture->Save(0, path.toLocal8Bit().constData()) == 0) {
            // The constructor reads the whole file into memory, so the pinned image does not
            // depend on this path, which the next pin reuses.
            QImage image(path);
            emit paintToScreen(image);
        }
    }
    endDialog();
}

void DlgSnapshot::saveCustomRegion(const QRect& screenRect)
{
    const QString path = WaterMarkDataManage::userTempLocation() + QStringLiteral("/cussnapshot.png");
    // Removes the previous region's picture. If Save then fails, the path sent below names no file
    // rather than an old image; the failure itself is only logged, and the signal still goes out.
    QFile::remove(path);
    if (CImageCaptureObject* capture = m_snapshot->capture()) {
        if (capture->Save(0, path.toLocal8Bit().constData()) < 0)
            Log(kModule, 2, "%s", "snapshot save faild!");
    }
    emit cusSnapshotSave(path, screenRect);
    // Released once the selection's callback has returned; the dialog is the context, so
    // an owner that deletes the dialog first cancels this.
    QTimer::singleShot(1, this, [this] { m_snapshot->releaseCapture(); });
}

void DlgSnapshot::endDialog()
{
    // Release comes first and the signal last: the owner may delete the dialog in answer to
    // finished, so no member may be touched after it.
    m_snapshot->releaseCapture();
    emit finished(0);
}

void DlgSnapshot::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // The dialog's own Escape would reject it; custom mode ignores the key.
        if (!m_customRegion)
            endDialog();
        event->accept();
        return;
    }
    OvDialogBase::keyPressEvent(event);
}

// Runs on every show, so the bar is raised again when onEndResize brings it back during a
// selection.
void DlgSnapshot::showEvent(QShowEvent* event)
{
    OvDialogBase::showEvent(event);
    // Above the selection overlay while one is open.
    if (m_snapshot->capture())
        Utils::changeWindowLevel(this, true);
}
