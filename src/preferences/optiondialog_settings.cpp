// The preferences dialog's bond with the settings: loading the controls,
// saving them, restoring the defaults into them and telling whether anything
// the user would miss was changed.
#include "preferences/optiondialog.h"

#include "core/recordparameter.h"
#include "core/utils.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"
#include "preferences/framemasshotcut.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// The item whose data equals value, or -1.
int indexOfData(const QComboBox* combo, int value)
{
    return combo->findData(value);
}

// The fallback here is a row number, not a data value, unlike in fillFormats. With rows holding
// 10, 20 and 30, value 20 selects row 1, while value 25 is not found and selects row 0 when the
// fallback is 0.
void selectData(QComboBox* combo, int value, int fallback)
{
    const int index = indexOfData(combo, value);
    combo->setCurrentIndex(index >= 0 ? index : fallback);
}

// Fills a format combo with (text, format) items and selects the stored
// format; one missing from the list selects the fallback format.
void fillFormats(QComboBox* combo, const QList<QPair<const char*, int>>& items, int stored, int fallbackFormat)
{
    // clear() and the first addItem() both move the current index, to -1 and then to 0, and each
    // move would emit a change signal. The blocker lives to the end of the function, so the final
    // selection is silent too.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const auto& [text, format] : items)
        combo->addItem(QString::fromLatin1(text), format);
    const int index = indexOfData(combo, stored);
    // The fallback is looked up by its data as well, so it holds wherever that format stands in
    // the list. If neither format is present the index becomes -1 and nothing is selected.
    combo->setCurrentIndex(index >= 0 ? index : indexOfData(combo, fallbackFormat));
}

// currentData() is invalid when the combo has no selection or the item carries no data. Callers
// pass the stored setting as the fallback, so saving from an empty combo writes the old value back
// instead of 0.
int dataOf(const QComboBox* combo, int fallback)
{
    const QVariant data = combo->currentData();
    return data.isValid() ? data.toInt() : fallback;
}

} // namespace

