/*
 * Lets the user pick windows and previews the pick live. setupUi builds the form; initWindowList
 * takes a fresh window list from the engine, fills the rows and restores the earlier pick, and the
 * slots for rows and check boxes record the choice and redraw the preview. A timer checks every
 * two seconds that the picked windows are still there and refills the list if not. RecordParameter
 * is written only in onAccept. The preview object must exist before the first fill, which stores
 * its window list there.
 */
#include "mainwindow/dlglockwindow.h"

#include "capture/windowlistmanger.h"
#include "core/recordparameter.h"
#include "core/utils.h"
#include "mainwindow/compositedimage.h"
#include "widgets/formparts.h"
#include "widgets/nsimageviewwidget.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kRefreshMs = 2000;
// Room kept for the window manager's title bar and borders when the form is fitted to
// a small screen.
constexpr int kDecorationAllowance = 40;

// Checkable, but in no exclusive group: a click toggles just the clicked button, so onChangeModle
// and initModeSelected put the three back in step.
QPushButton* modeButton(QWidget* parent, const char* name)
{
    auto* button = FormParts::named<QPushButton>(parent, name);
    button->setCheckable(true);
    return button;
}

} // namespace

// Widgets are created under the frame that holds them, so Qt's parent tree owns them and this
// class needs no cleanup. The mode buttons are on top, the list and preview side by side in the
// middle, OK and Cancel below.
void Ui_DlgLockWindow::setupUi(QDialog* dialog)
{
    using FormParts::layout;
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DlgLockWindow"));
    dialog->resize(1232, 822);
    verticalLayout = layout<QVBoxLayout>(dialog, "verticalLayout", 0);
    ovDialogExClient = FormParts::frame(dialog, "ovDialogExClient");
    verticalLayout_2 = layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_2", 0);

    frmChoose = FormParts::frame(ovDialogExClient, "frmChoose");
    frmChoose->setMaximumHeight(30);
    horizontalLayout = layout<QHBoxLayout>(frmChoose, "horizontalLayout", 0);
    frmLeft = FormParts::frame(frmChoose, "frmLeft");
    frmLeft->setMinimumWidth(100);
    horizontalLayout_2 = layout<QHBoxLayout>(frmLeft, "horizontalLayout_2", 0);
    btnSingle = modeButton(frmLeft, "btnSingle");
    // Only the form's starting state; the stored mode shows once initModeSelected runs.
    btnSingle->setChecked(true);
    btnInclude = modeButton(frmLeft, "btnInclude");
    btnExclude = modeButton(frmLeft, "btnExclude");
    for (QPushButton* b : { btnSingle, btnInclude, btnExclude })
        horizontalLayout_2->addWidget(b);
    horizontalLayout->addWidget(frmLeft);
    horizontalLayout->addStretch(1);
    verticalLayout_2->addWidget(frmChoose);

    fmContent = FormParts::frame(ovDialogExClient, "fmContent");
    horizontalLayout_3 = layout<QHBoxLayout>(fmContent, "horizontalLayout_3", 0);
    frmleft = FormParts::frame(fmContent, "frmleft");
    frmleft->setMaximumWidth(300);
    verticalLayout_3 = layout<QVBoxLayout>(frmleft, "verticalLayout_3", 0);
    listWdgWindow = new QListWidget(frmleft);
    listWdgWindow->setObjectName(QStringLiteral("listWdgWindow"));
    listWdgWindow->setAttribute(Qt::WA_MacShowFocusRect, false);
    verticalLayout_3->addWidget(listWdgWindow);
    frmFrash = FormParts::frame(frmleft, "frmFrash");
    horizontalLayout_4 = layout<QHBoxLayout>(frmFrash, "horizontalLayout_4", 0);
    btnFrash = new QPushButton(frmFrash);
    btnFrash->setObjectName(QStringLiteral("btnFrash"));
    horizontalLayout_4->addWidget(btnFrash);
    verticalLayout_3->addWidget(frmFrash);
    horizontalLayout_3->addWidget(frmleft);

    frmRight = FormParts::frame(fmContent, "frmRight");
    verticalLayout_4 = layout<QVBoxLayout>(frmRight, "verticalLayout_4", 0);
    stackedWidget = new QStackedWidget(frmRight);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    pageTip = new QWidget(stackedWidget);
    pageTip->setObjectName(QStringLiteral("pageTip"));
    verticalLayout_5 = layout<QVBoxLayout>(pageTip, "verticalLayout_5", 0);
    frmPic = FormParts::frame(pageTip, "frmPic");
    verticalLayout_6 = layout<QVBoxLayout>(frmPic, "verticalLayout_6", 0);
    lblPic = FormParts::label(frmPic, "lblPic");
    lblPic->setAlignment(Qt::AlignCenter);
    // Centred: the skin gives the picture its own size.
    verticalLayout_6->addWidget(lblPic, 0, Qt::AlignCenter);
    verticalLayout_5->addWidget(frmPic, 1);
    frmTip = FormParts::frame(pageTip, "frmTip");
    verticalLayout_7 = layout<QVBoxLayout>(frmTip, "verticalLayout_7", 0);
    lblTip = FormParts::label(frmTip, "lblTip", true);
    lblTip->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalLayout_7->addWidget(lblTip);
    verticalLayout_5->addWidget(frmTip);
    stackedWidget->addWidget(pageTip);
    pageView = new QWidget(stackedWidget);
    pageView->setObjectName(QStringLiteral("pageView"));
    verticalLayout_8 = layout<QVBoxLayout>(pageView, "verticalLayout_8", 0);
    imageViewWidget = new NsImageViewWidget(pageView);
    imageViewWidget->setObjectName(QStringLiteral("imageViewWidget"));
    verticalLayout_8->addWidget(imageViewWidget);
    stackedWidget->addWidget(pageView);
    verticalLayout_4->addWidget(stackedWidget);
    horizontalLayout_3->addWidget(frmRight, 1);
    verticalLayout_2->addWidget(fmContent, 1);

    frmCtrl = FormParts::frame(ovDialogExClient, "frmCtrl");
    frmCtrl->setMaximumHeight(30);
    horizontalLayout_5 = layout<QHBoxLayout>(frmCtrl, "horizontalLayout_5", 0);
    horizontalLayout_5->addStretch(1);
    btnRecord = new QPushButton(frmCtrl);
    btnRecord->setObjectName(QStringLiteral("btnRecord"));
    btnCancel = new QPushButton(frmCtrl);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    horizontalLayout_5->addWidget(btnRecord);
    horizontalLayout_5->addWidget(btnCancel);
    verticalLayout_2->addWidget(frmCtrl);
    verticalLayout->addWidget(ovDialogExClient);
    retranslateUi(dialog);
}

