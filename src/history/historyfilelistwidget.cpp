#include "history/historyfilelistwidget.h"

#include "core/filesystemutils.h"
#include "core/osserviceutils.h"
#include "core/signalstransfer.h"
#include "core/utils.h"
#include "framework/ovinputdialog.h"
#include "framework/ovsettings.h"
#include "history/dlgdeletefile.h"
#include "history/dlgrecordshare.h"
#include "history/historyfilelistitemwidget.h"
#include "logging/ovlog.h"
#include "widgets/custommenu.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>

namespace {

const char kModule[] = "HistoryList";
// The whole entry, kept on the item so its row can be made when it comes into view.
constexpr int kRecordRole = Qt::UserRole + 2;
// Height of a row: the row's form is 24 high, plus room for the selection to show.
constexpr int kRowHeight = 28;
// Time given to listing read entries in one turn of the event loop: well under a frame
// of an animation, so the window answers while a long history is listed.
constexpr qint64 kListSliceNs = 8'000'000;

// Paints the kind icon in the free column left of the rows and places each row's
// widget beside it.
class HistoryRowDelegate : public QStyledItemDelegate
{
public:
    explicit HistoryRowDelegate(HistoryFileListWidget* list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(m_list->viewport()->width(), kRowHeight);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override
    {
        editor->setGeometry(option.rect.adjusted(m_list->iconWidth(), 0, 0, 0));
    }

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text.clear(); // the row's widget shows the name
        option->decorationSize = QSize(qMin(16, m_list->iconWidth()), 16);
    }

private:
    HistoryFileListWidget* m_list;
};

QString folderOf(const QString& path)
{
    return QFileInfo(path).path();
}

} // namespace

HistoryFileListWidget::HistoryFileListWidget(QWidget* parent)
    : QListWidget(parent)
    , m_pMenu(new CustomMenu(this))
    , m_pActPlay(new QAction(this))
    , m_pActRename(new QAction(this))
    , m_pActOpen(new QAction(this))
    , m_pActShare(new QAction(this))
    , m_pActDelete(new QAction(this))
    , m_pListTimer(new QTimer(this))
{
    for (QAction* action : { m_pActPlay, m_pActRename, m_pActOpen, m_pActShare, m_pActDelete })
        m_pMenu->addAction(action);
    retranslateActions();
    setItemDelegate(new HistoryRowDelegate(this));
    setUniformItemSizes(true);

    connect(m_pActDelete, &QAction::triggered, this, &HistoryFileListWidget::onRequestRemove);
    connect(m_pActRename, &QAction::triggered, this, &HistoryFileListWidget::onRequestRename);
    connect(m_pActOpen, &QAction::triggered, this, &HistoryFileListWidget::onRequestOpen);
    connect(m_pActShare, &QAction::triggered, this, &HistoryFileListWidget::onRequestShare);
    // Without a share page the dialog would open with no button in it.
    m_pActShare->setVisible(DlgRecordShare::hasShareAddress());
    connect(m_pActPlay, &QAction::triggered, this, &HistoryFileListWidget::onRequestPreview);
    connect(m_pMenu, &QMenu::aboutToShow, this, &HistoryFileListWidget::onShowMenu);
    connect(this, &QListWidget::itemSelectionChanged, this, &HistoryFileListWidget::onSelectionChanged);
    connect(this, &QListWidget::itemDoubleClicked, this, &HistoryFileListWidget::onRequestPreview);
    // Made here, before anyone else can connect, so the row is on the list when later
    // receivers of the same save run.
    // The save stores the entry before it says so, on this thread: the store's revision
    // now is the save's, and a read at that revision or later brings the entry itself.
    connect(SignalsTransfer::instance(), &SignalsTransfer::onAddHistoryFile, this,
            [this](const HistoryFileUtils::HistoryFile& file) {
                if (m_load == Load::NotRead)
                    return;
                const quint64 revision = HistoryFileUtils::revision();
                if (m_load == Load::Reading)
                    m_savedWhileReading.append({ revision, file });
                else if (revision > m_nReadRevision)
                    addHistoryFile(file);
            });
    m_pListTimer->setSingleShot(true);
    m_pListTimer->setInterval(0);
    connect(m_pListTimer, &QTimer::timeout, this, [this] { listRead(false); });

    // The store is read when the list is first needed, not here: the window is made
    // with the main window at start-up, and a long history would hold that up.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
}

