// The strip of small tool buttons (feedback, mini bar, always in front) that the
// top-level window puts into its title row. The strip has no behaviour of its own:
// the top-level window reaches the buttons through the form. Main thread only.
#pragma once

#include <QFrame>

class QHBoxLayout;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

class Ui_TitleTool {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QToolButton* btnFeedback = nullptr;
    QToolButton* btnMiniBar = nullptr;
    QToolButton* btnTopHint = nullptr;
    QSpacerItem* verticalSpacer_2 = nullptr;

    void setupUi(QFrame* frame);
    void retranslateUi(QFrame* frame);
};

class TitleTool : public QFrame
{
    Q_OBJECT

public:
    explicit TitleTool(QWidget* parent = nullptr);
    ~TitleTool() override;

    Ui_TitleTool* form() const { return ui; }

private:
    Ui_TitleTool* ui;
};
