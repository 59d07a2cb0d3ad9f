// Form of the drawing palette, built in code: the tool row, then the option pages
// (sizes or font size, colours or blur). GUI thread.
#pragma once

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Holds the pointers to the palette's widgets, null until setupUi() has run. The widgets belong to
// the Qt parent chain that starts at the frame passed in, so deleting this object does not delete
// them, and the pointers must not be used once that frame is gone.
class Ui_FfColor {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frmEditBtn = nullptr;
    QHBoxLayout* horizontalLayoutEdit = nullptr;
    QToolButton* btnRect = nullptr;
    QToolButton* btnEclips = nullptr;
    QToolButton* btnLine = nullptr;
    QToolButton* btnArrow = nullptr;
    QToolButton* btnBrush = nullptr;
    QToolButton* btnAirbrush = nullptr;
    QToolButton* btnText = nullptr;
    QToolButton* btnBlur = nullptr;
    QFrame* frmNumber = nullptr;
    QToolButton* btnNumber = nullptr;
    QSpinBox* sbFromNumber = nullptr;
    QToolButton* btnErase = nullptr;
    QToolButton* btnUndo = nullptr;
    QToolButton* btnRedo = nullptr;
    QToolButton* btnClear = nullptr;
    QToolButton* btnQuitEdit = nullptr;

    // Outer switch: pageArug with the options while a tool is active, pageNoEdit with the hint
    // otherwise.
    QStackedWidget* swOption = nullptr;
    QWidget* pageArug = nullptr;
    QWidget* pageNoEdit = nullptr;
    QLabel* lblNoEdit = nullptr;

    // Nested in pageArug: line sizes for most tools, the font list for text.
    QStackedWidget* swSizeType = nullptr;
    QWidget* pageNomal = nullptr;
    QLabel* lblSize = nullptr;
    QToolButton* btnSlim = nullptr;
    QToolButton* btnMid = nullptr;
    QToolButton* btnThick = nullptr;
    QToolButton* btnLarge = nullptr;
    QWidget* pageFont = nullptr;
    QLabel* lblFont = nullptr;
    QComboBox* cmbFontSize = nullptr;

    // Also in pageArug: colours, or the page shared by blur and eraser.
    QStackedWidget* swBrushType = nullptr;
    QWidget* pageColor = nullptr;
    QLabel* lblColorText = nullptr;
    QLabel* lblColor = nullptr;
    // Holds the two colour targets, which FfColor shows for the callout tool alone.
    QFrame* frmForNumber = nullptr;
    QToolButton* btnFontColor = nullptr;
    QToolButton* btnBackgroundColor = nullptr;
    // Swaps the swatches for the RGB boxes inside pageColor.
    QStackedWidget* swColor = nullptr;
    QWidget* pagePerset = nullptr;
    QFrame* frmPersetColor = nullptr;
    QWidget* pageCustom = nullptr;
    QLabel* lblRed = nullptr;
    QSpinBox* sbRed = nullptr;
    QLabel* lblGreen = nullptr;
    QSpinBox* sbGreen = nullptr;
    QLabel* lblBlue = nullptr;
    QSpinBox* sbBlue = nullptr;
    QLabel* lblHash = nullptr;
    QLineEdit* edtColor = nullptr;
    QToolButton* btnCustomColor = nullptr;
    QToolButton* btnPersetColor = nullptr;
    QWidget* pageBlur = nullptr;
    QFrame* frmBlurBg = nullptr;
    QToolButton* btnBoxSelect = nullptr;
    // Hidden for the eraser, which uses just btnBoxSelect from this page.
    QSlider* sliderBlur = nullptr;

    void setupUi(QFrame* form);
    void retranslateUi(QFrame* form);
};
