// The manager's editing controls: loading a record into a page, the nine places
// and their text, the picture chooser and import, the text and its font, colour
// and style, opacity, the shadow popup, the preview size, and "Customize
// Watermark" (a region capture, then the position editor over it).
#include "watermark/dlgwatermarkmanage/dlgwatermarkmanage.h"

#include "capture/devicemanager.h"
#include "capture/dlgsetpermissions.h"
#include "core/utils.h"
#include "framework/ovmessagebox.h"
#include "framework/ovproductinfo.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"
#include "snapshot/dlgsnapshot.h"
#include "watermark/dlgwatermarkmanage/dlgscreeneditwatermark.h"
#include "watermark/dlgwatermarkmanage/watermarkeditorframe.h"
#include "watermark/pickclrdlg/picclrfrm.h"
#include "watermark/shadowsetdlg.h"
#include "watermark/watermarkdatamanage.h"
#include "watermark/whatermarkmenulistitem.h"
#include "watermark/wmcustomlistwidget.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kSmallestFontSize = 9;
constexpr int kLargestFontSize = 380;
// Pictures larger than this in area (1920 x 1080) are scaled down on import.
constexpr qint64 kMostImportPixels = 1920LL * 1080;
const char kLastSelection[] = "Watermark/LastSelection";

const QList<int>& modeMargins(int mode)
{
    static const QList<int> table[9] = {
        {60, -1, -1, 60}, {60, -1, -1, -1}, {60, 60, -1, -1},
        {-1, -1, -1, 60}, {-1, -1, -1, -1}, {-1, 60, -1, -1},
        {-1, -1, 60, 60}, {-1, -1, 60, -1}, {-1, 60, 60, -1},
    };
    static const QList<int> none;
    return mode >= 0 && mode < 9 ? table[mode] : none;
}

QString modeText(int mode)
{
    switch (mode) {
    case PosLT: return DlgWatermarkManage::tr("Top-left Display (Click the 9-Panel Grid to preset the position)");
    case PosMT: return DlgWatermarkManage::tr("Top-middle Display (Click the 9-Panel Grid to preset the position)");
    case PosRT: return DlgWatermarkManage::tr("Top-right Display (Click the 9-Panel Grid to preset the position)");
    case PosLM: return DlgWatermarkManage::tr("Left-middle Display (Click the 9-Panel Grid to preset the position)");
    case PosRM: return DlgWatermarkManage::tr("Right-middle Display (Click the 9-Panel Grid to preset the position)");
    case PosLB: return DlgWatermarkManage::tr("Bottom-left Display (Click the 9-Panel Grid to preset the position)");
    case PosMB: return DlgWatermarkManage::tr("Bottom-middle Display (Click the 9-Panel Grid to preset the position)");
    case PosRB: return DlgWatermarkManage::tr("Bottom-right Display (Click the 9-Panel Grid to preset the position)");
    default: return DlgWatermarkManage::tr("Center Display (Click the 9-Panel Grid to preset the position)");
    }
}

// Which preset a margin list shows as ("set" = not negative).
int positionMode(const QList<int>& m)
{
    const bool top = m.value(0, -1) >= 0;
    const bool right = m.value(1, -1) >= 0;
    const bool bottom = m.value(2, -1) >= 0;
    const bool left = m.value(3, -1) >= 0;
    if (top && left)
        return PosLT;
    if (top && right)
        return PosRT;
    if (top)
        return PosMT;
    if (bottom && left)
        return PosLB;
    if (bottom && right)
        return PosRB;
    if (bottom)
        return PosMB;
    if (right)
        return PosRM;
    if (left)
        return PosLM;
    return PosMM;
}

QString shadowText(const WaterMarkData& d)
{
    return d.m_shadowParam.m_bShadow ? DlgWatermarkManage::tr("Shadow") : DlgWatermarkManage::tr("None");
}

} // namespace

