// The bottom tool bar, offscreen, every modal run answered through the framework's
// seam: the watermark button's texts and stored choice, the elide rule at two zoom
// factors, the task daemon's install/fix box in front of the scheduler, the history
// link, the manager dialog's results and the picture they render, the render after a
// menu pick, the recording-length menu and its ON/OFF pair, a save while the history is
// filtered, and a language change.
#include "mainwindow/recordhistorytool.h"

#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "framework/ovmessagebox.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"
#include "history/historyfilelistwidget.h"
#include "history/recordhistorydlg.h"
#include "widgets/custommenu.h"
#include "widgets/fftimesetting.h"
#include "watermark/dlgwatermarkmanage/dlgwatermarkmanage.h"
#include "watermark/watermarkdatamanage.h"
#include "watermark/whatermarkmenudlg.h"
#include "watermark/whatermarkmenulistitem.h"
#include "watermark/wmcustomlistwidget.h"

#include "../widgets/widgettestutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

namespace {

// Puts brackets round each source text of the tool bar, so a text that was translated again can be
// told from one left alone: "Recording history" becomes "[Recording history]".
class BarTranslator : public QTranslator
{
public:
    // A QTranslator with no file loaded counts as empty, and Qt sends no LanguageChange event when
    // an empty one is installed. Without this override the tool bar would never hear of the
    // change.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "RecordHistoryTool") == 0)
            return QStringLiteral("[") + QString::fromUtf8(source) + QStringLiteral("]");
        // A null string tells Qt that this translator has nothing for the text, so texts of other
        // contexts fall back to their source.
        return QString();
    }
};

// Sets only the name and the kind. A test that needs a rendered picture must fill in
// m_strWaterMarkPath itself.
WaterMarkData mark(const QString& name, bool picture)
{
    WaterMarkData d;
    d.m_strWaterMarkName = name;
    d.m_bPic = picture;
    return d;
}

} // namespace

// The tests work on process-wide singletons (watermark store, settings, RecordParameter), so what
// one test changes there stays until init() or cleanup() puts it back. State that neither of them
// resets must be set at the start of the test using it, as the recording-length test does with the
// timer.
class RecordHistoryToolTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void watermark_choiceShowsAndStores_data();
    void watermark_choiceShowsAndStores();
    void watermark_elideRule_data();
    void watermark_elideRule();
    void watermark_menuShowsRowsWhole_data();
    void watermark_menuShowsRowsWhole();
    void task_installBox_data();
    void task_installBox();
    void task_fixTextsAfterFirstUse();
    void history_opensOnRelease_data();
    void history_opensOnRelease();
    void history_saveWhileFilteredReturnsToShowAll();
    void manager_finished_data();
    void manager_finished();
    void manager_deleteAndYes_menuIndexAndStampAgree();
    void languageChange_keepsWatermarkName();
    void watermark_menuPick_rendersTheChoice_data();
    void watermark_menuPick_rendersTheChoice();
    void recordLength_menuSetsTheTimerAndTheSwitchFollows();

private:
    // Made anew by init() for each test and data row, and destroyed by cleanup(). The menu test
    // replaces it once more, because it needs a bar built at another zoom.
    std::unique_ptr<RecordHistoryTool> m_bar;
    // Doubles as evidence: init() removes this file, so its presence later in a test means that
    // the test had the list written.
    QString listFile() const { return WaterMarkDataManage::getWaterMarkDataSavePath(false); }
    // The picture recordings stamp: "CurWaterMarkImg.png" beside the list.
    QString currentPicture() const
    {
        return QFileInfo(listFile()).absolutePath() + QStringLiteral("/CurWaterMarkImg.png");
    }
    // A picture of one colour beside the list; its path.
    QString solidPicture(const QString& name, const QColor& colour) const
    {
        const QString folder = QFileInfo(listFile()).absolutePath();
        // QImage::save creates no folders, and this one may not exist before the first list is
        // written.
        QDir().mkpath(folder);
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = folder + QLatin1Char('/') + name;
        image.save(path);
        return path;
    }
    // A missing or unreadable picture gives an invalid colour, which equals neither red nor blue.
    // QTRY_COMPARE can therefore poll this while the picture is still being rendered. For a 40x20
    // picture the pixel read is (20, 10).
    static QColor centreOf(const QString& path)
    {
        const QImage image(path);
        return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
    }
};

void RecordHistoryToolTest::initTestCase()
{
    OvResourceMgr::setCurrentSkin(QStringLiteral("Elegance"));
}

