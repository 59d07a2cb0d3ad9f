// Form of the preview-and-trim dialog: the preview page (player view, control strip with
// Clip, the start/length/end strip, Re-Record and Save) and the waiting page (animation
// and progress text). Every layout has margins 0.
#pragma once

#include "widgets/formparts.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// Builds the whole widget tree in one pass and keeps a pointer to each widget the dialog has to
// reach later. setupUi has to run before any pointer is used: it creates the widgets top down,
// puts each into its parent's layout, stacks the two pages, and finishes with retranslateUi, which
// fills in the texts. The widgets end up in the dialog's Qt parent tree, which deletes them, so
// nothing is freed here. The private helpers named, column, row and timeEdit hold the settings the
// widgets share, so a change there affects both pages.
class Ui_DlgVideoClip
{
public:
    // Null until setupUi has run. These are borrowed pointers: they dangle once the dialog that
    // parents the widgets is destroyed.
    QFrame* ovDialogExClient = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* pageClip = nullptr;
    QFrame* frmContent1 = nullptr;
    QWidget* wdgRender = nullptr;
    QFrame* frmContrls = nullptr;
    QFrame* frmClipBg = nullptr;
    QPushButton* btnClip = nullptr;
    QFrame* frmDuration = nullptr;
    QLabel* lblStart = nullptr;
    QDateTimeEdit* dteStart = nullptr;
    QFrame* line2 = nullptr;
    QLabel* lblDuration = nullptr;
    QLabel* lblWatcheImg = nullptr;
    QFrame* line1 = nullptr;
    QDateTimeEdit* dteEnd = nullptr;
    QLabel* lblEnd = nullptr;
    QPushButton* btnReRecord = nullptr;
    QPushButton* btnSave = nullptr;
    QWidget* pageWaiting = nullptr;
    QFrame* frmBg = nullptr;
    QFrame* frm1 = nullptr;
    QFrame* frm2 = nullptr;
    QLabel* lblProgress = nullptr;
    QFrame* frame = nullptr;
    QLabel* lblInfo = nullptr;

    void setupUi(QDialog* dialog)
    {
        // A name the caller has already given the dialog is kept; the default is used just for an
        // unnamed one.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("DlgVideoClip"));
        dialog->resize(970, 570);
        auto* root = column(dialog, "verticalLayout");
        ovDialogExClient = new QFrame(dialog);
        ovDialogExClient->setObjectName(QStringLiteral("ovDialogExClient"));
        ovDialogExClient->setFrameShape(QFrame::NoFrame);
        root->addWidget(ovDialogExClient);
        auto* client = column(ovDialogExClient, "verticalLayout_2");

        stackedWidget = new QStackedWidget(ovDialogExClient);
        stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
        client->addWidget(stackedWidget);

        // Preview page.
        pageClip = new QWidget;
        // The page is created without a parent and gets one when it is added to stackedWidget
        // below.
        pageClip->setObjectName(QStringLiteral("pageClip"));
        auto* clipColumn = column(pageClip, "verticalLayout_3");
        frmContent1 = named<QFrame>(pageClip, "frmContent1");
        auto* contentColumn = column(frmContent1, "verticalLayout_4");
        wdgRender = named<QWidget>(frmContent1, "wdgRender");
        wdgRender->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        contentColumn->addWidget(wdgRender);
        // Stretch 1 hands all spare height to the player area, since the control strip below it
        // has a fixed height.
        clipColumn->addWidget(frmContent1, 1);

        frmContrls = named<QFrame>(pageClip, "frmContrls");
        // Equal maximum and minimum fix the strip at 44 pixels, whatever its buttons ask for.
        frmContrls->setMaximumHeight(44);
        frmContrls->setMinimumHeight(44);
        auto* controls = row(frmContrls, "horizontalLayout");
        frmClipBg = named<QFrame>(frmContrls, "frmClipBg");
        auto* clipRow = row(frmClipBg, "horizontalLayout_2");
        btnClip = named<QPushButton>(frmClipBg, "btnClip");
        clipRow->addWidget(btnClip);
        controls->addWidget(frmClipBg);
        // This stretch and the equal one after frmDuration split the spare width in half, so the
        // time strip is centred between Clip and Re-Record, not in the window as a whole.
        controls->addStretch(1);

        frmDuration = named<QFrame>(frmContrls, "frmDuration");
        auto* durationRow = row(frmDuration, "horizontalLayout_3");
        durationRow->setSpacing(6);
        lblStart = named<QLabel>(frmDuration, "lblStart");
        durationRow->addWidget(lblStart);
        dteStart = timeEdit(frmDuration, "dteStart", Qt::AlignLeft | Qt::AlignVCenter);
        durationRow->addWidget(dteStart);
        line2 = named<QFrame>(frmDuration, "line2");
        // The shape must be set after named, which has just given the frame NoFrame; without this
        // line the separator would not be drawn.
        line2->setFrameShape(QFrame::VLine);
        line2->setMaximumSize(4, 20);
        durationRow->addWidget(line2);
        lblDuration = named<QLabel>(frmDuration, "lblDuration");
        // The minimum width holds the place while the label is empty, as retranslateUi leaves it,
        // so the strip moves less when a length appears.
        lblDuration->setMinimumWidth(100);
        lblDuration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        durationRow->addWidget(lblDuration);
        lblWatcheImg = named<QLabel>(frmDuration, "lblWatcheImg");
        lblWatcheImg->setMinimumWidth(50);
        durationRow->addWidget(lblWatcheImg);
        line1 = named<QFrame>(frmDuration, "line1");
        line1->setFrameShape(QFrame::VLine);
        line1->setMaximumSize(2, 20);
        durationRow->addWidget(line1);
        dteEnd = timeEdit(frmDuration, "dteEnd", Qt::AlignRight | Qt::AlignVCenter);
        durationRow->addWidget(dteEnd);
        lblEnd = named<QLabel>(frmDuration, "lblEnd");
        lblEnd->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        durationRow->addWidget(lblEnd);
        controls->addWidget(frmDuration);
        controls->addStretch(1);

        btnReRecord = named<QPushButton>(frmContrls, "btnReRecord");
        // Without a focus policy the button takes no keyboard focus by click or Tab, so key
        // presses are not diverted to it. The same holds for btnSave and both time fields.
        btnReRecord->setFocusPolicy(Qt::NoFocus);
        controls->addWidget(btnReRecord);
        btnSave = named<QPushButton>(frmContrls, "btnSave");
        btnSave->setFocusPolicy(Qt::NoFocus);
        controls->addWidget(btnSave);
        clipColumn->addWidget(frmContrls);
        // The first page added to an empty stack becomes the current one, so the dialog opens on
        // the preview at index 0.
        stackedWidget->addWidget(pageClip);

        // Waiting page.
        pageWaiting = new QWidget;
        // Also parentless until it is added to the stack; it becomes index 1 and stays hidden
        // until the current page is switched.
        pageWaiting->setObjectName(QStringLiteral("pageWaiting"));
        auto* waitingColumn = column(pageWaiting, "verticalLayout_5");
        frmBg = named<QFrame>(pageWaiting, "frmBg");
        auto* bgColumn = column(frmBg, "verticalLayout_6");
        frm1 = named<QFrame>(frmBg, "frm1");
        auto* frm1Column = column(frm1, "verticalLayout_7");
        frm2 = named<QFrame>(frm1, "frm2");
        auto* frm2Row = row(frm2, "horizontalLayout_4");
        lblProgress = named<QLabel>(frm2, "lblProgress");
        lblProgress->setAlignment(Qt::AlignCenter);
        frm2Row->addWidget(lblProgress);
        // The stretch above frm2 pushes the progress text to the bottom edge of frm1.
        frm1Column->addStretch(1);
        frm1Column->addWidget(frm2);
        bgColumn->addWidget(frm1, 1);
        frame = named<QFrame>(frmBg, "frame");
        auto* infoRow = row(frame, "horizontalLayout_5");
        lblInfo = named<QLabel>(frame, "lblInfo");
        lblInfo->setAlignment(Qt::AlignCenter);
        infoRow->addWidget(lblInfo);
        bgColumn->addWidget(frame);
        // Equal to the stretch of frm1, so the two share the height left by the info line. With
        // 570 pixels and an info line of 20, each gets about 275, which puts both texts near the
        // middle of the page.
        bgColumn->addStretch(1);
        waitingColumn->addWidget(frmBg);
        stackedWidget->addWidget(pageWaiting);

        // Has to come last, because it dereferences widgets from both pages.
        retranslateUi(dialog);
    }

