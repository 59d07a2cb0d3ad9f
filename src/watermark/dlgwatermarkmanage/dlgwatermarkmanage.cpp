// The manager's frame: construction, the two lists and their rows (select, add,
// delete, rename, reset), Save, Apply and closing, the click guards and the
// effect passes that render the previews.
#include "watermark/dlgwatermarkmanage/dlgwatermarkmanage.h"

#include "core/utils.h"
#include "framework/ovmessagebox.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "watermark/dlgwatermarkmanage/dlgscreeneditwatermark.h"
#include "watermark/dlgwatermarkmanage/watermarkeditorframe.h"
#include "watermark/pickclrdlg/picclrfrm.h"
#include "watermark/shadowsetdlg.h"
#include "watermark/watermarkdatamanage.h"
#include "watermark/wmcustomlistwidget.h"
#include "widgets/formparts.h"
#include "widgets/ovcomboboxviewitemdelegate.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace {
// Bursts of clicks on New, Apply and Change picture act once, this long after the
// last click, and keep the other two from acting meanwhile.
constexpr int kGuardMs = 500;

// Fields not set here keep the defaults of WaterMarkData. The names go through
// DlgWatermarkManage::tr because a free function has no translation context of its own.
WaterMarkData defaultRecord(bool picture)
{
    WaterMarkData d;
    d.m_bPic = picture;
    d.m_strWaterMarkName = picture ? DlgWatermarkManage::tr("Picture Watermark")
                                   : DlgWatermarkManage::tr("Text Watermark");
    return d;
}

} // namespace

// Both working records start as defaults, so each page has a record to edit even before a list row
// has been loaded into it.
DlgWatermarkManage::DlgWatermarkManage(QWidget* parent)
    : OvDialogBase(parent)
    , ui(new Ui_DlgWatermarkManage)
    , m_pngData(defaultRecord(true))
    , m_textData(defaultRecord(false))
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setFocusPolicy(Qt::ClickFocus);
    for (QComboBox* combo : {ui->cbFontName, ui->cbFontSize})
        combo->setItemDelegate(new OvComboboxViewItemDelegate(combo));
    // With combobox-popup:0 the sizes open as a scrolling list, also on styles that would
    // otherwise show a menu laid over the box.
    ui->cbFontSize->setStyleSheet(QStringLiteral("QComboBox{combobox-popup:0;}"));
    for (QWidget* w : {static_cast<QWidget*>(ui->png.spTransparency), static_cast<QWidget*>(ui->text.spTransparency),
                       static_cast<QWidget*>(ui->png.listWidget), static_cast<QWidget*>(ui->text.listWidget)})
        w->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The pages are switched by the three header buttons through onChangeTabPageByBtn, which also
    // keeps Save and Reset in step; visible tabs would go round it.
    ui->tabWidget->tabBar()->hide();
    postCreateDerivedDialog(false, false, nullptr);
    Utils::setTopWindowLevel(this, false);
    // A combo box's popup is a top-level window of its own, so the level set on the dialog does
    // not reach it.
    Utils::setTopWindowLevel(ui->cbFontName->view()->window(), false);
    Utils::setTopWindowLevel(ui->cbFontSize->view()->window(), false);
}

DlgWatermarkManage::~DlgWatermarkManage()
{
    // A row whose name is being edited reports the name when the closing window takes
    // its focus away.
    FormParts::cutFromWindow(this);
    // onWaterMarkNameChenged reads ui, so a name reported after this delete would reach freed
    // memory; hence the cut comes first.
    delete ui;
}

