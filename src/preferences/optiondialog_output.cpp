// The rules of the Output group (containers, frame rates, codecs, folders)
// and of the Mouse group (click effect, colour swatches).
#include "preferences/optiondialog.h"

#include "core/recordparameter.h"
#include "core/utils.h"
#include "framework/ovcolordialog.h"
#include "framework/ovfileutils.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUrl>

namespace {

// Keeps dependent controls of two groups consistent while the user changes them. Choosing a
// container checks that it is supported and then rebuilds the frame rates and codecs that fit it,
// with signals blocked so that the checks on those lists do not fire meanwhile. A costly codec has
// to be confirmed, and m_nLastCodec holds the one to go back to. Folder rows change after a
// writability test. Colour choices are held in m_clrClick and m_clrNormal, and the swatches are
// marked from these two members.
const char* const kPresetColours[] = {"#d9252b", "#ffb517", "#3788e4"};

// HexRgb writes six digits and leaves out the alpha: red 217, green 37, blue 43 gives
// background-color:#d9252b.
QString swatchStyle(const QColor& colour)
{
    return QStringLiteral("background-color:%1").arg(colour.name(QColor::HexRgb));
}

// Works on a copy, so the row keeps the separators it shows while the callers get forward slashes.
QString rowPath(const QLineEdit* row)
{
    QString path = row->text();
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

// With the default of -1 itemData is invalid and the container number becomes 0.
void OptionDialog::onCheckIsSupport(int nIndxe)
{
    const auto container = RP_Format(ui->cbType->itemData(nIndxe).toInt());
    if (!Utils::suportVidoeType(container)) {
        // Shown before the combo is reset, because the message takes the name of the refused
        // format from its current text.
        Utils::showMacWindowMessage(MsgWarning, this,
                                    tr("We detected your computer system parameters don't support '%1' recording. "
                                       "You can restart the program or use other format to retry.")
                                        .arg(ui->cbType->currentText()),
                                    MsgBtnOk);
        {
            // Without the blocker the reset would enter this slot again through
            // currentIndexChanged.
            const QSignalBlocker block(ui->cbType);
            ui->cbType->setCurrentIndex(0);
        }
        // The lists follow the container now shown, so OK cannot store MOV
        // with the refused container's frame rates and codec.
        fillForContainer(0);
        return;
    }
    fillForContainer(nIndxe);
}

void OptionDialog::fillForContainer(int index)
{
    const auto container = RP_Format(ui->cbType->itemData(index).toInt());
    {
        // clear() and the first addItem() both change the current index, and each change would
        // otherwise call onCheckFrameRate on a half-built list.
        const QSignalBlocker block(ui->cbVideoFrameRate);
        ui->cbVideoFrameRate->clear();
        const auto addRate = [this](int fps) {
            ui->cbVideoFrameRate->addItem(QStringLiteral("%1 fps").arg(fps), fps);
        };
        if (container == RP_FMT_GIF) {
            // While m_bLoading is set a GIF choice comes from the loading of the controls, so the
            // size notice is left out.
            if (!m_bLoading)
                Utils::showMacWindowMessage(MsgWarning, this,
                                            tr("The recorded file size is limited to 400 MB if you choose GIF format."),
                                            MsgBtnOk);
            for (int fps = 3; fps <= 8; ++fps)
                addRate(fps);
            // Index 1 of the rates 3 to 8 is 4 fps.
            ui->cbVideoFrameRate->setCurrentIndex(1);
        } else {
            for (int fps : {20, 24, 25, 30, 60})
                addRate(fps);
            // Index 3 is 30 fps. The rate selected before the rebuild is not kept for either kind
            // of container.
            ui->cbVideoFrameRate->setCurrentIndex(3);
        }
    }
    {
        const QSignalBlocker block(ui->cbVideoCodec);
        ui->cbVideoCodec->clear();
        // A QMap is walked in key order, so the codecs are listed by their enum number.
        const QMap<RP_CodecType, QString> codecs = Utils::getSupportCodecs(container);
        for (auto it = codecs.cbegin(); it != codecs.cend(); ++it)
            ui->cbVideoCodec->addItem(it.value(), int(it.key()));
        const int stored = ui->cbVideoCodec->findData(int(RecordParameter::instance()->getVideoCodecType()));
        // findData gives -1 when the stored codec does not fit this container, and the first entry
        // is taken then.
        ui->cbVideoCodec->setCurrentIndex(stored >= 0 ? stored : 0);
        m_nLastCodec = ui->cbVideoCodec->currentData().toInt();
    }
    // Cleared after the first fill, so later changes of the container count as the user's own.
    m_bLoading = false;
}

void OptionDialog::onCheckFrameRate(int)
{
    // Only 60 fps brings up the notice, and it merely informs: the choice stands.
    if (ui->cbVideoFrameRate->currentData().toInt() != 60)
        return;
    Utils::showMacWindowMessage(
        MsgWarning, this,
        tr("Recording 60 frames of video requires a very high computer configuration. If the computer configuration "
           "is not high enough, the recorded video frame rate will be less than 60 frames, and the smoothness of the "
           "video may be affected."),
        MsgBtnOk);
}

void OptionDialog::onCheckVideoCodes(int)
{
    const int codec = ui->cbVideoCodec->currentData().toInt();
    if (codec == RP_CODEC_H264)
        return;
    QString question;
    if (codec == RP_CODEC_PRORES422 || codec == RP_CODEC_PRORES4444)
        question = tr("Apple ProRes is a lossless video code provided by Apple.\nUsing this video code can help you "
                      "achieve the optimal image quality for the output video. It provides great materials for later "
                      "video editing. But meanwhile, the video file will be extremely large, which is not easy to "
                      "transfer and share.\nClick \"OK\" to apply the Apple ProRes code.");
    else if (codec == RP_CODEC_HEVC)
        question = tr("Higher computer configurations are required to use the HEVC code. If not, there may be some "
                      "delays. Click \"OK\" to apply this code.");
    // A codec without a question text is accepted silently, as the empty string skips the box.
    if (!question.isEmpty()
        && Utils::showMacWindowMessage(MsgWarning, this, question, MsgBtnOkCancel) == QMessageBox::Cancel) {
        // Blocked so that going back to a codec with a question of its own does not ask it.
        const QSignalBlocker block(ui->cbVideoCodec);
        const int last = ui->cbVideoCodec->findData(m_nLastCodec);
        if (last >= 0)
            ui->cbVideoCodec->setCurrentIndex(last);
    }
    // Read from the combo and not from codec, since a Cancel may have changed the selection.
    m_nLastCodec = ui->cbVideoCodec->currentData().toInt();
}

void OptionDialog::onCheckAudioFormat(int)
{
}

void OptionDialog::browseFolder(QLineEdit* row)
{
    QString path = rowPath(row);
    Utils::showNativeFileDialogGetDir(path, tr("Select Output Folder"), this);
    // An empty path means the folder dialog was cancelled.
    if (path.isEmpty())
        return;
    // Converted before the test, so that the test, the message and the row use the same spelling.
    path = OvFileUtils::makeOSLikePath(path);
    if (!OvFileUtils::isFolderPathWritable(path)) {
        Utils::showMacWindowMessage(MsgInformation, this,
                                    tr("\"%1\" is not writable, please select another one.").arg(path), MsgBtnOk);
        return;
    }
    row->setText(path);
}

void OptionDialog::onOutputFolderBrowseClicked()
{
    browseFolder(ui->edtSaveFile);
}

void OptionDialog::onSnapBrowseClicked()
{
    browseFolder(ui->edtSnapshotFile);
}

// Opens the folder the row shows, even if it has not been saved yet. fromLocalFile makes a file
// URL of it, so characters such as # remain part of the path.
void OptionDialog::onOpenVideoPath()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(rowPath(ui->edtSaveFile)));
}