// QtTest runs this before every data row as well as every plain test. The hooks, the settings file
// and the store are all prepared before the tool bar is constructed, so the bar starts from them
// and not from what the last row left.
void RecordHistoryToolTest::init()
{
    OvTest::reset();
    OvTest::setStrict(true);
    // Counts up through the run, giving toolbar-1.ini, toolbar-2.ini and so on, so a
    // WatermarkIndex or ShowTaskDlg stored by one row is not read by the next.
    static int n = 0;
    OvTest::setSettingsFile(QDir::tempPath() + QStringLiteral("/toolbar-%1.ini").arg(++n));
    // history_opensOnRelease switches this on for its camera-only row and does not switch it back.
    RecordParameter::instance()->setOnlyRecordCamera(false);
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    // Tests address these by position: 0 is a picture, 1 a text, 2 the name too long for the
    // button. Changing the order breaks their expected indexes.
    store->m_lstWaterMark = { mark(QStringLiteral("Logo"), true), mark(QStringLiteral("Text"), false),
                              mark(QStringLiteral("Company watermark with a rather long name"), false) };
    // -1 means that no watermark is chosen; 0 and up are positions in the list.
    store->m_nCurIndex = -1;
    QFile::remove(listFile());
    m_bar = std::make_unique<RecordHistoryTool>();
    m_bar->resize(900, 32);
    m_bar->show();
    m_bar->setMainWindowBase(nullptr);
}

// Runs after a failed check too. The bar is destroyed while the test hooks are still set, and the
// zoom goes back to 1 because the zoom rows change it for the whole process.
void RecordHistoryToolTest::cleanup()
{
    m_bar.reset();
    OvTest::reset();
    OvTest::setZoom(1.0);
}

void RecordHistoryToolTest::watermark_choiceShowsAndStores_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("shownButton");
    QTest::addColumn<QString>("text");
    QTest::newRow("no watermark") << -1 << "btnWatermarkOff" << "Record Watermark (OFF)";
    QTest::newRow("picture") << 0 << "btnWatermark" << "Logo (ON)";
    QTest::newRow("text") << 1 << "btnWatermark" << "Text (ON)";
}

void RecordHistoryToolTest::watermark_choiceShowsAndStores()
{
    QFETCH(int, index);
    QFETCH(QString, shownButton);
    QFETCH(QString, text);
    WaterMarkDataManage::instance()->m_nCurIndex = index == -1 ? 0 : -1; // start from the other state
    m_bar->onInitWaterMark();
    // Picked in the menu's list, as a user's click does.
    WhaterMarkMenuDlg* menu = m_bar->watermarkMenu();
    menu->onLoadData(WaterMarkDataManage::instance()->m_nCurIndex);
    WMCustomListWidget* list = menu->form()->listWidget;
    // The menu has one row more than the store: row 0 is "no watermark", so store index i sits at
    // row i + 1. Index -1 picks row 0 and index 1 picks row 2.
    list->onPopViewCheckboxListItemClicked(list->rowAt(index + 1));
    Ui_RecordHistoryTool* ui = m_bar->form();
    auto* shown = m_bar->findChild<QPushButton*>(shownButton);
    // The ON and OFF buttons are two widgets sharing one place, so exactly one may be shown.
    // Checking only the expected one would miss both being visible.
    QPushButton* other = shown == ui->btnWatermark ? ui->btnWatermarkOff : ui->btnWatermark;
    QVERIFY(!shown->isHidden());
    QVERIFY(other->isHidden());
    QCOMPARE(shown->text(), text);
    // The choice must reach both the store, which the running program uses, and the settings,
    // which outlast it.
    QCOMPARE(WaterMarkDataManage::instance()->m_nCurIndex, index);
    QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("WatermarkIndex")).toInt(), index);
    WidgetTest::shot(m_bar.get(), QStringLiteral("toolbar-") + QTest::currentDataTag());
}

void RecordHistoryToolTest::watermark_elideRule_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("zoom 1") << 1.0;
    QTest::newRow("zoom 2") << 2.0;
}

