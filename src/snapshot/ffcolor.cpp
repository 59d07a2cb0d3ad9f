/*
 * Builds the drawing toolbar and turns its clicks into signals about the tool in use. The
 * constructor creates the form, groups the buttons, fills the swatches and connects the widgets to
 * private handlers, several of which identify the widget that fired through sender() and so depend
 * on being reached by a signal. A handler stores its choice in a member such as m_canvasType,
 * m_lineSize or m_color, then emits startCanvs() so that a listener can read the new values back.
 * m_canvasType ties the parts together: Shape_None means no tool, and the tool buttons and option
 * pages are switched along with it.
 */
#include "snapshot/ffcolor.h"

#include "core/utils.h"
#include "snapshot/ffcolor_ui.h"
#include "widgets/formparts.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QPainter>
#include <QVariant>

namespace {

// Checkable buttons hold a pressed state, as tools, sizes and swatches do. Commands such as undo
// and clear pass false, and their clicked(bool) then carries false.
QToolButton* toolButton(QWidget* parent, const char* name, bool checkable)
{
    auto* b = FormParts::button<QToolButton>(parent, name);
    b->setCheckable(checkable);
    return b;
}

QSpinBox* colorSpin(QWidget* parent, const char* name)
{
    auto* s = FormParts::named<QSpinBox>(parent, name);
    // Keeps a channel inside the range QColor accepts, so the colour setColor() puts together from
    // the three boxes is valid.
    s->setRange(0, 255);
    s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return s;
}

QString backgroundStyle(const QColor& color)
{
    // name() yields #rrggbb without alpha: Qt::red becomes background-color:#ff0000.
    return QStringLiteral("background-color:%1").arg(color.name());
}

// Qt::GlobalColor values of the preset swatches: black to dark magenta.
constexpr int kFirstSwatch = Qt::black;
// Both ends are included by the loop in buildSwatches(). Qt numbers black 2 and dark magenta 17,
// which gives 16 swatches.
constexpr int kLastSwatch = Qt::darkMagenta;

} // namespace

