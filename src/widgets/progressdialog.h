// The small modal wait box: an animated picture above a one-line message,
// closed by the caller when its worker thread finishes. Main thread only.
#pragma once

#include "framework/ovdialogbase.h"

#include <QMovie>
#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;

class Ui_ProgressDialog {
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QFrame* frmContent = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frmContentContainer = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QFrame* frame_gif = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QLabel* label_gif = nullptr;
    QSpacerItem* horizontalSpacer_2 = nullptr;
    QFrame* frmInfo = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labelMessage = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class ProgressDialog : public OvDialogBase
{
    Q_OBJECT
    Q_PROPERTY(QString moviePath READ moviePath WRITE setMoviePath)

public:
    explicit ProgressDialog(QWidget* parent = nullptr);
    ~ProgressDialog() override;

    // 0 loading pictures, 1 loading watermark management, 2 saving a
    // watermark; any other type keeps the message.
    void setLoadType(int type);
    QString messageText() const;
    void setMessageText(const QString& text);

    QString moviePath() const { return m_moviePath; }
    void setMoviePath(const QString& path);

    QLabel* gifLabel() const { return ui->label_gif; }
    QMovie* movie() { return &m_movie; }

private:
    Ui_ProgressDialog* ui;
    QString m_moviePath;
    QMovie m_movie;
};
