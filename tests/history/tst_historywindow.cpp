// The history window over a store of real files in the test's own HOME: filtering and
// search, the missing-file check before every action, rename, delete (into the test's
// own Trash), Remove all, live saves, the rows' button states, a language change, and a
// long history whose rows are made only when they come into view.
#include "history/historyfilelistitemwidget.h"
#include "history/historyfilelistwidget.h"
#include "history/recordhistorydlg.h"

#include "core/signalstransfer.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"
#include "historytestutil.h"
#include "widgets/custommenu.h"
#include "widgets/searchedit.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QTranslator>
#include <QtTest>

#include <memory>

using HistoryTest::Entry;

namespace {

// The missing-file case compares this with the whole logged message text, so a change of wording
// in the window has to be made here as well.
const QString kMissingText = QStringLiteral("Invalid local file, click OK to remove from the list.");

// Stands in for a language file. Texts of the RecordHistoryDlg context come back in brackets, so
// "Show all" becomes "[Show all]" and a test can tell a retranslated text from one left as it was.
class KindTranslator : public QTranslator
{
public:
    // A QTranslator that has loaded no file reports itself empty, and Qt sends no LanguageChange
    // event when an empty one is installed. Without this override the window would never be told
    // to retranslate.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "RecordHistoryDlg") == 0)
            return QStringLiteral("[") + QString::fromUtf8(source) + QStringLiteral("]");
        // A null string tells Qt that this translator has no entry, so the lookup goes on and ends
        // at the source text. Texts of other contexts, such as those of the rows, stay in English.
        return QString();
    }
};

// The same fixture for every filter case: two kinds share "Video_" in their names and
// one name has it in lower case.
QList<Entry> mixedEntries()
{
    // The order here is the order of the rows, newest first, and the filter cases compare it too.
    // The third field of an Entry is left at its default, which puts a real file on disk; other
    // cases pass false for an entry whose file is absent.
    return { { QStringLiteral("Video_01.mp4"), HistoryFileType_Video },
             { QStringLiteral("Audio_Video_02.mp3"), HistoryFileType_Audio },
             { QStringLiteral("Snapshot_03.png"), HistoryFileType_Image },
             { QStringLiteral("Audio_04.mp3"), HistoryFileType_Audio },
             { QStringLiteral("video_05.mov"), HistoryFileType_Video } };
}

} // namespace

// Each case, and each row of its data, runs between init() and cleanup() on a store and a window
// of its own. Most cases start with openWindow(), act through the window's own controls or the
// list's request methods, then compare three things that must agree: the rows, the stored history
// and the files on disk. Dialogs are answered through OvTest, so answers are queued or a handler
// is set before the action that opens them.
class HistoryWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a slot with the one of the same name plus "_data" and runs it once for each
    // row added there. A case and its data slot must therefore be renamed together.
    void filterAndSearch_data();
    void filterAndSearch();
    void showAll_keepsSearch();

    void missingFile_actionShowsMessageAndRemovesRow_data();
    void missingFile_actionShowsMessageAndRemovesRow();
    void contextMenu_enablesByRowState();
    void playAndOpenFolder_noApplication_saysSoNamingIt_data();
    void playAndOpenFolder_noApplication_saysSoNamingIt();

    void rename_data();
    void rename();
    void folderEntry_isNeitherRenamedNorTrashed();
    void share_offeredOnlyWithASharePage_data();
    void share_offeredOnlyWithASharePage();

    void delete_movesToTrashOrKeeps_data();
    void delete_movesToTrashOrKeeps();
    void delete_twoSelectedRowsBothGo();
    void delete_cancelRemovesNothing();
    void removeAll_takesHiddenRows();
    void removeAll_emptyListOpensNoDialog();

    void liveSave_whileFilteredShowsAtTopAndBoxShowsAll();

    void row_missingState();
    void row_hoverAndFrozen();
    void row_longNameElidedInMiddle();
    void row_disabledButtonShowsNoTooltip();
    void row_pressMakesRowCurrent();
    void show_marksFileDeletedOutside();

    void languageChange_boxAgreesWithListAndTitleRestored();

    void lazyRows_longHistoryBehavesAsShortOne();
    void storeReadWhenFirstShown_entryAddedBeforeIsThereOnce();

private:
    // Returns with the store read, the rows listed and row 0 selected, which the cases rely on
    // when they act without choosing a row first.
    void openWindow(const QList<Entry>& entries);
    HistoryFileListWidget* list() const { return m_dlg->form()->lstFile; }
    // Names of the rows not hidden by kind or search, from top to bottom.
    QStringList visibleNames() const;
    // How many rows have a widget so far; the long-history case uses it to check that rows off
    // screen cost nothing.
    int madeRows() const;

    std::unique_ptr<RecordHistoryDlg> m_dlg;
    // Paths of the entries in store order, as written by the case. They are not updated by a
    // rename, delete or save, so after an action they still name the files as they were before it.
    QStringList m_paths;
    // Lives as long as the test object, not one case, and is shared by the cases that give the
    // program a product with a share page.
    QTemporaryDir m_productDir;
};

void HistoryWindowTest::initTestCase()
{
    HistoryTest::applyDefaultSkin();
}

void HistoryWindowTest::init()
{
    OvTest::reset();
    OvTest::setStrict(true); // any dialog a case does not expect fails it
    // A value stored by one data row must not reach the next. The "first use" row of the delete
    // case, for one, counts on DeleteLocalFile never having been stored.
    HistoryTest::freshSettings();
    // The delete case uses the name bye.mp4 in each of its rows. A copy left in the Trash by the
    // "true" row would make the "false" row, which expects none there, fail.
    HistoryTest::emptyTrash();
    // Several cases use the same file names, and rename() compares the whole content of this
    // folder, so files left by an earlier case would break it.
    QDir(HistoryTest::mediaDir()).removeRecursively();
    m_paths.clear();
}

void HistoryWindowTest::cleanup()
{
    // The window goes first. Its connections to SignalsTransfer, which outlives it, end with it,
    // so a save in the next case cannot reach a window of this one.
    m_dlg.reset();
    OvTest::reset();
    OvTest::setProductFile(QString());
}