void DlgWatermarkManage::onInitUI()
{
    // The rows' colours come from the skin, known once the dialog is polished.
    ensurePolished();
    for (QComboBox* combo : {ui->cbFontName, ui->cbFontSize}) {
        if (auto* delegate = qobject_cast<OvComboboxViewItemDelegate*>(combo->itemDelegate())) {
            delegate->setTextColorH(m_clrHover);
            delegate->setTextColorN(m_clrNormal);
            delegate->setBacColorH(m_clrBacHover);
            delegate->setBacColorN(m_clrBacNormal);
        }
    }
    ui->png.frmShow->disEnableRectItem();
    ui->text.frmShow->disEnableRectItem();
    ui->frmPicClr->setAlign(true);
    for (QToolButton* b : {ui->btnFontBold, ui->btnFontItalic, ui->btnFontTU, ui->btnFontTS})
        b->setCheckable(true);

    connect(ui->btnClose, &QToolButton::clicked, this, &DlgWatermarkManage::close);
    for (QToolButton* b : {ui->btnUsePng, ui->btnUseText, ui->btnNoWater})
        connect(b, &QToolButton::clicked, this, &DlgWatermarkManage::onChangeTabPage);
    connect(ui->frmPicClr, &PicClrFrm::sigSelColor, this, &DlgWatermarkManage::onSelColor);
    connect(ui->btnFontTS, &QToolButton::clicked, this, &DlgWatermarkManage::onBtnFontTSClicked);
    connect(ui->btnFontTU, &QToolButton::clicked, this, &DlgWatermarkManage::onBtnFontTUClicked);
    connect(ui->btnFontBold, &QToolButton::clicked, this, &DlgWatermarkManage::onBtnFontBoldClicked);
    connect(ui->btnFontItalic, &QToolButton::clicked, this, &DlgWatermarkManage::onBtnFontItalicClicked);
    for (Ui_DlgWatermarkManage::Page* page : {&ui->png, &ui->text}) {
        connect(page->btnAdd, &QToolButton::clicked, this, &DlgWatermarkManage::onBtnAddClicked);
        connect(page->btnDelete, &QToolButton::clicked, this, &DlgWatermarkManage::onBtnDeleteClicked);
        connect(page->btnPreview, &QToolButton::clicked, this, &DlgWatermarkManage::onBtnPreviewClicked);
        connect(page->frmShow, &WatermarkEditorFrame::itemSizeLoaded, this, &DlgWatermarkManage::onItemSizeLoaded);
        connect(page->spTransparency, &QSpinBox::valueChanged, this, &DlgWatermarkManage::onSpTransparency);
        connect(page->btnShadow, &QPushButton::clicked, this, &DlgWatermarkManage::onShowShadowSetDlg);
        // Both pages enter their buttons in one map, so onPosSetClicked can turn the clicked
        // button into a PosMode whichever page it is on. pos[5], for example, is the right button
        // of the middle row on either page and maps to PosRM.
        for (int mode = 0; mode < 9; ++mode) {
            connect(page->pos[mode], &QToolButton::clicked, this, &DlgWatermarkManage::onPosSetClicked);
            m_mapPosBtn.insert(page->pos[mode], mode);
        }
    }
    connect(ui->btnReset, &QToolButton::clicked, this, &DlgWatermarkManage::onBtnResetClicked);
    connect(ui->btnSave, &QToolButton::clicked, this, &DlgWatermarkManage::onBtnSaveClicked);
    connect(ui->btnApply, &QToolButton::clicked, this, &DlgWatermarkManage::onBtnApplyClicked);
    connect(ui->btnPicBrowse, &QToolButton::clicked, this, &DlgWatermarkManage::onBtnPicBrowseClicked);

    m_pTimerAdd = new QTimer(this);
    m_pTimerApply = new QTimer(this);
    m_pTimerBrowse = new QTimer(this);
    // The timers repeat, since they are not made single-shot. A timeout handler therefore has to
    // stop its own timer, as onTimerAdd and onTimerApply do first.
    for (QTimer* timer : {m_pTimerAdd, m_pTimerApply, m_pTimerBrowse})
        timer->setInterval(kGuardMs);
    connect(m_pTimerAdd, &QTimer::timeout, this, &DlgWatermarkManage::onTimerAdd);
    connect(m_pTimerApply, &QTimer::timeout, this, &DlgWatermarkManage::onTimerApply);
    connect(m_pTimerBrowse, &QTimer::timeout, this, &DlgWatermarkManage::onTimerBrowse);

    connect(ui->cbFontName, &QComboBox::currentTextChanged, this, &DlgWatermarkManage::onFontNameIndexChanged);
    connect(ui->cbFontSize, &QComboBox::currentTextChanged, this, &DlgWatermarkManage::onFontSizeIndexChanged);
    connect(ui->textEdit, &QTextEdit::textChanged, this, &DlgWatermarkManage::onWatermarkTextEdited);
    fillFontLists();
    for (QSpinBox* spin : {ui->png.spTransparency, ui->text.spTransparency}) {
        // valueChanged is already connected. Without the blocker, setting 100 would run
        // onSpTransparency as if the user had changed the opacity, before the lists are loaded.
        const QSignalBlocker blocker(spin);
        spin->setRange(0, 100);
        spin->setValue(100);
    }
    onInitWaterMarkListUI();
    // m_pShadowDlg is still null while onInitWaterMarkListUI runs, so code reached from there must
    // not count on it.
    m_pShadowDlg = new ShadowSetDlg(this);
    connect(m_pShadowDlg, &ShadowSetDlg::sigImgChanged, this, &DlgWatermarkManage::onShowShadowChanged);
    ui->textEdit->installEventFilter(this);
}

