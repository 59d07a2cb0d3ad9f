// The history window's first opening over a long store read from disk, as at the first
// opening of a run: the window shows at once, the event loop keeps turning while the
// store is read and listed, and saves made meanwhile are listed once, on top.
#include "history/historyfilelistwidget.h"
#include "history/recordhistorydlg.h"

#include "core/signalstransfer.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"
#include "historytestutil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtTest>

#include <memory>

using HistoryTest::Entry;

namespace {

constexpr int kEntries = 100000;
// Far above what a turn of the event loop takes while the list is read (tens of
// milliseconds on a loaded machine), far below what reading a store of this size on
// the GUI thread takes (seconds).
constexpr qint64 kLongestTurnMs = 500;

// The history file of the current settings file.
QString historyFile()
{
    const QFileInfo settings(OvSettings::instance()->fileName());
    return settings.path() + QLatin1Char('/') + settings.completeBaseName() + QStringLiteral("-history.ini");
}

// Times the gaps between turns of the event loop.
class TurnWatch : public QObject
{
public:
    TurnWatch()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_clock.isValid())
                longestMs = std::max(longestMs, m_clock.elapsed());
            m_clock.start();
            ++turns;
        });
        m_timer.start();
    }
    qint64 longestMs = 0;
    int turns = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace

class HistoryLoadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void longStore_opensAtOnceAndAnswersWhileRead_savesListedOnce();

private:
    // A store of kEntries entries on disk under a settings file this process has not
    // read: entry 0 is newest. Returns its paths.
    QStringList storeOnDisk();
    // A history window as the tool bar keeps one.
    void makeWindow();
    HistoryFileListWidget* list() const { return m_dlg->form()->lstFile; }
    QString pathAt(int row) const { return list()->item(row)->data(HistoryFileListWidget::PathRole).toString(); }
    int rowsOf(const QString& path) const;
    QString save(const QString& name);

    std::unique_ptr<RecordHistoryDlg> m_dlg;
};

void HistoryLoadTest::initTestCase()
{
    OvTest::reset();
    HistoryTest::applyDefaultSkin();
}

void HistoryLoadTest::cleanup()
{
    m_dlg.reset();
}

QStringList HistoryLoadTest::storeOnDisk()
{
    HistoryTest::freshSettings();
    QList<Entry> entries;
    entries.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i)
        entries.append({ QStringLiteral("Video_%1.mp4").arg(i, 6, 10, QLatin1Char('0')), HistoryFileType_Video, i < 3 });
    const QStringList paths = HistoryTest::writeStore(entries);
    // Written here, the store would be answered from memory: the copy under another
    // settings file is parsed from the disk, as the first read of a run is.
    const QString written = historyFile();
    HistoryTest::freshSettings();
    if (!QFile::copy(written, historyFile()))
        return {};
    return paths;
}

void HistoryLoadTest::makeWindow()
{
    m_dlg = std::make_unique<RecordHistoryDlg>();
    RecordHistoryDlg* dlg = m_dlg.get();
    connect(SignalsTransfer::instance(), &SignalsTransfer::onAddHistoryFile, dlg, [dlg] { dlg->isAddedHistory(); });
}

int HistoryLoadTest::rowsOf(const QString& path) const
{
    int rows = 0;
    for (int row = 0; row < list()->count(); ++row)
        rows += pathAt(row) == path ? 1 : 0;
    return rows;
}

QString HistoryLoadTest::save(const QString& name)
{
    const QString path = HistoryTest::makeFile(name);
    SignalsTransfer::instance()->addHistoryFile(path, HistoryFileType_Video, QStringLiteral("1280*720"),
                                                QStringLiteral("00:00:02"), QStringLiteral("1 MB"));
    return path;
}

void HistoryLoadTest::longStore_opensAtOnceAndAnswersWhileRead_savesListedOnce()
{
    QStringList paths = storeOnDisk();
    QCOMPARE(paths.size(), kEntries);
    makeWindow();

    // Shown at once, before the store is read, and the event loop keeps turning while
    // it is read and listed.
    {
        auto watch = std::make_unique<TurnWatch>();
        QElapsedTimer clock;
        clock.start();
        m_dlg->show();
        QVERIFY2(clock.elapsed() < kLongestTurnMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(list()->isLoading());
        QCOMPARE(list()->count(), 0);
        while (list()->count() == 0 && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QVERIFY(list()->count() > 0);
        QVERIFY2(watch->longestMs < kLongestTurnMs, qPrintable(QString::number(watch->longestMs)));
        QVERIFY(watch->turns > 1);

        // A save while the rows are being listed goes on top at once. (The save itself
        // rewrites the whole store on this thread, as every save does: not timed.)
        QVERIFY(list()->isLoading());
        QCOMPARE(pathAt(0), paths.at(0));
        const QString listing = save(QStringLiteral("while-listed.mp4"));
        QCOMPARE(pathAt(0), listing);
        QVERIFY(list()->isLoading());
        watch = std::make_unique<TurnWatch>();
        QTRY_VERIFY_WITH_TIMEOUT(!list()->isLoading(), 60000);
        QVERIFY2(watch->longestMs < kLongestTurnMs, qPrintable(QString::number(watch->longestMs)));
        QVERIFY(watch->turns > 1);
        paths.prepend(listing);
    }
    QCOMPARE(list()->count(), kEntries + 1);
    QCOMPARE(pathAt(1), paths.at(1));
    QCOMPARE(pathAt(kEntries), paths.at(kEntries));
    QCOMPARE(rowsOf(paths.at(0)), 1);
    // Row 0 was chosen when it came, as on every show (the save went above it since).
    QCOMPARE(list()->currentRow(), 1);
    QCOMPARE(list()->selectedItems(), QList<QListWidgetItem*>{ list()->item(1) });

    // A save while the store is still being read (the first read of a new window, from
    // disk again): listed once, on top, whether the read came before the save or after.
    m_dlg.reset();
    const QString written = historyFile();
    HistoryTest::freshSettings();
    QVERIFY(QFile::copy(written, historyFile()));
    makeWindow();
    m_dlg->show();
    QVERIFY(list()->isLoading());
    const QString reading = save(QStringLiteral("while-read.mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(!list()->isLoading(), 60000);
    QCOMPARE(list()->count(), kEntries + 2);
    QCOMPARE(pathAt(0), reading);
    QCOMPARE(pathAt(1), paths.at(0));
    QCOMPARE(pathAt(2), paths.at(1));
    QCOMPARE(rowsOf(reading), 1);
    QCOMPARE(rowsOf(paths.at(0)), 1);

    // The store holds each once too, newest first.
    const QList<HistoryFileUtils::HistoryFile> stored = HistoryFileUtils::savefileHistroy();
    QCOMPARE(stored.size(), kEntries + 2);
    QCOMPARE(stored.at(0).path, reading);
    QCOMPARE(stored.at(1).path, paths.at(0));
    QCOMPARE(stored.at(2).path, paths.at(1));
}

QTEST_MAIN(HistoryLoadTest)
#include "tst_historyload.moc"
