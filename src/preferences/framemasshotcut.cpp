/*
 * Lays out label and field pairs in a grid and ties each field to one hotkey id. The constructor
 * creates the widgets first, then binds the fields, then pushes texts and default keys into them,
 * since the field pointers are null until setupUi has run. Later changes reach the fields through
 * one shared list. The title colour is chosen again on each show, and the texts are renewed on a
 * language change.
 */
#include "preferences/framemasshotcut.h"

#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "preferences/nsviewwidget.h"
#include "preferences/testmasshotcutpriv.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// Default keys, with Control+Command.
constexpr int kKeyS = 1;
// Virtual key codes, not characters: the key table in masshortcut.cpp pairs 15 with R, 8 with C,
// 13 with W and 40 with K, so a new default must be looked up there.
constexpr int kKeyR = 15;
constexpr int kKeyC = 8;
constexpr int kKeyW = 13;
constexpr int kKeyK = 40;

} // namespace

void Ui_FrameMASShotcut::setupUi(QFrame* frameMAS)
{
    if (frameMAS->objectName().isEmpty())
        frameMAS->setObjectName(QStringLiteral("FrameMASShotcut"));
    horizontalLayout = new QHBoxLayout(frameMAS);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    frame = new QFrame(frameMAS);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    gridLayout = new QGridLayout(frame);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);

    // label and view are references to the member pointers, so each call fills in two members of
    // the struct. The field starts in column 1 and spans two columns; row 0 stays empty because
    // the calls count from 1.
    const auto row = [this](int r, QLabel*& label, const char* labelName, NsViewWidget*& view,
                            const char* viewName) {
        label = new QLabel(frame);
        label->setObjectName(QLatin1String(labelName));
        label->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        gridLayout->addWidget(label, r, 0);
        view = new NsViewWidget(frame);
        view->setObjectName(QLatin1String(viewName));
        gridLayout->addWidget(view, r, 1, 1, 2);
    };
    row(1, lblStop, "lblStop", viewStop, "viewStop");
    row(2, lblPause, "lblPause", viewPause, "viewPause");
    row(3, lblSnapshot, "lblSnapshot", viewSnapshot, "viewSnapshot");
    row(4, lblWebCam, "lblWebCam", viewWebCam, "viewWebCam");
    row(5, lblFloat, "lblFloat", viewFloat, "viewFloat");
    gridLayout->setColumnStretch(1, 1);
    horizontalLayout->addWidget(frame);
    // Has to follow the row calls: it writes to all five labels, which are null before them.
    retranslateUi(frameMAS);
}

void Ui_FrameMASShotcut::retranslateUi(QFrame* frameMAS)
{
    frameMAS->setWindowTitle(QCoreApplication::translate("FrameMASShotcut", "Frame"));
    lblStop->setText(QCoreApplication::translate("FrameMASShotcut", "Start/Stop recording:"));
    lblPause->setText(QCoreApplication::translate("FrameMASShotcut", "Pause/Resume recording:"));
    lblSnapshot->setText(QCoreApplication::translate("FrameMASShotcut", "Screen capture:"));
    lblWebCam->setText(QCoreApplication::translate("FrameMASShotcut", "Open/Close webcam:"));
    lblFloat->setText(QCoreApplication::translate("FrameMASShotcut", "Show/Hide float panel:"));
}

FrameMASShotcut::FrameMASShotcut(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui_FrameMASShotcut)
    , m_priv(new testMASShotcutPriv)
{
    ui->setupUi(this);
    m_priv->add(ui->viewFloat->cocoaView(), HK_Float);
    m_priv->add(ui->viewPause->cocoaView(), HK_PauseOrResume);
    m_priv->add(ui->viewSnapshot->cocoaView(), HK_Snapshot);
    m_priv->add(ui->viewStop->cocoaView(), HK_StartOrStop);
    m_priv->add(ui->viewWebCam->cocoaView(), HK_WebCam);
    updateMASLanuage();
    setDefaulKeyCode(false);
}

FrameMASShotcut::~FrameMASShotcut()
{
    // m_priv goes first, while the fields it was given are still alive: Qt deletes child widgets
    // in the base class destructor, after this body. Deleting ui frees only the struct of
    // pointers, not the widgets.
    delete m_priv;
    delete ui;
}

QList<NsViewWidget*> FrameMASShotcut::viewsInBindingOrder() const
{
    return {ui->viewFloat, ui->viewPause, ui->viewSnapshot, ui->viewStop, ui->viewWebCam};
}

void FrameMASShotcut::setDefaulKeyCode(bool force)
{
    ui->viewFloat->setDefaulKeyCode(kKeyK, force);
    ui->viewPause->setDefaulKeyCode(kKeyR, force);
    ui->viewSnapshot->setDefaulKeyCode(kKeyC, force);
    ui->viewStop->setDefaulKeyCode(kKeyS, force);
    ui->viewWebCam->setDefaulKeyCode(kKeyW, force);
}

void FrameMASShotcut::setCellDisenabled()
{
    for (NsViewWidget* view : viewsInBindingOrder())
        view->setCellDisenabled();
}

void FrameMASShotcut::setPreviousRecord()
{
    // Only the two widgets disappear; the HK_WebCam binding made in the constructor stays, and the
    // loops over the fields still reach the hidden one.
    ui->lblWebCam->hide();
    ui->viewWebCam->hide();
}

void FrameMASShotcut::updateMASLanuage()
{
    // The texts carry no keys, so a field can tell them apart only by position; keep the order
    // when editing.
    const QList<QString> texts = {
        QCoreApplication::translate("FrameMASShotcut", "Use Old Shortcut"),
        QCoreApplication::translate("FrameMASShotcut", "Type New Shortcut"),
        QCoreApplication::translate("FrameMASShotcut", "Cancel"),
        QCoreApplication::translate("FrameMASShotcut", "Type Shortcut"),
        QCoreApplication::translate("FrameMASShotcut", "No Shortcut"),
        QCoreApplication::translate("FrameMASShotcut", "Click to Type New Shortcut"),
        QCoreApplication::translate("FrameMASShotcut", "Delete Shortcut"),
    };
    for (NsViewWidget* view : viewsInBindingOrder())
        view->setMASMASLanuage(texts);
}

void FrameMASShotcut::updateFontColor()
{
    // Names are matched exactly, including case; a skin not listed here gets MASFontColorDark.
    static const QStringList lightSkins = {QStringLiteral("Elegance"), QStringLiteral("Classic"),
                                           QStringLiteral("Simple"), QStringLiteral("Royal_Blue")};
    const QString skin = OvSettings::instance()->currentSkin(OvProductInfo::instance()->defaultSkin());
    const _MASFontColo color = lightSkins.contains(skin) ? MASFontColorLight : MASFontColorDark;
    for (NsViewWidget* view : viewsInBindingOrder())
        view->setMASFontColor(color);
}

void FrameMASShotcut::showEvent(QShowEvent* event)
{
    // A skin switched while the frame was hidden is picked up here; a switch while it is visible
    // needs a direct updateFontColor call.
    updateFontColor();
    QFrame::showEvent(event);
}

void FrameMASShotcut::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        updateMASLanuage();
    }
}