void RecordHistoryToolTest::watermark_elideRule()
{
    QFETCH(double, zoom);
    OvTest::setZoom(zoom);
    QPushButton* button = m_bar->form()->btnWatermark;
    // A fixed width makes the room for the text a known number, whatever the layout of the bar
    // would give the button.
    button->setFixedWidth(220);
    // The text may use the button's width less 35 pixels per zoom step: 185 of 220 at zoom 1, 150
    // at zoom 2.
    const int room = int(220 - 35 * zoom);
    // Measured with the bar's font, not the button's; the exact comparison below holds only if
    // both sides use the same metrics.
    const QFontMetrics metrics(m_bar->font());
    const QString longName = QStringLiteral("Company watermark with a rather long name (ON)");
    // Guards the test itself: if the full text fitted, nothing would be elided and the checks
    // below would prove nothing.
    QVERIFY(metrics.horizontalAdvance(longName) > room);
    // Only the bare name is passed in. The bar adds " (ON)" before eliding, so the suffix counts
    // towards the width and is the first part to be cut.
    m_bar->onPopViewListItemClicked(2, QStringLiteral("Company watermark with a rather long name"));
    QCOMPARE(button->toolTip(), longName);
    QVERIFY(button->text() != longName);
    // U+2026 is the single ellipsis character that elidedText puts at the cut, not three dots.
    QVERIFY(button->text().endsWith(QChar(0x2026)));
    QVERIFY(metrics.horizontalAdvance(button->text()) <= room);
    QCOMPARE(button->text(), metrics.elidedText(longName, Qt::ElideRight, room));

    // A short name shows whole; the tool tip is left as it was.
    m_bar->onPopViewListItemClicked(0, QStringLiteral("Logo"));
    QCOMPARE(button->text(), QStringLiteral("Logo (ON)"));
    QCOMPARE(button->toolTip(), longName);
}

void RecordHistoryToolTest::watermark_menuShowsRowsWhole_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("marks");
    QTest::newRow("three marks") << 1.0 << 3;
    QTest::newRow("three marks, zoom 2") << 2.0 << 3;
    // Twelve marks make thirteen rows with the "no watermark" row, more than the eight the popup
    // shows at once; three marks make four and need no scroll bar.
    QTest::newRow("twelve marks scroll") << 1.0 << 12;
}

// Catches: the menu opened at a default size that showed a sliver of the first name
// between two scroll bars and the Manage button in black (nothing painted the popup).
void RecordHistoryToolTest::watermark_menuShowsRowsWhole()
{
    QFETCH(double, zoom);
    QFETCH(int, marks);
    OvTest::setZoom(zoom);
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    // The size is read before each append, so the new names run from "Watermark number 3" to
    // "Watermark number 11" when twelve marks are wanted.
    while (store->m_lstWaterMark.size() < marks)
        store->m_lstWaterMark.append(
            mark(QStringLiteral("Watermark number %1").arg(store->m_lstWaterMark.size()), false));
    // The bar from init() was built at zoom 1, so it is replaced by one built after the zoom was
    // set.
    m_bar = std::make_unique<RecordHistoryTool>();
    m_bar->resize(900, 32);
    m_bar->show();
    m_bar->setMainWindowBase(nullptr);
    m_bar->onInitWaterMark();
    // The store's index is still -1 from init(), so the OFF button is the visible one that a user
    // would click.
    m_bar->form()->btnWatermarkOff->click();

    WhaterMarkMenuDlg* menu = m_bar->watermarkMenu();
    QVERIFY(menu->isVisible());
    WMCustomListWidget* list = menu->form()->listWidget;
    QCOMPARE(list->count(), marks + 1);
    const QSize row = list->rowSize();
    // Rows are 230 pixels wide per zoom step: 230 at zoom 1, 460 at zoom 2.
    QCOMPARE(row.width(), int(230 * zoom));
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    QVERIFY2(list->viewport()->width() >= row.width(), qPrintable(QString::number(list->viewport()->width())));
    // The popup grows with its rows up to eight: four rows for three marks, and eight of the
    // thirteen for twelve marks.
    const int rowsShown = std::min(marks + 1, 8);
    QVERIFY2(list->viewport()->height() >= rowsShown * row.height(),
             qPrintable(QString::number(list->viewport()->height())));
    QCOMPARE(list->verticalScrollBar()->isVisible(), marks + 1 > 8);
    // A name is elided only when it does not fit its laid-out label.
    for (int i = 0; i < list->count(); ++i) {
        WhaterMarkMenuListItem* r = list->rowAt(i);
        const QLabel* label = r->labelName();
        const bool fits = QFontMetrics(r->font()).boundingRect(r->name()).width() <= label->width();
        // Comparing the two truths checks both directions: a name that fits must not be shortened,
        // and one that does not fit must not be shown as if it did.
        QCOMPARE(label->text() == r->name(), fits);
    }
    // The Manage button whole inside the popup.
    QPushButton* manage = menu->form()->btnAMWaterMark;
    // The button's own coordinates are mapped into the popup's, since it need not be a direct
    // child of the popup.
    const QRect inMenu(manage->mapTo(menu, QPoint(0, 0)), manage->size());
    QVERIFY(menu->rect().contains(inMenu));
    QVERIFY(manage->width() >= manage->sizeHint().width());
    QVERIFY(manage->height() >= manage->sizeHint().height());
    // The translucent popup is painted everywhere (unpainted parts show black on screen).
    QCOMPARE(WidgetTest::countPixels(menu, [](const QColor& c) { return c.alpha() < 255; }), 0);
    WidgetTest::shot(menu, QStringLiteral("watermark-menu-") + QTest::currentDataTag());
}