void HistoryWindowTest::openWindow(const QList<Entry>& entries)
{
    // The store has to be in place before show(), because showing the list is what starts the
    // read.
    m_paths = HistoryTest::writeStore(entries);
    m_dlg = std::make_unique<RecordHistoryDlg>();
    // As the tool bar connects it: after the list's own connection.
    RecordHistoryDlg* dlg = m_dlg.get();
    // Qt calls slots in the order they were connected, so the list has put the new row in by the
    // time isAddedHistory() runs. The dialog is the context object, which ends the connection when
    // the dialog is destroyed.
    connect(SignalsTransfer::instance(), &SignalsTransfer::onAddHistoryFile, dlg, [dlg] { dlg->isAddedHistory(); });
    m_dlg->show();
    // Rows get their widgets only when they come into view, so the window must really be on screen
    // before a case asks for a row's buttons.
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    // The store is read on a worker and listed over a few turns of the event loop.
    QTRY_VERIFY(!list()->isLoading());
    // Events still queued when loading ends are delivered here, before the case looks at the rows.
    QCoreApplication::processEvents();
}

// Takes the names from the list items and not from the row widgets, so it also works for rows that
// have never been on screen. In the long-history case it returns 3333 names while far fewer
// widgets exist.
QStringList HistoryWindowTest::visibleNames() const
{
    QStringList names;
    for (int row = 0; row < list()->count(); ++row) {
        if (!list()->isRowHidden(row))
            names.append(list()->rowText(list()->item(row)));
    }
    return names;
}

// madeRowWidget() gives null for a row that has no widget yet and does not make one, so counting
// leaves the list as it was.
int HistoryWindowTest::madeRows() const
{
    int made = 0;
    for (int row = 0; row < list()->count(); ++row)
        made += list()->madeRowWidget(list()->item(row)) ? 1 : 0;
    return made;
}

// The kind and the search text must both match. The search looks anywhere in the name and minds
// the case: "Video_" finds "Audio_Video_02.mp3" in its middle but not "video_05.mov".
void HistoryWindowTest::filterAndSearch_data()
{
    QTest::addColumn<int>("boxIndex"); // Show all, Video, Audio, Image
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");
    const QString all5 = QStringLiteral("Video_01.mp4|Audio_Video_02.mp3|Snapshot_03.png|Audio_04.mp3|video_05.mov");
    QTest::newRow("all") << 0 << "" << all5.split('|');
    QTest::newRow("search is case-sensitive") << 0 << "Video_"
                                              << QStringList{ "Video_01.mp4", "Audio_Video_02.mp3" };
    QTest::newRow("lower case finds only lower case") << 0 << "video_" << QStringList{ "video_05.mov" };
    QTest::newRow("audio + Video_") << 2 << "Video_" << QStringList{ "Audio_Video_02.mp3" };
    // The one name with "video_" in lower case is a video, so the kind rules it out and nothing is
    // left.
    QTest::newRow("audio + video_") << 2 << "video_" << QStringList{};
    QTest::newRow("video") << 1 << "" << QStringList{ "Video_01.mp4", "video_05.mov" };
    QTest::newRow("image") << 3 << "" << QStringList{ "Snapshot_03.png" };
    // "Audio" is in two names, both of audio files. A search that replaced the kind filter, rather
    // than narrowing it, would show them here.
    QTest::newRow("image + text of other kinds") << 3 << "Audio" << QStringList{};
}

void HistoryWindowTest::filterAndSearch()
{
    QFETCH(int, boxIndex);
    QFETCH(QString, search);
    QFETCH(QStringList, shown);
    openWindow(mixedEntries());
    m_dlg->form()->cmbType->setCurrentIndex(boxIndex);
    // The box and the search field act as they change: the names are compared right after, with no
    // Enter key and no turn of the event loop between.
    m_dlg->form()->lineEdit->setText(search);
    QCOMPARE(visibleNames(), shown);
    HistoryTest::shot(m_dlg.get(), QStringLiteral("history-") + QTest::currentDataTag());
}

void HistoryWindowTest::showAll_keepsSearch()
{
    openWindow(mixedEntries());
    m_dlg->form()->cmbType->setCurrentIndex(3);
    // All five names contain "_0", so here the kind alone decides: one row under Image, all five
    // under Show all.
    m_dlg->form()->lineEdit->setText(QStringLiteral("_0"));
    QCOMPARE(visibleNames(), QStringList{ "Snapshot_03.png" });
    m_dlg->form()->cmbType->setCurrentIndex(0);
    QCOMPARE(visibleNames(), (QStringList{ "Video_01.mp4", "Audio_Video_02.mp3", "Snapshot_03.png", "Audio_04.mp3",
                                           "video_05.mov" }));
    // Only "Audio_04.mp3" has "Audio_0" in it. In "Audio_Video_02.mp3" the "_0" comes after
    // "Video", so the text as a whole does not match.
    m_dlg->form()->lineEdit->setText(QStringLiteral("Audio_0"));
    QCOMPARE(visibleNames(), QStringList{ "Audio_04.mp3" });
}

void HistoryWindowTest::missingFile_actionShowsMessageAndRemovesRow_data()
{
    QTest::addColumn<QString>("button");
    // The values are the object names of the buttons in the row's form, by which the case finds
    // them with findChild(). Renaming a button in the form needs the same change here.
    QTest::newRow("Play") << "btnPreview";
    QTest::newRow("Rename") << "btnRename";
    QTest::newRow("Open folder") << "btnOpen";
    QTest::newRow("Delete") << "btnRemove";
}

void HistoryWindowTest::missingFile_actionShowsMessageAndRemovesRow()
{
    QFETCH(QString, button);
    // Collects what would be opened on the desktop while it exists, so it has to be there before
    // the click.
    HistoryTest::UrlCatcher catcher;
    openWindow({ { QStringLiteral("gone.mp4"), HistoryFileType_Video },
                 { QStringLiteral("kept.mp4"), HistoryFileType_Video } });
    // Row 0 is selected since the window showed, so its buttons are live; the file
    // goes away behind the window's back.
    QVERIFY(QFile::remove(m_paths.at(0)));
    HistoryFileListItemWidget* row = list()->madeRowWidget(list()->item(0));
    QVERIFY(row);
    auto* target = row->findChild<QToolButton*>(button);
    // The removal has not been noticed yet, so the button is still live. The case depends on that:
    // the test for the file must come at the click, not from the state shown.
    QVERIFY(target->isEnabled());
    // The click does not return until the dialog it opens is closed, so the answer must be waiting
    // beforehand.
    OvTest::queueAnswers({ QMessageBox::Ok });
    target->click();

    const QList<OvTest::ExecRecord> log = OvTest::execLog();
    QCOMPARE(log.size(), 1); // no rename, delete or other dialog after the message
    QCOMPARE(log.at(0).text, kMissingText);
    QCOMPARE(log.at(0).icon, 2);
    QVERIFY(log.at(0).answered);
    QCOMPARE(list()->count(), 1);
    QCOMPARE(list()->item(0)->data(HistoryFileListWidget::PathRole).toString(), m_paths.at(1));
    // The entry has to leave the store along with the row, or it would be back at the next read.
    QCOMPARE(HistoryTest::storedPaths(), QStringList{ m_paths.at(1) });
    // Play and Open folder must stop after the message and hand nothing to the desktop for the
    // lost file.
    QVERIFY(catcher.opened.isEmpty());
    QVERIFY(QFile::exists(m_paths.at(1)));
}