void DlgWatermarkManage::show()
{
    // While the position editor is open, a request to show the manager goes to the editor instead
    // and leaves the manager as it is.
    if (m_pPosEditor)
        m_pPosEditor->show();
    else
        OvDialogBase::show();
}

// ---- The lists --------------------------------------------------------------------------

void DlgWatermarkManage::onInitWaterMarkListUI()
{
    // Copies the store's list into m_mapKept under the keys 0, 1, 2 and so on, so at first a data
    // index equals a position in the store. The counter then only grows and keys are not reused:
    // with four records the next new row gets 4, and deleting row 2 leaves 0, 1, 3, 4.
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    m_nNextDataIndex = 0;
    ui->png.listWidget->onEditUILoadData(true);
    ui->text.listWidget->onEditUILoadData(false);
    for (const WaterMarkData& record : std::as_const(store->m_lstWaterMark))
        m_mapKept.insert(m_nNextDataIndex++, record);
    const int current = store->m_nCurIndex;
    // An index outside the list becomes -1, which later matches no kept record, so
    // replaceStoreList then leaves no watermark current.
    m_nOpenCurDataIndex = current >= 0 && current < store->m_lstWaterMark.size() ? current : -1;

    QToolButton* header = ui->btnNoWater;
    if (current != -1) {
        const WaterMarkData record = current < store->m_lstWaterMark.size() ? store->m_lstWaterMark.at(current)
                                                                            : WaterMarkData();
        if (record.m_bPic) {
            // The page that opens first counts as loaded. The other one is filled below as well,
            // but onChangeTabPage loads it once more on its first visit.
            m_bPngLoaded = true;
            header = ui->btnUsePng;
        } else {
            m_bTextLoaded = true;
            header = ui->btnUseText;
        }
    }
    onChangeTabPageByBtn(header);
    onUILoadWaterMarkData(ui->png.listWidget->getCurDataIndex());
    onUILoadWaterMarkData(ui->text.listWidget->getCurDataIndex());
    // Connected only after the lists are filled and read, so their signals during loading cannot
    // store a half-loaded working record.
    for (WMCustomListWidget* list : {ui->png.listWidget, ui->text.listWidget}) {
        connect(list, &WMCustomListWidget::sigPopViewListItemClicked, this,
                &DlgWatermarkManage::onPopViewListItemClicked);
        connect(list, &WMCustomListWidget::sgWaterMarkNameChenged, this, &DlgWatermarkManage::onWaterMarkNameChenged);
    }
    // Data indexes 0 and 1 are the fixed first picture and first text row; onBtnDeleteClicked
    // refuses them too.
    ui->png.btnDelete->setEnabled(ui->png.listWidget->getCurDataIndex() != 0);
    ui->text.btnDelete->setEnabled(ui->text.listWidget->getCurDataIndex() != 1);
}

bool DlgWatermarkManage::isPngPage() const
{
    return ui->tabWidget->currentWidget() == ui->tabPng;
}

Ui_DlgWatermarkManage::Page& DlgWatermarkManage::curPage()
{
    return isPngPage() ? ui->png : ui->text;
}

WaterMarkData& DlgWatermarkManage::curRecord()
{
    // Gives the working copy, not the kept record. Edits made through it reach m_mapKept later, in
    // commitWorkingRecords, onTimerAdd or onPopViewListItemClicked.
    return isPngPage() ? m_pngData : m_textData;
}