// Passes each widget its container as parent, so Qt's parent chain owns the widgets and the form
// keeps plain pointers. The order of the addWidget() calls is the order on screen. Must run before
// anything else uses the form.
void Ui_FfColor::setupUi(QFrame* form)
{
    using namespace FormParts;
    // A name the owner has set beforehand is kept, so style sheet selectors and lookups by that
    // name go on matching.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("FfColor"));
    verticalLayout = layout<QVBoxLayout>(form, "verticalLayout", 0);

    frmEditBtn = frame(form, "frmEditBtn");
    horizontalLayoutEdit = layout<QHBoxLayout>(frmEditBtn, "horizontalLayoutEdit");
    btnRect = toolButton(frmEditBtn, "btnRect", true);
    btnEclips = toolButton(frmEditBtn, "btnEclips", true);
    btnLine = toolButton(frmEditBtn, "btnLine", true);
    btnArrow = toolButton(frmEditBtn, "btnArrow", true);
    btnBrush = toolButton(frmEditBtn, "btnBrush", true);
    btnAirbrush = toolButton(frmEditBtn, "btnAirbrush", true);
    btnText = toolButton(frmEditBtn, "btnText", true);
    btnBlur = toolButton(frmEditBtn, "btnBlur", true);
    for (QToolButton* b : {btnRect, btnEclips, btnLine, btnArrow, btnBrush, btnAirbrush, btnText, btnBlur})
        horizontalLayoutEdit->addWidget(b);
    // The callout button and its start number share a frame, so they act as one item of the row
    // and stay together between the blur and eraser buttons.
    frmNumber = frame(frmEditBtn, "frmNumber");
    auto* numberLayout = layout<QHBoxLayout>(frmNumber, "horizontalLayoutNumber", 2);
    btnNumber = toolButton(frmNumber, "btnNumber", true);
    sbFromNumber = named<QSpinBox>(frmNumber, "sbFromNumber");
    // A minimum of 1 keeps numberNumber(), which subtracts 1, from going below 0.
    sbFromNumber->setRange(1, 999999999);
    numberLayout->addWidget(btnNumber);
    numberLayout->addWidget(sbFromNumber);
    horizontalLayoutEdit->addWidget(frmNumber);
    btnErase = toolButton(frmEditBtn, "btnErase", true);
    btnUndo = toolButton(frmEditBtn, "btnUndo", false);
    btnRedo = toolButton(frmEditBtn, "btnRedo", false);
    btnClear = toolButton(frmEditBtn, "btnClear", false);
    btnQuitEdit = toolButton(frmEditBtn, "btnQuitEdit", false);
    for (QToolButton* b : {btnErase, btnUndo, btnRedo, btnClear, btnQuitEdit})
        horizontalLayoutEdit->addWidget(b);
    // Takes up the spare width, so the buttons stay packed at the start of the row.
    horizontalLayoutEdit->addStretch();
    verticalLayout->addWidget(frmEditBtn);

    swOption = named<QStackedWidget>(form, "swOption");
    pageArug = page(swOption, "pageArug");
    auto* argLayout = layout<QHBoxLayout>(pageArug, "horizontalLayoutArug");
    pageNoEdit = page(swOption, "pageNoEdit");
    auto* noEditLayout = layout<QHBoxLayout>(pageNoEdit, "horizontalLayoutNoEdit");
    lblNoEdit = label(pageNoEdit, "lblNoEdit");
    noEditLayout->addWidget(lblNoEdit);

    swSizeType = named<QStackedWidget>(pageArug, "swSizeType");
    pageNomal = page(swSizeType, "pageNomal");
    auto* sizeLayout = layout<QHBoxLayout>(pageNomal, "horizontalLayoutSize");
    lblSize = label(pageNomal, "lblSize");
    btnSlim = toolButton(pageNomal, "btnSlim", true);
    btnMid = toolButton(pageNomal, "btnMid", true);
    btnThick = toolButton(pageNomal, "btnThick", true);
    btnLarge = toolButton(pageNomal, "btnLarge", true);
    sizeLayout->addWidget(lblSize);
    for (QToolButton* b : {btnSlim, btnMid, btnThick, btnLarge})
        sizeLayout->addWidget(b);
    pageFont = page(swSizeType, "pageFont");
    auto* fontLayout = layout<QHBoxLayout>(pageFont, "horizontalLayoutFont");
    lblFont = label(pageFont, "lblFont");
    cmbFontSize = named<QComboBox>(pageFont, "cmbFontSize");
    fontLayout->addWidget(lblFont);
    fontLayout->addWidget(cmbFontSize);
    argLayout->addWidget(swSizeType);

    swBrushType = named<QStackedWidget>(pageArug, "swBrushType");
    pageColor = page(swBrushType, "pageColor");
    auto* colorLayout = layout<QHBoxLayout>(pageColor, "horizontalLayoutColor");
    lblColorText = label(pageColor, "lblColorText");
    lblColor = label(pageColor, "lblColor");
    // The same size as the fallback in refillColorLabel(), so the pixmap fills the label either
    // way.
    lblColor->setFixedSize(16, 16);
    frmForNumber = frame(pageColor, "frmForNumber");
    auto* targetLayout = layout<QHBoxLayout>(frmForNumber, "horizontalLayoutTarget", 2);
    btnFontColor = toolButton(frmForNumber, "btnFontColor", true);
    btnBackgroundColor = toolButton(frmForNumber, "btnBackgroundColor", true);
    targetLayout->addWidget(btnFontColor);
    targetLayout->addWidget(btnBackgroundColor);
    swColor = named<QStackedWidget>(pageColor, "swColor");
    pagePerset = page(swColor, "pagePerset");
    auto* persetLayout = layout<QHBoxLayout>(pagePerset, "horizontalLayoutPerset");
    frmPersetColor = frame(pagePerset, "frmPersetColor");
    persetLayout->addWidget(frmPersetColor);
    pageCustom = page(swColor, "pageCustom");
    auto* customLayout = layout<QHBoxLayout>(pageCustom, "horizontalLayoutCustom", 2);
    lblRed = label(pageCustom, "lblRed");
    sbRed = colorSpin(pageCustom, "sbRed");
    lblGreen = label(pageCustom, "lblGreen");
    sbGreen = colorSpin(pageCustom, "sbGreen");
    lblBlue = label(pageCustom, "lblBlue");
    sbBlue = colorSpin(pageCustom, "sbBlue");
    lblHash = label(pageCustom, "lblHash");
    edtColor = named<QLineEdit>(pageCustom, "edtColor");
    // Output only: showColor() writes the hex digits, while the colour is edited through the three
    // spin boxes.
    edtColor->setReadOnly(true);
    // Six characters hold rrggbb; the # in front is the separate lblHash.
    edtColor->setMaxLength(6);
    for (QWidget* w : std::initializer_list<QWidget*>{lblRed, sbRed, lblGreen, sbGreen, lblBlue, sbBlue,
                                                      lblHash, edtColor})
        customLayout->addWidget(w);
    // These two swap the pages of swColor. Their handlers leave visible just the one that leads to
    // the other page.
    btnCustomColor = toolButton(pageColor, "btnCustomColor", false);
    btnPersetColor = toolButton(pageColor, "btnPersetColor", false);
    for (QWidget* w : std::initializer_list<QWidget*>{lblColorText, lblColor, frmForNumber, swColor,
                                                      btnCustomColor, btnPersetColor})
        colorLayout->addWidget(w);
    pageBlur = page(swBrushType, "pageBlur");
    auto* blurLayout = layout<QHBoxLayout>(pageBlur, "horizontalLayoutBlur");
    frmBlurBg = frame(pageBlur, "frmBlurBg");
    auto* blurBgLayout = layout<QHBoxLayout>(frmBlurBg, "horizontalLayoutBlurBg");
    btnBoxSelect = toolButton(frmBlurBg, "btnBoxSelect", true);
    sliderBlur = new QSlider(Qt::Horizontal, frmBlurBg);
    sliderBlur->setObjectName(QStringLiteral("sliderBlur"));
    // Starts at 1, so getBlurValue() does not return 0.
    sliderBlur->setRange(1, 20);
    sliderBlur->setMinimumWidth(100);
    blurBgLayout->addWidget(btnBoxSelect);
    blurBgLayout->addWidget(sliderBlur);
    blurLayout->addWidget(frmBlurBg);
    blurLayout->addStretch();
    argLayout->addWidget(swBrushType);
    argLayout->addStretch();
    verticalLayout->addWidget(swOption);

    // Has to stay last, because it dereferences the widgets created above.
    retranslateUi(form);
}

