// The list of the history window: one row per history entry, newest first, filtered by
// kind and by a search text, with play, rename, open-folder, share and delete actions.
// The store is read when the list is first shown or used (ensureLoaded), not when it is
// made, on a worker thread of its own, and its entries are listed a slice per turn of
// the event loop; rows' widgets are made when a row first comes into view. So a long
// history holds up neither start-up nor the window's opening, and the program answers
// while it is read; every operation works on all rows, made or not. Main thread only
// (the worker only reads the store).
#pragma once

#include "history/historyfileutils.h"

#include <QHash>
#include <QIcon>
#include <QListWidget>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>

#include <memory>

class CustomMenu;
class HistoryFileListItemWidget;
class QAction;
class QThread;
class QTimer;

class HistoryFileListWidget : public QListWidget
{
    Q_OBJECT
    Q_PROPERTY(QString imageIcon READ imageIcon WRITE setImageIcon)
    Q_PROPERTY(QString videoIcon READ videoIcon WRITE setVideoIcon)
    Q_PROPERTY(QString audioIcon READ audioIcon WRITE setAudioIcon)
    Q_PROPERTY(int iconWidth READ iconWidth WRITE setIconWidth)

public:
    // Item data: the entry's path (its identity in the store) and its kind.
    static constexpr int PathRole = Qt::UserRole;
    static constexpr int TypeRole = Qt::UserRole + 1;

    explicit HistoryFileListWidget(QWidget* parent = nullptr);
    ~HistoryFileListWidget() override;

    // Starts reading the store into the list unless it has been read: the first show,
    // filter, search or removal does it. The entries come on later turns of the event
    // loop; a save made meanwhile is listed once, on top.
    void ensureLoaded();
    // Empties the list and adds the stored history in stored order; returns when every
    // entry is listed.
    void refresh();
    // Whether the store is still being read or listed.
    bool isLoading() const { return m_load == Load::Reading || m_load == Load::Listing; }
    // Returns when every stored entry is on the list (waiting for the read if need be).
    void finishLoading();
    // Puts one entry on the list: at the top once the list is loaded. The row is not
    // filtered until the filter next runs.
    void addHistoryFile(const HistoryFileUtils::HistoryFile& file);
    void filterByType(int type);
    void search(const QString& text);
    // Asks once, then removes every row, hidden ones included.
    void removeAll();
    // Re-tests the rows' files and makes row 0 the current, selected row.
    void refreshItemStatus();

    int typeFilter() const { return m_nType; }
    QString searchText() const { return m_strSearch; }
    // The row's widget, made now if the row has none yet.
    HistoryFileListItemWidget* rowWidget(QListWidgetItem* item);
    // The row's widget if it has been made; null otherwise.
    HistoryFileListItemWidget* madeRowWidget(QListWidgetItem* item) const;
    // The full file name of a row, made or not.
    QString rowText(QListWidgetItem* item) const;

    QString imageIcon() const { return m_strImageIcon; }
    void setImageIcon(const QString& icon) { m_strImageIcon = icon; }
    QString videoIcon() const { return m_strVideoIcon; }
    void setVideoIcon(const QString& icon) { m_strVideoIcon = icon; }
    QString audioIcon() const { return m_strAudioIcon; }
    void setAudioIcon(const QString& icon) { m_strAudioIcon = icon; }
    int iconWidth() const { return m_nIconWidth; }
    void setIconWidth(int width) { m_nIconWidth = width; }

signals:
    // The width each row takes: the list's width less iconWidth.
    void wid(int width);

public slots:
    void onRequestPreview();
    void onRequestRename();
    void onRequestOpen();
    void onRequestShare();
    void onRequestRemove();
    void onShowMenu();
    void onSelectionChanged();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void updateEditorGeometries() override;

private:
    enum class Load { NotRead, Reading, Listing, Done };

    // Empties the list and starts a worker reading the store.
    void startReading();
    // The worker of read `generation` has ended: lists what it read.
    void onStoreRead(int generation);
    // Lists entries read until the slice of time is spent (or all of them, with no
    // slice), then asks for the next turn of the event loop.
    void listRead(bool all);
    QListWidgetItem* makeItem(const HistoryFileUtils::HistoryFile& file);
    // Whether a row passes the kind and search filter.
    bool passesFilter(QListWidgetItem* item) const;
    void filter();
    // Whether the current row's file is there; otherwise says so and removes the row.
    bool preCheckFile();
    QIcon iconOfType(int type);
    // Moves the files to the Trash when the user asked for that, then drops the entries
    // from the store. Files the Trash refuses stay where they are.
    void removeEntries(const QStringList& paths);
    // A warning box over the list: why a rename did not happen, or that no
    // application could open a file or folder.
    void warn(const QString& why);
    // Runs the delete dialog; true when the user confirmed.
    bool confirmRemoval();
    void selectOnly(QListWidgetItem* item);
    // The row a menu entry acts on: the current row, its file checked (preCheckFile),
    // selected alone. nullptr when there is none, its file is gone, or nothing is
    // selected and the action needs a selection.
    QListWidgetItem* actionTarget(bool needsSelection = false);
    // Gives each row that is in view and has no widget yet its widget.
    void makeVisibleRows();
    void retranslateActions();

    CustomMenu* m_pMenu;
    QAction* m_pActPlay;
    QAction* m_pActRename;
    QAction* m_pActOpen;
    QAction* m_pActShare;
    QAction* m_pActDelete;
    QPoint m_menuPos;
    int m_nType = HistoryFileType_All;
    QString m_strSearch;
    // Persistent indexes, so rows removed meanwhile leave nothing dangling.
    QList<QPersistentModelIndex> m_lastSelection;
    Load m_load = Load::NotRead;
    QPointer<QThread> m_pReader; // while the store is read
    std::shared_ptr<HistoryFileUtils::Snapshot> m_pRead; // what it read, once it ended
    int m_nReadGeneration = 0;
    // Saves heard while the store was being read, with the store's revision after each:
    // those the read came too early for go on top of what it read.
    QList<QPair<quint64, HistoryFileUtils::HistoryFile>> m_savedWhileReading;
    quint64 m_nReadRevision = 0;
    QList<HistoryFileUtils::HistoryFile> m_toList; // read, in order; listed up to m_nListed
    qsizetype m_nListed = 0;
    QTimer* m_pListTimer;
    bool m_bSelectFirst = false; // row 0 is selected when it comes
    bool m_bListingSlice = false;
    bool m_bInPaint = false;
    bool m_bMakingRows = false;
    bool m_bRowsQueued = false; // the rows in view left by a slice are made next turn

    QString m_strImageIcon;
    QString m_strVideoIcon;
    QString m_strAudioIcon;
    int m_nIconWidth = 40;
    QHash<QString, QIcon> m_iconCache; // one shared icon per kind, not one per row
};