void HistoryWindowTest::playAndOpenFolder_noApplication_saysSoNamingIt_data()
{
    // Both buttons are run with and without an application that takes the path, so the warning is
    // checked to come when needed and to stay away otherwise.
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("folder");   // the button hands the file's folder over
    QTest::addColumn<bool>("opens");    // an application takes it
    QTest::newRow("Play, no player") << "btnPreview" << false << false;
    QTest::newRow("Open folder, no file manager") << "btnOpen" << true << false;
    QTest::newRow("Play, a player") << "btnPreview" << false << true;
    QTest::newRow("Open folder, a file manager") << "btnOpen" << true << true;
}

// A desktop without a player or a file manager must not leave Play and Open folder
// doing nothing: a warning names what could not be opened.
void HistoryWindowTest::playAndOpenFolder_noApplication_saysSoNamingIt()
{
    QFETCH(QString, button);
    QFETCH(bool, folder);
    QFETCH(bool, opens);
    openWindow({ { QStringLiteral("clip one.mp4"), HistoryFileType_Video } });
    QStringList handed;
    // Takes the place of the desktop's opener: it notes the path and answers whether an
    // application took it. A false answer is what leads to the warning.
    OSServiceUtils::setDesktopOpenerForTest([&](const QString& path) {
        handed << path;
        return opens;
    });
    HistoryFileListItemWidget* row = list()->madeRowWidget(list()->item(0));
    QVERIFY(row);
    auto* target = row->findChild<QToolButton*>(button);
    QVERIFY(target->isEnabled());
    if (!opens)
        OvTest::queueAnswers({ QMessageBox::Ok });
    target->click();
    // The opener holds references to local variables of this function, so it is taken off before
    // the checks below, which return from the function when they fail.
    OSServiceUtils::setDesktopOpenerForTest({});

    // Play hands over the file itself, Open folder the folder that holds it. The warning must name
    // the same path in quotes.
    const QString expected = folder ? QFileInfo(m_paths.at(0)).path() : m_paths.at(0);
    QCOMPARE(handed, QStringList{ expected });
    const QList<OvTest::ExecRecord> log = OvTest::execLog();
    if (opens) {
        QVERIFY(log.isEmpty());
        return;
    }
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).icon, 2);
    QVERIFY2(log.at(0).text.contains(QStringLiteral("No application could open")), qPrintable(log.at(0).text));
    QVERIFY2(log.at(0).text.contains(QStringLiteral("\"%1\"").arg(expected)), qPrintable(log.at(0).text));
    QCOMPARE(list()->count(), 1);   // the entry stays: its file is there
}

void HistoryWindowTest::contextMenu_enablesByRowState()
{
    // With a share page, so Share is on the menu (without one it is not offered at all).
    QVERIFY(m_productDir.isValid());
    // The product is set before openWindow(), so the window is made with the share page already
    // known.
    QVERIFY(HistoryTest::useProduct(m_productDir.path(),
                                    { { QStringLiteral("YouTubeUrl"), QStringLiteral("https://youtube.example/up") } }));
    openWindow({ { QStringLiteral("here.mp4"), HistoryFileType_Video },
                 { QStringLiteral("absent.mp4"), HistoryFileType_Video, false } });
    auto* menu = list()->findChild<CustomMenu*>();
    QVERIFY(menu);
    // A scroll area gets its context menu events through the viewport, so the event goes there
    // with the position in viewport coordinates. The row under that point is the one the menu is
    // for.
    const auto openAt = [this](QPoint pos) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list()->viewport()->mapToGlobal(pos));
        QCoreApplication::sendEvent(list()->viewport(), &event);
    };
    // Puts the menu into one list, with "-" for a disabled action, so a single comparison checks
    // the order of the actions and the state of each.
    const auto enabled = [menu] {
        QStringList names;
        for (QAction* action : menu->actions())
            names.append(action->isEnabled() ? action->text() : QStringLiteral("-"));
        return names;
    };

    // Row 0 is the selected one, yet the menu follows the row under the pointer. With its file
    // gone there is nothing to play, rename, open or share, but the entry can still be deleted.
    openAt(list()->visualItemRect(list()->item(1)).center());
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(enabled(), (QStringList{ "-", "-", "-", "-", "Delete" }));
    // Hidden before the next request, since a menu still open would satisfy the wait for
    // visibility at once.
    menu->hide();

    openAt(list()->visualItemRect(list()->item(0)).center());
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(enabled(), (QStringList{ "Play", "Rename", "Open folder", "Share", "Delete" }));
    menu->hide();

    // Below the last row there is nothing to act on.
    openAt(QPoint(5, list()->viewport()->height() - 3));
    // Gives a menu that opens late the chance to appear, so that the check below means something.
    QCoreApplication::processEvents();
    QVERIFY(!menu->isVisible());
}