// Copies the stored settings into the controls and ends by noting the combo rows that
// querySavingModification later compares with. The combos for quality and frame rate are not
// filled here, so their items and item data must be in place before this runs.
bool OptionDialog::init()
{
    RecordParameter* rp = RecordParameter::instance();
    m_bLoading = true;

    // The two colours are held in members, not in a control. onSave writes them back from there.
    m_clrNormal = rp->getMouseNormalColor();
    m_clrClick = rp->getMouseClickColor();
    setMouseChecked(rp->getMouseclick());
    ui->chbCursor->setChecked(rp->isMouseEnable());
    // Set by hand because setChecked emits no toggled signal when the state stays the same, so a
    // connected slot could not be relied on for the first load.
    ui->frmMouseContent->setEnabled(ui->chbCursor->isChecked());
    ui->chbIndicate->setChecked(rp->isMouseAlwaysShow());
    initSelectColorBtn();

    ui->chbBeep->setChecked(rp->isBeep());
    ui->chbCountdown->setChecked(rp->isCountDown());
    ui->chbFollowTheme->hide();
    ui->chbFollowTheme->setChecked(rp->isFollowTheme());
    ui->chbShowBoundary->setChecked(rp->isShowBoundary());
    ui->chbHideFloatBar->setChecked(rp->isHideFloat());
    ui->chbMoveRegion->setChecked(rp->getMoveRegion());
    ui->chbHideIcon->setChecked(rp->isHideDesktop());
    ui->chbAutoHide->setChecked(rp->isHideTaskbar());
    ui->chbHidePannel->setChecked(rp->isHideMainWhenScreenshot());
    // The sense is reversed: the box asks for a preview, the setting says to save without one. A
    // stored auto save of true leaves the box unchecked, and onSave negates it again.
    ui->chbAutoPerview->setChecked(!rp->isAutoSave());
    ui->chbOnlyMini->setChecked(rp->isMini());
    ui->chbExcludeFloatBar->setChecked(rp->isExcludeFloatBar());
    (rp->isCloseWhenClose() ? ui->rdbExit : ui->rdbMinimize)->setChecked(true);

    {
        // The inner scope ends the blocking right after the selection, so later changes of the
        // type emit signals again.
        const QSignalBlocker block(ui->cbType);
        ui->cbType->clear();
        ui->cbType->addItem(QStringLiteral("MOV"), RP_FMT_MOV);
        ui->cbType->addItem(QStringLiteral("MP4"), RP_FMT_MP4);
        ui->cbType->addItem(QStringLiteral("M4V"), RP_FMT_M4V);
        ui->cbType->addItem(QStringLiteral("Gif"), RP_FMT_GIF);
        selectData(ui->cbType, rp->usedVideoFmt(), 0);
    }
    // The selection above was made with signals blocked, so the handler is called directly, once,
    // with the final row.
    onCheckIsSupport(ui->cbType->currentIndex());

    fillFormats(ui->cbAudioFormat,
                {{"MP3", RP_FMT_MP3}, {"M4A", RP_FMT_M4A}, {"WMA", RP_FMT_WMA}, {"CAF", RP_FMT_CAF},
                 {"FLAC", RP_FMT_FLAC}, {"OGG", RP_FMT_OGG}, {"OPUS", RP_FMT_OPUS}},
                rp->usedAudioFmt(), RP_FMT_MP3);
    fillFormats(ui->cmbImgFormat,
                {{"PNG", RP_FMT_PNG}, {"JPG/JPEG", RP_FMT_JPG}, {"BMP", RP_FMT_BMP}, {"GIF", RP_FMT_GIF},
                 {"TIFF", RP_FMT_TIFF}},
                rp->usedImgFmt(), RP_FMT_PNG);

    ui->edtSaveFile->setText(Utils::getVideoOutputPath());
    ui->edtSnapshotFile->setText(Utils::getSnapshotPath());

    selectData(ui->cbVideoQuality, rp->getVideoQuality(), 0);
    selectData(ui->cbAudioQuality, rp->getAudioQuality(), 0);
    {
        // Choosing the stored rate must not look like a change made by the user, hence the blocker
        // around this one call.
        const QSignalBlocker block(ui->cbVideoFrameRate);
        selectData(ui->cbVideoFrameRate, rp->getVideoFrameRate(), 0);
    }

    ui->chbAutoUpdates->setChecked(OvSettings::instance()->appAutoUpdateEnabled());
    ui->chbUpdateOnExit->setEnabled(ui->chbAutoUpdates->isChecked());

    // Taken after all the selections above, since a combo moved later would count as changed. The
    // slots are 0 for video quality, 1 for video type, 2 for frame rate and 3 for image format;
    // querySavingModification relies on the same order.
    m_nOrigAudioFormatIndex = ui->cbAudioFormat->currentIndex();
    m_nOrigIndexes[0] = ui->cbVideoQuality->currentIndex();
    m_nOrigIndexes[1] = ui->cbType->currentIndex();
    m_nOrigIndexes[2] = ui->cbVideoFrameRate->currentIndex();
    m_nOrigIndexes[3] = ui->cmbImgFormat->currentIndex();
    return true;
}