void DlgWatermarkManage::onChangeTabPage()
{
    auto* button = qobject_cast<QToolButton*>(sender());
    // The clicked button is known only from sender(), so a plain call of this slot does nothing.
    if (!button)
        return;
    onChangeTabPageByBtn(button);
    if (button == ui->btnUsePng && !m_bPngLoaded) {
        m_bPngLoaded = true;
        onUILoadWaterMarkData(m_pngData);
    } else if (button == ui->btnUseText && !m_bTextLoaded) {
        m_bTextLoaded = true;
        onUILoadWaterMarkData(m_textData);
    }
}

void DlgWatermarkManage::onChangeTabPageByBtn(QToolButton* button)
{
    ui->btnUsePng->setChecked(button == ui->btnUsePng);
    ui->btnUseText->setChecked(button == ui->btnUseText);
    ui->btnNoWater->setChecked(button == ui->btnNoWater);
    if (button == ui->btnUsePng)
        ui->tabWidget->setCurrentWidget(ui->tabPng);
    else if (button == ui->btnUseText)
        ui->tabWidget->setCurrentWidget(ui->tabText);
    else
        ui->tabWidget->setCurrentWidget(ui->tabNo);
    // The page without a watermark has nothing to save or reset, so both buttons are hidden there
    // and only Apply remains.
    const bool editing = button != ui->btnNoWater;
    ui->btnReset->setVisible(editing);
    ui->btnSave->setVisible(editing);
    // Must follow the page switch, because isChangedCurEdit decides by the visible tab which
    // working record to compare.
    if (editing)
        updateSaveReset();
}

void DlgWatermarkManage::onPopViewListItemClicked(int index, QString, int oldIndex)
{
    auto* list = qobject_cast<WMCustomListWidget*>(sender());
    // The sending list tells which page is meant; without a sender the visible page is taken.
    const bool picture = list ? list == ui->png.listWidget : isPngPage();
    // Has to happen before the new row is loaded into the form, or the edits of the row being left
    // would be lost. An oldIndex of -1 means there was no such row. The Save button's state serves
    // as the sign that there are changes.
    if (oldIndex != -1 && ui->btnSave->isEnabled())
        m_mapKept[oldIndex] = picture ? m_pngData : m_textData;
    onUILoadWaterMarkData(index);
    (picture ? ui->png : ui->text).btnDelete->setEnabled(index != (picture ? 0 : 1));
}

// The name goes into the working copy only; commitWorkingRecords carries it over to the kept
// record.
void DlgWatermarkManage::onWaterMarkNameChenged(QString name)
{
    auto* list = qobject_cast<WMCustomListWidget*>(sender());
    const bool picture = list ? list == ui->png.listWidget : isPngPage();
    (picture ? m_pngData : m_textData).m_strWaterMarkName = name;
}

void DlgWatermarkManage::restartGuard(QTimer* own, const QTimer* other1, const QTimer* other2)
{
    // A click is dropped, not queued, while one of the other two actions is waiting. Otherwise the
    // wait starts afresh: clicks on New at 0, 200 and 400 ms add one row, at about 900 ms.
    if (other1->isActive() || other2->isActive())
        return;
    own->stop();
    own->start(kGuardMs);
}

void DlgWatermarkManage::onBtnAddClicked()
{
    restartGuard(m_pTimerAdd, m_pTimerApply, m_pTimerBrowse);
}

void DlgWatermarkManage::onTimerAdd()
{
    m_pTimerAdd->stop();
    const bool picture = isPngPage();
    Ui_DlgWatermarkManage::Page& page = curPage();
    // The form is about to be filled with the new record, so the edits of the current row are
    // moved to m_mapKept first. isCanSaveCurEdit comes before that copy because it puts an emptied
    // text back into the record.
    if (isChangedCurEdit()) {
        isCanSaveCurEdit();
        const int current = page.listWidget->getCurDataIndex();
        if (current != -1)
            m_mapKept[current] = curRecord();
    }
    // The new record is not put into m_mapKept here. Until it is committed its row has no kept
    // record, which isChangedCurEdit treats as a case of its own.
    WaterMarkData record;
    record.m_bPic = picture;
    // The number is the data index, not a count of rows: with m_nNextDataIndex at 4 the name
    // becomes "Text Watermark 4", however many rows were deleted.
    record.m_strWaterMarkName = (picture ? tr("Picture Watermark") : tr("Text Watermark"))
                                + QStringLiteral(" %1").arg(m_nNextDataIndex);
    page.listWidget->addCheckBoxItem(m_nNextDataIndex, record.m_strWaterMarkName, true, 3);
    if (!picture)
        page.listWidget->setCurItemNameEditing();
    ++m_nNextDataIndex;
    onUILoadWaterMarkData(record);
    page.btnDelete->setEnabled(true);
    // Goes straight on to choosing the picture, without a second wait on the browse timer.
    if (picture)
        onTimerBrowse();
}

