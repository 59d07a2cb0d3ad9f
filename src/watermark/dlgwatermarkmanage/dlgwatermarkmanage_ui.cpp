// The manager's form: the header with its three page buttons, the picture and
// text pages (list, preview, place, opacity, shadow; the picture's chooser; the
// text box and font controls), the "No Watermark" page and the Reset, Save and
// Apply row.
#include "watermark/dlgwatermarkmanage/dlgwatermarkmanage.h"

#include "watermark/dlgwatermarkmanage/watermarkeditorframe.h"
#include "watermark/pickclrdlg/picclrfrm.h"
#include "watermark/wmcustomlistwidget.h"
#include "widgets/formparts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Row by row from the top left, so entry i belongs in grid row i / 3 and column i % 3. Entry 5,
// btnRM, lands in row 1, column 2. The same index picks the button in Page::pos, so reordering
// this table moves places there too.
const char* const kPosNames[9] = {"btnLT", "btnMT", "btnRT", "btnLM", "btnMM", "btnRM", "btnLB", "btnMB", "btnRB"};

// Gives the object name for either page: "btnAdd" stays as it is for pictures and becomes
// "btnAdd2" for text. The array is a temporary at the call sites, so its constData() may be used
// only within the same expression; a stored pointer would dangle.
QByteArray suffixed(const char* name, bool text)
{
    QByteArray n(name);
    if (text)
        n += '2';
    return n;
}

