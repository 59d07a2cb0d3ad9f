/*
 * Shows one recording as a list row and enables its action buttons while the pointer is over it.
 * initWithHistoryFile fills the row and notes whether the file is on disk; showDetailButton
 * combines that flag with the hover state to decide which buttons work. A name set on the line
 * edit passes through onFileNameChanged, which keeps the full name in a property and displays a
 * shortened one, so text() reads the property and not the field. The row does no file work beyond
 * the existence check: clicks are passed on through the request members, and presses on the
 * buttons through widgetPressed.
 */
#include "history/historyfilelistitemwidget.h"

#include "core/filesystemutils.h"
#include "widgets/formparts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QToolButton>
#include <QVariant>

namespace {

// Key of the dynamic property on lblFileName that holds the unshortened name; onFileNameChanged
// writes it and text() reads it.
const char kFullName[] = "FullName";

} // namespace

void Ui_HistoryFileListItemWidget::setupUi(QWidget* row)
{
    using namespace FormParts;
    if (row->objectName().isEmpty())
        row->setObjectName(QStringLiteral("HistoryFileListItemWidget"));
    row->resize(461, 24);
    horizontalLayout = layout<QHBoxLayout>(row, "horizontalLayout", 0);

    lblFileName = named<QLineEdit>(row, "lblFileName");
    // Disabled, the line edit serves as a plain label: the user cannot type in it or focus it.
    lblFileName->setEnabled(false);
    lblFileName->setFrame(false);
    horizontalLayout->addWidget(lblFileName);
    // The four expanding spacers share the spare width between the columns; the last one, after
    // the buttons, is a fixed 20 pixel margin.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    lblReso = named<QLabel>(row, "lblReso");
    horizontalLayout->addWidget(lblReso);
    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer_2);
    lblDura = named<QLabel>(row, "lblDura");
    horizontalLayout->addWidget(lblDura);
    horizontalSpacer_3 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer_3);
    lblSize = named<QLabel>(row, "lblSize");
    lblSize->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    horizontalLayout->addWidget(lblSize);
    horizontalSpacer_4 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer_4);
    btnPreview = named<QToolButton>(row, "btnPreview");
    horizontalLayout->addWidget(btnPreview);
    btnRename = named<QToolButton>(row, "btnRename");
    horizontalLayout->addWidget(btnRename);
    btnOpen = named<QToolButton>(row, "btnOpen");
    horizontalLayout->addWidget(btnOpen);
    btnShare = named<QToolButton>(row, "btnShare");
    horizontalLayout->addWidget(btnShare);
    btnRemove = named<QToolButton>(row, "btnRemove");
    horizontalLayout->addWidget(btnRemove);
    btnMissing = named<QToolButton>(row, "btnMissing");
    horizontalLayout->addWidget(btnMissing);
    horizontalSpacer_5 = new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer_5);

    retranslateUi(row);
}

// Touches just the buttons. The name and the other columns hold data from the record, so a
// language change leaves them alone.
void Ui_HistoryFileListItemWidget::retranslateUi(QWidget*)
{
    const auto set = [](QToolButton* button, const char* text) {
        const QString t = QCoreApplication::translate("HistoryFileListItemWidget", text);
        button->setText(t);
        button->setToolTip(t);
    };
    set(btnPreview, "Play");
    set(btnRename, "Rename");
    set(btnOpen, "Open folder");
    set(btnShare, "Share");
    set(btnRemove, "Delete");
    set(btnMissing, "Local file is removed!");
}

HistoryFileListItemWidget::HistoryFileListItemWidget(QWidget* parent, QListWidgetItem* item)
    : QWidget(parent)
    , ui(new Ui_HistoryFileListItemWidget)
    , m_pItem(item)
{
    ui->setupUi(this);
    connect(ui->btnOpen, &QToolButton::clicked, this, &HistoryFileListItemWidget::requestOpen);
    connect(ui->btnPreview, &QToolButton::clicked, this, &HistoryFileListItemWidget::requestPreview);
    connect(ui->btnRemove, &QToolButton::clicked, this, &HistoryFileListItemWidget::requestRemove);
    connect(ui->btnRename, &QToolButton::clicked, this, &HistoryFileListItemWidget::requestRename);
    connect(ui->btnShare, &QToolButton::clicked, this, &HistoryFileListItemWidget::requestShare);
    // textChanged, unlike textEdited, also fires for setText, so names set by code are shortened
    // too. The connection must exist before the first name is set.
    connect(ui->lblFileName, &QLineEdit::textChanged, this, &HistoryFileListItemWidget::onFileNameChanged);
    // A button accepts a mouse press itself and the row would not see it, so the row watches its
    // buttons through eventFilter.
    for (QToolButton* button : { ui->btnMissing, ui->btnOpen, ui->btnPreview, ui->btnRemove, ui->btnRename,
                                 ui->btnShare })
        button->installEventFilter(this);
    // Applies the style now instead of at first show, so that onFileNameChanged measures names
    // with the final font.
    ensurePolished();
}