void DlgWatermarkManage::onBtnDeleteClicked()
{
    // A pending New will still read and store the current row, so the row must not be deleted
    // under it.
    if (m_pTimerAdd->isActive())
        return;
    Ui_DlgWatermarkManage::Page& page = curPage();
    const int index = page.listWidget->getCurDataIndex();
    if (index == -1 || index == (isPngPage() ? 0 : 1))
        return;
    // Copied out before the erase, which invalidates the iterator. A row that was never kept
    // leaves the path empty, and dropPicture ignores that.
    QString picture;
    const auto kept = m_mapKept.constFind(index);
    if (kept != m_mapKept.constEnd()) {
        if (kept->m_bPic)
            picture = kept->m_strWaterMarkPath;
        m_mapKept.erase(kept);
    }
    page.listWidget->onRemoveItem(index);
    dropPicture(picture);
}

void DlgWatermarkManage::onBtnResetClicked()
{
    // Goes back to the kept record, which can hold edits not yet saved to the store, for instance
    // from an earlier change of rows. A row without a kept record falls back to the defaults.
    const bool picture = isPngPage();
    WaterMarkData record = defaultRecord(picture);
    const int index = curPage().listWidget->getCurDataIndex();
    const auto kept = m_mapKept.constFind(index);
    if (kept != m_mapKept.constEnd())
        record = *kept;
    curPage().listWidget->setCurItemText(record.m_strWaterMarkName);
    onUILoadWaterMarkData(record);
}

// ---- Change tests, Save, Apply, closing -------------------------------------------------

bool DlgWatermarkManage::isCanSaveCurEdit()
{
    // An empty text is not accepted: the last text returns to both the box and the record. The
    // record is set by hand because the blocker keeps onWatermarkTextEdited from running. The
    // result is true in either case, so callers use this for its effect.
    if (!isPngPage() && ui->textEdit->toPlainText().isEmpty()) {
        {
            const QSignalBlocker blocker(ui->textEdit);
            ui->textEdit->setPlainText(m_strLastText);
        }
        m_textData.m_strWatermarkText = m_strLastText;
    }
    return true;
}

bool DlgWatermarkManage::isChangedCurEdit() const
{
    if (ui->tabWidget->currentWidget() == ui->tabPng) {
        const int index = ui->png.listWidget->getCurDataIndex();
        if (index == -1)
            return false;
        const auto kept = m_mapKept.constFind(index);
        // A picture row that was never kept counts as changed at once.
        return kept == m_mapKept.constEnd() || *kept != m_pngData;
    }
    const int index = ui->text.listWidget->getCurDataIndex();
    const auto kept = m_mapKept.constFind(index);
    if (kept != m_mapKept.constEnd())
        return *kept != m_textData;
    // A new text row counts as changed only when the box holds some text. With no row selected the
    // index is -1, which is never a key, so the answer is false.
    return index != -1 && !ui->textEdit->toPlainText().isEmpty();
}

bool DlgWatermarkManage::isChangedEditForAll() const
{
    const QList<WaterMarkData>& stored = WaterMarkDataManage::instance()->m_lstWaterMark;
    // Compares the kept records in key order with the store by position. After deleting key 1 of
    // three and adding key 3, the sizes match again, but position 1 now compares key 2 with the
    // old second record. Working copies are not looked at, so a caller that needs them counted
    // calls commitWorkingRecords first, as closeEvent does.
    if (stored.size() != m_mapKept.size())
        return true;
    int i = 0;
    for (auto it = m_mapKept.constBegin(); it != m_mapKept.constEnd(); ++it, ++i) {
        if (it.value() != stored.at(i))
            return true;
    }
    return false;
}