HistoryFileListWidget::~HistoryFileListWidget()
{
    // The worker only reads the store, but it must not outlive the settings it reads.
    if (m_pReader)
        m_pReader->wait();
}

void HistoryFileListWidget::retranslateActions()
{
    m_pActPlay->setText(tr("Play"));
    m_pActRename->setText(tr("Rename"));
    m_pActOpen->setText(tr("Open folder"));
    m_pActShare->setText(tr("Share"));
    m_pActDelete->setText(tr("Delete"));
}

void HistoryFileListWidget::ensureLoaded()
{
    if (m_load == Load::NotRead)
        startReading();
}

void HistoryFileListWidget::refresh()
{
    startReading();
    finishLoading();
}

void HistoryFileListWidget::startReading()
{
    m_pListTimer->stop();
    m_toList.clear();
    m_nListed = 0;
    m_savedWhileReading.clear();
    clear();
    m_load = Load::Reading;
    // A read begun before (a refresh while reading) is let finish; what it read is dropped.
    if (m_pReader)
        m_pReader->wait();
    const int generation = ++m_nReadGeneration;
    auto read = std::make_shared<HistoryFileUtils::Snapshot>();
    QThread* reader = QThread::create([read] { *read = HistoryFileUtils::readSnapshot(); });
    connect(reader, &QThread::finished, this, [this, generation] { onStoreRead(generation); });
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    m_pReader = reader;
    m_pRead = read;
    reader->start();
    viewport()->update(); // the loading note
}

void HistoryFileListWidget::onStoreRead(int generation)
{
    if (generation != m_nReadGeneration || m_load != Load::Reading)
        return; // an earlier read, or finishLoading() took this one already
    HistoryFileUtils::Snapshot read = std::move(*m_pRead);
    m_pRead.reset();
    m_nReadRevision = read.revision;
    // Saves the read came too early for, newest first, above what it read. The read
    // itself is taken over, not copied: it may hold a hundred thousand entries.
    QList<HistoryFileUtils::HistoryFile> missed;
    for (auto it = m_savedWhileReading.crbegin(); it != m_savedWhileReading.crend(); ++it) {
        if (it->first > read.revision)
            missed.append(it->second);
    }
    m_savedWhileReading.clear();
    m_toList = std::move(read.files);
    if (!missed.isEmpty())
        m_toList = missed + m_toList;
    m_nListed = 0;
    m_load = Load::Listing;
    listRead(false);
}

void HistoryFileListWidget::listRead(bool all)
{
    if (m_load != Load::Listing)
        return;
    QElapsedTimer slice;
    slice.start();
    m_bListingSlice = true;
    while (m_nListed < m_toList.size()) {
        QListWidgetItem* item = makeItem(m_toList.at(m_nListed++));
        addItem(item); // stored order: each row below the previous one
        if (!passesFilter(item))
            setRowHidden(count() - 1, true);
        if (!all && (m_nListed & 0xff) == 0 && slice.nsecsElapsed() > kListSliceNs)
            break;
    }
    m_bListingSlice = false;
    if (m_bSelectFirst && count() > 0) {
        m_bSelectFirst = false;
        clearSelection();
        setCurrentRow(0);
        item(0)->setSelected(true);
    }
    if (m_nListed < m_toList.size()) {
        m_pListTimer->start();
        return;
    }
    m_toList.clear();
    m_toList.squeeze();
    m_nListed = 0;
    m_load = Load::Done;
    makeVisibleRows(); // any rows in view the slices left
    viewport()->update(); // the loading note of an empty history goes
}

void HistoryFileListWidget::finishLoading()
{
    if (m_load == Load::Reading) {
        if (m_pReader)
            m_pReader->wait();
        onStoreRead(m_nReadGeneration);
    }
    m_pListTimer->stop();
    listRead(true);
}