void RecordHistoryToolTest::task_installBox_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("schedulerOpens");
    // The labels sit against the usual meaning of the buttons: Ok carries "Install later" and
    // Cancel carries "Install now". Escape and closing the box are therefore expected to open the
    // scheduler, just as "Install now" does.
    QTest::newRow("Install later") << "ok" << false;
    QTest::newRow("Install now") << "now" << true;
    QTest::newRow("Escape") << "escape" << true;
    QTest::newRow("closing") << "close" << true;
}

void RecordHistoryToolTest::task_installBox()
{
    QFETCH(QString, how);
    QFETCH(bool, schedulerOpens);
    QStringList laterTexts;
    // Called for every modal dialog of the click, first for the box and then, if it comes to that,
    // for the scheduler. The cast tells them apart.
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        auto* box = qobject_cast<OvMessageBox*>(d);
        if (!box)
            return 0; // the scheduler: closed at once
        laterTexts << box->button(QMessageBox::Ok)->text() << box->button(QMessageBox::Cancel)->text();
        if (how == QLatin1String("ok"))
            return int(QMessageBox::Ok);
        if (how == QLatin1String("now"))
            return int(QMessageBox::Cancel);
        if (how == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
        // No answer is supplied here, because the key press or close() above has already made the
        // box end by itself.
        return std::nullopt;
    });
    QSignalSpy child(m_bar.get(), &RecordHistoryTool::sigShowChildeDlg);
    m_bar->form()->btnTaskOff->click();
    const QList<OvTest::ExecRecord> log = OvTest::execLog();
    QCOMPARE(laterTexts, (QStringList{ "Install later", "Install now" }));
    QCOMPARE(log.at(0).text, QStringLiteral("If it's your first time using Task Schedule, please click the Install "
                                            "now button to configure it."));
    QCOMPARE(log.at(0).icon, 2);
    QCOMPARE(log.at(0).title, QStringLiteral("Screen Recorder"));
    // The box is always the first record; a second one exists only when the scheduler was opened
    // after it.
    QCOMPARE(log.size(), schedulerOpens ? 2 : 1);
    if (schedulerOpens) {
        QCOMPARE(log.at(1).className, QStringLiteral("dlgTaskScheduler"));
        // The signal brackets the scheduler, false before it and true after it. The install box
        // alone sends nothing, as the other branch checks.
        QCOMPARE(child.count(), 2);
        QCOMPARE(child.at(0).at(0).toBool(), false);
        QCOMPARE(child.at(1).at(0).toBool(), true);
        // Going on to the scheduler stores false, which is what changes the box's wording from
        // "Install" to "Fix" next time. Reading with a default of true makes a setting never
        // written count as a first use.
        QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("ShowTaskDlg"), true).toBool(), false);
    } else {
        QCOMPARE(child.count(), 0);
        QVERIFY(OvSettings::instance()->applicationParam(QStringLiteral("ShowTaskDlg"), true).toBool());
    }
    // Without a daemon no task can be on.
    QVERIFY(m_bar->form()->btnTask->isHidden());
    QVERIFY(!m_bar->form()->btnTaskOff->isHidden());
}