// Writes the controls to the settings without checking whether they changed. Combos go through
// dataOf with the stored value as fallback, so one without a selection keeps its setting.
void OptionDialog::onSave()
{
    RecordParameter* rp = RecordParameter::instance();
    Utils::setVideoOutputPath(ui->edtSaveFile->text());
    Utils::setSnapshotPath(ui->edtSnapshotFile->text());
    OvSettings::instance()->setAppAutoUpdateEnabled(ui->chbAutoUpdates->isChecked());

    // A container with no codec the engine offers keeps the stored codec.
    const auto codec = RP_CodecType(dataOf(ui->cbVideoCodec, rp->getVideoCodecType()));
    // Frame rate, codec and quality are stored by one call, so a combo without usable data still
    // has to supply a value. That is why the stored one is passed along.
    rp->setVideoOpt(dataOf(ui->cbVideoFrameRate, rp->getVideoFrameRate()), codec,
                    RP_CodecQuality(dataOf(ui->cbVideoQuality, rp->getVideoQuality())));
    rp->setUsedVideoFmt(RP_Format(dataOf(ui->cbType, rp->usedVideoFmt())));
    rp->setUsedAudioFmt(RP_Format(dataOf(ui->cbAudioFormat, rp->usedAudioFmt())));
    rp->setAudioQuality(RP_CodecQuality(dataOf(ui->cbAudioQuality, rp->getAudioQuality())));

    rp->setMouseRecorder(ui->chbCursor->isChecked());
    rp->setMouseShow(ui->chbIndicate->isChecked());
    rp->setMouseColor(m_clrClick, m_clrNormal);
    rp->setMouseClick(RP_MouseClick(mouseClickOfButtons()));

    rp->setMoveRegion(ui->chbMoveRegion->isChecked());
    rp->setAutoSave(!ui->chbAutoPerview->isChecked());
    rp->setMini(ui->chbOnlyMini->isChecked());
    rp->setExcludeFloatBar(ui->chbExcludeFloatBar->isChecked());
    rp->setBeep(ui->chbBeep->isChecked());
    rp->setHideFloat(ui->chbHideFloatBar->isChecked());
    rp->setHideDesktop(ui->chbHideIcon->isChecked());
    rp->setHideTaskbar(ui->chbAutoHide->isChecked());
    rp->setHideMainWhenScreenshot(ui->chbHidePannel->isChecked());
    rp->setCountDown(ui->chbCountdown->isChecked());
    rp->setShowBoundary(ui->chbShowBoundary->isChecked());
    // One radio button is enough: the two exclude each other, so an unchecked rdbExit means
    // minimize.
    rp->setCloseWhenClose(ui->rdbExit->isChecked());

    rp->setUsedImgFmt(RP_Format(dataOf(ui->cmbImgFormat, rp->usedImgFmt())));
    // The row number itself is stored, 0 to 2 for the three items of setupRecording, which carry
    // no data. Reordering those items would change the meaning of saved settings.
    rp->setRetinaMode(ui->cmbRetina->currentIndex());
    rp->setFollowTheme(ui->chbFollowTheme->isChecked());
    // Only a change is written: the switch is hidden, and a stored mode other than
    // 1 or 3 stays as it is.
    if (ui->chbUpdateOnExit->isChecked() != (OvSettings::instance()->updateMode() == 3))
        OvSettings::instance()->setUpdateMode(ui->chbUpdateOnExit->isChecked() ? 3 : 1);
}

// Puts the defaults into the controls and the two colour members. No RecordParameter setter is
// called here; those values reach it through onSave.
void OptionDialog::onRestor()
{
    const QString white = QStringLiteral("background-color:%1").arg(QStringLiteral("#ffffff"));
    ui->btnClick2->setChecked(true);
    ui->btnClickChoose->setStyleSheet(white);
    ui->btnArea1->setChecked(true);
    ui->btnAreaChoose->setStyleSheet(white);
    // onSave stores these members and not the checked swatches, so both have to be reset together.
    m_clrNormal = QColor(QStringLiteral("#d9252b"));
    m_clrClick = QColor(QStringLiteral("#ffb517"));
    ui->chbCursor->setChecked(true);
    ui->chbIndicate->setChecked(false);
    setMouseChecked(RP_CLICK_NONE);

    // Row 0 is MOV, the first item init adds. The type is reset before the codec because the
    // codecs on offer depend on the container.
    ui->cbType->setCurrentIndex(0);
    ui->cbVideoCodec->setCurrentIndex(0);
    // Chosen by position, so this means the fourth rate in the list and shifts if rates are
    // inserted before it. The qualities below are found by data and do not depend on the order.
    ui->cbVideoFrameRate->setCurrentIndex(3);
    selectData(ui->cbVideoQuality, RP_QUALITY_MIDDLE, 0);
    selectData(ui->cbAudioQuality, RP_QUALITY_HIGH, 0);
    // The current row is the fallback, so the selection stays put if MP3 is not in the list.
    selectData(ui->cbAudioFormat, RP_FMT_MP3, ui->cbAudioFormat->currentIndex());
    ui->edtSaveFile->setText(Utils::getOriginalVideoOutputPath());
    ui->edtSnapshotFile->setText(Utils::getOriginalSnapshotPath());

    ui->chbBeep->setChecked(false);
    ui->chbCountdown->setChecked(true);
    ui->chbShowBoundary->setChecked(true);
    ui->chbHideFloatBar->setChecked(false);
    ui->chbMoveRegion->setChecked(false);
    ui->chbHideIcon->setChecked(false);
    ui->chbAutoHide->setChecked(false);
    ui->chbHidePannel->setChecked(true);
    ui->chbAutoPerview->setChecked(true);
    // The update switches are hidden (no update service here): a restore the user
    // cannot see leaves them as stored.
    ui->cmbImgFormat->setCurrentIndex(0);
    ui->chbOnlyMini->setChecked(true);
    ui->chbExcludeFloatBar->setChecked(false);
    ui->rdbMinimize->setChecked(true);
    ui->frmMASShortcut->setDefaulKeyCode(true);
    ui->frmMASShortcut->setCellDisenabled();
    ui->chbFollowTheme->setChecked(false);
}