void DlgWatermarkManage::updateSaveReset()
{
    // Save depends on the whole list, Reset only on the row being edited, so one can be enabled
    // without the other.
    ui->btnSave->setEnabled(isChangedEditForAll());
    ui->btnReset->setEnabled(isChangedCurEdit());
}

// Keeps both pages' records, whichever page is visible, as each page has its own current row and
// working copy.
void DlgWatermarkManage::commitWorkingRecords()
{
    // A list without rows has no record to keep the working copy under.
    const int png = ui->png.listWidget->getCurDataIndex();
    if (png != -1)
        m_mapKept[png] = m_pngData;
    const int text = ui->text.listWidget->getCurDataIndex();
    if (text != -1)
        m_mapKept[text] = m_textData;
}

int DlgWatermarkManage::replaceStoreList(int key, bool render)
{
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    store->m_lstWaterMark.clear();
    int position = -1;
    // The map is walked in ascending key order, so gaps close up: with the keys 0, 1, 3 left, key
    // 3 lands at position 2. A key of -1 or of a deleted row is not met and position stays -1.
    for (auto it = m_mapKept.constBegin(); it != m_mapKept.constEnd(); ++it) {
        if (it.key() == key)
            position = store->m_lstWaterMark.size();
        store->m_lstWaterMark.append(it.value());
    }
    // The stored index, the menu and the picture a recording stamps must keep naming
    // the same watermark: positions shift when rows before it were deleted, and its
    // own record may have been edited.
    store->m_nCurIndex = position;
    OvSettings::instance()->setApplicationParam(QStringLiteral("WatermarkIndex"), position);
    if (render) {
        if (position == -1)
            QFile::remove(WaterMarkDataManage::getWaterMarkPngSavePath(true, QStringLiteral("CurWaterMarkImg"),
                                                                      QStringLiteral("png")));
        else
            store->saveCurWaterMarkEditImg(position);
    }
    return position;
}

void DlgWatermarkManage::onSaveAllData()
{
    // The order matters: an emptied text has to be restored before the working copies are
    // committed, or the empty one would be stored.
    isCanSaveCurEdit();
    commitWorkingRecords();
    // Saving does not choose the edited row. The watermark that was current when the dialog opened
    // stays current, at its new position.
    replaceStoreList(m_nOpenCurDataIndex, true);
}

void DlgWatermarkManage::onBtnSaveClicked()
{
    onSaveAllData();
    m_bSaved = true;
    // Store, kept records and working copies agree now, so both buttons go off without a new
    // comparison.
    ui->btnSave->setEnabled(false);
    ui->btnReset->setEnabled(false);
}

void DlgWatermarkManage::onBtnApplyClicked()
{
    restartGuard(m_pTimerApply, m_pTimerAdd, m_pTimerBrowse);
}

void DlgWatermarkManage::onTimerApply()
{
    m_pTimerApply->stop();
    isCanSaveCurEdit();
    // The canvas may still show the picture from before the running pass. onApplyImgEditParamDelay
    // restarts the apply timer when the pass ends, and this function then runs again from the top.
    if (m_bPassRunning) {
        m_bApplyAfterPass = true;
        return;
    }
    commitWorkingRecords();
    if (!m_bUseAppliedIndex) {
        // Closing with Yes: the list is kept, the current watermark stays current.
        replaceStoreList(m_nOpenCurDataIndex, true);
        accept();
        return;
    }
    // Choosing no watermark still stores the edited list; only the current index becomes -1.
    if (ui->tabWidget->currentWidget() == ui->tabNo) {
        m_nAppliedIndex = -1;
        replaceStoreList(-1, true);
        accept();
        return;
    }
    Ui_DlgWatermarkManage::Page& page = curPage();
    const int index = page.listWidget->getCurDataIndex();
    QImage image = page.frmShow->getEditItemThumbDraw();
    if (image.isNull()) {
        // Nothing to show: no stale picture may stay behind for the recordings.
        QFile::remove(WaterMarkDataManage::getWaterMarkPngSavePath(true, QStringLiteral("CurWaterMarkImg"),
                                                                  QStringLiteral("png")));
    } else {
        // The image is a local variable, so the call has to be done with it before this function
        // returns.
        WaterMarkDataManage::instance()->onSaveImgEditedThread(&image, this);
    }
    if (index == -1) {
        accept();
        return;
    }
    // The picture was already written from the canvas above, so no second rendering is asked for.
    // The result is a position, not the data index: with the keys 0, 1, 3, 5, applying 5 gives 3.
    m_nAppliedIndex = replaceStoreList(index, false);
    accept();
}