void HistoryWindowTest::rename_data()
{
    const QString badName = QStringLiteral("A file name cannot contain \"/\" or a NUL character. The file keeps its name.");
    QTest::addColumn<QString>("typed");
    // Given back as the result of the name dialog: 1 accepts it, 0 cancels it.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expectedName"); // empty: nothing changes
    QTest::addColumn<QString>("refusal");      // the warning that says why; empty: none
    // Blanks at both ends are dropped and the old suffix is added again: "  holiday  " becomes
    // "holiday" and then "holiday.mp4".
    QTest::newRow("trimmed, suffix kept") << "  holiday  " << 1 << "holiday.mp4" << "";
    // The file's own suffix is added whatever is typed, so a rename cannot make the name claim
    // another format.
    QTest::newRow("typed suffix is part of the name") << "movie.mov" << 1 << "movie.mov.mp4" << "";
    // "clip" gives "clip.mp4", the file's present name. That target exists, but it is the file
    // itself, so nothing happens and no warning about an existing file may come.
    QTest::newRow("same name") << "clip" << 1 << "" << "";
    QTest::newRow("existing target")
        << "other" << 1 << ""
        << "A file named \"other.mp4\" already exists in this folder. The file keeps its name.";
    QTest::newRow("separator") << "a/b" << 1 << "" << badName;
    QTest::newRow("parent folder") << "../x" << 1 << "" << badName;
    // The NUL is joined on as a QChar because a plain character string would end at it, and the
    // name typed would be just "bad".
    QTest::newRow("NUL") << QStringLiteral("bad") + QChar(0) + QStringLiteral("name") << 1 << "" << badName;
    // Nothing is left after trimming. This counts as no change, without a warning, and must not
    // give a file named ".mp4".
    QTest::newRow("blank") << "   " << 1 << "" << "";
    QTest::newRow("cancelled") << "holiday" << 0 << "" << "";
}

void HistoryWindowTest::rename()
{
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, expectedName);
    QFETCH(QString, refusal);
    openWindow({ { QStringLiteral("clip.mp4"), HistoryFileType_Video },
                 { QStringLiteral("other.mp4"), HistoryFileType_Video } });
    QFile other(m_paths.at(1));
    QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Known content in the other file lets the check at the end tell a refused rename from one
    // that wrote over it.
    other.write("the other recording");
    other.close();
    const QString oldPath = m_paths.at(0);

    QString offered;
    // Answers only the name dialog. For any other dialog it returns no value, which leaves it to
    // the queued answers; the warning of a refused name is closed that way.
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        auto* input = qobject_cast<QInputDialog*>(d);
        if (!input)
            return std::nullopt;
        offered = input->textValue();
        input->setTextValue(typed);
        return answer;
    });
    // Queued only when a refusal is expected. In the other rows a warning would find no answer,
    // and strict mode would fail the case.
    if (!refusal.isEmpty())
        OvTest::queueAnswers({ QMessageBox::Ok });
    list()->setCurrentRow(0);
    list()->onRequestRename();

    // The name is offered without its suffix, since the suffix is not for the user to change.
    QCOMPARE(offered, QStringLiteral("clip"));
    const QList<OvTest::ExecRecord> runs = OvTest::execLog();
    // The name dialog comes in every row; a refusal adds one warning after it.
    QCOMPARE(runs.size(), refusal.isEmpty() ? 1 : 2);
    QCOMPARE(runs.at(0).text, QStringLiteral("Please enter new file name:"));
    if (!refusal.isEmpty()) {
        QCOMPARE(runs.at(1).text, refusal);
        QVERIFY(runs.at(1).answered);
    }
    const QString dir = HistoryTest::mediaDir();
    // A name refused, left blank, unchanged or cancelled must leave the file, the store and the
    // row as they were.
    if (expectedName.isEmpty()) {
        QVERIFY(QFile::exists(oldPath));
        QCOMPARE(HistoryTest::storedPaths(), m_paths);
        QCOMPARE(list()->rowText(list()->item(0)), QStringLiteral("clip.mp4"));
        // Compares the whole folder, so a file that turned up under an unexpected name would be
        // seen as well.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 (QStringList{ "clip.mp4", "other.mp4" }));
        // For the typed "../x": no file may turn up in HOME, outside the recordings.
        QVERIFY(!QFile::exists(QDir::homePath() + QStringLiteral("/x.mp4")));
        QFile check(m_paths.at(1));
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArrayLiteral("the other recording"));
    } else {
        const QString newPath = dir + QLatin1Char('/') + expectedName;
        QVERIFY(!QFile::exists(oldPath));
        QVERIFY(QFile::exists(newPath));
        // A renamed entry keeps its place in the history; it does not move as a new save would.
        QCOMPARE(HistoryTest::storedPaths(), (QStringList{ newPath, m_paths.at(1) }));
        QCOMPARE(HistoryFileUtils::savefileHistroy().at(0).name, expectedName);
        // The path is held by the store, the list item and the row widget, and all of them must
        // change together. One left behind would make the next action look for the old file and
        // report it missing.
        QCOMPARE(list()->item(0)->data(HistoryFileListWidget::PathRole).toString(), newPath);
        HistoryFileListItemWidget* row = list()->madeRowWidget(list()->item(0));
        QCOMPARE(row->text(), expectedName);
        QCOMPARE(row->filePath(), newPath);
    }
}

// An entry that names a folder (a store edited by hand, or a folder made where the
// recording was): neither Rename nor Delete may act on the folder and what it holds.
void HistoryWindowTest::folderEntry_isNeitherRenamedNorTrashed()
{
    // False, so that no file is made at this path and the folder below can take its name.
    openWindow({ { QStringLiteral("folder.mp4"), HistoryFileType_Video, false },
                 { QStringLiteral("stay.mp4"), HistoryFileType_Video } });
    const QString folder = m_paths.at(0);
    QVERIFY(QDir().mkpath(folder));
    QFile inside(folder + QStringLiteral("/keep.txt"));
    QVERIFY(inside.open(QIODevice::WriteOnly));
    inside.write("the user's file");
    inside.close();

    // Would accept the rename if the name were asked for. A missing refusal would then show up as
    // a "renamed.mp4" on disk and as another dialog in the log.
    OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
        if (auto* input = qobject_cast<QInputDialog*>(d)) {
            input->setTextValue(QStringLiteral("renamed"));
            return QDialog::Accepted;
        }
        return std::nullopt;
    });
    OvTest::queueAnswers({ QMessageBox::Ok });
    list()->setCurrentRow(0);
    list()->onRequestRename();
    QCOMPARE(OvTest::execLog().size(), 1); // refused before the name is even asked for
    QCOMPARE(OvTest::execLog().at(0).text,
             QStringLiteral("\"folder.mp4\" is not a recording file, so it is not renamed."));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(!QFileInfo::exists(HistoryTest::mediaDir() + QStringLiteral("/renamed.mp4")));
    QCOMPARE(HistoryTest::storedPaths(), m_paths);

    // Delete opens two dialogs here: the confirmation first, then the message that the folder was
    // left alone. The answers are used in that order.
    OvTest::queueAnswers({ QDialog::Accepted, QMessageBox::Ok });
    list()->setCurrentRow(0);
    list()->onRequestRemove();
    const QList<OvTest::ExecRecord> runs = OvTest::execLog();
    // The log keeps growing within a case: the rename refusal from above, the confirmation and the
    // message make three.
    QCOMPARE(runs.size(), 3);
    QCOMPARE(runs.at(1).className, QStringLiteral("DlgDeleteFile"));
    QCOMPARE(runs.at(2).text,
             QStringLiteral("Not a recording file, so it was only taken off the list and left where it is: folder.mp4"));
    QCOMPARE(HistoryTest::storedPaths(), QStringList{ m_paths.at(1) });
    QCOMPARE(list()->count(), 1);
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(QFile::exists(folder + QStringLiteral("/keep.txt")));
    // No DeleteLocalFile value is stored, so a file would go to the Trash here. The folder must
    // not follow that path.
    QVERIFY(!QFileInfo::exists(HistoryTest::trashed(QStringLiteral("folder.mp4"))));
}