void DlgWatermarkManage::fillFontLists()
{
    const QSignalBlocker names(ui->cbFontName);
    const QSignalBlocker sizes(ui->cbFontSize);
    ui->cbFontName->clear();
    ui->cbFontName->addItems(QFontDatabase::families());
    const int tahoma = ui->cbFontName->findText(QStringLiteral("Tahoma"), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (tahoma >= 0)
        ui->cbFontName->setCurrentIndex(tahoma);
    ui->cbFontSize->clear();
    for (int size = kSmallestFontSize; size <= kLargestFontSize; ++size)
        ui->cbFontSize->addItem(QString::number(size));
}

void DlgWatermarkManage::onUILoadWaterMarkData(int dataIndex)
{
    if (dataIndex == -1)
        return; // an empty list: its page keeps its working record
    const auto kept = m_mapKept.constFind(dataIndex);
    if (kept != m_mapKept.constEnd()) {
        onUILoadWaterMarkData(*kept);
        return;
    }
    // A row not committed yet: a default record of its own list's kind and name, so a
    // new text row never loads as a picture.
    WhaterMarkMenuListItem* row = nullptr;
    bool picture = isPngPage();
    for (WMCustomListWidget* list : {ui->png.listWidget, ui->text.listWidget}) {
        for (int i = 0; i < list->count() && !row; ++i) {
            if (list->rowAt(i)->cusData().toInt() == dataIndex) {
                row = list->rowAt(i);
                picture = list == ui->png.listWidget;
            }
        }
    }
    WaterMarkData record;
    record.m_bPic = picture;
    if (row)
        record.m_strWaterMarkName = row->name();
    onUILoadWaterMarkData(record);
}

void DlgWatermarkManage::onUILoadWaterMarkData(const WaterMarkData& source)
{
    // Showing a record never changes it: the controls' own slots would otherwise
    // reset its size, swap a family this machine lacks and mark it changed.
    const WaterMarkData record = source;
    const bool picture = record.m_bPic;
    if (picture) {
        m_pngData = record;
        ui->png.frmShow->onSetMaterialInfo(m_pngData.m_strWaterMarkPath, &m_pngData);
        {
            const QSignalBlocker blocker(ui->png.spTransparency);
            ui->png.spTransparency->setValue(m_pngData.m_nOpacity);
        }
        ui->png.btnShadow->setText(shadowText(m_pngData));
    } else {
        m_textData = record;
        {
            const QSignalBlocker text(ui->textEdit);
            const QSignalBlocker names(ui->cbFontName);
            const QSignalBlocker sizes(ui->cbFontSize);
            const QSignalBlocker opacity(ui->text.spTransparency);
            ui->textEdit->setPlainText(m_textData.m_strWatermarkText);
            if (!m_textData.m_strWatermarkText.isEmpty())
                m_strLastText = m_textData.m_strWatermarkText;
            ui->frmPicClr->setClr(m_textData.m_clrTextWatermark.isValid() ? m_textData.m_clrTextWatermark
                                                                         : QColor(Qt::black));
            const int family = ui->cbFontName->findText(m_textData.m_font.family(), Qt::MatchExactly);
            ui->cbFontName->setCurrentIndex(family >= 0 ? family : 0);
            const int size = m_textData.m_font.pointSize() - kSmallestFontSize;
            ui->cbFontSize->setCurrentIndex(m_textData.m_strWatermarkText.isEmpty() ? 0 : size);
            ui->btnFontTS->setChecked(m_textData.m_font.strikeOut());
            ui->btnFontTU->setChecked(m_textData.m_font.underline());
            ui->btnFontBold->setChecked(m_textData.m_font.weight() > 500);
            ui->btnFontItalic->setChecked(m_textData.m_font.style() != QFont::StyleNormal);
            ui->text.spTransparency->setValue(m_textData.m_nOpacity);
        }
        ui->text.btnShadow->setText(shadowText(m_textData));
        WaterMarkDataManage::instance()->generateTextMarkFile(&m_textData);
        ui->text.frmShow->onSetMaterialInfo(m_textData.m_strWaterMarkPath, &m_textData);
    }
    onChangPosMode(picture, record.m_lstMargin);
    finishEdit(picture);
}

void DlgWatermarkManage::onChangPosMode(bool picturePage, const QList<int>& margins)
{
    Ui_DlgWatermarkManage::Page& page = picturePage ? ui->png : ui->text;
    const int mode = positionMode(margins);
    page.labPosInfo->setText(modeText(mode));
    for (int i = 0; i < 9; ++i)
        page.pos[i]->setChecked(i == mode);
}

void DlgWatermarkManage::finishEdit(bool picturePage)
{
    requestEffectPass(picturePage, false, false);
    updateSaveReset();
}

void DlgWatermarkManage::onPosSetClicked()
{
    auto* button = qobject_cast<QToolButton*>(sender());
    const auto found = m_mapPosBtn.constFind(button);
    if (found == m_mapPosBtn.constEnd())
        return;
    const bool picture = std::find(std::begin(ui->png.pos), std::end(ui->png.pos), button) != std::end(ui->png.pos);
    WaterMarkData& record = picture ? m_pngData : m_textData;
    record.m_lstMargin = modeMargins(*found);
    onChangPosMode(picture, record.m_lstMargin);
    button->setChecked(true);
    updateSaveReset();
}

// ---- Text -------------------------------------------------------------------------------

void DlgWatermarkManage::onTextSteps()
{
    m_textData.m_ItemSize = QSize(-1, -1);
    WaterMarkDataManage::instance()->generateTextMarkFile(&m_textData);
    ui->text.frmShow->onSetMaterialInfo(m_textData.m_strWaterMarkPath, &m_textData);
    finishEdit(false);
}

void DlgWatermarkManage::onFontNameIndexChanged(QString qsFontName)
{
    if (qsFontName.isEmpty())
        return;
    m_textData.m_font.setFamily(qsFontName);
    onTextSteps();
}

void DlgWatermarkManage::onFontSizeIndexChanged(QString qsSize)
{
    bool ok = false;
    const int size = qsSize.toInt(&ok);
    if (!ok || size < kSmallestFontSize)
        return;
    m_textData.m_font.setPointSize(size);
    onTextSteps();
}

void DlgWatermarkManage::onBtnFontBoldClicked()
{
    m_textData.m_font.setWeight(ui->btnFontBold->isChecked() ? QFont::Bold : QFont::Normal);
    onTextSteps();
}

void DlgWatermarkManage::onBtnFontItalicClicked()
{
    m_textData.m_font.setStyle(ui->btnFontItalic->isChecked() ? QFont::StyleItalic : QFont::StyleNormal);
    onTextSteps();
}

void DlgWatermarkManage::onBtnFontTUClicked()
{
    m_textData.m_font.setUnderline(ui->btnFontTU->isChecked());
    onTextSteps();
}

void DlgWatermarkManage::onBtnFontTSClicked()
{
    m_textData.m_font.setStrikeOut(ui->btnFontTS->isChecked());
    onTextSteps();
}

void DlgWatermarkManage::onSelColor(QColor color)
{
    m_textData.m_clrTextWatermark = color;
    onTextSteps();
}

void DlgWatermarkManage::onWatermarkTextEdited()
{
    const QString text = ui->textEdit->toPlainText();
    if (!text.isEmpty())
        m_strLastText = text;
    m_textData.m_strWatermarkText = text;
    onTextSteps();
}

// ---- Opacity, shadow, preview size ------------------------------------------------------

void DlgWatermarkManage::onSpTransparency(int)
{
    const bool picture = isPngPage();
    WaterMarkData& record = picture ? m_pngData : m_textData;
    record.m_nOpacity = (picture ? ui->png : ui->text).spTransparency->value();
    finishEdit(picture);
}

void DlgWatermarkManage::onShowShadowSetDlg()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        button = curPage().btnShadow;
    const bool picture = button == ui->png.btnShadow;
    Ui_DlgWatermarkManage::Page& page = picture ? ui->png : ui->text;
    WaterMarkData& record = picture ? m_pngData : m_textData;
    m_imgEffectBase = page.frmShow->getOrgItemThumbDraw();
    m_pShadowDlg->setShadowParam(&record.m_shadowParam, &m_imgEffectBase);
    m_pShadowDlg->adjustSize();
    WaterMarkDataManage::setPosShowDlg(m_pShadowDlg, button, button->rect());
    m_pShadowDlg->show();
    m_pShadowDlg->activateWindow();
    button->setText(shadowText(record));
    updateSaveReset();
}

