// One row of the history list: the file name (elided in the middle), its resolution,
// duration and size texts and six small buttons. It only reports clicks; the list
// decides what happens. Main thread only.
#pragma once

#include "history/historyfileutils.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QSpacerItem;
class QToolButton;

class Ui_HistoryFileListItemWidget {
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QLineEdit* lblFileName = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QLabel* lblReso = nullptr;
    QSpacerItem* horizontalSpacer_2 = nullptr;
    QLabel* lblDura = nullptr;
    QSpacerItem* horizontalSpacer_3 = nullptr;
    QLabel* lblSize = nullptr;
    QSpacerItem* horizontalSpacer_4 = nullptr;
    QToolButton* btnPreview = nullptr;
    QToolButton* btnRename = nullptr;
    QToolButton* btnOpen = nullptr;
    QToolButton* btnShare = nullptr;
    QToolButton* btnRemove = nullptr;
    QToolButton* btnMissing = nullptr;
    QSpacerItem* horizontalSpacer_5 = nullptr;

    void setupUi(QWidget* row);
    void retranslateUi(QWidget* row);
};

class HistoryFileListItemWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)

public:
    HistoryFileListItemWidget(QWidget* parent, QListWidgetItem* item);
    ~HistoryFileListItemWidget() override;

    void initWithHistoryFile(const HistoryFileUtils::HistoryFile& record);

    // true: Delete enabled, the other four actions when the file is there; false: the
    // five actions disabled. The missing mark follows the flag either way.
    void showDetailButton(bool show);
    // A frozen (selected) row keeps its buttons when the mouse leaves.
    void setFrozen(bool frozen);
    bool isFrozen() const { return m_bFrozen; }
    bool fileMissed() const { return m_bFileMissed; }
    // Re-tests the file; only the flag changes, the buttons follow at the next
    // showDetailButton, enter or leave.
    bool checkFileExists();
    // The full file name, whatever is shown.
    QString text() const;
    QString filePath() const { return m_strFilePath; }
    void updateFileName(const QString& newName);
    void setWidth(int width);

    int maxLength() const { return m_nMaxLength; }
    void setMaxLength(int length) { m_nMaxLength = length; }

    Ui_HistoryFileListItemWidget* form() const { return ui; }

signals:
    void requestRename();
    void requestPreview();
    void requestOpen();
    void requestShare();
    void requestRemove();
    void widgetPressed(QListWidgetItem* pItem);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onFileNameChanged(const QString& text);

private:
    Ui_HistoryFileListItemWidget* ui;
    bool m_bFileMissed = false;
    bool m_bFrozen = false;
    bool m_bShowingElided = false; // the name display is setting the elided text
    QListWidgetItem* m_pItem;
    int m_nMaxLength = 600;
    QString m_strFilePath;
};