// Sets nothing but texts, so it can run again after a language change without disturbing the
// chosen tool, sizes or colours.
void Ui_FfColor::retranslateUi(QFrame* form)
{
    // The context and the source text together are the lookup key; changing either one means a
    // different translation entry.
    auto tr = [](const char* text) { return QCoreApplication::translate("FfColor", text); };
    form->setWindowTitle(tr("FfColor"));
    btnRect->setToolTip(tr("Rectangle"));
    btnEclips->setToolTip(tr("Ellipse"));
    btnArrow->setToolTip(tr("Arrow"));
    btnBrush->setToolTip(tr("Brush"));
    btnLine->setToolTip(tr("Line"));
    btnAirbrush->setToolTip(tr("Air brush"));
    btnNumber->setToolTip(tr("Callout"));
    btnText->setToolTip(tr("Text"));
    btnErase->setToolTip(tr("Eraser"));
    btnBlur->setToolTip(tr("Blur"));
    btnUndo->setToolTip(tr("Undo"));
    btnRedo->setToolTip(tr("Redo"));
    btnClear->setToolTip(tr("Clear"));
    // The trailing space belongs to the lookup key, so trimming it here would miss a translation
    // stored under this text.
    btnQuitEdit->setToolTip(tr("Exit drawing board editing "));
    btnSlim->setToolTip(tr("Slim"));
    btnMid->setToolTip(tr("Middle"));
    btnThick->setToolTip(tr("Thick"));
    btnLarge->setToolTip(tr("Large"));
    btnCustomColor->setToolTip(tr("Custom"));
    btnPersetColor->setToolTip(tr("Preset"));
    lblNoEdit->setText(tr("Select a tool to start to draw!"));
    lblSize->setText(tr("Size:"));
    lblFont->setText(tr("A"));
    lblColorText->setText(tr("Color:"));
    lblRed->setText(tr("R:"));
    lblGreen->setText(tr("G:"));
    lblBlue->setText(tr("B:"));
    lblHash->setText(tr("#"));
}