    // Can be called again after a language change, but it also empties the title, lblDuration,
    // lblWatcheImg, lblProgress and lblInfo. A caller that has already filled these must set them
    // again afterwards.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QString());
        btnClip->setText(tr("Clip"));
        lblStart->setText(tr("Start"));
        lblDuration->setText(QString());
        lblWatcheImg->setText(QString());
        lblEnd->setText(tr("End"));
        btnReRecord->setText(tr("Re-Record"));
        btnSave->setText(tr("Save"));
        lblProgress->setText(QString());
        lblInfo->setText(QString());
    }

private:
    // This class is no QObject, so the translation context is given by hand; it must match the
    // context used in the translation files, or the English text is shown.
    static QString tr(const char* text) { return QCoreApplication::translate("DlgVideoClip", text); }

    template <class W>
    static W* named(QWidget* parent, const char* name)
    {
        auto* widget = FormParts::named<W>(parent, name);
        // QLabel derives from QFrame but is left as it is. The test is made at compile time
        // because setFrameShape does not exist for types such as QPushButton, and a plain if would
        // not compile for them.
        if constexpr (std::is_base_of_v<QFrame, W> && !std::is_base_of_v<QLabel, W>)
            widget->setFrameShape(QFrame::NoFrame);
        return widget;
    }
    static QVBoxLayout* column(QWidget* on, const char* name)
    {
        return FormParts::layout<QVBoxLayout>(on, name, 0);
    }
    static QHBoxLayout* row(QWidget* on, const char* name)
    {
        return FormParts::layout<QHBoxLayout>(on, name, 0);
    }
    // Shows a time of day down to the millisecond: 83.5 seconds past midnight reads 00:01:23.500.
    // The format has no day part, so the highest value it can show is 23:59:59.999.
    static QDateTimeEdit* timeEdit(QWidget* parent, const char* name, Qt::Alignment alignment)
    {
        auto* edit = named<QDateTimeEdit>(parent, name);
        edit->setDisplayFormat(QStringLiteral("hh:mm:ss.zzz"));
        edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
        edit->setAlignment(alignment);
        edit->setFocusPolicy(Qt::NoFocus);
        return edit;
    }
};