// Right-aligned so that each caption ends next to the control that follows it in its row.
QLabel* fieldLabel(QWidget* parent, const char* name)
{
    QLabel* l = FormParts::label(parent, name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// A tool button's default style hides the text once an icon is set; this style keeps both, so the
// captions from retranslateUi stay visible.
QToolButton* textButton(QWidget* parent, const char* name, QBoxLayout* into)
{
    auto* b = FormParts::button<QToolButton>(parent, name, into);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

// The range has to come before the value: a new spin box stops at 99, so setValue(100) on its own
// would be cut to 99. Starts at 100, fully opaque.
QSpinBox* opacitySpin(QWidget* parent, const char* name)
{
    auto* spin = FormParts::named<QSpinBox>(parent, name);
    spin->setRange(0, 100);
    spin->setValue(100);
    spin->setSuffix(QStringLiteral("%"));
    return spin;
}

} // namespace

// Builds both editing pages with one body. The flag picks the object names and the page's own
// controls; widgets that both pages have go into page, the rest into members of the form. It has
// to run for both pages before retranslateUi, which uses pointers from each.
void Ui_DlgWatermarkManage::setupEditPage(Page& page, QWidget* tab, bool text)
{
    using FormParts::layout;
    page.tab = tab;
    auto* tabLayout = layout<QHBoxLayout>(tab, text ? "horizontalLayout_tab2" : "horizontalLayout_tab");
    // Left: the list and its New and Delete buttons.
    page.frmLeft = FormParts::frame(tab, suffixed("frmLeft", text).constData());
    auto* leftLayout = layout<QVBoxLayout>(page.frmLeft, text ? "verticalLayout_left2" : "verticalLayout_left");
    // These names don't follow the added "2" of suffixed(), so both spellings are written out; the
    // same holds for the other numbered frames and labels below.
    page.frameList = FormParts::frame(page.frmLeft, text ? "frame_7" : "frame_2");
    auto* listLayout = layout<QVBoxLayout>(page.frameList, text ? "verticalLayout_list2" : "verticalLayout_list");
    page.listWidget = FormParts::named<WMCustomListWidget>(page.frameList, suffixed("listWidget", text).constData());
    page.listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // rows have a fixed width
    listLayout->addWidget(page.listWidget);
    // Stretch 1 hands all spare height to the list, while the button row under it keeps its
    // natural height.
    leftLayout->addWidget(page.frameList, 1);
    page.frameButtons = FormParts::frame(page.frmLeft, text ? "frame_8" : "frame_3");
    auto* buttons = layout<QHBoxLayout>(page.frameButtons, text ? "horizontalLayout_btns2" : "horizontalLayout_btns");
    page.btnAdd = textButton(page.frameButtons, suffixed("btnAdd", text).constData(), buttons);
    page.btnDelete = textButton(page.frameButtons, suffixed("btnDelete", text).constData(), buttons);
    // Takes up the rest of the row, so New and Delete stay together at the left.
    buttons->addStretch(1);
    leftLayout->addWidget(page.frameButtons);
    tabLayout->addWidget(page.frmLeft);

    // Right: the preview, then the page's own controls.
    auto* right = FormParts::frame(tab, text ? "frmRight2" : "frmRight");
    auto* rightLayout = layout<QVBoxLayout>(right, text ? "verticalLayout_right2" : "verticalLayout_right", 6);
    page.frmEditShow = FormParts::frame(right, suffixed("frmEditShow", text).constData());
    auto* showLayout = layout<QVBoxLayout>(page.frmEditShow, text ? "verticalLayout_show2" : "verticalLayout_show");
    page.scrollArea = FormParts::named<QScrollArea>(page.frmEditShow, suffixed("scrollArea", text).constData());
    // Lets the contents grow to fill the view. A canvas given a larger fixed size, as
    // setBackGroundImg does, still gets scroll bars.
    page.scrollArea->setWidgetResizable(true);
    // Made without a parent; setWidget below hands it to the scroll area, which then owns it.
    page.scrollAreaWidgetContents = FormParts::named<QWidget>(static_cast<QWidget*>(nullptr), suffixed("scrollAreaWidgetContents", text).constData());
    // The layout must be in place before setWidget is called, or the contents would not show.
    auto* contents = layout<QGridLayout>(page.scrollAreaWidgetContents, text ? "gridLayout_show2" : "gridLayout_show");
    page.frmShow = FormParts::named<WatermarkEditorFrame>(page.scrollAreaWidgetContents, suffixed("frmShow", text).constData());
    // The alignment keeps the canvas at its own size in the middle of the cell instead of
    // stretching it over the whole cell.
    contents->addWidget(page.frmShow, 0, 0, Qt::AlignCenter);
    page.scrollArea->setWidget(page.scrollAreaWidgetContents);
    showLayout->addWidget(page.scrollArea);
    rightLayout->addWidget(page.frmEditShow, 1);

    // Only here do the pages differ in kind: the picture page gets a chooser button with a label
    // beside it, the text page a box for typing.
    if (!text) {
        frame_4 = FormParts::frame(right, "frame_4");
        auto* l4 = layout<QHBoxLayout>(frame_4, "horizontalLayout_4", 6);
        btnPicBrowse = textButton(frame_4, "btnPicBrowse", l4);
        label = FormParts::label(frame_4, "label");
        l4->addWidget(label, 1);
        rightLayout->addWidget(frame_4);
    } else {
        frmTextIn = FormParts::frame(right, "frmTextIn");
        auto* lt = layout<QVBoxLayout>(frmTextIn, "verticalLayout_text");
        textEdit = FormParts::named<QTextEdit>(frmTextIn, "textEdit");
        // Pasted text loses its own formatting, so the box holds plain characters only.
        textEdit->setAcceptRichText(false);
        // A fixed height in plain pixels, not scaled by zoom; the preview above, with stretch 1,
        // gets the height left over.
        textEdit->setFixedHeight(60);
        lt->addWidget(textEdit);
        rightLayout->addWidget(frmTextIn);
    }

    auto* settings = FormParts::frame(right, text ? "frmTxtSet" : "frmPngSet");
    auto* settingsLayout = layout<QHBoxLayout>(settings, text ? "horizontalLayout_set2" : "horizontalLayout_set", 12);
    // The nine places and the place's text.
    QWidget* posHolder = settings;
    QBoxLayout* posInto = settingsLayout;
    if (text) {
        auto* con = FormParts::frame(settings, "frmPosSetCon2");
        auto* conLayout = layout<QVBoxLayout>(con, "verticalLayout_posCon2");
        settingsLayout->addWidget(con);
        posHolder = con;
        posInto = conLayout;
    }
    page.frmPosSet = FormParts::frame(posHolder, text ? "frmPosSet2" : "frmPosSet");
    auto* posLayout = layout<QHBoxLayout>(page.frmPosSet, text ? "horizontalLayout_pos2" : "horizontalLayout_pos", 6);
    // The "2" sits in the middle of this name, so suffixed() can't produce it.
    page.frmPosSetCtrl = FormParts::frame(page.frmPosSet, text ? "frmPosSet2Ctrl" : "frmPosSetCtrl");
    page.gridLayout = FormParts::named<QGridLayout>(page.frmPosSetCtrl, text ? "gridLayout2" : "gridLayout");
    // The nine buttons reach the edges of their frame and stand 2 pixels apart.
    page.gridLayout->setContentsMargins(0, 0, 0, 0);
    page.gridLayout->setSpacing(2);
    // Fills the grid in the order of kPosNames: i = 7 gives row 2, column 1, so btnMB or btnMB2 is
    // the middle of the bottom row.
    for (int i = 0; i < 9; ++i) {
        page.pos[i] = FormParts::button<QToolButton>(page.frmPosSetCtrl, suffixed(kPosNames[i], text).constData());
        page.pos[i]->setCheckable(true);
        page.gridLayout->addWidget(page.pos[i], i / 3, i % 3);
    }
    posLayout->addWidget(page.frmPosSetCtrl);
    auto* info = FormParts::frame(page.frmPosSet, text ? "frame_6" : "frame_5");
    auto* infoLayout = layout<QVBoxLayout>(info, text ? "verticalLayout_info2" : "verticalLayout_info", 4);
    page.labPosInfo = FormParts::label(info, suffixed("labPosInfo", text).constData(), true);
    infoLayout->addWidget(page.labPosInfo);
    // Shown to the user as "Customize Watermark", whatever the member's name suggests; see
    // retranslateUi.
    page.btnPreview = textButton(info, suffixed("btnPreview", text).constData(), infoLayout);
    posLayout->addWidget(info, 1);
    posInto->addWidget(page.frmPosSet);

    // Opacity and shadow (and, for text, font and style first).
    auto* params = FormParts::frame(settings, text ? "frmParamSet2" : "frmParamSet");
    auto* paramLayout = layout<QVBoxLayout>(params, text ? "verticalLayout_param2" : "verticalLayout_param", 4);
    // Rows stack in the order they are added, so building font and style here puts them above
    // opacity and shadow.
    if (text) {
        auto* font = FormParts::frame(params, "frmFont");
        auto* fl = layout<QHBoxLayout>(font, "horizontalLayout_font", 4);
        label_8 = fieldLabel(font, "label_8");
        fl->addWidget(label_8);
        cbFontName = FormParts::named<QComboBox>(font, "cbFontName");
        // The font name box takes the spare width and the size box keeps its own. Neither gets any
        // entries here; the form only creates them.
        fl->addWidget(cbFontName, 1);
        cbFontSize = FormParts::named<QComboBox>(font, "cbFontSize");
        fl->addWidget(cbFontSize);
        paramLayout->addWidget(font);
        auto* style = FormParts::frame(params, "frmFontStyle");
        auto* sl = layout<QHBoxLayout>(style, "horizontalLayout_style", 4);
        label_13 = fieldLabel(style, "label_13");
        sl->addWidget(label_13);
        auto* effects = FormParts::frame(style, "frmFontEffects");
        auto* el = layout<QHBoxLayout>(effects, "horizontalLayout_effects", 2);
        // frmPicClr is added by hand, while the four buttons enter the row through the layout
        // passed to them. Their call order is the order on screen: bold, italic, underline,
        // strikethrough.
        frmPicClr = FormParts::named<PicClrFrm>(effects, "frmPicClr");
        el->addWidget(frmPicClr);
        btnFontBold = FormParts::button<QToolButton>(effects, "btnFontBold", el);
        btnFontItalic = FormParts::button<QToolButton>(effects, "btnFontItalic", el);
        btnFontTU = FormParts::button<QToolButton>(effects, "btnFontTU", el);
        btnFontTS = FormParts::button<QToolButton>(effects, "btnFontTS", el);
        sl->addWidget(effects);
        sl->addStretch(1);
        paramLayout->addWidget(style);
    }
    auto* opacity = FormParts::frame(params, text ? "frmOpacity2" : "frmOpacity");
    auto* ol = layout<QHBoxLayout>(opacity, text ? "horizontalLayout_op2" : "horizontalLayout_op", 4);
    // Kept in page, although the label names differ, so that retranslateUi can caption both pages
    // in one loop.
    page.labOpacity = fieldLabel(opacity, text ? "label_14" : "label_6");
    ol->addWidget(page.labOpacity);
    page.spTransparency = opacitySpin(opacity, suffixed("spTransparency", text).constData());
    ol->addWidget(page.spTransparency);
    ol->addStretch(1);
    paramLayout->addWidget(opacity);
    auto* shadow = FormParts::frame(params, text ? "frmShadow2" : "frmShadow");
    auto* shl = layout<QHBoxLayout>(shadow, text ? "horizontalLayout_sh2" : "horizontalLayout_sh", 4);
    page.labShadow = fieldLabel(shadow, text ? "label_16" : "label_7");
    shl->addWidget(page.labShadow);
    page.btnShadow = FormParts::button<QPushButton>(shadow, suffixed("btnShadow", text).constData(), shl);
    shl->addStretch(1);
    paramLayout->addWidget(shadow);
    settingsLayout->addWidget(params);
    rightLayout->addWidget(settings);
    // Only the right side has a stretch, so a wider dialog widens the preview and settings, not
    // the list.
    tabLayout->addWidget(right, 1);
}

// Builds the form from top to bottom: header, pages, bottom row, and then the texts. Meant to run
// once for a dialog, since a second run would create every widget again. It connects no signals.
void Ui_DlgWatermarkManage::setupUi(QDialog* dialog)
{
    using FormParts::layout;
    // A name set by the caller beforehand is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DlgWatermarkManage"));
    // Only the starting size; the layouts follow later resizing.
    dialog->resize(518, 480);
    verticalLayout = layout<QVBoxLayout>(dialog, "verticalLayout", 0);
    ovDialogExClient = FormParts::frame(dialog, "ovDialogExClient");
    verticalLayout_2 = layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_2", 0);

    frame = FormParts::frame(ovDialogExClient, "frame");
    horizontalLayout = layout<QHBoxLayout>(frame, "horizontalLayout", 0);
    btnClose = FormParts::button<QToolButton>(frame, "btnClose", horizontalLayout);
    // With the matching stretch after the buttons, this centres the three page buttons in the
    // space to the right of btnClose, not in the whole header.
    horizontalLayout->addStretch(1);
    btnUsePng = FormParts::button<QToolButton>(frame, "btnUsePng", horizontalLayout);
    btnUseText = FormParts::button<QToolButton>(frame, "btnUseText", horizontalLayout);
    btnNoWater = FormParts::button<QToolButton>(frame, "btnNoWater", horizontalLayout);
    // Checkable so that a button can stay down as a page mark. No button group is made here, and
    // nothing here ties the buttons to the tabs.
    for (QToolButton* b : {btnUsePng, btnUseText, btnNoWater})
        b->setCheckable(true);
    horizontalLayout->addStretch(1);
    verticalLayout_2->addWidget(frame);

    tabWidget = FormParts::named<QTabWidget>(ovDialogExClient, "tabWidget");
    // The three pages start without a parent; addTab below gives them to the tab widget, which
    // then owns them.
    tabPng = FormParts::named<QWidget>(static_cast<QWidget*>(nullptr), "tabPng");
    tabText = FormParts::named<QWidget>(static_cast<QWidget*>(nullptr), "tabText");
    tabNo = FormParts::named<QWidget>(static_cast<QWidget*>(nullptr), "tabNo");
    setupEditPage(png, tabPng, false);
    setupEditPage(text, tabText, true);
    auto* noLayout = layout<QVBoxLayout>(tabNo, "verticalLayout_no", 12);
    // Equal stretches above and below keep the icon and its text in the middle of the page's
    // height.
    noLayout->addStretch(1);
    labNoIcon = FormParts::label(tabNo, "labNoIcon");
    labNoIcon->setAlignment(Qt::AlignCenter);
    noLayout->addWidget(labNoIcon);
    label_15 = FormParts::label(tabNo, "label_15", true);
    label_15->setAlignment(Qt::AlignCenter);
    noLayout->addWidget(label_15);
    noLayout->addStretch(1);
    // The order fixes the page numbers: 0 picture, 1 text, 2 none. setTabText in retranslateUi and
    // setCurrentIndex below depend on it. The titles stay empty until retranslateUi runs.
    tabWidget->addTab(tabPng, QString());
    tabWidget->addTab(tabText, QString());
    tabWidget->addTab(tabNo, QString());
    verticalLayout_2->addWidget(tabWidget, 1);

    frmApply = FormParts::frame(ovDialogExClient, "frmApply");
    auto* applyLayout = layout<QHBoxLayout>(frmApply, "horizontalLayout_apply", 8);
    btnReset = textButton(frmApply, "btnReset", applyLayout);
    btnSave = textButton(frmApply, "btnSave", applyLayout);
    // Separates Reset and Save at the left from Apply at the right.
    applyLayout->addStretch(1);
    btnApply = FormParts::button<QToolButton>(frmApply, "btnApply", applyLayout);
    verticalLayout_2->addWidget(frmApply);
    verticalLayout->addWidget(ovDialogExClient);

    // Has to follow all the building above, because it goes through the widget pointers without
    // testing them for null.
    retranslateUi(dialog);
    // The form opens on the text page, number 1.
    tabWidget->setCurrentIndex(1);
}

// Sets only texts and tooltips and creates nothing, so it can run again after a change of
// language. The dialog argument is not used.
void Ui_DlgWatermarkManage::retranslateUi(QDialog*)
{
    // Context and English text together form the lookup key, so rewording a string here separates
    // it from its translation. A string without a translation comes back unchanged.
    const auto tr = [](const char* text) { return QCoreApplication::translate("DlgWatermarkManage", text); };
    btnUsePng->setText(tr("Picture Watermark"));
    btnUseText->setText(tr("Text Watermark"));
    btnNoWater->setText(tr("No Watermark"));
    tabWidget->setTabText(0, tr("Picture Watermark"));
    tabWidget->setTabText(1, tr("Text Watermark"));
    tabWidget->setTabText(2, tr("No Watermark"));
    btnReset->setText(tr("Reset"));
    btnSave->setText(tr("Save"));
    btnApply->setText(tr("Apply"));
    // Captions that both pages share are set through Page; those further down belong to controls
    // that exist on one page only.
    for (Page* page : {&png, &text}) {
        page->btnAdd->setText(tr("New"));
        page->btnDelete->setText(tr("Delete"));
        page->btnPreview->setText(tr("Customize Watermark"));
        page->labOpacity->setText(tr("Opacity:"));
        page->labShadow->setText(tr("Shadow:"));
    }
    btnPicBrowse->setText(tr("Change picture"));
    label_8->setText(tr("Font:"));
    label_13->setText(tr("Font Style:"));
    btnFontBold->setToolTip(tr("Bold"));
    btnFontItalic->setToolTip(tr("Italic"));
    btnFontTU->setToolTip(tr("Underline"));
    btnFontTS->setToolTip(tr("Strikethrough"));
    label_15->setText(tr("Click \"Apply\" to close the watermark management settings"));
}