FfColor::FfColor(QWidget* parent) : QFrame(parent), ui(new Ui_FfColor)
{
    ui->setupUi(this);

    // Offers 30 sizes, 10 to 39. The combo box is not connected yet, so selecting 16 emits no
    // startCanvs(); m_fontSize starts at 16 to match.
    for (int size = 10; size <= 39; ++size)
        ui->cmbFontSize->addItem(QString::number(size));
    ui->cmbFontSize->setCurrentText(QStringLiteral("16"));
    Utils::setTopWindowLevel(ui->cmbFontSize->view(), false);

    auto* targets = new QButtonGroup(this);
    targets->setExclusive(true);
    targets->addButton(ui->btnFontColor);
    targets->addButton(ui->btnBackgroundColor);
    auto* sizes = new QButtonGroup(this);
    sizes->setExclusive(true);
    for (QToolButton* b : {ui->btnSlim, ui->btnMid, ui->btnThick, ui->btnLarge})
        sizes->addButton(b);
    // Matches the initial m_lineSize, Line_Slim. setChecked() does not emit clicked, so no handler
    // runs.
    ui->btnSlim->setChecked(true);

    // The tools are in no exclusive group, since such a group would not let a second click release
    // the active tool. onToolClicked() unchecks the previous button itself.
    for (QToolButton* b : {ui->btnRect, ui->btnEclips, ui->btnLine, ui->btnArrow, ui->btnBrush,
                           ui->btnAirbrush, ui->btnText, ui->btnBlur, ui->btnNumber, ui->btnErase})
        connect(b, &QToolButton::clicked, this, &FfColor::onToolClicked);
    for (QToolButton* b : {ui->btnSlim, ui->btnMid, ui->btnThick, ui->btnLarge})
        connect(b, &QToolButton::clicked, this, &FfColor::onSizeClicked);
    // Signals connected straight to signals: the palette keeps no undo history and its own state
    // does not change.
    connect(ui->btnUndo, &QToolButton::clicked, this, &FfColor::undo);
    connect(ui->btnRedo, &QToolButton::clicked, this, &FfColor::redo);
    connect(ui->btnClear, &QToolButton::clicked, this, &FfColor::clear);
    // Slots run in the order they were connected. The button is not checkable, so one click emits
    // stopCanvs(false) first and then, through onQuitEdit(), stopCanvs(true).
    connect(ui->btnQuitEdit, &QToolButton::clicked, this, &FfColor::stopCanvs);
    connect(ui->btnQuitEdit, &QToolButton::clicked, this, &FfColor::onQuitEdit);
    connect(ui->sbFromNumber, qOverload<int>(&QSpinBox::valueChanged), this, &FfColor::onNumberChanged);
    connect(ui->cmbFontSize, &QComboBox::currentTextChanged, this, &FfColor::onFontSizeChanged);
    for (QSpinBox* s : {ui->sbRed, ui->sbGreen, ui->sbBlue})
        connect(s, qOverload<int>(&QSpinBox::valueChanged), this, &FfColor::setColor);
    // The blur strength travels in its own signal, with no startCanvs() for it.
    connect(ui->sliderBlur, &QSlider::valueChanged, this, &FfColor::blurChanged);
    // clicked, not toggled: a tool change unchecks the box without re-announcing the tool.
    connect(ui->btnBoxSelect, &QToolButton::clicked, this, &FfColor::onBoxSelectClicked);
    connect(ui->btnFontColor, &QToolButton::clicked, this, &FfColor::onColorTargetClicked);
    connect(ui->btnBackgroundColor, &QToolButton::clicked, this, &FfColor::onColorTargetClicked);
    connect(ui->btnCustomColor, &QToolButton::clicked, this, &FfColor::onCustomColorClicked);
    connect(ui->btnPersetColor, &QToolButton::clicked, this, &FfColor::onPersetColorClicked);

    ui->swColor->setCurrentIndex(0);
    ui->swSizeType->setCurrentIndex(0);
    ui->swBrushType->setCurrentIndex(0);
    ui->btnBoxSelect->setCheckable(true);
    ui->sbFromNumber->hide();
    ui->btnFontColor->hide();
    ui->btnBackgroundColor->hide();
    // The page that goes with the initial m_canvasType, Shape_None.
    ui->swOption->setCurrentWidget(ui->pageNoEdit);
    // The slider is already connected, so this emits blurChanged(10), but before the constructor
    // returns. An owner that connects afterwards gets the starting value from getBlurValue().
    ui->sliderBlur->setValue(10);
    buildSwatches();
}

