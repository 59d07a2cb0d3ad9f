// The colour popup of the watermark dialogs: a grid of preset colours from the
// shipped colour table and a last button that opens the full colour dialog.
// Its rounded background comes from the skin and is nine-patch scaled. Main
// thread only.
#pragma once

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

// The preset colours, read once per process from "clrsTab/clrsTab.json" in the
// Resources folder: rows of colour names and the grid's row and column count.
extern QList<QStringList> g_clrsTab;
extern int g_nRow;
extern int g_nCol;

class Ui_PickClrDlg {
public:
    QVBoxLayout* verticalLayout_4 = nullptr;
    QFrame* frmBg = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frmAllBg = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* frmAllBtns = nullptr;
    QGridLayout* gridLayout = nullptr;

    void setupUi(QDialog* dialog);
};

class PickClrDlg : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QImage clrBg READ clrBg WRITE setClrBg)

public:
    explicit PickClrDlg(QWidget* parent = nullptr);
    ~PickClrDlg() override;

    // Fills the shared table unless it already has rows.
    static void readJosnFile();
    void layoutUI_Btns();
    void layoutUI();

    // Shows the colour as chosen: checks its button when the table has it,
    // else leaves the checks as they are. No signal.
    void setClr(const QColor& color);
    // Makes the colour current and announces it.
    void setCurClr(const QColor& color);
    QColor curClr() const { return m_curClr; }

    QImage clrBg() const { return m_clrBg; }
    void setClrBg(const QImage& image);

    Ui_PickClrDlg* form() const { return ui; }
    QButtonGroup* buttonGroup() const { return m_group; }

public slots:
    void setColor();
    void setColor_Recent();
    void showCustomColor();

signals:
    void sigSelColor(QColor color);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void chooseSender();
    void rescaleBackground();

    Ui_PickClrDlg* ui;
    QColor m_curClr;
    QAbstractButton* m_clicked = nullptr;
    QButtonGroup* m_group = nullptr;
    QImage m_clrBg;
    QPixmap m_scaledBg;
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QPoint m_windowPos;
};