// The English texts are lookup keys in the DlgLockWindow context, so changing one loses its
// translation until the catalogue follows. This runs at the end of setupUi and again on each
// language change, so it must touch nothing but text.
void Ui_DlgLockWindow::retranslateUi(QDialog* dialog)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("DlgLockWindow", text); };
    dialog->setWindowTitle(tr("Window Selection"));
    btnSingle->setText(tr("Single Window"));
    btnInclude->setText(tr("Multiple Windows"));
    btnExclude->setText(tr("Exclude Windows"));
    btnFrash->setText(tr("Refresh"));
    btnRecord->setText(tr("OK"));
    btnCancel->setText(tr("Cancel"));
    lblTip->setText(tr("Please select the the recording mode and window processes") + QLatin1Char('\n')
                    + tr("1. You can select multiple window processes when you choose modes: Multiple Windows and "
                         "Exclude Windows.")
                    + QLatin1Char('\n')
                    + tr("2. While recording, please do not zoom, maximize, minimize or close the selected window."));
}

// Starts in the stored mode, but with no picked window and no ticks. The order below matters: the
// engine objects come before the first fill, and the selection signal is connected after it, so
// the first fill does not reach onSelectChange.
DlgLockWindow::DlgLockWindow(QWidget* parent)
    : OvDialogBase(parent)
    , ui(new Ui_DlgLockWindow)
    , m_nMode(RecordParameter::instance()->getWindowModle())
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Titles are elided in the font the rows show, which is the skin's: before the
    // polish the dialog's font is the application's default one.
    ensurePolished();
    intiComposited();
    initWindowList();
    connect(ui->btnRecord, &QPushButton::clicked, this, &DlgLockWindow::onAccept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &DlgLockWindow::reject);
    for (QPushButton* b : { ui->btnSingle, ui->btnInclude, ui->btnExclude })
        connect(b, &QPushButton::clicked, this, &DlgLockWindow::onChangeModle);
    connect(ui->btnFrash, &QPushButton::clicked, this, &DlgLockWindow::initWindowList);
    connect(ui->listWdgWindow, &QListWidget::itemSelectionChanged, this, &DlgLockWindow::onSelectChange);
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &DlgLockWindow::onTimerOut);
    m_pTimer->start(kRefreshMs);
    postCreateDerivedDialog(true, false, nullptr);
    Utils::setTopWindowLevel(this, false);
    // On a screen lower or narrower than the form, OK and Cancel would lie beyond its edge.
    if (QScreen* shown = screen()) {
        // For example, a free area of 1280 x 720 leaves 1240 x 680, so a form of 1232 x 822
        // becomes 1232 x 680. The minimum size hint wins over the room, which keeps the layout
        // from being squeezed.
        const QSize room = shown->availableGeometry().size() - QSize(kDecorationAllowance, kDecorationAllowance);
        resize(size().boundedTo(room).expandedTo(minimumSizeHint()));
    }
}

