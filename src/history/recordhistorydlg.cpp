/*
 * Builds and drives a dialog that narrows a list of saved files by kind and by search text. The
 * combo box and the search field pass their choice on to the list widget, which does the filtering
 * itself. The dialog is kept between shows, so each show hands over the popup colours again and
 * refreshes the list. A language change refills the combo box, and the list's own filter then
 * decides which row is selected.
 */
#include "history/recordhistorydlg.h"

#include "core/utils.h"
#include "framework/ovproductinfo.h"
#include "history/historyfilelistwidget.h"
#include "widgets/formparts.h"
#include "widgets/ovcomboboxviewitemdelegate.h"
#include "widgets/searchedit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

// Nests the dialog, two frames and then three rows: the filter bar, the list and the buttons. Each
// child gets its parent at creation, so Qt's parent chain frees the widgets; this struct only
// points at them.
void Ui_RecordHistoryDlg::setupUi(QDialog* dialog)
{
    using FormParts::layout;
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("RecordHistoryDlg"));
    dialog->resize(592, 451);
    verticalLayout_2 = layout<QVBoxLayout>(dialog, "verticalLayout_2", 0);
    ovDialogExClient = FormParts::frame(dialog, "ovDialogExClient");
    verticalLayout_3 = layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_3", 0);
    femContent = FormParts::frame(ovDialogExClient, "femContent");
    verticalLayout = layout<QVBoxLayout>(femContent, "verticalLayout", 0);

    frmListTop = FormParts::frame(femContent, "frmListTop");
    horizontalLayout_2 = layout<QHBoxLayout>(frmListTop, "horizontalLayout_2", 0);
    label = FormParts::label(frmListTop, "label");
    horizontalLayout_2->addWidget(label);
    cmbType = new QComboBox(frmListTop);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    horizontalLayout_2->addWidget(cmbType);
    // The expanding spacer takes the spare width, which keeps the kind box at the left and the
    // search field at the right.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer);
    lblSearch = FormParts::label(frmListTop, "lblSearch");
    horizontalLayout_2->addWidget(lblSearch);
    lineEdit = new SearchEdit(frmListTop);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    horizontalLayout_2->addWidget(lineEdit);
    verticalLayout->addWidget(frmListTop);

    lstFile = new HistoryFileListWidget(femContent);
    lstFile->setObjectName(QStringLiteral("lstFile"));
    lstFile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstFile->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstFile->setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalLayout->addWidget(lstFile);

    frmRcBtn = FormParts::frame(femContent, "frmRcBtn");
    horizontalLayout_3 = layout<QHBoxLayout>(frmRcBtn, "horizontalLayout_3", 0);
    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_3->addItem(horizontalSpacer_2);
    btnReRecord = new QToolButton(frmRcBtn);
    btnReRecord->setObjectName(QStringLiteral("btnReRecord"));
    horizontalLayout_3->addWidget(btnReRecord);
    horizontalSpacer_3 = new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    horizontalLayout_3->addItem(horizontalSpacer_3);
    btnRemoveAll = new QToolButton(frmRcBtn);
    btnRemoveAll->setObjectName(QStringLiteral("btnRemoveAll"));
    horizontalLayout_3->addWidget(btnRemoveAll);
    verticalLayout->addWidget(frmRcBtn);

    verticalLayout_3->addWidget(femContent);
    verticalLayout_2->addWidget(ovDialogExClient);
    retranslateUi(dialog);
}

// Sets only the fixed texts and can run again at any time after setupUi(). The combo box rows are
// not among them: initCombobox() makes those.
void Ui_RecordHistoryDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QString());
    label->setText(QCoreApplication::translate("RecordHistoryDlg", "Recording history"));
    lblSearch->setText(QString());
    btnReRecord->setText(QCoreApplication::translate("RecordHistoryDlg", "Record more"));
    btnRemoveAll->setText(QCoreApplication::translate("RecordHistoryDlg", "Remove all"));
}