void OptionDialog::onOpenSnapshotPath()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(rowPath(ui->edtSnapshotFile)));
}

// Neither button checked counts as no effect, whether or not btnMouseNone is checked; this matters
// because a second click can leave all three unchecked.
int OptionDialog::mouseClickOfButtons() const
{
    if (ui->btnMouseClick->isChecked())
        return RP_CLICK_STATUS;
    if (ui->btnMouseFlash->isChecked())
        return RP_CLICK_BLINK;
    return RP_CLICK_NONE;
}

// An unknown mode is shown as no effect. No button group links these three, so each state is set
// explicitly.
void OptionDialog::setMouseChecked(int mode)
{
    ui->btnMouseNone->setChecked(mode != RP_CLICK_STATUS && mode != RP_CLICK_BLINK);
    ui->btnMouseClick->setChecked(mode == RP_CLICK_STATUS);
    ui->btnMouseFlash->setChecked(mode == RP_CLICK_BLINK);
    ui->frmClickColor->setVisible(mode == RP_CLICK_BLINK);
}

void OptionDialog::onMouseClickHandle()
{
    auto* clicked = qobject_cast<QToolButton*>(sender());
    if (!clicked)
        return;
    // The clicked button keeps what its click gave it; a second click on a
    // checked one unchecks it.
    for (QToolButton* b : {ui->btnMouseNone, ui->btnMouseClick, ui->btnMouseFlash})
        if (b != clicked)
            b->setChecked(false);
    ui->frmClickColor->setVisible(clicked == ui->btnMouseFlash);
}

