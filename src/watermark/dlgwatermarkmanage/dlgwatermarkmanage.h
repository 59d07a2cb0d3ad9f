// The watermark manager: the modal window in which watermarks are created, edited,
// placed, renamed, deleted and chosen. It works on copies of the store's records (the
// kept records, by data index) and replaces the store's list only on Save, Apply or a
// Yes when asked on closing; each replacement moves the store's current index to the
// same watermark and renders it again. The owner reads the public results when it
// finishes, writes the list file and then lets the dialog drop the picture files no
// record names any more. Main thread only.
#pragma once

#include "framework/ovdialogbase.h"
#include "watermark/watermarkdata.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QRect>
#include <QStringList>

class DlgScreenEditWaterMark;
class DlgSnapshot;
class PicClrFrm;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolButton;
class QVBoxLayout;
class ShadowSetDlg;
class WatermarkEditorFrame;
class WMCustomListWidget;

// The nine preset places, row by row.
enum PosMode {
    PosLT = 0, PosMT, PosRT,
    PosLM, PosMM, PosRM,
    PosLB, PosMB, PosRB,
};

class Ui_DlgWatermarkManage {
public:
    // One of the two editing pages; the text page's names end in 2.
    struct Page {
        QWidget* tab = nullptr;
        QFrame* frmLeft = nullptr;
        QFrame* frameList = nullptr;      // frame_2 / frame_7
        WMCustomListWidget* listWidget = nullptr;
        QFrame* frameButtons = nullptr;   // frame_3 / frame_8
        QToolButton* btnAdd = nullptr;
        QToolButton* btnDelete = nullptr;
        QFrame* frmEditShow = nullptr;
        QScrollArea* scrollArea = nullptr;
        QWidget* scrollAreaWidgetContents = nullptr;
        WatermarkEditorFrame* frmShow = nullptr;
        QFrame* frmPosSet = nullptr;
        QFrame* frmPosSetCtrl = nullptr;
        QGridLayout* gridLayout = nullptr;
        QToolButton* pos[9] = {};         // btnLT .. btnRB in PosMode order
        QLabel* labPosInfo = nullptr;
        QToolButton* btnPreview = nullptr;
        QSpinBox* spTransparency = nullptr;
        QPushButton* btnShadow = nullptr;
        QLabel* labOpacity = nullptr;
        QLabel* labShadow = nullptr;
    };

    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QToolButton* btnClose = nullptr;
    QToolButton* btnUsePng = nullptr;
    QToolButton* btnUseText = nullptr;
    QToolButton* btnNoWater = nullptr;
    QTabWidget* tabWidget = nullptr;
    QWidget* tabPng = nullptr;
    QWidget* tabText = nullptr;
    QWidget* tabNo = nullptr;
    QFrame* frmApply = nullptr;
    QToolButton* btnReset = nullptr;
    QToolButton* btnSave = nullptr;
    QToolButton* btnApply = nullptr;

    Page png;
    Page text;
    // Picture page only.
    QFrame* frame_4 = nullptr;
    QToolButton* btnPicBrowse = nullptr;
    QLabel* label = nullptr;
    // Text page only.
    QFrame* frmTextIn = nullptr;
    QTextEdit* textEdit = nullptr;
    QLabel* label_8 = nullptr;
    QComboBox* cbFontName = nullptr;
    QComboBox* cbFontSize = nullptr;
    QLabel* label_13 = nullptr;
    PicClrFrm* frmPicClr = nullptr;
    QToolButton* btnFontBold = nullptr;
    QToolButton* btnFontItalic = nullptr;
    QToolButton* btnFontTU = nullptr;
    QToolButton* btnFontTS = nullptr;
    // The "No Watermark" page.
    QLabel* labNoIcon = nullptr;
    QLabel* label_15 = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

private:
    void setupEditPage(Page& page, QWidget* tab, bool text);
};

class DlgWatermarkManage : public OvDialogBase
{
    Q_OBJECT
    Q_PROPERTY(QColor ColorHover MEMBER m_clrHover)
    Q_PROPERTY(QColor ColorNormal MEMBER m_clrNormal)
    Q_PROPERTY(QColor ColorBacHover MEMBER m_clrBacHover)
    Q_PROPERTY(QColor ColorBacNormal MEMBER m_clrBacNormal)

public:
    explicit DlgWatermarkManage(QWidget* parent = nullptr);
    ~DlgWatermarkManage() override;

    // Makes the connections and loads the lists; called once after construction.
    void onInitUI();

    Ui_DlgWatermarkManage* form() const { return ui; }

    // Results for the owner: make m_nAppliedIndex current when finished; the list was
    // saved (write the file even when rejected); the watermark chosen by Apply (-1 none).
    bool m_bUseAppliedIndex = true;
    bool m_bSaved = false;
    int m_nAppliedIndex = -1;

    // Called by the owner once the dialog finished and the list file is written:
    // removes the pictures that this dialog imported or dropped and that no record
    // of the store's final list names (the default pictures always stay).
    void removeDroppedPictures();