void HistoryWindowTest::share_offeredOnlyWithASharePage_data()
{
    QTest::addColumn<QString>("page"); // the product's YouTube page; empty: no share page at all
    QTest::newRow("no share page") << "";
    // A page of blanks counts as no page, so the value has to be trimmed before it is judged.
    QTest::newRow("blank share page") << "   ";
    QTest::newRow("one share page") << "https://youtube.example/up";
}

// A Share that opens a dialog with no button in it helps nobody: the menu entry and the
// rows' button show only when the product names a share page.
void HistoryWindowTest::share_offeredOnlyWithASharePage()
{
    QFETCH(QString, page);
    QVERIFY(m_productDir.isValid());
    QVERIFY(HistoryTest::useProduct(m_productDir.path(), { { QStringLiteral("YouTubeUrl"), page } }));
    const bool offered = !page.trimmed().isEmpty();
    openWindow({ { QStringLiteral("clip.mp4"), HistoryFileType_Video } });
    auto* menu = list()->findChild<CustomMenu*>();
    QVERIFY(menu);
    QAction* share = nullptr;
    for (QAction* action : menu->actions()) {
        // The action is on the menu with or without a share page and only its visibility changes,
        // so it is looked up by text first and its visibility compared after.
        if (action->text() == QStringLiteral("Share"))
            share = action;
    }
    QVERIFY(share);
    QCOMPARE(share->isVisible(), offered);
    HistoryFileListItemWidget* row = list()->madeRowWidget(list()->item(0));
    QVERIFY(row);
    // isVisibleTo() asks whether the button would show if its row did, so the result does not
    // depend on the window being on screen.
    QCOMPARE(row->form()->btnShare->isVisibleTo(row), offered);
    // Rename is not tied to the share page. That it still shows proves that Share was hidden by
    // itself and not along with the other buttons.
    QVERIFY(row->form()->btnRename->isVisibleTo(row));
}

void HistoryWindowTest::delete_movesToTrashOrKeeps_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("toTrash");
    // An invalid QVariant stands for a setting never stored; the default is then to move the file
    // to the Trash.
    QTest::newRow("first use") << QVariant() << true;
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("false") << QVariant(false) << false;
}

void HistoryWindowTest::delete_movesToTrashOrKeeps()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, toTrash);
    // Stored before the window opens, and only when there is a value, so that "first use" really
    // finds none.
    if (stored.isValid())
        OvSettings::instance()->setApplicationParam(QStringLiteral("DeleteLocalFile"), stored);
    openWindow({ { QStringLiteral("bye.mp4"), HistoryFileType_Video },
                 { QStringLiteral("stay.mp4"), HistoryFileType_Video } });
    OvTest::queueAnswers({ QDialog::Accepted });
    list()->madeRowWidget(list()->item(0))->form()->btnRemove->click();

    QCOMPARE(OvTest::execLog().size(), 1);
    QCOMPARE(OvTest::execLog().at(0).className, QStringLiteral("DlgDeleteFile"));
    QCOMPARE(list()->count(), 1);
    QCOMPARE(HistoryTest::storedPaths(), QStringList{ m_paths.at(1) });
    // The file is either in the Trash or still in its place, never lost from both. The entry
    // leaves the list in either case.
    QCOMPARE(QFile::exists(m_paths.at(0)), !toTrash);
    QCOMPARE(QFile::exists(HistoryTest::trashed(QStringLiteral("bye.mp4"))), toTrash);
    QVERIFY(QFile::exists(m_paths.at(1)));
}

void HistoryWindowTest::delete_twoSelectedRowsBothGo()
{
    openWindow({ { QStringLiteral("a.mp4"), HistoryFileType_Video },
                 { QStringLiteral("b.png"), HistoryFileType_Image },
                 { QStringLiteral("c.mp3"), HistoryFileType_Audio } });
    list()->setCurrentRow(0);
    // setCurrentRow() has just reduced the selection to row 0. Selecting the item directly adds
    // row 2 without dropping it, as a Ctrl click would.
    list()->item(2)->setSelected(true);
    QCOMPARE(list()->selectedItems().size(), 2);
    OvTest::queueAnswers({ QDialog::Accepted });
    list()->onRequestRemove();
    QCOMPARE(list()->count(), 1);
    QCOMPARE(list()->rowText(list()->item(0)), QStringLiteral("b.png"));
    QCOMPARE(HistoryTest::storedPaths(), QStringList{ m_paths.at(1) });
    QVERIFY(QFile::exists(HistoryTest::trashed(QStringLiteral("a.mp4"))));
    QVERIFY(QFile::exists(HistoryTest::trashed(QStringLiteral("c.mp3"))));
    // The rows that were selected are gone; a new selection change finds nothing stale.
    list()->setCurrentRow(0);
    QVERIFY(list()->madeRowWidget(list()->item(0))->isFrozen());
}

void HistoryWindowTest::delete_cancelRemovesNothing()
{
    openWindow({ { QStringLiteral("a.mp4"), HistoryFileType_Video } });
    OvTest::queueAnswers({ QDialog::Rejected });
    // Row 0 has been selected since the window showed, so there is something to delete and the
    // dialog does open.
    list()->onRequestRemove();
    QCOMPARE(OvTest::execLog().size(), 1);
    QCOMPARE(list()->count(), 1);
    QCOMPARE(HistoryTest::storedPaths(), m_paths);
    QVERIFY(QFile::exists(m_paths.at(0)));
}