QListWidgetItem* HistoryFileListWidget::makeItem(const HistoryFileUtils::HistoryFile& file)
{
    auto* item = new QListWidgetItem;
    item->setIcon(iconOfType(file.type));
    item->setData(PathRole, file.path);
    item->setData(TypeRole, file.type);
    item->setData(kRecordRole, QVariant::fromValue(file));
    return item;
}

void HistoryFileListWidget::addHistoryFile(const HistoryFileUtils::HistoryFile& file)
{
    insertItem(0, makeItem(file));
    makeVisibleRows();
}

HistoryFileListItemWidget* HistoryFileListWidget::madeRowWidget(QListWidgetItem* item) const
{
    return item ? static_cast<HistoryFileListItemWidget*>(itemWidget(item)) : nullptr;
}

HistoryFileListItemWidget* HistoryFileListWidget::rowWidget(QListWidgetItem* item)
{
    if (!item)
        return nullptr;
    if (HistoryFileListItemWidget* made = madeRowWidget(item))
        return made;

    auto* row = new HistoryFileListItemWidget(this, item);
    row->initWithHistoryFile(item->data(kRecordRole).value<HistoryFileUtils::HistoryFile>());
    connect(row, &HistoryFileListItemWidget::requestOpen, this, &HistoryFileListWidget::onRequestOpen);
    connect(row, &HistoryFileListItemWidget::requestPreview, this, &HistoryFileListWidget::onRequestPreview);
    connect(row, &HistoryFileListItemWidget::requestRemove, this, &HistoryFileListWidget::onRequestRemove);
    connect(row, &HistoryFileListItemWidget::requestRename, this, &HistoryFileListWidget::onRequestRename);
    connect(row, &HistoryFileListItemWidget::requestShare, this, &HistoryFileListWidget::onRequestShare);
    connect(row, &HistoryFileListItemWidget::widgetPressed, this,
            [this](QListWidgetItem* pressed) { setCurrentItem(pressed); });
    connect(this, &HistoryFileListWidget::wid, row, &HistoryFileListItemWidget::setWidth);
    // Decided once for the list (the product's share pages do not change while it runs),
    // not looked up again for every row that scrolls into view.
    row->form()->btnShare->setVisible(m_pActShare->isVisible());
    row->setWidth(width() - m_nIconWidth);
    // A row selected before it came into view gets what the selection change gave the others.
    if (item->isSelected()) {
        row->setFrozen(true);
        row->showDetailButton(true);
    }
    setItemWidget(item, row);
    return row;
}

QString HistoryFileListWidget::rowText(QListWidgetItem* item) const
{
    if (HistoryFileListItemWidget* row = madeRowWidget(item))
        return row->text();
    return item->data(kRecordRole).value<HistoryFileUtils::HistoryFile>().name;
}

void HistoryFileListWidget::makeVisibleRows()
{
    if (m_bMakingRows || !isVisible() || count() == 0)
        return;
    m_bMakingRows = true;
    executeDelayedItemsLayout();
    // A row's widget takes from a few milliseconds to tens on a busy machine (its form
    // and style): while a long history is listed, the rows in view are made a slice at
    // a time, so the first rows do not hold the event loop for most of a second.
    QElapsedTimer slice;
    slice.start();
    bool rowsLeft = false;
    const QRect area = viewport()->rect();
    const QModelIndex top = indexAt(QPoint(area.left() + 1, area.top() + 1));
    for (int row = top.isValid() ? top.row() : 0; row < count(); ++row) {
        if (isRowHidden(row))
            continue;
        QListWidgetItem* it = item(row);
        const QRect rect = visualItemRect(it);
        if (rect.top() > area.bottom())
            break;
        if (rect.bottom() < area.top() || madeRowWidget(it))
            continue;
        if (m_load == Load::Listing && slice.nsecsElapsed() > kListSliceNs) {
            rowsLeft = true;
            break;
        }
        rowWidget(it);
    }
    m_bMakingRows = false;
    if (rowsLeft && !m_bRowsQueued) {
        m_bRowsQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_bRowsQueued = false;
            makeVisibleRows();
        });
    }
}