FfColor::~FfColor()
{
    // Frees just the holder of pointers; the widgets are children of this frame and are destroyed
    // with it.
    delete ui;
}

int FfColor::getBlurValue() const
{
    return ui->sliderBlur->value();
}

int FfColor::getPainterSize() const
{
    // Depends on the tool as well as on the size step, so the result belongs to the tool in
    // m_canvasType at the time of the call.
    return getLineSize(CanvasShapes(m_canvasType), Line_Size(m_lineSize));
}

int FfColor::numberNumber() const
{
    // The box shows the next number and this is the one before it: 1 gives 0, 5 gives 4.
    return ui->sbFromNumber->value() - 1;
}

// The argument is ignored; the new number comes from the box itself, so 4 becomes 5.
void FfColor::setNumberNumber(int)
{
    // stepUp() emits valueChanged at once, and onNumberChanged() would answer with startCanvs().
    // The flag mutes that handler for the length of the step.
    m_numberChangeEnabled = false;
    ui->sbFromNumber->stepUp();
    ui->sbFromNumber->clearMask();
    ui->sbFromNumber->clearFocus();
    m_numberChangeEnabled = true;
}

void FfColor::setHasBlur(bool has)
{
    ui->btnBlur->setVisible(has);
}

void FfColor::setStopCanvs()
{
    // setChecked() does not emit clicked, so this does not run onToolClicked().
    if (m_lastToolButton)
        m_lastToolButton->setChecked(false);
    ui->swOption->setCurrentWidget(ui->pageNoEdit);
    // If the old tool stayed here, the next click on its button would count as switching it off.
    m_canvasType = Shape_None;
}

void FfColor::setColorBtnWidth(int width)
{
    m_colorBtnWidth = width;
    // The width is stored either way; swatches that do not exist yet pick it up in
    // buildSwatches().
    if (m_swatches)
        for (QAbstractButton* b : m_swatches->buttons())
            b->setFixedSize(m_colorBtnWidth, m_colorBtnHeight);
}

void FfColor::setColorBtnHeigh(int height)
{
    m_colorBtnHeight = height;
    // Passes the unchanged width, because the loop there applies both dimensions.
    setColorBtnWidth(m_colorBtnWidth);
}

// Maps a tool button to its shape by comparing pointers. Null or another object gives Shape_None.
int FfColor::toolOf(QObject* button) const
{
    if (button == ui->btnRect) return Shape_Rectangle;
    if (button == ui->btnEclips) return Shape_Ellipse;
    if (button == ui->btnArrow) return Shape_Arrow;
    if (button == ui->btnBrush) return Shape_Brush;
    if (button == ui->btnLine) return Shape_Line;
    if (button == ui->btnAirbrush) return Shape_AirBrush;
    if (button == ui->btnNumber) return Shape_Callout;
    if (button == ui->btnText) return Shape_Text;
    if (button == ui->btnBlur) return Shape_Blur;
    if (button == ui->btnErase) return Shape_Eraser;
    return Shape_None;
}