// Needs both colour members to be set already. A held #ffb517 in m_clrNormal equals preset 1 and
// checks btnArea2; a colour outside the presets checks the Choose button and paints it.
void OptionDialog::initSelectColorBtn()
{
    const auto mark = [](const QColor& colour, const QList<QPushButton*>& presets, QPushButton* choose) {
        for (int i = 0; i < 3; ++i) {
            if (colour == QColor(QLatin1String(kPresetColours[i]))) {
                presets.at(i)->setChecked(true);
                return;
            }
        }
        choose->setChecked(true);
        choose->setStyleSheet(swatchStyle(colour));
    };
    mark(m_clrNormal, {ui->btnArea1, ui->btnArea2, ui->btnArea3}, ui->btnAreaChoose);
    mark(m_clrClick, {ui->btnClick1, ui->btnClick2, ui->btnClick3}, ui->btnClickChoose);
}

void OptionDialog::onSelectColor(QAbstractButton* btn)
{
    const QString name = btn->objectName();
    // A reference, so the assignment at the end writes straight into the chosen member. The object
    // name picks the member and the preset, which means renaming a swatch button changes what it
    // does.
    QColor& held = name.startsWith(QLatin1String("btnClick")) ? m_clrClick : m_clrNormal;
    QColor colour;
    if (name.endsWith(QLatin1String("Choose"))) {
        OvColorDialog dialog(this);
        dialog.setCurrentColor(held);
        dialog.setWindowModality(Qt::WindowModal);
        if (dialog.exec() != QDialog::Accepted) {
            // The click has already checked the Choose button, so a cancelled dialog has to move
            // the mark back.
            initSelectColorBtn(); // the marks return to the held colours
            return;
        }
        colour = dialog.selectedColor();
        btn->setStyleSheet(swatchStyle(colour));
    } else {
        // btnClick2 ends in 2 and gives preset 1, #ffb517. A name without a final digit gives -1
        // and is left out by the range test.
        const int preset = name.right(1).toInt() - 1;
        if (preset < 0 || preset > 2)
            return;
        colour = QColor(QLatin1String(kPresetColours[preset]));
    }
    held = colour;
}