void DlgWatermarkManage::closeEvent(QCloseEvent* event)
{
    // A waiting click must act or lapse before the window goes. This also stops a second close
    // while the apply timer started by a Yes is still running.
    if (m_pTimerAdd->isActive() || m_pTimerApply->isActive() || m_pTimerBrowse->isActive()) {
        event->ignore();
        return;
    }
    // A close already answered waits for the running effect pass: a second one is the
    // same close. Asking again would let a Yes store the list after the pass has
    // rejected the dialog, which then finishes twice.
    if (m_bRejectAfterPass) {
        event->ignore();
        return;
    }
    // isChangedEditForAll sees only kept records, so edits still in the working copies would
    // otherwise be lost without a question. The store itself is untouched, which is why No can
    // simply drop everything.
    commitWorkingRecords();
    if (isChangedEditForAll()) {
        OvMessageBox box(this);
        Utils::setTopWindowLevel(&box, false);
        box.setLabelInfo(tr("You have changed some settings. Do you want to save the changes before exiting?"));
        box.setMsgTitle(OvProductInfo::instance()->productName());
        box.setIcon(4);
        box.setWindowModality(Qt::WindowModal);
        box.setButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.adjustSize();
        box.show();
        const int answer = box.exec();
        if (answer == QMessageBox::Cancel) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Yes) {
            // The close hides the dialog; the apply timer stores the list and
            // finishes it as accepted.
            m_bUseAppliedIndex = false;
            m_pTimerApply->start(kGuardMs);
            event->accept();
            return;
        }
    }
    // Reached after No or when nothing changed: the owner is told not to take over
    // m_nAppliedIndex.
    m_bUseAppliedIndex = false;
    if (!m_bPassRunning) {
        reject();
        event->accept();
        return;
    }
    // The running pass still uses the dialog, so the rejection is left to
    // onApplyImgEditParamDelay, which performs it once its loop has ended.
    m_bRejectAfterPass = true;
    event->ignore();
}

void DlgWatermarkManage::keyPressEvent(QKeyEvent* event)
{
    // Escape goes through close, so the checks and the question in closeEvent apply to it. Other
    // keys do not reach the base class; there, Enter could press a default button.
    if (event->key() == Qt::Key_Escape && !m_pPosEditor) {
        close();
        return;
    }
    event->ignore();
}

bool DlgWatermarkManage::eventFilter(QObject* watched, QEvent* event)
{
    // Signals are not blocked here, unlike in isCanSaveCurEdit, so onWatermarkTextEdited runs for
    // the restored text. The event itself still goes on to the base.
    if (watched == ui->textEdit && event->type() == QEvent::FocusOut && ui->textEdit->toPlainText().isEmpty())
        ui->textEdit->setPlainText(m_strLastText);
    return OvDialogBase::eventFilter(watched, event);
}

void DlgWatermarkManage::dropPicture(const QString& path)
{
    // Only the watermark folder's own copies: a record may name the user's file itself
    // (when copying it failed), and that is never ours to delete.
    const QString folder = QFileInfo(WaterMarkDataManage::getWaterMarkDataSavePath(false)).absolutePath();
    if (path.isEmpty() || QFileInfo(path).absolutePath() != folder || m_lstDroppedPictures.contains(path))
        return;
    // The file is only noted. If the dialog closes without saving, the store's list still names it
    // and it must stay.
    m_lstDroppedPictures << path;
}