HistoryFileListItemWidget::~HistoryFileListItemWidget()
{
    delete ui;
}

void HistoryFileListItemWidget::initWithHistoryFile(const HistoryFileUtils::HistoryFile& record)
{
    ui->lblFileName->setText(record.name);
    ui->lblReso->setText(record.resolution);
    ui->lblDura->setText(record.duration);
    ui->lblSize->setText(record.size);
    m_strFilePath = record.path;
    // A snapshot: the flag is not updated when the file disappears later, until checkFileExists is
    // called.
    m_bFileMissed = !FileSystemUtils::exists(m_strFilePath);
    // The row starts as if the pointer were elsewhere; enterEvent enables the buttons. The missing
    // marker does not depend on hover.
    for (QToolButton* button : { ui->btnRemove, ui->btnOpen, ui->btnPreview, ui->btnRename, ui->btnShare })
        button->setEnabled(false);
    ui->btnMissing->setEnabled(m_bFileMissed);
}

// Shortens in the middle, so the start of the name and its extension stay visible. m_nMaxLength is
// a width in pixels, not a count of characters: with a limit of 200, a name 300 pixels wide is
// stored whole and displayed cut to fit 200.
void HistoryFileListItemWidget::onFileNameChanged(const QString& text)
{
    if (m_bShowingElided)
        return; // our own elided text coming back: the full name is already stored
    const QString elided = QFontMetrics(ui->lblFileName->font()).elidedText(text, Qt::ElideMiddle, m_nMaxLength);
    ui->lblFileName->setProperty(kFullName, text);
    ui->lblFileName->setToolTip(text);
    if (elided != text) {
        // setText emits textChanged at once and re-enters this method. Without the flag the
        // shortened text would overwrite the stored full name.
        m_bShowingElided = true;
        ui->lblFileName->setText(elided);
        m_bShowingElided = false;
    }
    // setText leaves the cursor at the end, which would scroll a text wider than the field;
    // position 0 shows its beginning.
    ui->lblFileName->setCursorPosition(0);
}

// Delete follows hover alone, so a row whose file is gone can still be removed; the other four
// actions also need the file. With show true and the file missing, just btnRemove and btnMissing
// are enabled.
void HistoryFileListItemWidget::showDetailButton(bool show)
{
    ui->btnRemove->setEnabled(show);
    const bool actions = show && !m_bFileMissed;
    for (QToolButton* button : { ui->btnOpen, ui->btnPreview, ui->btnRename, ui->btnShare })
        button->setEnabled(actions);
    ui->btnMissing->setEnabled(m_bFileMissed);
}

// While frozen, the buttons stay enabled when the pointer leaves. Clearing the flag does not
// change them by itself; that takes the next leave or a call to showDetailButton.
void HistoryFileListItemWidget::setFrozen(bool frozen)
{
    m_bFrozen = frozen;
}

// Refreshes the flag but not the buttons; call showDetailButton afterwards to make the result
// visible.
bool HistoryFileListItemWidget::checkFileExists()
{
    m_bFileMissed = !FileSystemUtils::exists(m_strFilePath);
    return !m_bFileMissed;
}

QString HistoryFileListItemWidget::text() const
{
    return ui->lblFileName->property(kFullName).toString();
}

// Swaps the last part of the stored path and keeps the folder: C:/rec/a.mp4 with b.mp4 becomes
// C:/rec/b.mp4. newName must include the extension. Nothing is renamed on disk here.
void HistoryFileListItemWidget::updateFileName(const QString& newName)
{
    m_strFilePath = QFileInfo(m_strFilePath).path() + QLatin1Char('/') + newName;
    ui->lblFileName->setText(newName);
}

void HistoryFileListItemWidget::setWidth(int width)
{
    // Qt does not accept negative sizes, so a width computed below zero becomes 0.
    setFixedWidth(qMax(0, width));
}

void HistoryFileListItemWidget::enterEvent(QEnterEvent* event)
{
    showDetailButton(true);
    QWidget::enterEvent(event);
}

void HistoryFileListItemWidget::leaveEvent(QEvent* event)
{
    if (!m_bFrozen)
        showDetailButton(false);
    QWidget::leaveEvent(event);
}

void HistoryFileListItemWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

bool HistoryFileListItemWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Qt sends tooltip events to disabled widgets as well. Swallowing them keeps the
        // removed-file hint from appearing on a row whose file exists.
        if (widget && !widget->isEnabled())
            return true;
    } else if (event->type() == QEvent::MouseButtonPress) {
        // Reports the press without consuming it: the event goes on to the button, so its click
        // still works.
        emit widgetPressed(m_pItem);
    }
    return QWidget::eventFilter(watched, event);
}