QIcon HistoryFileListWidget::iconOfType(int type)
{
    ensurePolished();
    const QString spec = type == HistoryFileType_Image ? m_strImageIcon
        : type == HistoryFileType_Audio                ? m_strAudioIcon
                                                       : m_strVideoIcon;
    auto cached = m_iconCache.constFind(spec);
    if (cached != m_iconCache.constEnd())
        return *cached;
    const QStringList parts = spec.split(QLatin1Char(';'));
    QIcon icon;
    if (parts.size() < 2) {
        if (!spec.isEmpty())
            icon.addFile(spec, QSize(), QIcon::Normal);
    } else {
        icon.addFile(parts.at(0), QSize(), QIcon::Normal);
        icon.addFile(parts.at(1), QSize(), QIcon::Selected);
    }
    m_iconCache.insert(spec, icon);
    return icon;
}

void HistoryFileListWidget::filterByType(int type)
{
    ensureLoaded();
    m_nType = type;
    filter();
}

void HistoryFileListWidget::search(const QString& text)
{
    ensureLoaded();
    m_strSearch = text;
    filter();
}

bool HistoryFileListWidget::passesFilter(QListWidgetItem* item) const
{
    if (!m_strSearch.isEmpty() && !rowText(item).contains(m_strSearch, Qt::CaseSensitive))
        return false;
    return m_nType == HistoryFileType_All || item->data(TypeRole).toInt() == m_nType;
}

void HistoryFileListWidget::filter()
{
    // Rows still to be listed are filtered as they come.
    for (int row = 0; row < count(); ++row) {
        const bool show = passesFilter(item(row));
        if (isRowHidden(row) == show)
            setRowHidden(row, !show);
    }
    makeVisibleRows();
}

bool HistoryFileListWidget::preCheckFile()
{
    QListWidgetItem* current = currentItem();
    if (!current)
        return false;
    const QString path = current->data(PathRole).toString();
    if (FileSystemUtils::exists(path))
        return true;
    Utils::showMacWindowMessage(MsgWarning, this, tr("Invalid local file, click OK to remove from the list."),
                                MsgBtnOk);
    HistoryFileUtils::removeSavefileFromHistory(path);
    delete takeItem(row(current));
    return false;
}

void HistoryFileListWidget::selectOnly(QListWidgetItem* item)
{
    clearSelection();
    item->setSelected(true);
}

QListWidgetItem* HistoryFileListWidget::actionTarget(bool needsSelection)
{
    if (!preCheckFile())
        return nullptr;
    QListWidgetItem* current = currentItem();
    if (!current || (needsSelection && selectedItems().isEmpty()))
        return nullptr;
    selectOnly(current);
    return current;
}

void HistoryFileListWidget::onRequestPreview()
{
    QListWidgetItem* current = actionTarget(true);
    if (!current)
        return;
    const QString path = current->data(PathRole).toString();
    // Runs only while the list stands: the context is this list.
    OSServiceUtils::openWithDesktop(path, this, [this, path] {
        warn(tr("No application could open \"%1\".").arg(QDir::toNativeSeparators(path)));
    });
}

void HistoryFileListWidget::warn(const QString& why)
{
    Utils::showMacWindowMessage(MsgWarning, this, why, MsgBtnOk);
}