void HistoryWindowTest::removeAll_takesHiddenRows()
{
    // Six entries, the last without a file. Remove all has to take it along without the
    // missing-file message that a single action shows.
    openWindow(mixedEntries() + QList<Entry>{ { QStringLiteral("gone.mp4"), HistoryFileType_Video, false } });
    m_dlg->form()->cmbType->setCurrentIndex(3);
    QCOMPARE(visibleNames().size(), 1);
    OvTest::queueAnswers({ QDialog::Accepted });
    m_dlg->form()->btnRemoveAll->click();
    // One confirmation covers the whole list; a second dialog would find no answer queued.
    QCOMPARE(OvTest::execLog().size(), 1);
    QCOMPARE(list()->count(), 0);
    QVERIFY(HistoryTest::storedPaths().isEmpty());
    for (const QString& path : m_paths)
        QVERIFY2(!QFile::exists(path), qPrintable(path));
    // This row was hidden by the Image filter, yet its file went to the Trash like that of the
    // visible row.
    QVERIFY(QFile::exists(HistoryTest::trashed(QStringLiteral("Audio_04.mp3"))));
}

void HistoryWindowTest::removeAll_emptyListOpensNoDialog()
{
    openWindow({});
    // With nothing to remove there is nothing to confirm. No answer is queued, so a dialog would
    // fail the case.
    m_dlg->form()->btnRemoveAll->click();
    QVERIFY(OvTest::execLog().isEmpty());
    QCOMPARE(list()->count(), 0);
}

void HistoryWindowTest::liveSave_whileFilteredShowsAtTopAndBoxShowsAll()
{
    openWindow(mixedEntries());
    m_dlg->form()->cmbType->setCurrentIndex(3); // Image
    const QString saved = HistoryTest::makeFile(QStringLiteral("Video_new.mp4"));
    // The signal is handled before this call returns, so the checks below need no turn of the
    // event loop.
    SignalsTransfer::instance()->addHistoryFile(saved, HistoryFileType_Video, QStringLiteral("1280*720"),
                                                QStringLiteral("00:00:03"), QStringLiteral("1 MB"));
    QCOMPARE(list()->count(), 6);
    QCOMPARE(list()->item(0)->data(HistoryFileListWidget::PathRole).toString(), saved);
    QVERIFY(!list()->isRowHidden(0));
    // A new video would be hidden under Image. The window goes back to Show all, and the box and
    // the list's filter must both change, or they would disagree.
    QCOMPARE(m_dlg->form()->cmbType->currentIndex(), 0);
    QCOMPARE(list()->typeFilter(), int(HistoryFileType_All));
    QCOMPARE(visibleNames().size(), 6);
    HistoryFileListItemWidget* row = list()->madeRowWidget(list()->item(0));
    QVERIFY(row);
    QCOMPARE(row->form()->lblReso->text(), QStringLiteral("1280*720"));
    QCOMPARE(HistoryTest::storedPaths().first(), saved);
}

void HistoryWindowTest::row_missingState()
{
    openWindow({ { QStringLiteral("here.mp4"), HistoryFileType_Video },
                 { QStringLiteral("absent.mp4"), HistoryFileType_Video, false } });
    HistoryFileListItemWidget* row = list()->madeRowWidget(list()->item(1));
    QVERIFY(row->fileMissed());
    Ui_HistoryFileListItemWidget* ui = row->form();
    const QList<QToolButton*> actions{ ui->btnPreview, ui->btnRename, ui->btnOpen, ui->btnShare, ui->btnRemove };
    QVERIFY(ui->btnMissing->isEnabled());
    for (QToolButton* b : actions)
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    // Hovering is played by sending the row an enter event, which keeps the test free of the real
    // mouse pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(row, &enter);
    // Hovering a row without a file enables Delete alone, the same choice the context menu offers
    // for such a row.
    QVERIFY(ui->btnRemove->isEnabled());
    for (QToolButton* b : { ui->btnPreview, ui->btnRename, ui->btnOpen, ui->btnShare })
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    QVERIFY(ui->btnMissing->isEnabled());
}

void HistoryWindowTest::row_hoverAndFrozen()
{
    openWindow({ { QStringLiteral("one.mp4"), HistoryFileType_Video },
                 { QStringLiteral("two.mp4"), HistoryFileType_Video } });
    HistoryFileListItemWidget* row = list()->madeRowWidget(list()->item(1));
    Ui_HistoryFileListItemWidget* ui = row->form();
    const QList<QToolButton*> actions{ ui->btnPreview, ui->btnRename, ui->btnOpen, ui->btnShare, ui->btnRemove };
    // True when all five action buttons are in the given state and the missing mark is off, as it
    // must be for a file that exists.
    const auto allEnabled = [&](bool on) {
        for (QToolButton* b : actions) {
            if (b->isEnabled() != on)
                return false;
        }
        return !ui->btnMissing->isEnabled();
    };
    QVERIFY(allEnabled(false));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row, &enter);
    QVERIFY(allEnabled(true));
    QCoreApplication::sendEvent(row, &leave);
    QVERIFY(allEnabled(false));

    list()->setCurrentRow(1); // selected: frozen
    QVERIFY(row->isFrozen());
    // A selected row is frozen: the pointer leaving it must not switch off its buttons.
    QCoreApplication::sendEvent(row, &leave);
    QVERIFY(allEnabled(true));
    // No leave event comes when the selection moves away, so the deselection itself has to disable
    // the buttons.
    list()->setCurrentRow(0); // deselected: disabled at once
    QVERIFY(!row->isFrozen());
    QVERIFY(allEnabled(false));
}