// Sets up the common layout first, adapts it to the tool, then compares the tool with
// m_canvasType: a different one starts, the same one stops. With Shape_None active, clicking the
// rectangle emits startCanvs(Shape_Rectangle); clicking it again resets to Shape_None, shows
// pageNoEdit and emits stopCanvs(false).
void FfColor::onToolClicked()
{
    auto* button = qobject_cast<QAbstractButton*>(sender());
    ui->swOption->setCurrentWidget(ui->pageArug);
    ui->swSizeType->setCurrentWidget(ui->pageNomal);
    ui->swBrushType->setCurrentWidget(ui->pageColor);
    ui->sbFromNumber->hide();
    ui->btnFontColor->hide();
    ui->btnBackgroundColor->hide();
    ui->lblColor->show();
    ui->btnBoxSelect->setChecked(false);
    // Colour picks go to the pen again, even if the callout's background was the last target.
    m_editingPenColor = true;
    if (m_lastToolButton && m_lastToolButton != button)
        m_lastToolButton->setChecked(false);

    const int tool = toolOf(button);
    switch (tool) {
    case Shape_Callout:
        ui->sbFromNumber->show();
        ui->btnFontColor->show();
        ui->btnBackgroundColor->show();
        // click() runs onColorTargetClicked() right here, which checks the button and makes the
        // pen the colour target.
        ui->btnFontColor->click();
        // The two target buttons show the callout's colours as their own backgrounds, so the
        // single colour label is not needed.
        ui->lblColor->hide();
        break;
    case Shape_Text:
        // Text is sized by font, so the font list takes the place of the line sizes.
        ui->swSizeType->setCurrentWidget(ui->pageFont);
        break;
    case Shape_Blur:
        ui->swBrushType->setCurrentWidget(ui->pageBlur);
        ui->sliderBlur->show();
        break;
    case Shape_Eraser:
        // The eraser borrows the blur page for its box-select button. It hides the slider, which
        // is why the blur case has to show it again.
        ui->swBrushType->setCurrentWidget(ui->pageBlur);
        ui->sliderBlur->hide();
        break;
    default:
        break;
    }

    m_lastToolButton = button;
    if (tool != m_canvasType) {
        // Stored before the signal, so a listener that calls the getters already gets answers for
        // the new tool.
        m_canvasType = tool;
        // The click has already toggled the button; setting the state outright ties it to
        // m_canvasType.
        if (button)
            button->setChecked(m_canvasType != Shape_None);
        emit startCanvs(m_canvasType);
    } else {
        m_canvasType = Shape_None;
        if (button)
            button->setChecked(false);
        ui->swOption->setCurrentWidget(ui->pageNoEdit);
        emit stopCanvs(false);
    }
}

void FfColor::onSizeClicked()
{
    auto* button = qobject_cast<QAbstractButton*>(sender());
    if (button == ui->btnSlim)
        m_lineSize = Line_Slim;
    else if (button == ui->btnMid)
        m_lineSize = Line_Middle;
    else if (button == ui->btnThick)
        m_lineSize = Line_Thick;
    else if (button == ui->btnLarge)
        m_lineSize = Line_Large;
    else
        m_lineSize = Line_Middle;
    if (button)
        button->setChecked(true);
    // The tool is the same as before; announcing it again lets a listener fetch the new
    // getPainterSize().
    emit startCanvs(m_canvasType);
}

// Announces the box variant of blur or eraser while m_canvasType keeps the plain tool, so
// unchecking can return to it. With another tool active, checking the box emits nothing.
void FfColor::onBoxSelectClicked(bool checked)
{
    if (!checked) {
        emit startCanvs(m_canvasType);
        return;
    }
    if (m_canvasType == Shape_Blur)
        emit startCanvs(Shape_BlurBox);
    else if (m_canvasType == Shape_Eraser)
        emit startCanvs(Shape_EraserBox);
}

// Serves the spin boxes and the swatches, told apart by the sender. An object name starting with
// sb means a spin box, and the three channels are read together; another button counts as a swatch
// carrying its Qt::GlobalColor in the color property. Renaming the boxes would break this test.
// Any other sender changes nothing.
void FfColor::setColor()
{
    QObject* from = sender();
    QColor color;
    if (from && from->objectName().startsWith(QLatin1String("sb"))) {
        color = QColor(ui->sbRed->value(), ui->sbGreen->value(), ui->sbBlue->value(), 255);
    } else if (auto* swatch = qobject_cast<QAbstractButton*>(from)) {
        swatch->setChecked(true);
        color = QColor(Qt::GlobalColor(swatch->property("color").toInt()));
    } else {
        return;
    }
    showColor(color);
    if (m_editingPenColor) {
        ui->btnFontColor->setStyleSheet(backgroundStyle(color));
        m_color = color;
        // Needed for the pen alone, as lblColor shows m_color and not the background.
        refillColorLabel();
    } else {
        ui->btnBackgroundColor->setStyleSheet(backgroundStyle(color));
        m_backgroundColor = color;
    }
    emit startCanvs(m_canvasType);
}