void DlgWatermarkManage::onShowShadowChanged()
{
    onApplyShadowImg();
}

void DlgWatermarkManage::onApplyShadowImg()
{
    curPage().btnShadow->setText(shadowText(curRecord()));
    requestEffectPass(isPngPage(), false, false);
}

void DlgWatermarkManage::onItemSizeLoaded(bool picture, int width, int height)
{
    const double zoom = OvResourceMgr::getZoomDPI();
    WatermarkEditorFrame* canvas = picture ? ui->png.frmShow : ui->text.frmShow;
    canvas->setFixedSize(int(width + 30 * zoom), int(height + 30 * zoom));
    if (picture)
        ui->label->setText(tr("Size: %1px * %2px").arg(width).arg(height));
}

// ---- The picture chooser ----------------------------------------------------------------

void DlgWatermarkManage::onBtnPicBrowseClicked()
{
    restartGuard(m_pTimerBrowse, m_pTimerApply, m_pTimerAdd);
}

void DlgWatermarkManage::onTimerBrowse()
{
    m_pTimerBrowse->stop();
    const QString start = OvSettings::instance()
                              ->applicationParam(QLatin1String(kLastSelection),
                                                 QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                              .toString();
    QString path = start;
    Utils::showNativeFileDialogGetFile(path, tr("Select File(s)"), SupportedPictureFileSelectedFilter, this);
    if (path.isEmpty() || path == m_pngData.m_strWaterMarkPath || !QFile::exists(path))
        return;
    importPicture(path);
}

bool DlgWatermarkManage::importPicture(const QString& file)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() == 0) {
        OvMessageBox box(this);
        Utils::setTopWindowLevel(&box, false);
        box.setLabelInfo(tr("Failed to load the picture. Please check whether the picture is standard."));
        box.setMsgTitle(OvProductInfo::instance()->productName());
        box.setIcon(2);
        box.setWindowModality(Qt::WindowModal);
        box.adjustSize();
        box.show();
        box.exec();
        return false;
    }
    const QString suffix = QFileInfo(file).suffix();
    const QString target = WaterMarkDataManage::getWaterMarkPngSavePath(false, QStringLiteral("WaterMark"), suffix);
    // The previous picture goes only once the dialog has finished and no saved
    // record names it any more.
    dropPicture(m_pngData.m_strWaterMarkPath);
    bool stored = false;
    const qint64 w = size.width();
    const qint64 h = size.height();
    if (!target.isEmpty()) {
        if (w * h <= kMostImportPixels) {
            stored = QFile::copy(file, target);
        } else {
            QSize scaled;
            if (1920.0 / w < 1080.0 / h)
                scaled = QSize(1920, int(h * 1920 / w));
            else
                scaled = QSize(int(w * 1080 / h), 1080);
            reader.setScaledSize(scaled);
            const QImage image = reader.read();
            stored = !image.isNull() && image.save(target);
        }
    }
    if (stored)
        dropPicture(target); // kept only while a saved record names it
    m_pngData.m_strWaterMarkPath = stored ? target : file;
    OvSettings::instance()->setApplicationParam(QLatin1String(kLastSelection), QFileInfo(file).absoluteFilePath());
    m_pngData.m_ItemSize = QSize(-1, -1);
    ui->png.frmShow->onSetMaterialInfo(m_pngData.m_strWaterMarkPath, &m_pngData);
    requestEffectPass(true, true, false);
    ui->btnSave->setEnabled(true);
    ui->btnReset->setEnabled(true);
    return true;
}