// The timer goes first, since its slot uses the preview. The preview goes before the base
// destructor deletes the child widgets, because it draws into the view of one of them. Deleting ui
// frees only the pointers; the widgets belong to the dialog.
DlgLockWindow::~DlgLockWindow()
{
    m_pTimer->stop();
    delete m_pTimer;
    m_pComposited.reset();
    delete ui;
}

void DlgLockWindow::intiComposited()
{
    m_pComposited = std::make_unique<CompositedImage>();
    m_pComposited->createPreview(ui->imageViewWidget->cocoaView());
}

// Serves the first fill, the Refresh button, a mode change and the timer. It rebuilds all rows,
// then selects or ticks those whose ids were chosen before, so the choice survives as far as its
// windows are still listed.
void DlgLockWindow::initWindowList()
{
    ui->stackedWidget->setCurrentWidget(ui->pageTip);
    // The filter depends on the mode, so a mode change needs a new list, not just new rows.
    m_pComposited->m_pWindowList = scFindWindow(m_nMode == WINDOW_MODLE_ONE ? kWindowsOfOthersRecordable
                                                                           : kWindowsOfOthersShown);
    QListWidget* list = ui->listWdgWindow;
    {
        // Clearing the list could otherwise raise itemSelectionChanged, and onSelectChange would
        // overwrite m_nSelWindowId before the second loop looks for it.
        const QSignalBlocker blocker(list);
        list->clear();
        const QFontMetrics metrics(font());
        CWindowListObject* windows = m_pComposited->m_pWindowList.get();
        const int count = windows ? windows->Count() : 0;
        for (int i = 0; i < count; ++i) {
            const WindowInfo info = windows->GetItem(i);
            // Titles and owner names are UTF-8.
            QString label = QString::fromUtf8(info.title, int(qstrnlen(info.title, sizeof(info.title))));
            if (label.isEmpty())
                label = QString::fromUtf8(info.owner, int(qstrnlen(info.owner, sizeof(info.owner))));
            // Cut in the middle, so both ends of a long title stay readable; the tooltip keeps it
            // whole.
            const QString shown = metrics.horizontalAdvance(label) > m_nMaxLabelWidth
                ? metrics.elidedText(label, Qt::ElideMiddle, m_nMaxLabelWidth)
                : label;
            auto* item = new QListWidgetItem(list);
            item->setData(Qt::UserRole, int(info.id));
            item->setToolTip(label);
            if (m_nMode == WINDOW_MODLE_ONE) {
                item->setText(shown);
            } else {
                // The box lies over the item, so the item itself gets no text that could show
                // through.
                auto* box = new QCheckBox(shown, list);
                box->setToolTip(label);
                list->setItemWidget(item, box);
                connect(box, &QCheckBox::stateChanged, this, &DlgLockWindow::onChbStateChange);
            }
        }
    }
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        const int id = item->data(Qt::UserRole).toInt();
        if (m_nMode == WINDOW_MODLE_ONE) {
            // With the list's signals on: the selection change shows the window again
            // (the list starts from the tip page).
            if (id == m_nSelWindowId)
                list->setCurrentItem(item);
        } else if (m_lstCheckedIds.contains(id)) {
            auto* box = qobject_cast<QCheckBox*>(list->itemWidget(item));
            // Without the blocker the first tick would run onChbStateChange, which rebuilds
            // m_lstCheckedIds from the boxes ticked so far: with 7 and 9 chosen, ticking 7 would
            // leave only 7 in the list, and 9 would stay unticked.
            const QSignalBlocker blocker(box);
            box->setChecked(true);
        }
    }
    // One call for all rows: it drops ids whose windows are no longer listed, redraws the preview
    // and chooses the page. In single mode it only empties the ticked ids.
    onChbStateChange();
}