void HistoryFileListWidget::onRequestRename()
{
    QListWidgetItem* current = actionTarget();
    if (!current)
        return;
    const QString oldPath = current->data(PathRole).toString();
    // An entry may have come to name a folder (a store edited by hand, or a folder made
    // where the recording was): renaming it would rename whatever the folder holds.
    if (!QFileInfo(oldPath).isFile()) {
        Log(kModule, 1, "rename refused, not a file: %s", qUtf8Printable(oldPath));
        warn(tr("\"%1\" is not a recording file, so it is not renamed.").arg(QFileInfo(oldPath).fileName()));
        return;
    }
    const QString oldName = QFileInfo(oldPath).fileName();
    const int dot = oldName.lastIndexOf(QLatin1Char('.'));
    const QString baseName = dot < 0 ? oldName : oldName.left(dot);
    const QString suffix = dot < 0 ? QString() : oldName.mid(dot + 1);

    OvInputDialog dialog(this);
    dialog.setLabelText(tr("Please enter new file name:"));
    dialog.setTextValue(baseName);
    dialog.setMaxInputLength(64);
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString typed = dialog.textValue().trimmed();
    if (typed.isEmpty())
        return;
    // A separator would move the file into another folder (or out of this one), and a
    // NUL would cut the name short; neither is a file name.
    if (typed.contains(QLatin1Char('/')) || typed.contains(QChar(0))) {
        warn(tr("A file name cannot contain \"/\" or a NUL character. The file keeps its name."));
        return;
    }
    const QString newName = suffix.isEmpty() ? typed : typed + QLatin1Char('.') + suffix;
    const QString newPath = folderOf(oldPath) + QLatin1Char('/') + newName;
    if (newPath == oldPath)
        return;
    // Never over another file: the user's other recording would be lost.
    if (QFileInfo::exists(newPath) || QFileInfo(newPath).isSymLink()) {
        Log(kModule, 1, "rename refused, target exists: %s", qUtf8Printable(newPath));
        warn(tr("A file named \"%1\" already exists in this folder. The file keeps its name.").arg(newName));
        return;
    }
    QFile file(oldPath);
    if (!file.rename(newPath)) {
        Log(kModule, 2, "rename failed: %s -> %s", qUtf8Printable(oldPath), qUtf8Printable(newPath));
        warn(tr("The file could not be renamed (%1). It keeps its name.").arg(file.errorString()));
        return;
    }
    current->setData(PathRole, newPath);
    auto record = current->data(kRecordRole).value<HistoryFileUtils::HistoryFile>();
    record.name = newName;
    record.path = newPath;
    current->setData(kRecordRole, QVariant::fromValue(record));
    rowWidget(current)->updateFileName(newName);
    HistoryFileUtils::updateSavefileHistory(oldPath, newPath);
}

void HistoryFileListWidget::onRequestOpen()
{
    QListWidgetItem* current = actionTarget();
    if (!current)
        return;
    // Backslashes are ordinary file-name characters here, so the folder goes as it is.
    const QString folder = folderOf(current->data(PathRole).toString());
    OSServiceUtils::openWithDesktop(folder, this, [this, folder] {
        warn(
            tr("No application could open the folder \"%1\".").arg(QDir::toNativeSeparators(folder)));
    });
}

void HistoryFileListWidget::onRequestShare()
{
    DlgRecordShare dialog(this);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.show();
    dialog.exec();
}

void HistoryFileListWidget::removeEntries(const QStringList& paths)
{
    QStringList notFiles;
    if (OvSettings::instance()->applicationParam(DlgDeleteFile::deleteLocalFileKey(), true).toBool()) {
        for (const QString& path : paths) {
            const QFileInfo info(path);
            if (!info.exists())
                continue;
            // Only recordings go to the Trash: an entry naming a folder would take
            // everything in it along.
            if (!info.isFile()) {
                Log(kModule, 1, "not moved to the Trash, not a file: %s", qUtf8Printable(path));
                notFiles.append(info.fileName());
                continue;
            }
            if (!QFile::moveToTrash(path))
                Log(kModule, 2, "move to the Trash failed: %s", qUtf8Printable(path));
        }
    }
    HistoryFileUtils::removeSavefilesFromHistory(paths);
    if (!notFiles.isEmpty()) {
        Utils::showMacWindowMessage(
            MsgWarning, this,
            tr("Not a recording file, so it was only taken off the list and left where it is: %1")
                .arg(notFiles.join(QStringLiteral(", "))),
            MsgBtnOk);
    }
}

bool HistoryFileListWidget::confirmRemoval()
{
    DlgDeleteFile dialog(this);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.show();
    return dialog.exec() == QDialog::Accepted;
}

void HistoryFileListWidget::onRequestRemove()
{
    if (!preCheckFile() || !currentItem())
        return;
    if (!confirmRemoval())
        return;
    const QList<QListWidgetItem*> selected = selectedItems();
    QStringList paths;
    for (QListWidgetItem* it : selected)
        paths.append(it->data(PathRole).toString());
    removeEntries(paths);
    for (QListWidgetItem* it : selected)
        delete takeItem(row(it));
}