// ---- Customize Watermark ----------------------------------------------------------------

void DlgWatermarkManage::onBtnPreviewClicked()
{
    if (m_pTimerAdd->isActive() || m_pTimerApply->isActive() || m_pTimerBrowse->isActive())
        return;
    const int permission = DeviceManager::instance()->isPermissionScreenCapture();
    if (permission != Permission_Granted) {
        DlgSetPermissions guide(this);
        guide.setshowGuide(Privacy_ScreenCapture, permission == 0);
        guide.setWindowModality(Qt::WindowModal);
        guide.show();
        guide.exec();
        return;
    }
    hide();
    m_pSnapshot = new DlgSnapshot(this, true);
    connect(m_pSnapshot, &DlgSnapshot::cusSnapshotSave, this, &DlgWatermarkManage::onGetCusRectDlgBg,
            Qt::QueuedConnection);
    m_pSnapshot->createImageCapture();
}

void DlgWatermarkManage::onGetCusRectDlgBg(QString strPath, QRect rcSelect)
{
    if (m_pSnapshot) {
        m_pSnapshot->deleteLater();
        m_pSnapshot = nullptr;
    }
    Log("DlgWatermarkManage", 1, "m_strPreviewCapPath:%s", qUtf8Printable(strPath));
    m_strCapPath = strPath;
    m_rcCap = rcSelect;
    QTimer::singleShot(1, this, &DlgWatermarkManage::onShowCusRectDlg);
}

void DlgWatermarkManage::onShowCusRectDlg()
{
    Log("DlgWatermarkManage", 1, "onShowCusRectDlg");
    const bool picture = isPngPage();
    Ui_DlgWatermarkManage::Page& page = picture ? ui->png : ui->text;
    WaterMarkData& record = picture ? m_pngData : m_textData;
    DlgScreenEditWaterMark editor(this);
    m_pPosEditor = &editor;
    WatermarkEditorFrame* canvas = editor.getScreenEditWaterMarkFrame();
    canvas->setBackGroundImg(m_strCapPath, m_rcCap);
    editor.setGeometry(m_rcCap);
    canvas->onSetMaterialInfo(page.frmShow->getEditItemThumbDraw(), &record);
    editor.show();
    editor.exec();
    m_pPosEditor = nullptr;
    if (record.m_ItemSize.width() >= 0 && record.m_ItemSize.height() >= 0) {
        onItemSizeLoaded(picture, record.m_ItemSize.width(), record.m_ItemSize.height());
        QTimer::singleShot(1, page.frmShow, &WatermarkEditorFrame::onCalculationRect);
    }
    onChangPosMode(picture, record.m_lstMargin);
    updateSaveReset();
    show();
    activateWindow();
}