void RecordHistoryToolTest::task_fixTextsAfterFirstUse()
{
    // Puts the program in the state that opening the scheduler once leaves behind.
    OvSettings::instance()->setApplicationParam(QStringLiteral("ShowTaskDlg"), false);
    QStringList texts;
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        auto* box = qobject_cast<OvMessageBox*>(d);
        texts << box->button(QMessageBox::Ok)->text() << box->button(QMessageBox::Cancel)->text();
        // Ok is "Fix later", so the run ends with the box and the log holds one record.
        return int(QMessageBox::Ok);
    });
    // click() works on a hidden button as long as it is enabled, so the ON button's path can be
    // tested though no daemon is there to make it visible.
    m_bar->form()->btnTask->click();
    QCOMPARE(texts, (QStringList{ "Fix later", "Fix now" }));
    QVERIFY(OvTest::execLog().at(0).text.startsWith(QStringLiteral("Detected that the Task Schedule configuration")));
    QCOMPARE(OvTest::execLog().size(), 1);
}

void RecordHistoryToolTest::history_opensOnRelease_data()
{
    QTest::addColumn<bool>("cameraOnly");
    QTest::newRow("screen") << false;
    QTest::newRow("camera-only") << true;
}

void RecordHistoryToolTest::history_opensOnRelease()
{
    QFETCH(bool, cameraOnly);
    RecordParameter::instance()->setOnlyRecordCamera(cameraOnly);
    bool openInside = false;
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        // Must be recorded while the dialog runs: isShowHistory() is true only for that time and
        // is checked to be false again after the release.
        openInside = m_bar->isShowHistory() && d == m_bar->historyDlg();
        return 0;
    });
    QSignalSpy child(m_bar.get(), &RecordHistoryTool::sigShowChildeDlg);
    QLabel* link = m_bar->form()->label;
    QTest::mousePress(link, Qt::LeftButton);
    // The press only marks the link as selected; a dialog opened already here would show in the
    // log.
    QVERIFY(OvTest::execLog().isEmpty());
    QVERIFY(link->property("selected").toBool());
    QTest::mouseRelease(link, Qt::LeftButton);
    QCOMPARE(OvTest::execLog().size(), 1);
    QCOMPARE(OvTest::execLog().at(0).className, QStringLiteral("RecordHistoryDlg"));
    QVERIFY(openInside);
    QVERIFY(!m_bar->isShowHistory());
    QVERIFY(!link->property("selected").toBool());
    QCOMPARE(m_bar->historyDlg()->windowTitle(), QStringLiteral("Screen Recorder"));
    // With only the camera being recorded, the closing true signal is left out, so a single false
    // is expected in place of the false and true pair.
    QCOMPARE(child.count(), cameraOnly ? 1 : 2);
    QCOMPARE(child.at(0).at(0).toBool(), false);
    if (!cameraOnly)
        QCOMPARE(child.at(1).at(0).toBool(), true);
}

void RecordHistoryToolTest::history_saveWhileFilteredReturnsToShowAll()
{
    RecordHistoryDlg* history = m_bar->historyDlg();
    // The Image filter would hide a video, so the new row can be visible only if the save puts the
    // type back to the first entry.
    history->form()->cmbType->setCurrentIndex(3); // Image
    const QString saved = QDir::tempPath() + QStringLiteral("/Video_saved.mp4");
    // The save is announced through the shared SignalsTransfer object and not to the dialog, so
    // the test also covers the connection between the two.
    SignalsTransfer::instance()->addHistoryFile(saved, 1, QStringLiteral("1280*720"), QStringLiteral("00:00:02"),
                                                QStringLiteral("1 MB"));
    HistoryFileListWidget* list = history->form()->lstFile;
    QTRY_VERIFY(!list->isLoading()); // the filter started the store's read
    // The newest recording stands at the top of the list, hence row 0.
    QCOMPARE(list->item(0)->data(HistoryFileListWidget::PathRole).toString(), saved);
    QVERIFY(!list->isRowHidden(0));
    QCOMPARE(history->form()->cmbType->currentIndex(), 0);
}

void RecordHistoryToolTest::manager_finished_data()
{
    // The eight rows are all combinations of the three inputs. The list is written when the result
    // is 1 or the manager had saved; index 2 is taken over only when the list is written and the
    // selection is to be used, otherwise 0 stays.
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("useSelection");
    QTest::addColumn<int>("expectedIndex");
    QTest::addColumn<bool>("fileWritten");
    // The store's current index is 0 and the manager applied index 2.
    QTest::newRow("rejected, not saved") << 0 << false << true << 0 << false;
    QTest::newRow("rejected, not saved, no selection") << 0 << false << false << 0 << false;
    QTest::newRow("rejected, saved, selection") << 0 << true << true << 2 << true;
    QTest::newRow("rejected, saved, no selection") << 0 << true << false << 0 << true;
    QTest::newRow("accepted, selection") << 1 << false << true << 2 << true;
    QTest::newRow("accepted, no selection") << 1 << false << false << 0 << true;
    QTest::newRow("accepted, saved, selection") << 1 << true << true << 2 << true;
    QTest::newRow("accepted, saved, no selection") << 1 << true << false << 0 << true;
}