    // Inspection for tests and the owner.
    const QMap<int, WaterMarkData>& keptRecords() const { return m_mapKept; }
    const WaterMarkData& pictureRecord() const { return m_pngData; }
    const WaterMarkData& textRecord() const { return m_textData; }
    bool isChangedCurEdit() const;
    bool isChangedEditForAll() const;
    bool isPngPage() const;
    ShadowSetDlg* shadowDlg() const { return m_pShadowDlg; }
    DlgScreenEditWaterMark* positionEditor() const { return m_pPosEditor; }
    QTimer* addTimer() const { return m_pTimerAdd; }
    QTimer* applyTimer() const { return m_pTimerApply; }
    QTimer* browseTimer() const { return m_pTimerBrowse; }
    bool isEffectPassRunning() const { return m_bPassRunning; }
    // The background and rectangle of a custom-region capture, as the snapshot
    // hands them over.
    QString capturePath() const { return m_strCapPath; }
    QRect captureRect() const { return m_rcCap; }

public slots:
    void onSelColor(QColor color);
    void onBtnFontTSClicked();
    void onBtnFontTUClicked();
    void onBtnFontBoldClicked();
    void onBtnFontItalicClicked();
    void onBtnPicBrowseClicked();
    void onBtnAddClicked();
    void onBtnDeleteClicked();
    void onBtnResetClicked();
    void onBtnSaveClicked();
    void onSaveAllData();
    void onBtnApplyClicked();
    void onBtnPreviewClicked();
    void onTimerBrowse();
    void onTimerAdd();
    void onTimerApply();
    void onPosSetClicked();
    void onFontNameIndexChanged(QString qsFontName);
    void onFontSizeIndexChanged(QString qsSize);
    void onSpTransparency(int);
    void onWatermarkTextEdited();
    void onApplyShadowImg();
    void onShowShadowSetDlg();
    void onShowShadowChanged();
    void onApplyImgEditParam(bool bShowDlg, bool bSaveImg);
    void onApplyImgEditParamDelay();
    void onApplyImgEditParamThread(bool bShowDlg, bool bSaveImg);
    void onChangeTabPage();
    void onPopViewListItemClicked(int index, QString qsName, int oldIndex);
    void onWaterMarkNameChenged(QString name);
    void onItemSizeLoaded(bool picture, int width, int height);
    void onGetCusRectDlgBg(QString strPath, QRect rcSelect);
    void onShowCusRectDlg();
    void show();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Construction and the lists (dlgwatermarkmanage.cpp).
    void onInitWaterMarkListUI();
    // Restarts a click guard unless one of the other two runs.
    static void restartGuard(QTimer* own, const QTimer* other1, const QTimer* other2);
    void onChangeTabPageByBtn(QToolButton* button);
    void updateSaveReset();
    bool isCanSaveCurEdit();
    void commitWorkingRecords();
    // Replaces the store's list with the kept records and makes the watermark of
    // data index `key` current (its new position, -1 when it was deleted); with
    // render, "CurWaterMarkImg.png" is made again for it. Returns that position.
    int replaceStoreList(int key, bool render);
    void dropPicture(const QString& path);
    // The page being edited: the picture page, or the text page for every other.
    Ui_DlgWatermarkManage::Page& curPage();
    WaterMarkData& curRecord();
    void requestEffectPass(bool picturePage, bool bShowDlg, bool bSaveImg);
    void runEffectPass(bool picturePage, bool bShowDlg, bool bSaveImg);

    // The editing controls (dlgwatermarkmanage_controls.cpp).
    void fillFontLists();
    void onUILoadWaterMarkData(int dataIndex);
    void onUILoadWaterMarkData(const WaterMarkData& record);
    void onChangPosMode(bool picturePage, const QList<int>& margins);
    void onTextSteps();
    void finishEdit(bool picturePage);
    bool importPicture(const QString& file);

    Ui_DlgWatermarkManage* ui;
    QColor m_clrHover;
    QColor m_clrNormal;
    QColor m_clrBacHover;
    QColor m_clrBacNormal;

    QMap<QToolButton*, int> m_mapPosBtn;
    ShadowSetDlg* m_pShadowDlg = nullptr;
    QImage m_imgEffectBase;
    DlgSnapshot* m_pSnapshot = nullptr;
    WaterMarkData m_pngData;
    WaterMarkData m_textData;
    QMap<int, WaterMarkData> m_mapKept;
    int m_nNextDataIndex = 0;
    // The store's current watermark when the dialog opened, as a data index.
    int m_nOpenCurDataIndex = -1;
    bool m_bPngLoaded = false;
    bool m_bTextLoaded = false;
    QString m_strCapPath;
    QRect m_rcCap;
    DlgScreenEditWaterMark* m_pPosEditor = nullptr;
    QString m_strLastText;
    // Effect passes: at most one runs and one more follows. Each page asks for
    // its own canvas, so a pass covers the pages that asked.
    bool m_bPassPending = false;
    bool m_bShowDlg = false;
    bool m_bSaveImg = false;
    bool m_bPassRunning = false;
    bool m_bRejectAfterPass = false;
    bool m_bApplyAfterPass = false;
    bool m_bPassPng = false;
    bool m_bPassText = false;
    QTimer* m_pTimerAdd = nullptr;
    QTimer* m_pTimerApply = nullptr;
    QTimer* m_pTimerBrowse = nullptr;
    // Picture files imported or dropped while the dialog ran; removed by
    // removeDroppedPictures when no saved record names them.
    QStringList m_lstDroppedPictures;
};