void HistoryWindowTest::row_longNameElidedInMiddle()
{
    // 140 characters, with "MIDDLE" at characters 67 to 72, right at the centre. Cutting from the
    // middle removes it first and keeps both ends, among them the suffix that tells the kind of
    // file.
    const QString name = QStringLiteral("Start_") + QString(60, QLatin1Char('m')) + QStringLiteral("MIDDLE")
        + QString(60, QLatin1Char('n')) + QStringLiteral("_End.mp4");
    openWindow({ { name, HistoryFileType_Video } });
    HistoryFileListItemWidget* row = list()->madeRowWidget(list()->item(0));
    const QString shown = row->form()->lblFileName->text();
    QVERIFY2(shown != name, qPrintable(shown));
    // The single ellipsis character, not three dots.
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(shown.startsWith(QStringLiteral("Start_")));
    QVERIFY(shown.endsWith(QStringLiteral("_End.mp4")));
    QVERIFY(!shown.contains(QStringLiteral("MIDDLE")));
    // Measured in the label's own font, since the width that counts is in pixels and not in
    // characters.
    QVERIFY(QFontMetrics(row->form()->lblFileName->font()).horizontalAdvance(shown) <= row->maxLength());
    // Only the label is shortened. text() and the tooltip keep the full name, so the user can
    // still read it.
    QCOMPARE(row->text(), name);
    QCOMPARE(row->form()->lblFileName->toolTip(), name);
    // The search sees the full name.
    m_dlg->form()->lineEdit->setText(QStringLiteral("MIDDLE"));
    QCOMPARE(visibleNames(), QStringList{ name });
    // A short name shows whole.
    row->updateFileName(QStringLiteral("short.mp4"));
    QCOMPARE(row->form()->lblFileName->text(), QStringLiteral("short.mp4"));
    QCOMPARE(row->text(), QStringLiteral("short.mp4"));
    QCOMPARE(row->form()->lblFileName->toolTip(), QStringLiteral("short.mp4"));
}

void HistoryWindowTest::row_disabledButtonShowsNoTooltip()
{
    openWindow({ { QStringLiteral("one.mp4"), HistoryFileType_Video },
                 { QStringLiteral("two.mp4"), HistoryFileType_Video } });
    HistoryFileListItemWidget* row = list()->madeRowWidget(list()->item(1));
    QToolButton* play = row->form()->btnPreview;
    // Sends the button the event that Qt sends when the pointer rests on it, and gives back the
    // text of the tip then showing, empty if there is none. The event is handled before
    // sendEvent() returns.
    const auto askTip = [play] {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, QPoint(3, 3), play->mapToGlobal(QPoint(3, 3)));
        QCoreApplication::sendEvent(play, &help);
        return QToolTip::text();
    };
    QVERIFY(!play->isEnabled());
    // Qt itself shows tips on disabled widgets too, so the row has to hold this one back.
    QCOMPARE(askTip(), QString());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(row, &enter);
    QVERIFY(play->isEnabled());
    QCOMPARE(askTip(), QStringLiteral("Play"));
    QToolTip::hideText();
}

void HistoryWindowTest::row_pressMakesRowCurrent()
{
    openWindow({ { QStringLiteral("one.mp4"), HistoryFileType_Video },
                 { QStringLiteral("absent.mp4"), HistoryFileType_Video, false } });
    QCOMPARE(list()->currentRow(), 0);
    HistoryFileListItemWidget* row = list()->madeRowWidget(list()->item(1));
    QVERIFY(row->form()->btnMissing->isEnabled());
    // The button takes the mouse press, so the list would not see it by itself; the row has to
    // pass on that it was pressed. The missing mark is the one button enabled in a row that is
    // neither selected nor hovered and has no file.
    QTest::mouseClick(row->form()->btnMissing, Qt::LeftButton);
    QCOMPARE(list()->currentRow(), 1);
    QVERIFY(OvTest::execLog().isEmpty()); // the mark itself does nothing
}

void HistoryWindowTest::show_marksFileDeletedOutside()
{
    openWindow({ { QStringLiteral("one.mp4"), HistoryFileType_Video },
                 { QStringLiteral("two.mp4"), HistoryFileType_Video } });
    // Row 1 is made current first, so that finding row 0 current after the next show is a real
    // change.
    list()->setCurrentRow(1);
    m_dlg->hide();
    QVERIFY(QFile::remove(m_paths.at(1)));
    // Each show tests the files again and selects row 0. This is how a file deleted outside while
    // the window was hidden gets its mark.
    m_dlg->show();
    QCoreApplication::processEvents();
    HistoryFileListItemWidget* row = list()->madeRowWidget(list()->item(1));
    QVERIFY(row->fileMissed());
    QVERIFY(row->form()->btnMissing->isEnabled());
    QCOMPARE(list()->currentRow(), 0);
    QCOMPARE(list()->selectedItems(), QList<QListWidgetItem*>{ list()->item(0) });
}

void HistoryWindowTest::languageChange_boxAgreesWithListAndTitleRestored()
{
    openWindow(mixedEntries());
    // A title given from outside the form. Retranslating the form would put the form's own title
    // back, so the window has to keep this one and restore it.
    m_dlg->setWindowTitle(QStringLiteral("Screen Recorder"));
    m_dlg->form()->cmbType->setCurrentIndex(2); // Audio
    m_dlg->form()->lineEdit->setText(QStringLiteral("_0"));
    KindTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // Installing a translator posts the language change to the windows, so they retranslate only
    // when events are processed.
    QCoreApplication::processEvents();
    QCOMPARE(m_dlg->form()->cmbType->itemText(0), QStringLiteral("[Show all]"));
    // The kinds in the box are filled in again in the new language. That must neither move the
    // choice from Audio nor change the list's filter on the way.
    QCOMPARE(m_dlg->form()->cmbType->currentIndex(), 2);
    QCOMPARE(m_dlg->form()->cmbType->currentData().toInt(), list()->typeFilter());
    QCOMPARE(visibleNames(), (QStringList{ "Audio_Video_02.mp3", "Audio_04.mp3" }));
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Screen Recorder"));
    QCOMPARE(m_dlg->form()->label->text(), QStringLiteral("[Recording history]"));
    // The refilled box still drives the list.
    m_dlg->form()->cmbType->setCurrentIndex(0);
    QCOMPARE(visibleNames().size(), 5);
    // Removing the translator sends the same event again, so the way back to English is checked
    // too.
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    QCOMPARE(m_dlg->form()->cmbType->itemText(0), QStringLiteral("Show all"));
    QCOMPARE(m_dlg->form()->cmbType->currentIndex(), 0);
}