// Shows a colour in the spin boxes and the hex field without taking it as a choice.
void FfColor::showColor(const QColor& color)
{
    // Without the block, each setValue() would re-enter setColor() with a half-updated colour.
    // Going from red (255,0,0) to cyan (0,255,255), the first call would already announce black
    // (0,0,0).
    for (QSpinBox* s : {ui->sbRed, ui->sbGreen, ui->sbBlue})
        s->blockSignals(true);
    ui->sbRed->setValue(color.red());
    ui->sbGreen->setValue(color.green());
    ui->sbBlue->setValue(color.blue());
    for (QSpinBox* s : {ui->sbRed, ui->sbGreen, ui->sbBlue})
        s->blockSignals(false);
    // Drops the leading #, which lblHash shows: red is #ff0000 and the field gets ff0000.
    ui->edtColor->setText(color.name().mid(1));
}

void FfColor::refillColorLabel()
{
    // A pixmap with a zero side is null and would show nothing, hence the 16 by 16 fallback for a
    // label without a size.
    const QSize size = ui->lblColor->size().isValid() && !ui->lblColor->size().isEmpty()
                           ? ui->lblColor->size()
                           : QSize(16, 16);
    m_colorPixmap = QPixmap(size);
    m_colorPixmap.fill(m_color);
    ui->lblColor->setPixmap(m_colorPixmap);
}

void FfColor::onColorTargetClicked()
{
    auto* button = qobject_cast<QAbstractButton*>(sender());
    if (!button)
        return;
    button->setChecked(true);
    // Decides where setColor() stores the next pick: true for the pen, false for the background.
    m_editingPenColor = button == ui->btnFontColor;
}

void FfColor::onPersetColorClicked()
{
    ui->swColor->setCurrentWidget(ui->pagePerset);
    ui->btnCustomColor->show();
    ui->btnPersetColor->hide();
}

void FfColor::onCustomColorClicked()
{
    ui->swColor->setCurrentWidget(ui->pageCustom);
    ui->btnCustomColor->hide();
    ui->btnPersetColor->show();
}

void FfColor::onFontSizeChanged(const QString& text)
{
    bool ok = false;
    const int size = text.toInt(&ok, 10);
    // Text that is not a number gives 0 instead of keeping the previous size; "24" gives 24.
    m_fontSize = ok ? size : 0;
    emit startCanvs(m_canvasType);
}

void FfColor::onNumberChanged()
{
    // The flag is false just while setNumberNumber() steps the box, so an edit by the user is
    // announced and the automatic step is not.
    if (m_numberChangeEnabled)
        emit startCanvs(m_canvasType);
}

void FfColor::onQuitEdit()
{
    // Resets first, so a listener to stopCanvs(true) finds getCanvsType() at Shape_None.
    setStopCanvs();
    emit stopCanvs(true);
}

void FfColor::buildSwatches()
{
    // A widget can have one layout, so an existing one is reused.
    if (!ui->frmPersetColor->layout())
        FormParts::layout<QHBoxLayout>(ui->frmPersetColor, "horizontalLayoutSwatches", 1);
    m_swatches = new QButtonGroup(this);
    m_swatches->setExclusive(true);
    for (int value = kFirstSwatch; value <= kLastSwatch; ++value) {
        auto* swatch = toolButton(ui->frmPersetColor, "btnColor", true);
        swatch->setStyleSheet(backgroundStyle(QColor(Qt::GlobalColor(value))));
        swatch->setFixedSize(m_colorBtnWidth, m_colorBtnHeight);
        // setColor() reads the colour back from here; without the property, toInt() would yield 0
        // for the swatch.
        swatch->setProperty("color", value);
        connect(swatch, &QToolButton::clicked, this, &FfColor::setColor);
        m_swatches->addButton(swatch);
        ui->frmPersetColor->layout()->addWidget(swatch);
        // Red is the initial m_color. Checking the swatch in code emits no clicked, so nothing is
        // announced.
        if (value == Qt::red)
            swatch->setChecked(true);
    }
    // Shows the initial colours in the label, the target buttons and the boxes directly, without
    // setColor() and therefore without startCanvs().
    refillColorLabel();
    ui->btnFontColor->setStyleSheet(backgroundStyle(m_color));
    ui->btnBackgroundColor->setStyleSheet(backgroundStyle(m_backgroundColor));
    showColor(m_color);
    ui->btnCustomColor->show();
    ui->btnPersetColor->hide();
}