// Returns No without asking when nothing compared here differs, so No can mean either an untouched
// dialog or a user who declined. Otherwise the user's answer is returned.
int OptionDialog::querySavingModification()
{
    RecordParameter* rp = RecordParameter::instance();
    // Most combos are compared by row with the snapshot from init, the other controls with the
    // live settings. The codec falls back to the stored value, so an empty codec list equals
    // itself and counts as unchanged. The preview box is tested with != because its setting has
    // the opposite sense.
    const bool unchanged =
        ui->edtSaveFile->text() == Utils::getVideoOutputPath()
        && ui->edtSnapshotFile->text() == Utils::getSnapshotPath()
        && ui->cbAudioFormat->currentIndex() == m_nOrigAudioFormatIndex
        && dataOf(ui->cbVideoCodec, rp->getVideoCodecType()) == rp->getVideoCodecType()
        && ui->cbVideoQuality->currentIndex() == m_nOrigIndexes[0]
        && ui->cbVideoFrameRate->currentIndex() == m_nOrigIndexes[2]
        && ui->cmbImgFormat->currentIndex() == m_nOrigIndexes[3]
        && ui->cbType->currentIndex() == m_nOrigIndexes[1]
        && ui->chbBeep->isChecked() == rp->isBeep()
        && ui->chbAutoPerview->isChecked() != rp->isAutoSave()
        && ui->chbCountdown->isChecked() == rp->isCountDown()
        && ui->chbFollowTheme->isChecked() == rp->isFollowTheme()
        && ui->chbShowBoundary->isChecked() == rp->isShowBoundary()
        && ui->chbHideFloatBar->isChecked() == rp->isHideFloat()
        && ui->chbMoveRegion->isChecked() == rp->getMoveRegion()
        && ui->chbHideIcon->isChecked() == rp->isHideDesktop()
        && ui->chbAutoHide->isChecked() == rp->isHideTaskbar()
        && mouseClickOfButtons() == rp->getMouseclick()
        && ui->chbExcludeFloatBar->isChecked() == rp->isExcludeFloatBar()
        && ui->chbHidePannel->isChecked() == rp->isHideMainWhenScreenshot()
        && ui->chbCursor->isChecked() == rp->isMouseEnable()
        && ui->chbUpdateOnExit->isChecked() == (OvSettings::instance()->updateMode() == 3)
        && ui->chbOnlyMini->isChecked() == rp->isMini();
    if (unchanged)
        return QMessageBox::No;
    // The stored value comes first and the shown one second, so 0,1 means the box was ticked but
    // not yet saved.
    Log("OptionDialog", 1, "%d,%d", int(rp->isExcludeFloatBar()), int(ui->chbExcludeFloatBar->isChecked()));
    return Utils::showMacWindowMessage(
        MsgQuestion, this, tr("You have changed some settings. Do you want to save the changes before exiting?"),
        MsgBtnYesNoCancel);
}