// The window is made with the main window at start-up; the store is read when the list
// is first shown, and a recording saved before that is on the list once.
void HistoryWindowTest::storeReadWhenFirstShown_entryAddedBeforeIsThereOnce()
{
    // Does the steps of openWindow() by hand, because the case has to look at the list and save a
    // file between making the window and showing it.
    m_paths = HistoryTest::writeStore({ { QStringLiteral("one.mp4"), HistoryFileType_Video },
                                        { QStringLiteral("two.png"), HistoryFileType_Image },
                                        { QStringLiteral("three.mp3"), HistoryFileType_Audio } });
    m_dlg = std::make_unique<RecordHistoryDlg>();
    RecordHistoryDlg* dlg = m_dlg.get();
    connect(SignalsTransfer::instance(), &SignalsTransfer::onAddHistoryFile, dlg, [dlg] { dlg->isAddedHistory(); });
    QCOMPARE(list()->count(), 0); // nothing read yet

    const QString saved = HistoryTest::makeFile(QStringLiteral("saved.mp4"));
    SignalsTransfer::instance()->addHistoryFile(saved, HistoryFileType_Video, QStringLiteral("1280*720"),
                                                QStringLiteral("00:00:02"), QStringLiteral("1 MB"));
    // The save went to the store only. Were it put on the list now, the first read would bring it
    // in a second time.
    QCOMPARE(list()->count(), 0);

    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    QTRY_VERIFY(!list()->isLoading());
    // The read takes the saved entry from the store, on top because it is the newest, and once.
    QCOMPARE(visibleNames(), (QStringList{ "saved.mp4", "one.mp4", "two.png", "three.mp3" }));
    QCOMPARE(list()->item(0)->data(HistoryFileListWidget::PathRole).toString(), saved);
    QCOMPARE(list()->item(1)->data(HistoryFileListWidget::TypeRole).toInt(), int(HistoryFileType_Video));
    QCOMPARE(list()->item(3)->data(HistoryFileListWidget::TypeRole).toInt(), int(HistoryFileType_Audio));

    // Once read, a save goes on top at once, and the store agrees with the list.
    const QString next = HistoryTest::makeFile(QStringLiteral("next.mp3"));
    SignalsTransfer::instance()->addHistoryFile(next, HistoryFileType_Audio, QString(), QStringLiteral("00:00:01"),
                                                QStringLiteral("20 KB"));
    // The list has been read by now, so the new row is there as soon as the signal has been
    // handled, without reading the store again.
    QCOMPARE(visibleNames(), (QStringList{ "next.mp3", "saved.mp4", "one.mp4", "two.png", "three.mp3" }));
    QCOMPARE(HistoryTest::storedPaths(), (QStringList{ next, saved, m_paths.at(0), m_paths.at(1), m_paths.at(2) }));
}

void HistoryWindowTest::lazyRows_longHistoryBehavesAsShortOne()
{
    constexpr int kEntries = 10000;
    // Only these three entries have files: Snapshot_00000.png, Audio_05000.mp3 and
    // Snapshot_09999.png. The file test of a row can so be checked at the top, in the middle and
    // at the end.
    const QList<int> onDisk{ 0, 5000, kEntries - 1 };
    QList<Entry> entries;
    for (int i = 0; i < kEntries; ++i) {
        // The kinds take turns: Snapshot at 0, 3, 6, then Video at 1, 4, 7 and Audio at 2, 5, 8.
        // Entry 5000 leaves 2 when divided by 3, so it is an audio file.
        const int type = i % 3;
        const char* prefix = type == 0 ? "Snapshot_" : type == 1 ? "Video_" : "Audio_";
        const char* suffix = type == 0 ? ".png" : type == 1 ? ".mp4" : ".mp3";
        entries.append({ QString::fromLatin1(prefix) + QString::number(i).rightJustified(5, QLatin1Char('0'))
                             + QString::fromLatin1(suffix),
                         type, onDisk.contains(i) });
    }
    openWindow(entries);
    QCOMPARE(list()->count(), kEntries);
    // The bound only has to lie well above the rows that fit in the window and far below 10000.
    QVERIFY2(madeRows() < 100, qPrintable(QString::number(madeRows())));

    // Scrolled to the end: the last rows are made, each with its own file test.
    list()->scrollToBottom();
    QCoreApplication::processEvents();
    HistoryFileListItemWidget* last = list()->madeRowWidget(list()->item(kEntries - 1));
    HistoryFileListItemWidget* beforeLast = list()->madeRowWidget(list()->item(kEntries - 2));
    QVERIFY(last && beforeLast);
    QVERIFY(!last->fileMissed());
    QVERIFY(beforeLast->fileMissed());
    QVERIFY(beforeLast->form()->btnMissing->isEnabled());
    // Jumping to the end makes the rows in view there, not the thousands passed on the way.
    QVERIFY(madeRows() < 200);

    // Search and kind over every row, made or not.
    m_dlg->form()->lineEdit->setText(QStringLiteral("_05000."));
    QCOMPARE(visibleNames(), QStringList{ "Audio_05000.mp3" });
    // Row 5000 was never on screen before. With all others hidden it moves into view, and it must
    // have its widget at once, with no turn of the event loop.
    HistoryFileListItemWidget* found = list()->madeRowWidget(list()->item(5000));
    QVERIFY(found);
    QVERIFY(!found->fileMissed());
    m_dlg->form()->lineEdit->clear();
    m_dlg->form()->cmbType->setCurrentIndex(2); // Audio
    const QStringList audio = visibleNames();
    // Audio is at 2, 5, and so on up to 9998, which makes 3333 rows, the same as 10000 / 3 in
    // whole numbers.
    QCOMPARE(audio.size(), kEntries / 3);
    for (const QString& name : audio)
        QVERIFY(name.startsWith(QStringLiteral("Audio_")));

    // A row made after selection is frozen like the others.
    list()->selectAll();
    list()->scrollToTop();
    QCoreApplication::processEvents();
    // Items 0 and 1 are a snapshot and a video, both hidden by the Audio filter, so item 2 is the
    // top row in view.
    HistoryFileListItemWidget* top = list()->madeRowWidget(list()->item(2));
    QVERIFY(top && top->isFrozen());

    // One answer is enough for the 10000 entries, though 9997 of them have no file: no message may
    // come for those.
    OvTest::queueAnswers({ QDialog::Accepted });
    m_dlg->form()->btnRemoveAll->click();
    QCOMPARE(list()->count(), 0);
    QVERIFY(HistoryTest::storedPaths().isEmpty());
    QVERIFY(QFile::exists(HistoryTest::trashed(QStringLiteral("Audio_05000.mp3"))));
    // The last entry is a snapshot hidden by the Audio filter; its file has to go as well.
    QVERIFY(!QFile::exists(m_paths.at(kEntries - 1)));
}

// Makes a QApplication, which the widgets need, and runs the private slots in the order they are
// declared. The moc include after it is needed because a Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(HistoryWindowTest)
#include "tst_historywindow.moc"