RecordHistoryDlg::RecordHistoryDlg(QWidget* parent)
    : OvDialogBase(parent)
    , ui(new Ui_RecordHistoryDlg)
{
    ui->setupUi(this);
    // Applies the style sheet now, so colours it sets through the Color properties are known
    // before initCombobox() passes them to the delegate.
    ensurePolished();
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);

    connect(ui->btnRemoveAll, &QToolButton::clicked, ui->lstFile, &HistoryFileListWidget::removeAll);
    connect(ui->btnReRecord, &QToolButton::clicked, this, &RecordHistoryDlg::accept);
    initCombobox();
    connect(ui->lineEdit, &QLineEdit::textChanged, ui->lstFile, &HistoryFileListWidget::search);
    ui->lineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->lstFile->setAttribute(Qt::WA_MacShowFocusRect, false);

    postCreateDerivedDialog(true, false, nullptr);
    Utils::setTopWindowLevel(this, false);
    Utils::setTopWindowLevel(ui->cmbType->view(), false);
}

RecordHistoryDlg::~RecordHistoryDlg()
{
    if (m_pDelegate)
        m_pDelegate->deleteLater();
    // The struct owns no widgets, so this frees only the pointers; the widgets go with the dialog
    // as its children.
    delete ui;
}

void RecordHistoryDlg::initCombobox()
{
    QComboBox* box = ui->cmbType;
    box->clear();
    // The row data holds the kind, and the row order differs from the enum: row 0 gives 3, row 1
    // gives 1, row 2 gives 2 and row 3 gives 0. "Show all" must stay in row 0, which
    // isAddedHistory() selects.
    box->addItem(QIcon(), tr("Show all"), int(HistoryFileType_All));
    box->addItem(QIcon(), tr("Video"), int(HistoryFileType_Video));
    box->addItem(QIcon(), tr("Audio"), int(HistoryFileType_Audio));
    box->addItem(QIcon(), tr("Image"), int(HistoryFileType_Image));

    delete m_pDelegate;
    m_pDelegate = new OvComboboxViewItemDelegate(box);
    applyPopupColours(m_pDelegate);
    box->setItemDelegate(m_pDelegate);
    // Connected after the filling, because adding the first row to an empty box already changes
    // the current index and would start a filter run.
    connect(box, &QComboBox::currentIndexChanged, this, &RecordHistoryDlg::onChangeTypeShow);
}

void RecordHistoryDlg::isAddedHistory()
{
    ui->cmbType->setCurrentIndex(0);
}

void RecordHistoryDlg::onChangeTypeShow(int index)
{
    ui->lstFile->filterByType(ui->cmbType->itemData(index).toInt());
}

void RecordHistoryDlg::showEvent(QShowEvent* event)
{
    OvDialogBase::showEvent(event);
    applyPopupColours(m_pDelegate);
    ui->lstFile->refreshItemStatus();
}

void RecordHistoryDlg::changeEvent(QEvent* event)
{
    OvDialogBase::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    ui->retranslateUi(this);
    // The form leaves the title empty; the window is the product's history window.
    setWindowTitle(OvProductInfo::instance()->productName(QString()));
    // initCombobox() connects again at its end; without this disconnect, each language change
    // would add one more call of the slot per selection.
    disconnect(ui->cmbType, &QComboBox::currentIndexChanged, this, &RecordHistoryDlg::onChangeTypeShow);
    {
        // Refilled without a signal, the box would say "Show all" over a filtered
        // list: it shows the kind the list applies instead.
        QSignalBlocker blocker(ui->cmbType);
        initCombobox();
        // Looks up by kind, not by row: a filter of 0 (pictures) gives row 3. A kind with no row
        // gives -1, and row 0 is used.
        const int shown = ui->cmbType->findData(ui->lstFile->typeFilter());
        ui->cmbType->setCurrentIndex(shown < 0 ? 0 : shown);
    }
}