void RecordHistoryToolTest::manager_finished()
{
    QFETCH(int, result);
    QFETCH(bool, saved);
    QFETCH(bool, useSelection);
    QFETCH(int, expectedIndex);
    QFETCH(bool, fileWritten);
    // Index 0 red, index 2 blue: the picture stamped into recordings tells which one was
    // rendered after the manager closed. The pick below comes from no menu and renders
    // nothing.
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    store->m_lstWaterMark[0].m_strWaterMarkPath = solidPicture(QStringLiteral("red.png"), Qt::red);
    store->m_lstWaterMark[2] = mark(QStringLiteral("Blue"), true);
    store->m_lstWaterMark[2].m_strWaterMarkPath = solidPicture(QStringLiteral("blue.png"), Qt::blue);
    // An old picture here would hide a missing render, or look like an unwanted one in the rows
    // that expect none.
    QFile::remove(currentPicture());
    m_bar->onPopViewListItemClicked(0, QStringLiteral("Logo"));
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        auto* manager = qobject_cast<DlgWatermarkManage*>(d);
        // Plays the user's part by setting directly the fields in which the manager leaves its
        // outcome; the result returned is what its modal run yields.
        manager->m_bSaved = saved;
        manager->m_bUseAppliedIndex = useSelection;
        manager->m_nAppliedIndex = 2;
        return result;
    });
    QSignalSpy child(m_bar.get(), &RecordHistoryTool::sigShowChildeDlg);
    m_bar->watermarkMenu()->onBtnAMWaterMarkClicked();
    QCOMPARE(OvTest::execLog().size(), 1);
    QCOMPARE(OvTest::execLog().at(0).className, QStringLiteral("DlgWatermarkManage"));
    QCOMPARE(child.count(), 2);
    QCOMPARE(child.at(0).at(0).toBool(), false);
    QCOMPARE(child.at(1).at(0).toBool(), true);
    // The bar must let go of the manager once its run has ended.
    QVERIFY(!m_bar->watermarkManager());
    QCOMPARE(WaterMarkDataManage::instance()->m_nCurIndex, expectedIndex);
    QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("WatermarkIndex")).toInt(), expectedIndex);
    QCOMPARE(QFile::exists(listFile()), fileWritten);
    // When nothing is written the menu's list is not loaded either, so it still reports -1
    // although index 0 is in force.
    QCOMPARE(m_bar->watermarkMenu()->form()->listWidget->getCurDataIndex(), fileWritten ? expectedIndex : -1);
    // A kept or applied list renders the watermark now in force for the recordings.
    if (fileWritten) {
        // Polled because the picture is rendered shortly after the manager closes, not within the
        // call.
        QTRY_COMPARE(centreOf(currentPicture()), QColor(expectedIndex == 2 ? Qt::blue : Qt::red));
    } else {
        QTest::qWait(50);   // the tool bar renders 1 ms after the choice
        QVERIFY(!QFile::exists(currentPicture()));
    }
}