void HistoryFileListWidget::removeAll()
{
    // Every entry goes, also those not listed yet.
    ensureLoaded();
    finishLoading();
    if (count() == 0)
        return;
    if (!confirmRemoval())
        return;
    QStringList paths;
    paths.reserve(count());
    for (int row = 0; row < count(); ++row)
        paths.append(item(row)->data(PathRole).toString());
    removeEntries(paths);
    clear();
}

void HistoryFileListWidget::refreshItemStatus()
{
    ensureLoaded();
    if (count() == 0) {
        // Row 0 is chosen as it comes.
        m_bSelectFirst = isLoading();
        return;
    }
    // Rows not made yet test their file when they are made.
    for (int row = 0; row < count(); ++row) {
        HistoryFileListItemWidget* made = madeRowWidget(item(row));
        if (!made)
            continue;
        made->setWidth(width() - m_nIconWidth);
        made->checkFileExists();
        // The missing mark shows at once, as on a row made after the test.
        made->showDetailButton(made->isFrozen());
    }
    clearSelection();
    setCurrentRow(0);
    item(0)->setSelected(true);
}

void HistoryFileListWidget::onShowMenu()
{
    QListWidgetItem* at = itemAt(m_menuPos);
    HistoryFileListItemWidget* row = rowWidget(at);
    const bool usable = row && !row->fileMissed();
    m_pActDelete->setEnabled(at != nullptr);
    for (QAction* action : { m_pActPlay, m_pActRename, m_pActOpen, m_pActShare })
        action->setEnabled(usable);
}

void HistoryFileListWidget::onSelectionChanged()
{
    for (const QPersistentModelIndex& index : std::as_const(m_lastSelection)) {
        if (!index.isValid())
            continue; // the row is gone
        if (HistoryFileListItemWidget* row = madeRowWidget(item(index.row()))) {
            row->showDetailButton(false);
            row->setFrozen(false);
        }
    }
    m_lastSelection.clear();
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected) {
        m_lastSelection.append(QPersistentModelIndex(index));
        if (HistoryFileListItemWidget* row = madeRowWidget(item(index.row()))) {
            row->setFrozen(true);
            row->showDetailButton(true);
        }
    }
}

void HistoryFileListWidget::contextMenuEvent(QContextMenuEvent* event)
{
    if (count() == 0 || !itemAt(event->pos()))
        return;
    m_menuPos = event->pos();
    m_pMenu->popup(event->globalPos());
}

void HistoryFileListWidget::resizeEvent(QResizeEvent* event)
{
    emit wid(event->size().width() - m_nIconWidth);
    QListWidget::resizeEvent(event);
    makeVisibleRows();
}

void HistoryFileListWidget::changeEvent(QEvent* event)
{
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateActions();
}

void HistoryFileListWidget::showEvent(QShowEvent* event)
{
    ensureLoaded();
    QListWidget::showEvent(event);
    makeVisibleRows();
}

void HistoryFileListWidget::paintEvent(QPaintEvent* event)
{
    // Rows are never made while the viewport paints; a layout done inside the paint
    // asks for them on the next turn of the event loop.
    m_bInPaint = true;
    QListWidget::paintEvent(event);
    m_bInPaint = false;
    if (isLoading() && count() == 0) {
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(viewport()->rect(), Qt::AlignCenter, tr("Loading the recording history..."));
    }
}

void HistoryFileListWidget::scrollContentsBy(int dx, int dy)
{
    QListWidget::scrollContentsBy(dx, dy);
    makeVisibleRows();
}

void HistoryFileListWidget::updateEditorGeometries()
{
    // Each row appended would place the rows' widgets again, and placing them lays out
    // every row first: a slice of thousands of rows would lay out the list thousands of
    // times. The layout after the slice places them once.
    if (m_bListingSlice)
        return;
    QListWidget::updateEditorGeometries();
}

void HistoryFileListWidget::updateGeometries()
{
    QListWidget::updateGeometries();
    if (m_bInPaint)
        QMetaObject::invokeMethod(this, &HistoryFileListWidget::makeVisibleRows, Qt::QueuedConnection);
    else
        makeVisibleRows();
}