// Works from sender(), so it changes the mode only when a mode button's signal calls it; any other
// call leaves the mode as it was.
void DlgLockWindow::onChangeModle()
{
    int mode = m_nMode;
    if (sender() == ui->btnSingle)
        mode = WINDOW_MODLE_ONE;
    else if (sender() == ui->btnExclude)
        mode = WINDOW_MODLE_EXCLUDE_CHOSEN;
    else if (sender() == ui->btnInclude)
        mode = WINDOW_MODLE_ONLY_CHOSEN;
    if (mode == m_nMode) {
        // A click on the checked button leaves it checked.
        if (auto* button = qobject_cast<QPushButton*>(sender()))
            button->setChecked(true);
        return;
    }
    m_nMode = mode;
    // Ticks mean opposite things in the two multi-window modes, so they are dropped before the
    // refill could restore them.
    m_lstCheckedIds.clear();
    initWindowList();
    initModeSelected();
}

// Brings the buttons, the list and the listeners of showRegionBox into line with m_nMode. Single
// mode sends false and lets a row be selected; the tick modes send true and switch selection off,
// since there the check boxes hold the choice. Another value leaves all three buttons unchecked.
void DlgLockWindow::initModeSelected()
{
    for (QPushButton* b : { ui->btnSingle, ui->btnInclude, ui->btnExclude })
        b->setChecked(false);
    switch (m_nMode) {
    case WINDOW_MODLE_ONLY_CHOSEN:
        ui->btnInclude->setChecked(true);
        emit showRegionBox(true);
        ui->listWdgWindow->setSelectionMode(QAbstractItemView::NoSelection);
        break;
    case WINDOW_MODLE_EXCLUDE_CHOSEN:
        ui->btnExclude->setChecked(true);
        emit showRegionBox(true);
        ui->listWdgWindow->setSelectionMode(QAbstractItemView::NoSelection);
        break;
    case WINDOW_MODLE_ONE:
        ui->btnSingle->setChecked(true);
        emit showRegionBox(false);
        ui->listWdgWindow->setSelectionMode(QAbstractItemView::SingleSelection);
        break;
    default:
        break;
    }
}