void RecordHistoryToolTest::manager_deleteAndYes_menuIndexAndStampAgree()
{
    // Four watermarks, the last current; in the real manager the user deletes the third
    // and closes with Yes. The list shrinks: the menu, the button, the stored index and
    // the picture stamped into recordings must all still name the same watermark.
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    const QString folder = QFileInfo(listFile()).absolutePath();
    QDir().mkpath(folder);
    auto solid = [&](const QString& name, const QColor& colour) {
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = folder + QLatin1Char('/') + name;
        image.save(path);
        return path;
    };
    WaterMarkData third = mark(QStringLiteral("Third"), true);
    third.m_strWaterMarkPath = solid(QStringLiteral("third.png"), Qt::red);
    WaterMarkData fourth = mark(QStringLiteral("Fourth"), true);
    fourth.m_strWaterMarkPath = solid(QStringLiteral("fourth.png"), Qt::blue);
    // Third is red and Fourth blue, so the colour of the stamped picture tells which of the two
    // neighbours was rendered after the deletion.
    store->m_lstWaterMark = {mark(QStringLiteral("Logo"), true), mark(QStringLiteral("Text"), false), third, fourth};
    const QString cache = folder + QStringLiteral("/CurWaterMarkImg.png");
    QFile::remove(cache);
    WhaterMarkMenuDlg* menu = m_bar->watermarkMenu();
    menu->onLoadData(-1);
    // Row 4 is store index 3, one further because of the "no watermark" row.
    menu->form()->listWidget->onPopViewCheckboxListItemClicked(menu->form()->listWidget->rowAt(4));
    QCOMPARE(store->m_nCurIndex, 3);
    // Lets the render of this first pick finish before the manager is opened.
    QTRY_VERIFY(QFile::exists(cache));

    // The handler is entered again while it is still running: manager->close() raises a message
    // box, and that inner run is the one answered with Yes.
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        if (qobject_cast<OvMessageBox*>(d))
            return int(QMessageBox::Yes);
        auto* manager = qobject_cast<DlgWatermarkManage*>(d);
        if (!manager)
            return std::nullopt;
        WMCustomListWidget* list = manager->form()->png.listWidget;
        for (int row = 0; row < list->count(); ++row)
            if (list->rowAt(row)->cusData().toInt() == 2)
                list->rowAt(row)->setListItemClicked();
        manager->onBtnDeleteClicked();
        manager->close(); // asks; Yes hides it and the apply timer finishes it
        return std::nullopt;
    });
    m_bar->watermarkMenu()->onBtnAMWaterMarkClicked();
    // The manager finishes from a timer after it was hidden, so it may outlive the call above;
    // nothing below may be checked before it is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!m_bar->watermarkManager(), 3000);
    QCOMPARE(store->m_lstWaterMark.size(), 3);
    // Fourth moves from index 3 to 2 when Third goes. An index left at 3 would point past the end
    // of the three remaining entries.
    QCOMPARE(store->m_nCurIndex, 2);
    QCOMPARE(store->getWatermarkName(2), QStringLiteral("Fourth"));
    QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("WatermarkIndex")).toInt(), 2);
    QCOMPARE(m_bar->watermarkMenu()->form()->listWidget->getCurDataIndex(), 2);
    QCOMPARE(m_bar->form()->btnWatermark->text(), QStringLiteral("Fourth (ON)"));
    QVERIFY(QFile::exists(listFile()));
    QTest::qWait(50); // the tool bar renders 1 ms after the choice
    const QImage stamped(cache);
    QCOMPARE(stamped.pixelColor(stamped.width() / 2, stamped.height() / 2), QColor(Qt::blue));
    // The deleted watermark's picture is not the default one: it went with the row.
    QVERIFY(!QFile::exists(third.m_strWaterMarkPath));
    QVERIFY(QFile::exists(fourth.m_strWaterMarkPath));
}

void RecordHistoryToolTest::languageChange_keepsWatermarkName()
{
    m_bar->onPopViewListItemClicked(1, QStringLiteral("Text"));
    BarTranslator translator;
    // Installing sends LanguageChange to the application, which posts it on to the top-level
    // windows; the processEvents() that follows is what delivers it.
    QCoreApplication::installTranslator(&translator);
    QCoreApplication::processEvents();
    // Only the suffix is a translatable text. The name is the user's own and must come through
    // unchanged, so the brackets enclose " (ON)" alone.
    QCOMPARE(m_bar->form()->btnWatermark->text(), QStringLiteral("Text[ (ON)]"));
    QCOMPARE(m_bar->form()->label->text(), QStringLiteral("[Recording history]"));
    QCOMPARE(m_bar->form()->btnWatermarkOff->text(), QStringLiteral("[Record Watermark (OFF)]"));
    // Removing a translator sends the same event again, so the texts must return to their source
    // form with the name still in place.
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    QCOMPARE(m_bar->form()->btnWatermark->text(), QStringLiteral("Text (ON)"));
}

// A pick in the watermark menu renders that watermark for the recordings: a stale
// picture from before never stays (a picture watermark whose file is gone leaves none;
// a text watermark gets its own).
void RecordHistoryToolTest::watermark_menuPick_rendersTheChoice_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");   // "red", "none", "text"
    QTest::newRow("picture") << 0 << "red";
    QTest::newRow("picture whose file is gone") << 2 << "none";
    QTest::newRow("text") << 1 << "text";
}

