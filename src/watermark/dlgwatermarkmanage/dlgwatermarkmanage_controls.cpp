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
#include <QUrl>
#include <QXmlStreamReader>

namespace {

constexpr int kSmallestFontSize = 9;
constexpr int kLargestFontSize = 380;
// Pictures larger than this in area (1920 x 1080) are scaled down on import.
constexpr qint64 kMostImportPixels = 1920LL * 1080;
const char kLastSelection[] = "Watermark/LastSelection";

// ---- Pictures that name other files
//
// An SVG names other files through href attributes (an <image>, a <use>) and CSS url(...):
// Qt's reader follows them, and one that names the picture itself recurses until the
// stack runs out. Only what the file carries itself is accepted: data: addresses, whose
// contents are checked the same way (a data: address may hold another SVG), and a
// paint's url(#id) to an element of the same file. The check reads a bounded amount of
// the file before any image reader sees it.
constexpr qint64 kMostMarkupBytes = 8 * 1024 * 1024;
constexpr int kMostEmbeddingDepth = 3;

// Markup (XML, in any of its encodings) or gzip-compressed data: what Qt's SVG reader
// may take, whatever the file's name. A raster picture's own signature says it is none.
bool looksLikeMarkup(const QByteArray& bytes)
{
    static const QByteArray rasters[] = { "\x89PNG", "\xff\xd8\xff", "GIF8", "BM", QByteArray("II*\0", 4),
                                          QByteArray("MM\0*", 4), "RIFF" };
    for (const QByteArray& signature : rasters) {
        if (bytes.startsWith(signature))
            return false;
    }
    if (bytes.startsWith("\x1f\x8b") || bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff"))
        return true;
    const QByteArray head = bytes.left(1024);
    return head.trimmed().startsWith('<') || head.startsWith("\xef\xbb\xbf") || head.contains("<?xml")
           || head.contains("<svg") || head.contains("<!--") || head.contains("<!DOCTYPE");
}

bool isDataAddress(QStringView address)
{
    return address.trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

bool markupIsSelfContained(const QByteArray& bytes, int depth);

// A data: address's contents, checked again when they are markup themselves. Every way
// a reader may decode them is checked: Qt's SVG reader takes what follows the last
// "base64," whatever the media type says.
bool dataIsSelfContained(QStringView address, int depth)
{
    const QString text = address.trimmed().toString();
    const int comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return true;   // no contents at all
    const QByteArray afterComma = text.mid(comma + 1).toLatin1();
    const bool base64 = text.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive);
    const int lastBase64 = text.lastIndexOf(QLatin1String("base64,"), -1, Qt::CaseInsensitive);
    const QByteArray readings[] = {
        base64 ? QByteArray::fromBase64(afterComma) : QByteArray::fromPercentEncoding(afterComma),
        lastBase64 < 0 || lastBase64 + 7 == comma + 1 ? QByteArray()
                                                      : QByteArray::fromBase64(text.mid(lastBase64 + 7).toLatin1()),
    };
    for (const QByteArray& contents : readings) {
        if (looksLikeMarkup(contents) && !markupIsSelfContained(contents, depth + 1))
            return false;
    }
    return true;
}

// Every url(...) of a style text: data: (checked) or a fragment of the same file.
bool styleIsSelfContained(QStringView style, int depth)
{
    if (style.contains(QLatin1String("@import"), Qt::CaseInsensitive))
        return false;
    qsizetype at = 0;
    while ((at = style.indexOf(QLatin1String("url("), at, Qt::CaseInsensitive)) >= 0) {
        at += 4;
        const qsizetype end = style.indexOf(QLatin1Char(')'), at);
        if (end < 0)
            return false;
        QStringView address = style.mid(at, end - at).trimmed();
        if (address.size() >= 2 && (address.front() == QLatin1Char('"') || address.front() == QLatin1Char('\'')))
            address = address.mid(1, address.size() - 2).trimmed();
        if (isDataAddress(address)) {
            if (!dataIsSelfContained(address, depth))
                return false;
        } else if (!address.startsWith(QLatin1Char('#'))) {
            return false;
        }
        at = end + 1;
    }
    return true;
}

bool markupIsSelfContained(const QByteArray& bytes, int depth)
{
    if (depth > kMostEmbeddingDepth || bytes.startsWith("\x1f\x8b"))
        return false;   // compressed: its references cannot be seen
    QXmlStreamReader xml(bytes);
    bool inStyle = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            inStyle = xml.name() == QLatin1String("style");
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                const QStringView value = attribute.value();
                if (attribute.name() == QLatin1String("href")) {
                    if (!isDataAddress(value) || !dataIsSelfContained(value, depth))
                        return false;
                } else if (!styleIsSelfContained(value, depth)) {
                    return false;
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            inStyle = false;
            break;
        case QXmlStreamReader::Characters:
            if (inStyle && !styleIsSelfContained(xml.text(), depth))
                return false;
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (xml.processingInstructionTarget() == QLatin1String("xml-stylesheet"))
                return false;
            break;
        case QXmlStreamReader::EntityReference:
            return false;   // an entity the reader cannot expand: what it stands for is unknown
        default:
            break;
        }
    }
    return !xml.hasError();
}

// False for a picture whose markup names anything outside itself, or that is too large
// to check; a picture that is not markup passes to the image readers.
bool pictureIsSelfContained(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return true;   // the reader fails on it the same way
    const QByteArray head = in.peek(1024);
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (!looksLikeMarkup(head) && suffix != QLatin1String("svg") && suffix != QLatin1String("svgz"))
        return true;
    if (in.size() > kMostMarkupBytes)
        return false;
    return markupIsSelfContained(in.read(kMostMarkupBytes), 0);
}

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

// A picture the readers cannot take whole (one that names other files, one past Qt's
// allocation limit, a truncated one) is refused with the same box, and the record keeps
// its picture: it never points at the user's own file.
bool DlgWatermarkManage::importPicture(const QString& file)
{
    const auto refuse = [this, &file](const QString& why) {
        Log("DlgWatermarkManage", 2, "picture %s refused: %s", qUtf8Printable(file), qUtf8Printable(why));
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
    };
    if (!pictureIsSelfContained(file))
        return refuse(QStringLiteral("it names files outside itself"));
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() == 0)
        return refuse(reader.errorString());
    const qint64 w = size.width();
    const qint64 h = size.height();
    const bool scaled = w * h > kMostImportPixels;
    if (scaled) {
        if (1920.0 / w < 1080.0 / h)
            reader.setScaledSize(QSize(1920, int(h * 1920 / w)));
        else
            reader.setScaledSize(QSize(int(w * 1080 / h), 1080));
    }
    // Decoded whole, also when it is copied as it is: a truncated file fails here.
    const QImage image = reader.read();
    if (image.isNull())
        return refuse(reader.errorString());
    const QString suffix = QFileInfo(file).suffix();
    const QString target = WaterMarkDataManage::getWaterMarkPngSavePath(false, QStringLiteral("WaterMark"), suffix);
    if (target.isEmpty())
        return refuse(QStringLiteral("no place to keep it"));
    if (!(scaled ? image.save(target) : QFile::copy(file, target))) {
        QFile::remove(target);
        return refuse(QStringLiteral("it could not be stored as ") + target);
    }
    // The previous picture goes only once the dialog has finished and no saved
    // record names it any more; the new one is kept only while a saved record names it.
    dropPicture(m_pngData.m_strWaterMarkPath);
    dropPicture(target);
    m_pngData.m_strWaterMarkPath = target;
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