// Rebuilds the ids from the boxes instead of adding or removing one, so no id outlives its row.
void DlgLockWindow::onChbStateChange()
{
    QListWidget* list = ui->listWdgWindow;
    m_lstCheckedIds.clear();
    for (int row = 0; row < list->count(); ++row) {
        auto* box = qobject_cast<QCheckBox*>(list->itemWidget(list->item(row)));
        if (box && box->isChecked())
            m_lstCheckedIds.append(list->item(row)->data(Qt::UserRole).toInt());
    }
    if (m_nMode == WINDOW_MODLE_ONE)
        return;
    // The mode number goes on unchanged as the engine's WindowListOption, so the two enums must
    // keep matching values.
    m_pComposited->ShowCompositedImage(m_nMode, m_lstCheckedIds);
    // No ticks in the include mode means no window to show, hence the tip page; in the exclude
    // mode it means that nothing is left out, so the preview stays.
    ui->stackedWidget->setCurrentWidget(m_lstCheckedIds.isEmpty() && m_nMode == WINDOW_MODLE_ONLY_CHOSEN
                                            ? ui->pageTip
                                            : ui->pageView);
}

void DlgLockWindow::onSelectChange()
{
    if (m_nMode != WINDOW_MODLE_ONE)
        return;
    // Cleared first, so a change to no current row leaves no old id behind.
    m_nSelWindowId = 0;
    QListWidgetItem* current = ui->listWdgWindow->currentItem();
    if (current) {
        m_nSelWindowId = current->data(Qt::UserRole).toInt();
        m_strSelWindowName = current->text();
        // Without a current item there is no window to show: window id 0 is none.
        m_pComposited->ShowCompositedImage(WindowList_OneWindow, { m_nSelWindowId });
    }
    ui->stackedWidget->setCurrentWidget(ui->pageView);
}

// A check that passes asks the engine to draw the same choice again; one that fails refills the
// list, so the rows match the windows present now.
void DlgLockWindow::onTimerOut()
{
    WindowListManger* windows = WindowListManger::instance();
    if (m_nMode == WINDOW_MODLE_ONE) {
        if (windows->chechWindowVisible({ m_nSelWindowId }, true))
            m_pComposited->ShowCompositedImage(WindowList_OneWindow, { m_nSelWindowId });
        else
            initWindowList();
        return;
    }
    if (!windows->chechWindowVisible(m_lstCheckedIds, false))
        initWindowList();
    else
        m_pComposited->ShowCompositedImage(m_nMode, m_lstCheckedIds);
}

// Stores the record flag, mode and ids before accept() ends the dialog, so code reacting to its
// result finds them in RecordParameter. In the tick modes the ids are read straight from the
// boxes, and no ticks store an empty list.
void DlgLockWindow::onAccept()
{
    RecordParameter* params = RecordParameter::instance();
    params->setWindowRecord(true);
    params->setWindowModle(WindowModle(m_nMode));
    QList<int> ids;
    if (m_nMode == WINDOW_MODLE_ONE) {
        ids.append(m_nSelWindowId);
    } else {
        QListWidget* list = ui->listWdgWindow;
        for (int row = 0; row < list->count(); ++row) {
            auto* box = qobject_cast<QCheckBox*>(list->itemWidget(list->item(row)));
            if (box && box->isChecked())
                ids.append(list->item(row)->data(Qt::UserRole).toInt());
        }
    }
    params->setWindowList(ids);
    accept();
}

// Closing the window counts as Cancel, so the choice is not stored.
void DlgLockWindow::closeEvent(QCloseEvent* event)
{
    reject();
    OvDialogBase::closeEvent(event);
}

void DlgLockWindow::changeEvent(QEvent* event)
{
    OvDialogBase::changeEvent(event);
    // The rows stay as they are, since their titles come from the windows, not from translations.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