void RecordHistoryToolTest::watermark_menuPick_rendersTheChoice()
{
    QFETCH(int, index);
    QFETCH(QString, expected);
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    store->m_lstWaterMark[0].m_strWaterMarkPath = solidPicture(QStringLiteral("red.png"), Qt::red);
    store->m_lstWaterMark[2] = mark(QStringLiteral("Gone"), true);
    // No file is ever saved under this path, which makes it a picture watermark whose source is
    // missing.
    store->m_lstWaterMark[2].m_strWaterMarkPath = QFileInfo(listFile()).absolutePath() + QStringLiteral("/gone.png");
    // QFile::copy refuses to overwrite, so the place must be free before the green picture is put
    // there.
    QFile::remove(currentPicture());
    const QString stale = solidPicture(QStringLiteral("stale.png"), Qt::green);
    QVERIFY(QFile::copy(stale, currentPicture()));
    WhaterMarkMenuDlg* menu = m_bar->watermarkMenu();
    menu->onLoadData(-1);
    WMCustomListWidget* list = menu->form()->listWidget;
    list->onPopViewCheckboxListItemClicked(list->rowAt(index + 1));
    QCOMPARE(store->m_nCurIndex, index);
    // Each branch polls, since the render comes only after the pick has returned. The text case
    // just asks for a picture that differs from the green one, because its exact pixels depend on
    // the fonts of the machine.
    if (expected == "red")
        QTRY_COMPARE(centreOf(currentPicture()), QColor(Qt::red));
    else if (expected == "none")
        QTRY_VERIFY(!QFile::exists(currentPicture()));
    else
        QTRY_VERIFY(QFile::exists(currentPicture()) && QImage(currentPicture()) != QImage(stale));
}

// The recording-length button pops up the timer panel in its menu: switching the length
// on there (10 minutes) sets the recording timer when the menu closes, and the ON button
// takes the OFF button's place; switching it off again brings the OFF button back.
void RecordHistoryToolTest::recordLength_menuSetsTheTimerAndTheSwitchFollows()
{
    RecordParameter* rp = RecordParameter::instance();
    // The timer switch lives in a singleton that init() does not reset, so the test sets it off
    // and then brings the two buttons in line with it.
    rp->setTimerEnable(false);
    m_bar->onCheckDurationState(false);
    Ui_RecordHistoryTool* ui = m_bar->form();
    QVERIFY(ui->btnTimeDuration->isHidden());
    QVERIFY(!ui->btnTimeDurationOff->isHidden());
    // The panel is shown inside the menu but still belongs to the bar's object tree, so it can be
    // found from there before the menu was ever opened.
    auto* panel = m_bar->findChild<FfTimeSetting*>();
    QVERIFY(panel);
    bool panelShown = false;
    // Must be called before the button is clicked: the click does not return until the menu
    // closes, so what happens inside the menu has to be queued beforehand.
    auto setInTheMenu = [&](bool on) {
        panelShown = false;
        // The zero timer fires in the menu's own event loop. The flag is captured by value because
        // this lambda's parameter is gone by then, while the other captures live as long as the
        // test.
        QTimer::singleShot(0, m_bar.get(), [&, on] {
            panelShown = panel->isVisible() && m_bar->durationMenu()->isVisible();
            // A click toggles, so it is made only when the box is not yet in the wanted state.
            if (panel->form()->cbRecordLenth->isChecked() != on)
                panel->form()->cbRecordLenth->click();
            if (on)
                panel->form()->timeEdit->setTime(QTime(0, 10, 0));
            // Closing the menu both applies the panel's settings and lets the waiting click()
            // return.
            m_bar->durationMenu()->hide();
        });
    };
    setInTheMenu(true);
    ui->btnTimeDurationOff->click();
    // Proves that the queued steps ran with the menu open; without it the checks below could fail
    // for a reason that has nothing to do with the timer.
    QVERIFY(panelShown);
    QVERIFY(rp->timerEnable());
    QCOMPARE(rp->timerDuration(), QTime(0, 10, 0));
    QVERIFY(!ui->btnTimeDuration->isHidden());
    QVERIFY(ui->btnTimeDurationOff->isHidden());

    setInTheMenu(false);
    // The second round uses the ON button, which the first round made the visible one, so both
    // buttons are shown to open the same menu.
    ui->btnTimeDuration->click();
    QVERIFY(panelShown);
    QVERIFY(!rp->timerEnable());
    QVERIFY(ui->btnTimeDuration->isHidden());
    QVERIFY(!ui->btnTimeDurationOff->isHidden());
}

// The tests create widgets, so they need the QApplication that this macro sets up.
QTEST_MAIN(RecordHistoryToolTest)
#include "tst_recordhistorytool.moc"