void DlgWatermarkManage::removeDroppedPictures()
{
    const QList<WaterMarkData>& stored = WaterMarkDataManage::instance()->m_lstWaterMark;
    for (const QString& path : std::as_const(m_lstDroppedPictures)) {
        // The check uses the store's final list, not the kept records, so a picture deleted here
        // but never saved as deleted survives. Text records do not count, even if they carry a
        // path.
        const bool named = std::any_of(stored.cbegin(), stored.cend(), [&path](const WaterMarkData& d) {
            return d.m_bPic && d.m_strWaterMarkPath == path;
        });
        if (!named)
            WaterMarkDataManage::removeWaterMarkPngPath(path);
    }
    m_lstDroppedPictures.clear();
}

// ---- Effect passes ----------------------------------------------------------------------

void DlgWatermarkManage::onApplyImgEditParam(bool bShowDlg, bool bSaveImg)
{
    requestEffectPass(isPngPage(), bShowDlg, bSaveImg);
}

void DlgWatermarkManage::requestEffectPass(bool picturePage, bool bShowDlg, bool bSaveImg)
{
    // The options are shared by both pages and the latest request wins, while the page flags add
    // up until a pass takes them.
    m_bShowDlg = bShowDlg;
    m_bSaveImg = bSaveImg;
    (picturePage ? m_bPassPng : m_bPassText) = true;
    if (m_bPassRunning) {
        m_bPassPending = true;
        return;
    }
    if (m_bRejectAfterPass || m_bApplyAfterPass)
        return;
    // Set before the timer fires, so further requests in the meantime only add their page flag and
    // are served by the same pass. The delay lets the calling slot finish its edit first.
    m_bPassRunning = true;
    QTimer::singleShot(1, this, &DlgWatermarkManage::onApplyImgEditParamDelay);
}

void DlgWatermarkManage::onApplyImgEditParamDelay()
{
    m_bPassRunning = true;
    do {
        // The flags are taken and cleared before the work, so a request arriving during it is not
        // wiped out. If the picture page asks while the text page is being rendered, the loop goes
        // round once more for the picture page alone.
        m_bPassPending = false;
        const bool png = m_bPassPng;
        const bool text = m_bPassText;
        m_bPassPng = m_bPassText = false;
        if (png)
            runEffectPass(true, m_bShowDlg, m_bSaveImg);
        if (text)
            runEffectPass(false, m_bShowDlg, m_bSaveImg);
    } while (m_bPassPending);
    m_bPassRunning = false;
    // A close or an apply that had to wait is carried out only now, with m_bPassRunning already
    // false; a waiting close goes before a waiting apply. Each flag is cleared first so that it
    // acts once.
    if (m_bRejectAfterPass) {
        m_bRejectAfterPass = false;
        reject();
    } else if (m_bApplyAfterPass) {
        m_bApplyAfterPass = false;
        restartGuard(m_pTimerApply, m_pTimerAdd, m_pTimerBrowse);
    }
}

void DlgWatermarkManage::runEffectPass(bool picturePage, bool bShowDlg, bool bSaveImg)
{
    Ui_DlgWatermarkManage::Page& page = picturePage ? ui->png : ui->text;
    m_imgEffectBase = page.frmShow->getOrgItemThumbDraw();
    // Without a picture on the canvas there is nothing to place or preview, so those controls are
    // disabled and the pass ends.
    const bool hasImage = !m_imgEffectBase.isNull();
    page.btnPreview->setEnabled(hasImage);
    page.frmPosSet->setEnabled(hasImage);
    if (!hasImage)
        return;
    // A reference, not a copy: the call below receives the address of the live working record.
    WaterMarkData& record = picturePage ? m_pngData : m_textData;
    QImage image = WaterMarkDataManage::instance()->onApplyImgEditParamThread(&record, bSaveImg,
                                                                             bShowDlg ? this : nullptr);
    // When no result comes back, the canvas shows the original picture without effects instead of
    // going blank.
    if (image.isNull())
        image = m_imgEffectBase;
    page.frmShow->setItemThumbDraw(image);
}

void DlgWatermarkManage::onApplyImgEditParamThread(bool bShowDlg, bool bSaveImg)
{
    // Renders the visible page at once on the calling thread, despite the name. It bypasses the
    // running and pending flags, so it is not merged with requested passes.
    runEffectPass(isPngPage(), bShowDlg, bSaveImg);
}
