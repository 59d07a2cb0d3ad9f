// The watermark manager, offscreen with a store folder of its own per case and the
// fake engine: rows kept by data index and the store's list compacted on Apply;
// the click guards; the close table (Cancel, No, Yes, unchanged, Save then close),
// and closing or applying while an effect pass runs (finished once, after the pass,
// with what the pass made); the shadow popup and the font controls reaching the
// edited record, the stored one and the stamped picture;
// every list replacement keeps the store's current index, "WatermarkIndex" and the
// stamped picture on the same watermark; deleting the checked row after a keyboard
// move; showing a record never changes it; picture import (copied, scaled, refused,
// SVG) and the removal of dropped pictures only once no saved record names them;
// the position rule.
#include "watermark/dlgwatermarkmanage/dlgwatermarkmanage.h"

#include "core/utils.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"
#include "watermark/dlgwatermarkmanage/watermarkeditorframe.h"
#include "watermark/pickclrdlg/picclrfrm.h"
#include "watermark/pickclrdlg/pickclrdlg.h"
#include "watermark/shadowsetdlg.h"
#include "watermark/watermarkdatamanage.h"
#include "watermark/whatermarkmenulistitem.h"
#include "watermark/wmcustomlistwidget.h"

#include "filepanelanswers.h"
#include "../widgets/widgettestutil.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

namespace {

// One solid colour per picture, so a single pixel tells which picture was stamped. Entries 2 and 3
// belong to P2 and P3; the others colour pictures that are imported, referred to or dropped.
const QColor kColours[] = {Qt::red, Qt::green, Qt::blue, Qt::magenta, Qt::cyan, Qt::yellow};

// The store's folder for pictures. init() deletes it before each case, so whatever a case finds
// here was made during that case.
QString folder()
{
    return Utils::getAppDataLocation() + QStringLiteral("/WaterMark/");
}

// The picture that recordings stamp. Cases read its absence as "no picture was made".
QString cachePath()
{
    return folder() + QStringLiteral("CurWaterMarkImg.png");
}

// Returns the path it was given, so that a call can stand where a path is expected. The suffix of
// the path decides the file format.
QString solidPicture(const QString& path, QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    image.save(path);
    return path;
}

// Leaves m_bPic at its default, which has to mean a picture; text() below is the one that clears
// it.
WaterMarkData picture(const QString& name, const QString& path)
{
    WaterMarkData d;
    d.m_strWaterMarkName = name;
    d.m_strWaterMarkPath = path;
    return d;
}

WaterMarkData text(const QString& name, const QString& words)
{
    WaterMarkData d;
    d.m_strWaterMarkName = name;
    d.m_bPic = false;
    d.m_strWatermarkText = words;
    return d;
}

QStringList names()
{
    QStringList out;
    for (const WaterMarkData& d : WaterMarkDataManage::instance()->m_lstWaterMark)
        out << d.m_strWaterMarkName;
    return out;
}

// The questions asked (the progress boxes of the effect worker are runs too).
int questions()
{
    int n = 0;
    // The comparison adds 1 for a message box and 0 for any other dialog that was run.
    for (const OvTest::ExecRecord& r : OvTest::execLog())
        n += r.className == QLatin1String("OvMessageBox");
    return n;
}

// The alpha an opaque pixel keeps when drawn at this opacity (percent).
int alphaAt(int opacity)
{
    // Lets QPainter do the rounding instead of computing it: 50 percent of 255 is 127.5, and the
    // expected value must round the way painting does.
    QImage opaque(1, 1, QImage::Format_ARGB32);
    opaque.fill(Qt::red);
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(Qt::transparent);
    QPainter painter(&pixel);
    painter.setOpacity(opacity / 100.0);
    painter.drawImage(0, 0, opaque);
    painter.end();
    return qAlpha(pixel.pixel(0, 0));
}

int storedIndex()
{
    // The fallback -99 is an index no case expects, so a setting that was never written can't pass
    // for -1, which means no watermark.
    return OvSettings::instance()->applicationParam(QStringLiteral("WatermarkIndex"), -99).toInt();
}

QColor cacheCentre()
{
    // A missing or unreadable file gives an invalid colour, which equals none of the solid
    // colours, so the comparison fails.
    const QImage image(cachePath());
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Chooses a colour of the table in an open colour popup, as a click would.
void clickColour(PickClrDlg* popup, const QString& colour)
{
    // Buttons are found by the text of their "color" property, so callers pass an entry of
    // g_clrsTab unchanged rather than a colour name of their own.
    for (QAbstractButton* b : popup->buttonGroup()->buttons()) {
        if (b->property("color").toString() == colour) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button for ") + colour));
}

// Opens a combo box by a click and chooses the item with this text in its list, as
// the arrow keys and Return do (the list ignores a release that comes as soon after
// the opening click as a test's does).
void chooseFromPopup(QComboBox* combo, const QString& text)
{
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    const int row = combo->findText(text, Qt::MatchExactly);
    QVERIFY(row >= 0);
    // Moving the current index only marks the item; the Return that follows makes the combo take
    // it and close its list.
    view->setCurrentIndex(combo->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
    // Shows that the choice reached the combo, not just the list.
    QCOMPARE(combo->currentText(), text);
}

bool sameShadow(const ShadowParam& a, const ShadowParam& b)
{
    // Compares the five fields the shadow popup can set: the switch, the colour, both offsets and
    // the blur.
    return a.m_bShadow == b.m_bShadow && a.m_clrShadow == b.m_clrShadow && a.m_OffsetX == b.m_OffsetX
           && a.m_OffsetY == b.m_OffsetY && a.m_Blur == b.m_Blur;
}

// The popup lies against the button: one of its corners is one of the button's.
bool besideButton(const QWidget* popup, const QWidget* button)
{
    // The popup's geometry is in screen coordinates as it is a window, so the button's rectangle
    // has to be mapped to the screen as well.
    const QRect b(button->mapToGlobal(QPoint(0, 0)), button->size());
    const QRect p = popup->geometry();
    const QList<QPoint> corners{b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()};
    return corners.contains(p.topLeft()) || corners.contains(p.topRight()) || corners.contains(p.bottomLeft())
           || corners.contains(p.bottomRight());
}

// A row's position and its data index differ: with the store P0, T1, P2, P3 the picture list shows
// data 0, 2 and 3 in rows 0, 1 and 2. Returns null once the row has been deleted.
WhaterMarkMenuListItem* rowOf(WMCustomListWidget* list, int dataIndex)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->rowAt(i)->cusData().toInt() == dataIndex)
            return list->rowAt(i);
    return nullptr;
}

} // namespace

// A case fills the store, opens the manager on it, acts through its controls or slots and lets the
// effect passes end. Then it compares the edited record, the store, the saved index and the
// stamped picture. The order matters: the manager takes its records from the store when it opens.
class DlgWatermarkManageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void compaction_applyGivesNewPosition();
    void guards_onlyFirstActs_data();
    void guards_onlyFirstActs();
    void guards_burstActsOnce();
    void goneWhileRenaming_nameReachesNothing();
    void close_table_data();
    void close_table();
    void closeDuringPass_table_data();
    void closeDuringPass_table();
    void shadowButton_popupReachesRecord_data();
    void shadowButton_popupReachesRecord();
    void fontControls_popupsReachRecord();
    void remap_table_data();
    void remap_table();
    void remap_editedTextSavedThenNo();
    void emptyText_comesBackOnSaveAndFocusLoss();
    void delete_checkedRowAfterKeyboardMove();
    void builtIns_cannotBeDeleted();
    void load_textRecordStaysEqual_data();
    void load_textRecordStaysEqual();
    void import_table_data();
    void import_table();
    void droppedPictures_table_data();
    void droppedPictures_table();
    void positionRule_table_data();
    void positionRule_table();
    void positionButton_centre();

private:
    // Picture watermarks P0 (the default picture), P2, P3 (solid colours), the text T1.
    void setStore(int current);
    void open();
    void settle();
    void choose(bool picturePage);
    void selectRow(int dataIndex);
    // Runs act once, inside the next effect pass (after its picture reached the
    // canvas, before the pass ends).
    void insideNextPass(std::function<void()> act);

    // Source pictures lie here, outside the store's folder, so an import has to copy them. The
    // folder lasts for the whole run and cases may write the same names again.
    QTemporaryDir m_fixtures;
    // Made by open() and destroyed in cleanup(), or earlier where a case tests the destruction
    // itself.
    std::unique_ptr<DlgWatermarkManage> m_dlg;
    // Shared with the hook that answers the file panels. A case appends the path to be chosen
    // before it browses.
    QStringList m_answers;
    // The titles of the file panels that were asked for; the number of entries is the number of
    // panels.
    QStringList m_titles;
};

void DlgWatermarkManageTest::initTestCase()
{
    WidgetTest::applyDefaultSkin();
}

void DlgWatermarkManageTest::init()
{
    // The hooks are reset before anything is set up, since a new settings file set earlier could
    // be lost again by the reset.
    OvTest::reset();
    static int n = 0;
    // The counter gives every case a settings file of its own, so the index or last folder written
    // by one case is not read by the next.
    OvTest::setSettingsFile(QDir::tempPath() + QStringLiteral("/manager-%1.ini").arg(++n));
    QDir(folder()).removeRecursively();
    m_answers.clear();
    m_titles.clear();
    answerFilePanelsFrom(m_answers, m_titles);
}

void DlgWatermarkManageTest::cleanup()
{
    // The manager goes first, while the file panel hook and the case's settings are still in
    // place. Whatever it does on destruction then stays inside the case.
    m_dlg.reset();
    Utils::setFileDialogHook(nullptr);
    OvTest::reset();
}

void DlgWatermarkManageTest::setStore(int current)
{
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    // P0 gets a name but no path and so keeps the default picture of a fresh record.
    WaterMarkData p0;
    p0.m_strWaterMarkName = QStringLiteral("P0");
    store->m_lstWaterMark = {p0, text(QStringLiteral("T1"), QStringLiteral("Hello")),
                             picture(QStringLiteral("P2"), solidPicture(m_fixtures.filePath("p2.png"), QSize(40, 20), kColours[2])),
                             picture(QStringLiteral("P3"), solidPicture(m_fixtures.filePath("p3.png"), QSize(40, 20), kColours[3]))};
    // The index is held twice, in the store and in the settings. Both start out equal, so a later
    // difference comes from the manager.
    store->m_nCurIndex = current;
    OvSettings::instance()->setApplicationParam(QStringLiteral("WatermarkIndex"), current);
}

void DlgWatermarkManageTest::open()
{
    // Call setStore() and change its records before this; edits to the store made later are not
    // what the manager was opened on.
    m_dlg = std::make_unique<DlgWatermarkManage>();
    m_dlg->onInitUI();
    m_dlg->show();
    settle();
}

void DlgWatermarkManageTest::settle()
{
    // Effect passes start 1 ms after a request; let them all run.
    for (int i = 0; i < 5; ++i) {
        // 5 ms is longer than the 1 ms start delay, so a requested pass has begun before its end
        // is awaited. There are five rounds because the end of one pass can start another.
        QTest::qWait(5);
        QTRY_VERIFY(!m_dlg->isEffectPassRunning());
    }
}

// Clicks the page's button as a user would and waits until the page has rendered.
void DlgWatermarkManageTest::choose(bool picturePage)
{
    (picturePage ? m_dlg->form()->btnUsePng : m_dlg->form()->btnUseText)->click();
    settle();
}

void DlgWatermarkManageTest::selectRow(int dataIndex)
{
    // Looks in the list of the page that is shown. Data index 1 is the text and can't be found on
    // the picture page, so call choose() first when the page differs.
    WMCustomListWidget* list = m_dlg->isPngPage() ? m_dlg->form()->png.listWidget : m_dlg->form()->text.listWidget;
    WhaterMarkMenuListItem* row = rowOf(list, dataIndex);
    QVERIFY(row);
    row->setListItemClicked();
    settle();
}

void DlgWatermarkManageTest::insideNextPass(std::function<void()> act)
{
    // The connections exist only after the lambda was made, and the lambda has to cut them. The
    // shared list lets both copies of the lambda see them.
    auto connections = std::make_shared<QList<QMetaObject::Connection>>();
    // Captures act by value, because this function has returned long before the pass calls it.
    auto once = [this, connections, act] {
        // The canvas can report a size outside a pass too. Such a report is passed over and the
        // connection stays for the next one.
        if (!m_dlg->isEffectPassRunning())
            return;
        // Both connections are cut before act runs. act may spin the event loop, and a further
        // report from a canvas would otherwise run it a second time.
        for (const QMetaObject::Connection& c : std::as_const(*connections))
            QObject::disconnect(c);
        act();
    };
    // Both canvases are watched, so the helper works whichever page renders.
    for (WatermarkEditorFrame* canvas : {m_dlg->form()->png.frmShow, m_dlg->form()->text.frmShow})
        *connections << connect(canvas, &WatermarkEditorFrame::itemSizeLoaded, this, once);
}

void DlgWatermarkManageTest::compaction_applyGivesNewPosition()
{
    // With -1 there is no current watermark, and the manager opens on the page that says so.
    setStore(-1);
    open();
    QCOMPARE(m_dlg->form()->tabWidget->currentWidget(), m_dlg->form()->tabNo);
    choose(true);
    selectRow(2);
    m_dlg->onBtnDeleteClicked();
    settle();
    // Records are kept by data index: 2 is gone, while P3 keeps its key 3 and is still selected by
    // it on the next line.
    QVERIFY(!m_dlg->keptRecords().contains(2));
    selectRow(3);
    m_dlg->resize(760, 560);
    WidgetTest::shot(m_dlg.get(), QStringLiteral("manager-pictures"));
    QSignalSpy finished(m_dlg.get(), &QDialog::finished);
    m_dlg->onBtnApplyClicked();
    // The spy's wait runs the event loop, which the apply guard and the effect pass both need
    // before the dialog can finish.
    QVERIFY(finished.wait(10000));
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QVERIFY(m_dlg->m_bUseAppliedIndex);
    // Data index 3 becomes position 2 once P2 is gone: P0 is 0, T1 is 1, P3 is 2. The caller has
    // to be given this new position.
    QCOMPARE(m_dlg->m_nAppliedIndex, 2);
    QCOMPARE(names(), (QStringList{"P0", "T1", "P3"}));
    QCOMPARE(WaterMarkDataManage::instance()->m_nCurIndex, 2);
    QCOMPARE(storedIndex(), 2);
    // The colour of P3 rather than P2 shows that the picture follows the watermark, not the number
    // 2.
    QCOMPARE(cacheCentre(), kColours[3]);
}

void DlgWatermarkManageTest::guards_onlyFirstActs_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Three first actions with two others each make six rows; an action followed by itself is left
    // to the burst case.
    for (const char* first : {"add", "apply", "browse"})
        for (const char* second : {"add", "apply", "browse"})
            if (qstrcmp(first, second) != 0)
                QTest::newRow(QByteArray(first).append(" then ").append(second).constData()) << first << second;
}

void DlgWatermarkManageTest::guards_onlyFirstActs()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    setStore(1);
    open();
    // Pairs each button's slot with its guard timer, so the test can call any slot first and see
    // which timers run.
    const QMap<QString, std::pair<void (DlgWatermarkManage::*)(), QTimer*>> actions = {
        {QStringLiteral("add"), {&DlgWatermarkManage::onBtnAddClicked, m_dlg->addTimer()}},
        {QStringLiteral("apply"), {&DlgWatermarkManage::onBtnApplyClicked, m_dlg->applyTimer()}},
        {QStringLiteral("browse"), {&DlgWatermarkManage::onBtnPicBrowseClicked, m_dlg->browseTimer()}},
    };
    (m_dlg.get()->*actions[first].first)();
    (m_dlg.get()->*actions[second].first)();
    // An accepted click shows as a running timer. The second click must leave its own timer
    // stopped.
    QVERIFY(actions[first].second->isActive());
    QVERIFY(!actions[second].second->isActive());
    // While a guard runs, Delete (for New), Customize and closing are ignored too.
    const int rows = m_dlg->form()->text.listWidget->count();
    // This part needs the add guard, the one that Delete shares with New.
    if (first == QLatin1String("add")) {
        m_dlg->onBtnDeleteClicked();
        QCOMPARE(m_dlg->form()->text.listWidget->count(), rows);
    }
    m_dlg->onBtnPreviewClicked();
    QVERIFY(m_dlg->isVisible());
    // close() returns false when the close event was ignored; the window stays and no question is
    // asked.
    QVERIFY(!m_dlg->close());
    QVERIFY(OvTest::execLog().isEmpty());
    // Stops the running guard before its time is up, so that its action doesn't start after the
    // checks.
    for (auto it = actions.cbegin(); it != actions.cend(); ++it)
        it.value().second->stop();
}

void DlgWatermarkManageTest::guards_burstActsOnce()
{
    setStore(1);
    open();
    QCOMPARE(m_dlg->form()->tabWidget->currentWidget(), m_dlg->form()->tabText);
    WMCustomListWidget* list = m_dlg->form()->text.listWidget;
    const int rows = list->count();
    // Three clicks in a burst (no event in between can let the guard fire): one row,
    // 500 ms after the last.
    for (int i = 0; i < 3; ++i)
        m_dlg->onBtnAddClicked();
    QVERIFY(m_dlg->addTimer()->isActive());
    // The clicks have only started the guard; the row is added when its timer fires.
    QCOMPARE(list->count(), rows);
    QTRY_COMPARE(list->count(), rows + 1);
    // Longer than the 500 ms of the guard, so a second firing would show as a second row.
    QTest::qWait(600);
    QCOMPARE(list->count(), rows + 1);
    // The new text row is checked, named after its data index, and open for renaming.
    QCOMPARE(list->getCurDataIndex(), 4);
    // The store used data indexes 0 to 3, so the new row takes 4 and carries that number in its
    // name.
    QCOMPARE(m_dlg->textRecord().m_strWaterMarkName, QStringLiteral("Text Watermark 4"));
    // Unlike the built-in T1, a row the user added can be deleted.
    QVERIFY(m_dlg->form()->text.btnDelete->isEnabled());
}

// A new row is open for renaming when the manager goes: its name field finishes the edit
// as the closing window takes the focus away, and the list passes the name on. It must
// reach nothing by then (the manager's own members are gone; the sanitized build reports
// the call), and the store keeps what it had: nothing was saved.
void DlgWatermarkManageTest::goneWhileRenaming_nameReachesNothing()
{
    setStore(1);
    open();
    WMCustomListWidget* list = m_dlg->form()->text.listWidget;
    const int rows = list->count();
    m_dlg->onBtnAddClicked();
    QTRY_COMPARE(list->count(), rows + 1);
    // The field can take the keyboard focus only in an active window, and it is the loss of that
    // focus that ends the edit.
    m_dlg->activateWindow();
    // Rows are counted from 0, so the old count is the position of the row just added.
    QLineEdit* field = list->rowAt(rows)->findChild<QLineEdit*>(QStringLiteral("NameEdit"));
    QVERIFY(field);
    QTRY_VERIFY(field->hasFocus());
    // Changes the text without ending the edit. The list has heard nothing of the new name yet.
    field->setText(QStringLiteral("Renamed"));
    QSignalSpy reported(list, &WMCustomListWidget::sgWaterMarkNameChenged);

    m_dlg.reset();
    // The spy keeps what it recorded after the list is gone. One report shows that the name was
    // passed on during the destruction, which is the moment this case is about.
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.at(0).at(0).toString(), QStringLiteral("Renamed"));
    QStringList names;
    for (const WaterMarkData& record : std::as_const(WaterMarkDataManage::instance()->m_lstWaterMark))
        names << record.m_strWaterMarkName;
    QCOMPARE(names, (QStringList{"P0", "T1", "P2", "P3"}));
}

// "Save then close" ends as Rejected with the store changed: a caller can't take the store's state
// from the result alone. In the Cancel row the result is not checked, since the dialog stays open.
void DlgWatermarkManageTest::close_table_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("save");
    QTest::addColumn<int>("answer");      // 0: no box expected
    QTest::addColumn<bool>("finishes");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("storeChanged");
    QTest::newRow("unchanged") << false << false << 0 << true << int(QDialog::Rejected) << false;
    QTest::newRow("Cancel") << true << false << int(QMessageBox::Cancel) << false << 0 << false;
    QTest::newRow("No") << true << false << int(QMessageBox::No) << true << int(QDialog::Rejected) << false;
    QTest::newRow("Yes") << true << false << int(QMessageBox::Yes) << true << int(QDialog::Accepted) << true;
    QTest::newRow("Save then close") << true << true << 0 << true << int(QDialog::Rejected) << true;
}

void DlgWatermarkManageTest::close_table()
{
    QFETCH(bool, edit);
    QFETCH(bool, save);
    QFETCH(int, answer);
    QFETCH(bool, finishes);
    QFETCH(int, result);
    QFETCH(bool, storeChanged);
    setStore(3);
    open();
    QVERIFY(!m_dlg->form()->btnSave->isEnabled());
    QVERIFY(!m_dlg->form()->btnReset->isEnabled());
    if (edit) {
        // P3 starts at 100 percent, so 50 is a real change to the current record.
        m_dlg->form()->png.spTransparency->setValue(50);
        settle();
        // Editing the current row alone: Reset, not Save.
        QVERIFY(m_dlg->form()->btnReset->isEnabled());
        QVERIFY(!m_dlg->form()->btnSave->isEnabled());
    }
    if (save) {
        m_dlg->onBtnSaveClicked();
        QVERIFY(m_dlg->m_bSaved);
        QVERIFY(!m_dlg->form()->btnSave->isEnabled());
    }
    // The answer is queued before close(), because the question is asked inside that call.
    if (answer)
        OvTest::queueAnswers({answer});
    QSignalSpy finished(m_dlg.get(), &QDialog::finished);
    m_dlg->close();
    // Exactly one box when an answer is expected, and none for the unchanged and the saved dialog.
    QCOMPARE(OvTest::execLog().size(), answer ? 1 : 0);
    if (answer) {
        QCOMPARE(OvTest::execLog().at(0).icon, 4);
        QCOMPARE(OvTest::execLog().at(0).text,
                 QStringLiteral("You have changed some settings. Do you want to save the changes before exiting?"));
    }
    if (!finishes) {
        // Waits past the 500 ms of the apply guard, so a finish that was merely delayed would be
        // seen.
        QTest::qWait(700);
        QCOMPARE(finished.count(), 0);
        QVERIFY(m_dlg->isVisible());
        // Cancel leaves the flag set as the dialog goes on, while every way of closing in this
        // table clears it, so the caller doesn't take over m_nAppliedIndex.
        QVERIFY(m_dlg->m_bUseAppliedIndex);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(m_dlg->result(), result);
        QVERIFY(!m_dlg->m_bUseAppliedIndex);
        // m_bSaved records the Save button alone; a Yes to the question stores the list but leaves
        // it false.
        QCOMPARE(m_dlg->m_bSaved, save);
    }
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    QCOMPARE(names(), (QStringList{"P0", "T1", "P2", "P3"}));
    // The edited opacity is in the store only after Yes or Save; otherwise the record still has
    // its 100 percent.
    QCOMPARE(store->m_lstWaterMark.at(3).m_nOpacity, storeChanged ? 50 : 100);
    QCOMPARE(store->m_nCurIndex, 3);
    QCOMPARE(storedIndex(), 3);
    // The picture recordings stamp is made again exactly when the list was replaced.
    QCOMPARE(QFile::exists(cachePath()), storeChanged);
    if (storeChanged) {
        const QColor stamped = cacheCentre();
        // The mask drops the alpha, which is the top byte, so the colour is compared by itself.
        // The alpha is checked next: half of 255, give or take the rounding.
        QCOMPARE(stamped.rgb() & 0xffffff, kColours[3].rgb() & 0xffffff);
        QVERIFY(qAbs(stamped.alpha() - 128) <= 1);
    }
}

void DlgWatermarkManageTest::closeDuringPass_table_data()
{
    // What happens inside a pass that renders the current picture watermark P3 again
    // (after its opacity went to 50, or unchanged): "close" with the answers given to
    // the save question, "apply" (the Apply button), "opacity 30" (another edit, which
    // makes the pass run once more), "wait" (until the apply guard's 500 ms ran out,
    // still inside the pass).
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("useApplied");
    QTest::addColumn<int>("storedOpacity"); // 100: the store's list untouched, no picture made
    const int no = QMessageBox::No;
    const int yes = QMessageBox::Yes;
    const int rejected = QDialog::Rejected;
    const int accepted = QDialog::Accepted;
    QTest::newRow("unchanged: rejected after the pass")
        << false << QStringList{"close"} << QList<int>{} << 0 << rejected << false << 100;
    QTest::newRow("No: rejected after the pass, nothing stored")
        << true << QStringList{"close"} << QList<int>{no} << 1 << rejected << false << 100;
    // The step list ends right after the close, so the guard's 500 ms outlive the pass and the
    // guard does the applying.
    QTest::newRow("Yes, guard runs out after the pass")
        << true << QStringList{"close"} << QList<int>{yes} << 1 << accepted << false << 50;
    // Here the guard runs out first. The request must be held until the pass ends, then carried
    // out once.
    QTest::newRow("Yes, guard runs out in the pass: applied after it")
        << true << QStringList{"close", "wait"} << QList<int>{yes} << 1 << accepted << false << 50;
    // The pass was started for 50 percent and is run again for 30. The stored value is the later
    // one, so applying has to wait for both.
    QTest::newRow("Apply with a further edit: applied after both passes")
        << true << QStringList{"opacity 30", "apply", "wait"} << QList<int>{} << 0 << accepted << true << 30;
    // A second close while the first one waits for the pass is the same close: it
    // asks nothing and cannot finish the dialog a second time.
    QTest::newRow("No, then closed again: one question, one rejection")
        << true << QStringList{"close", "close"} << QList<int>{no, yes} << 1 << rejected << false << 100;
    // Applying after a No would store what the user has just thrown away, so the result stays
    // Rejected and the opacity 100.
    QTest::newRow("No, then Apply in the pass: the close holds")
        << true << QStringList{"close", "apply", "wait"} << QList<int>{no} << 1 << rejected << false << 100;
}

void DlgWatermarkManageTest::closeDuringPass_table()
{
    QFETCH(bool, edit);
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, answers);
    QFETCH(int, asked);
    QFETCH(int, result);
    QFETCH(bool, useApplied);
    QFETCH(int, storedOpacity);
    setStore(3);
    // The checks at the end ask whether the file exists, so it has to be absent at the start.
    QFile::remove(cachePath());
    open();
    QVERIFY(m_dlg->isPngPage());
    OvTest::queueAnswers(answers);
    QSignalSpy finished(m_dlg.get(), &QDialog::finished);
    bool ranInside = false;
    // Starts at -1, so a lambda that stopped early at a failed check can't pass for "nothing
    // finished".
    int finishedInside = -1;
    // The lambda refers to locals of this function. That holds because it runs inside the waiting
    // below, before the function returns.
    insideNextPass([&] {
        for (const QString& step : steps) {
            if (step == QLatin1String("close")) {
                m_dlg->close();
            } else if (step == QLatin1String("apply")) {
                m_dlg->onBtnApplyClicked();
            } else if (step == QLatin1String("opacity 30")) {
                m_dlg->form()->png.spTransparency->setValue(30);
            } else if (step == QLatin1String("wait")) {
                // The guard must be running before its end is awaited, or the wait would be over
                // at once and prove nothing.
                QVERIFY(m_dlg->applyTimer()->isActive());
                QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->applyTimer()->isActive(), 5000);
            }
            // Each step has to leave the pass running. If the pass had ended, the next step would
            // no longer test a close or an apply inside it.
            QVERIFY(m_dlg->isEffectPassRunning());
        }
        finishedInside = finished.count();
        ranInside = true;
    });
    // The edit starts a pass by itself. Without one, a pass is requested for the record as it is,
    // so that there is a pass to close in.
    if (edit)
        m_dlg->form()->png.spTransparency->setValue(50);
    else
        m_dlg->onApplyImgEditParam(false, false);
    QTRY_VERIFY(ranInside);
    // Nothing finishes while the pass runs, whatever was asked of the dialog.
    QCOMPARE(finishedInside, 0);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QCOMPARE(m_dlg->result(), result);
    // The signal's argument and result() must agree, as callers may read either.
    QCOMPARE(finished.at(0).at(0).toInt(), result);
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(questions(), asked);
    QCOMPARE(m_dlg->m_bUseAppliedIndex, useApplied);
    QVERIFY(!m_dlg->m_bSaved);
    // Nothing more arrives afterwards (a guard left running would finish it again).
    QTest::qWait(700);
    // A second finish would reach the caller as a second result for the same dialog.
    QCOMPARE(finished.count(), 1);
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    QCOMPARE(names(), (QStringList{"P0", "T1", "P2", "P3"}));
    QCOMPARE(store->m_lstWaterMark.at(3).m_nOpacity, storedOpacity);
    QCOMPARE(store->m_nCurIndex, 3);
    QCOMPARE(storedIndex(), 3);
    // The applied index is checked in the Apply row alone; the rows that close don't use it.
    if (useApplied)
        QCOMPARE(m_dlg->m_nAppliedIndex, 3);
    // The picture recordings stamp is the one the finished pass made, with the
    // opacity that was stored.
    QCOMPARE(QFile::exists(cachePath()), storedOpacity != 100);
    if (storedOpacity != 100) {
        const QColor stamped = cacheCentre();
        QCOMPARE(stamped.rgb() & 0xffffff, kColours[3].rgb() & 0xffffff);
        // The opaque solid picture keeps exactly the alpha that painting at the stored opacity
        // gives, so a picture from the earlier 50 percent pass is told from one at 30.
        QCOMPARE(stamped.alpha(), alphaAt(storedOpacity));
    }
}

void DlgWatermarkManageTest::shadowButton_popupReachesRecord_data()
{
    QTest::addColumn<bool>("picturePage");
    QTest::addColumn<bool>("closeWithYes"); // else Apply
    QTest::newRow("picture, Apply") << true << false;
    QTest::newRow("picture, close with Yes") << true << true;
    QTest::newRow("text, Apply") << false << false;
    QTest::newRow("text, close with Yes") << false << true;
}

void DlgWatermarkManageTest::shadowButton_popupReachesRecord()
{
    QFETCH(bool, picturePage);
    QFETCH(bool, closeWithYes);
    // P3 stands for the pictures and T1 for the texts. Making it the current index also opens the
    // manager on the right page.
    const int index = picturePage ? 3 : 1;
    setStore(index);
    QFile::remove(cachePath());
    open();
    QCOMPARE(m_dlg->isPngPage(), picturePage);
    Ui_DlgWatermarkManage::Page& page = picturePage ? m_dlg->form()->png : m_dlg->form()->text;
    // Bound before the popup is used and read after it, so it has to refer to the record being
    // edited and not to a copy.
    const WaterMarkData& record = picturePage ? m_dlg->pictureRecord() : m_dlg->textRecord();
    // The size without a shadow, the base for the offsets' limits and for the grown pictures
    // further down.
    const QSize plain = page.frmShow->getOrgItemThumbDraw().size();
    QVERIFY(!plain.isEmpty());
    QCOMPARE(page.btnShadow->text(), QStringLiteral("None"));

    QTest::mouseClick(page.btnShadow, Qt::LeftButton);
    ShadowSetDlg* popup = m_dlg->shadowDlg();
    QVERIFY(popup->isVisible());
    QVERIFY(besideButton(popup, page.btnShadow));
    // The popup shows the record's shadow, its offsets bounded by this picture.
    QVERIFY(!popup->form()->checkBoxShadow->isChecked());
    QVERIFY(!popup->form()->frmShadow->isEnabled());
    QCOMPARE(popup->form()->spinX->maximum(), plain.width());
    QCOMPARE(popup->form()->spinY->maximum(), plain.height());

    // A check box reacts to clicks within its click rectangle, and the widget may be wider than
    // that. The style is asked for the rectangle, as a click at the widget's centre could miss it.
    QCheckBox* box = popup->form()->checkBoxShadow;
    QStyleOptionButton option;
    option.initFrom(box);
    QTest::mouseClick(box, Qt::LeftButton, {},
                      box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box).center());
    QVERIFY(popup->form()->frmShadow->isEnabled());
    // Three different numbers, so that swapped offsets or a blur written into the wrong field
    // would show.
    popup->form()->spinX->setValue(4);
    popup->form()->spinY->setValue(3);
    popup->form()->spinVague->setValue(5);
    // The shadow's colour through the popup's own colour popup.
    QTest::mouseClick(popup->form()->frmColor->getCurClrBtn(), Qt::LeftButton);
    PickClrDlg* colours = popup->form()->frmColor->popup();
    QVERIFY(colours->isVisible());
    const QString colour = g_clrsTab.at(1).at(3);
    clickColour(colours, colour);
    settle();

    ShadowParam want;
    want.m_bShadow = true;
    want.m_OffsetX = 4;
    want.m_OffsetY = 3;
    want.m_Blur = 5;
    want.m_clrShadow = QColor(colour);
    // The record is changed while the popup is still open; it has no button of its own that would
    // have to be pressed first.
    QVERIFY(sameShadow(record.m_shadowParam, want));
    QCOMPARE(page.btnShadow->text(), QStringLiteral("Shadow"));
    // The preview carries the shadow: the picture grows by each offset on both sides.
    QCOMPARE(page.frmShow->getEditItemThumbDraw().size(), plain + QSize(8, 6));

    // The popup is put away before the manager is closed or applied, as a click outside would do.
    popup->hide();
    QSignalSpy finished(m_dlg.get(), &QDialog::finished);
    // Both ways must store the same record. Closing asks one question, Apply asks none.
    if (closeWithYes) {
        OvTest::queueAnswers({int(QMessageBox::Yes)});
        m_dlg->close();
        QCOMPARE(OvTest::execLog().size(), 1);
    } else {
        m_dlg->onBtnApplyClicked();
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    QCOMPARE(store->m_nCurIndex, index);
    // The store had no shadow for this record, so the values can only have come through the edit.
    QVERIFY(sameShadow(store->m_lstWaterMark.at(index).m_shadowParam, want));
    // What recordings stamp has the shadow too.
    QCOMPARE(QImage(cachePath()).size(), plain + QSize(8, 6));
}

void DlgWatermarkManageTest::fontControls_popupsReachRecord()
{
    setStore(1);
    QFile::remove(cachePath());
    open();
    QVERIFY(!m_dlg->isPngPage());
    Ui_DlgWatermarkManage* f = m_dlg->form();
    // The size in the initial font, kept to show later that the text was drawn again larger.
    const QSize small = f->text.frmShow->getOrgItemThumbDraw().size();
    QVERIFY(!small.isEmpty());

    // A family other than the one shown, and a size, each chosen in the combo's popup.
    QString family;
    // Goes through the list from its end and stops at the first family that isn't the one shown.
    // Choosing the shown one would change nothing and prove nothing.
    for (int i = f->cbFontName->count() - 1; i >= 0 && family.isEmpty(); --i)
        if (f->cbFontName->itemText(i) != f->cbFontName->currentText())
            family = f->cbFontName->itemText(i);
    QVERIFY(!family.isEmpty());
    chooseFromPopup(f->cbFontName, family);
    chooseFromPopup(f->cbFontSize, QStringLiteral("40"));
    // Each button goes from off to on with one click; the check would fail for a style that was
    // already set.
    for (QToolButton* b : {f->btnFontBold, f->btnFontItalic, f->btnFontTU, f->btnFontTS}) {
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(b->isChecked());
    }
    QTest::mouseClick(f->frmPicClr->getCurClrBtn(), Qt::LeftButton);
    QVERIFY(f->frmPicClr->popup()->isVisible());
    const QString colour = g_clrsTab.at(2).at(5);
    clickColour(f->frmPicClr->popup(), colour);
    settle();

    const WaterMarkData& record = m_dlg->textRecord();
    QCOMPARE(record.m_font.family(), family);
    QCOMPARE(record.m_font.pointSize(), 40);
    // Asks for more than QFont::Medium, which is 500, so demi-bold and bold both pass.
    QVERIFY(record.m_font.weight() > 500);
    QCOMPARE(record.m_font.style(), QFont::StyleItalic);
    QVERIFY(record.m_font.underline());
    QVERIFY(record.m_font.strikeOut());
    QCOMPARE(record.m_clrTextWatermark, QColor(colour));
    // The preview is the text drawn again: larger, in the chosen colour.
    const QImage shown = f->text.frmShow->getOrgItemThumbDraw().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(shown.height() > small.height());
    // Smoothed edges mix the colour with the background, so one fully opaque pixel of the exact
    // colour is enough.
    bool inColour = false;
    for (int y = 0; y < shown.height() && !inColour; ++y)
        for (int x = 0; x < shown.width() && !inColour; ++x)
            inColour = shown.pixel(x, y) == QColor(colour).rgba();
    QVERIFY(inColour);

    OvTest::queueAnswers({int(QMessageBox::Yes)});
    QSignalSpy finished(m_dlg.get(), &QDialog::finished);
    m_dlg->close();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    // A copy, because the record is read after the dialog has finished and is also the base of the
    // expected picture.
    const WaterMarkData saved = WaterMarkDataManage::instance()->m_lstWaterMark.at(1);
    QCOMPARE(saved.m_font.family(), family);
    QCOMPARE(saved.m_font.pointSize(), 40);
    QVERIFY(saved.m_font.bold() && saved.m_font.italic() && saved.m_font.underline() && saved.m_font.strikeOut());
    QCOMPARE(saved.m_clrTextWatermark, QColor(colour));
    // Recordings stamp that text as saved.
    WaterMarkData expected = saved;
    // Draws the saved record afresh. The function writes the path of its picture into the record
    // it is given, so it gets a copy and the store stays as it was.
    WaterMarkDataManage::instance()->generateTextMarkFile(&expected);
    QCOMPARE(QImage(cachePath()).convertToFormat(QImage::Format_ARGB32),
             QImage(expected.m_strWaterMarkPath).convertToFormat(QImage::Format_ARGB32));
}

void DlgWatermarkManageTest::remap_table_data()
{
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<bool>("viaSave");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    // Deleting P2 moves P3 from position 3 to 2, and the current index must move with it. Left at
    // 3, it would point past the end of a list of three.
    QTest::newRow("P2 deleted, Yes") << QList<int>{2} << false << 2 << "P3";
    QTest::newRow("P2 deleted, Save") << QList<int>{2} << true << 2 << "P3";
    // With the current watermark deleted, the index becomes -1, no watermark, rather than the
    // neighbour that has moved into its place.
    QTest::newRow("current deleted, Yes") << QList<int>{3} << false << -1 << "";
    QTest::newRow("current deleted, Save") << QList<int>{3} << true << -1 << "";
}

void DlgWatermarkManageTest::remap_table()
{
    QFETCH(QList<int>, deleted);
    QFETCH(bool, viaSave);
    QFETCH(int, index);
    QFETCH(QString, name);
    setStore(3);
    // The row without a watermark checks that no file exists, so an earlier one must not be left
    // lying here.
    QFile::remove(cachePath());
    open();
    QVERIFY(m_dlg->isPngPage());
    for (int d : deleted) {
        selectRow(d);
        m_dlg->onBtnDeleteClicked();
        settle();
    }
    QSignalSpy finished(m_dlg.get(), &QDialog::finished);
    if (viaSave) {
        m_dlg->onBtnSaveClicked();
        QCOMPARE(WaterMarkDataManage::instance()->m_nCurIndex, index); // at once, not only at the end
        m_dlg->close();
        // Save left nothing unsaved, so closing asks no question.
        QCOMPARE(OvTest::execLog().size(), 0);
    } else {
        OvTest::queueAnswers({int(QMessageBox::Yes)});
        m_dlg->close();
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    // The store holds four records, less the deleted ones; no gap is kept for them.
    QCOMPARE(store->m_lstWaterMark.size(), 4 - deleted.size());
    QCOMPARE(store->m_nCurIndex, index);
    QCOMPARE(storedIndex(), index);
    QCOMPARE(store->getWatermarkName(index), index == -1 ? QStringLiteral("No Watermark") : name);
    // Without a current watermark no picture may remain to be stamped; otherwise it is still P3's,
    // told by its colour.
    if (index == -1)
        QVERIFY(!QFile::exists(cachePath()));
    else
        QCOMPARE(cacheCentre(), kColours[3]);
}

void DlgWatermarkManageTest::remap_editedTextSavedThenNo()
{
    setStore(1);
    open();
    QVERIFY(!m_dlg->isPngPage());
    m_dlg->form()->textEdit->setPlainText(QStringLiteral("A new text"));
    settle();
    m_dlg->resize(760, 560);
    WidgetTest::shot(m_dlg.get(), QStringLiteral("manager-texts"));
    m_dlg->onBtnSaveClicked();
    // Comes after the save, so the closing question concerns this edit alone.
    m_dlg->form()->text.spTransparency->setValue(30); // then an edit that is thrown away
    settle();
    OvTest::queueAnswers({int(QMessageBox::No)});
    QSignalSpy finished(m_dlg.get(), &QDialog::finished);
    m_dlg->close();
    QTRY_COMPARE(finished.count(), 1);
    // Rejected covers the thrown-away opacity; m_bSaved tells the caller that the store was
    // changed before that.
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    QVERIFY(m_dlg->m_bSaved);
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    QCOMPARE(store->m_nCurIndex, 1);
    QCOMPARE(store->m_lstWaterMark.at(1).m_strWatermarkText, QStringLiteral("A new text"));
    QCOMPARE(store->m_lstWaterMark.at(1).m_nOpacity, 100);
    // The stamped picture is the saved text, not the one the dialog opened with.
    WaterMarkData expected = store->m_lstWaterMark.at(1);
    store->generateTextMarkFile(&expected);
    const QImage want = QImage(expected.m_strWaterMarkPath).convertToFormat(QImage::Format_ARGB32);
    // Two images that both failed to load would compare as equal, so the expected one is checked
    // first.
    QVERIFY(!want.isNull());
    QCOMPARE(QImage(cachePath()).convertToFormat(QImage::Format_ARGB32), want);
}

void DlgWatermarkManageTest::emptyText_comesBackOnSaveAndFocusLoss()
{
    setStore(1);
    open();
    QTextEdit* box = m_dlg->form()->textEdit;
    // A text other than the stored "Hello" is typed before the box is emptied. What comes back is
    // therefore known to be the last text, not the one the record opened with.
    box->setPlainText(QStringLiteral("Changed"));
    box->clear();
    settle();
    QCOMPARE(m_dlg->textRecord().m_strWatermarkText, QString());
    // Losing the focus while empty brings the last text back (and renders it).
    QEvent focusOut(QEvent::FocusOut);
    // The event is delivered within the call and needs no real change of focus, so the next line
    // can already check the box.
    QCoreApplication::sendEvent(box, &focusOut);
    QCOMPARE(box->toPlainText(), QStringLiteral("Changed"));
    QCOMPARE(m_dlg->textRecord().m_strWatermarkText, QStringLiteral("Changed"));
    // Saving an emptied box stores the last text, not an empty one.
    box->clear();
    // Emptying the box reaches the record at once. Save therefore has to restore the text before
    // it stores the record.
    QCOMPARE(m_dlg->textRecord().m_strWatermarkText, QString());
    m_dlg->onBtnSaveClicked();
    QCOMPARE(box->toPlainText(), QStringLiteral("Changed"));
    QCOMPARE(WaterMarkDataManage::instance()->m_lstWaterMark.at(1).m_strWatermarkText, QStringLiteral("Changed"));
}

void DlgWatermarkManageTest::delete_checkedRowAfterKeyboardMove()
{
    setStore(2);
    open();
    WMCustomListWidget* list = m_dlg->form()->png.listWidget;
    QCOMPARE(list->getCurDataIndex(), 2);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    // The picture rows are P0, P2 and P3. The arrow key moves the current row to 2, P3, while the
    // check stays on P2.
    QCOMPARE(list->currentRow(), 2);
    m_dlg->onBtnDeleteClicked();
    settle();
    // The deleted record is 2, the checked one. Going by the list's current row would have removed
    // 3.
    QCOMPARE(m_dlg->keptRecords().keys(), (QList<int>{0, 1, 3}));
    QCOMPARE(list->count(), 2);
    QVERIFY(!rowOf(list, 2));
    QVERIFY(rowOf(list, 3));
    // After the deletion the record being edited and the checked row must be the same again, or
    // edits would go into a record that isn't shown as chosen.
    QCOMPARE(m_dlg->pictureRecord().m_strWaterMarkName, list->checkedRow()->name());
}

void DlgWatermarkManageTest::builtIns_cannotBeDeleted()
{
    setStore(0);
    open();
    QVERIFY(!m_dlg->form()->png.btnDelete->isEnabled());
    // Calls the slot directly, past the disabled button: the slot has to refuse by itself.
    m_dlg->onBtnDeleteClicked();
    // All three picture rows, P0, P2 and P3, are still there.
    QCOMPARE(m_dlg->form()->png.listWidget->count(), 3);
    selectRow(3);
    // The button follows the selected row and not the page, as P3 on the same page can be deleted.
    QVERIFY(m_dlg->form()->png.btnDelete->isEnabled());
    choose(false);
    QCOMPARE(m_dlg->form()->text.listWidget->getCurDataIndex(), 1);
    QVERIFY(!m_dlg->form()->text.btnDelete->isEnabled());
    m_dlg->onBtnDeleteClicked();
    // Neither refused deletion took a record out of the manager's own set.
    QCOMPARE(m_dlg->keptRecords().size(), 4);
}

void DlgWatermarkManageTest::load_textRecordStaysEqual_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("shownSize");
    QTest::newRow("missing family, custom size") << "Mark" << "123";
    QTest::newRow("empty text") << "" << "9";
}

void DlgWatermarkManageTest::load_textRecordStaysEqual()
{
    QFETCH(QString, words);
    QFETCH(QString, shownSize);
    setStore(1);
    // A reference into the store, so these changes are what the manager loads when it opens.
    WaterMarkData& t = WaterMarkDataManage::instance()->m_lstWaterMark[1];
    t.m_strWatermarkText = words;
    // The combo can't offer a family that isn't installed. Showing another one in its place must
    // not be written back to the record.
    t.m_font.setFamily(QStringLiteral("No Such Family Qz"));
    t.m_font.setPointSize(123);
    // A size the user gave the item; rendering the text while loading must not replace it with the
    // text's natural size.
    t.m_ItemSize = QSize(300, 80);
    t.m_nOpacity = 70;
    // Copied after the changes, so it is the exact state that loading and closing must leave
    // alone.
    const WaterMarkData before = t;
    open();
    QCOMPARE(m_dlg->form()->cbFontSize->currentText(), shownSize);
    // Filling the controls sends their change signals. If one of them were taken for an edit, the
    // record would differ here and closing would ask to save.
    QVERIFY(m_dlg->textRecord() == before);
    QCOMPARE(m_dlg->textRecord().m_font.family(), QStringLiteral("No Such Family Qz"));
    QCOMPARE(m_dlg->textRecord().m_font.pointSize(), 123);
    QCOMPARE(m_dlg->textRecord().m_ItemSize, QSize(300, 80));
    QVERIFY(!m_dlg->form()->btnSave->isEnabled());
    QVERIFY(!m_dlg->form()->btnReset->isEnabled());
    QSignalSpy finished(m_dlg.get(), &QDialog::finished);
    m_dlg->close();
    QCOMPARE(OvTest::execLog().size(), 0);
    // Checked without any waiting: with nothing changed, the dialog finishes within close().
    QCOMPARE(finished.count(), 1);
    QVERIFY(WaterMarkDataManage::instance()->m_lstWaterMark.at(1) == before);
}

// Pictures that name files outside themselves, pictures past Qt's allocation limit and
// truncated ones are refused with the box, and the record keeps its picture; an SVG
// that names itself would recurse in Qt's reader until the process died.
void DlgWatermarkManageTest::import_table_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("stored");   // invalid: refused
    // The largest picture that is copied as it is; the next row is one pixel wider and gets
    // scaled.
    QTest::newRow("1920x1080 copied") << "png" << QSize(1920, 1080) << QSize(1920, 1080);
    // Scaling by 1920/1921 makes the height 1079.4, which is stored as 1079.
    QTest::newRow("1921x1080 scaled") << "png" << QSize(1921, 1080) << QSize(1920, 1079);
    // The width decides: 4000 to 1920 is a factor of 0.48, and 1000 becomes 480.
    QTest::newRow("4000x1000 scaled") << "png" << QSize(4000, 1000) << QSize(1920, 480);
    // Here the height decides: 4000 to 1080 is a factor of 0.27, and 1000 becomes 270.
    QTest::newRow("1000x4000 scaled") << "png" << QSize(1000, 4000) << QSize(270, 1080);
    QTest::newRow("svg accepted") << "svg" << QSize(64, 32) << QSize(64, 32);
    QTest::newRow("svg with a data: picture accepted") << "svg data picture" << QSize(64, 32) << QSize(64, 32);
    QTest::newRow("svg with a gradient of its own accepted") << "svg gradient" << QSize(64, 32) << QSize(64, 32);
    // Has no stored size either, yet it isn't a refusal: the record's own picture is chosen again,
    // nothing changes and no box appears.
    QTest::newRow("same path") << "same" << QSize() << QSize();
    QTest::newRow("unreadable") << "bad" << QSize() << QSize();
    QTest::newRow("svg whose image names itself") << "svg self" << QSize() << QSize();
    QTest::newRow("svg named .png whose image names itself") << "svg self as png" << QSize() << QSize();
    QTest::newRow("svg whose xlink:href names another picture") << "svg xlink" << QSize() << QSize();
    QTest::newRow("svg using an element of another file") << "svg use" << QSize() << QSize();
    QTest::newRow("svg whose style names another file") << "svg css" << QSize() << QSize();
    QTest::newRow("svg whose data: svg names the outer file") << "svg data self" << QSize() << QSize();
    QTest::newRow("svg past the size checked") << "svg huge" << QSize() << QSize();
    // 2000x2000 would have to be scaled and the next row's 1000x1000 merely copied. Both ways have
    // to notice that the picture can't be decoded.
    QTest::newRow("png to scale past the allocation limit") << "png over limit" << QSize(2000, 2000) << QSize();
    QTest::newRow("png to copy past the allocation limit") << "png over limit" << QSize(1000, 1000) << QSize();
    QTest::newRow("truncated png") << "png truncated" << QSize(400, 300) << QSize();
}

void DlgWatermarkManageTest::import_table()
{
    QFETCH(QString, kind);
    QFETCH(QSize, source);
    QFETCH(QSize, stored);
    setStore(3);
    open();
    const QString before = m_dlg->pictureRecord().m_strWaterMarkPath;
    // Gives true only when every byte was accepted, so a half-written fixture fails the case
    // instead of passing as a picture that is refused.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    const auto svg = [](const QByteArray& inside, const QByteArray& head = QByteArray()) {
        return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" height="32">)"
               + head + inside + "</svg>";
    };
    const QByteArray rect = R"(<rect width="64" height="32" fill="#00ffff"/>)";
    // The referenced picture really exists and is readable, so a refusal is due to the reference
    // and not to a missing file.
    const QString other = solidPicture(m_fixtures.filePath(QStringLiteral("other.png")), QSize(8, 8), kColours[1]);
    QByteArray otherPng;
    {
        QFile f(other);
        QVERIFY(f.open(QIODevice::ReadOnly));
        otherPng = f.readAll();
    }
    // The default for the SVG kinds; the others replace it. The address of this same file is built
    // from it for the drawings that name themselves.
    QString chosen = m_fixtures.filePath(QStringLiteral("mark.svg"));
    const QByteArray chosenUrl = QUrl::fromLocalFile(chosen).toEncoded();
    const QByteArray selfImage = R"(<image width="64" height="32" xlink:href=")" + chosenUrl + R"("/>)";
    // Separates the two meanings of a missing stored size: a refusal shows a box, choosing the
    // same path does not.
    const bool refused = !stored.isValid() && kind != QLatin1String("same");
    if (kind == QLatin1String("png")) {
        chosen = solidPicture(m_fixtures.filePath(QStringLiteral("import-%1x%2.png").arg(source.width()).arg(source.height())),
                              source, kColours[4]);
    } else if (kind == QLatin1String("svg")) {
        QVERIFY(write(chosen, svg(rect)));
    } else if (kind == QLatin1String("svg data picture")) {
        // The embedded bytes are a whole PNG, so the drawing needs nothing from outside and is
        // accepted.
        QVERIFY(write(chosen, svg(R"(<image width="64" height="32" href="data:image/png;base64,)" + otherPng.toBase64()
                                  + R"("/>)")));
    } else if (kind == QLatin1String("svg gradient")) {
        // The reference starts with # and stays inside the drawing. The raw string needs the
        // delimiter x because the text itself contains a closing bracket followed by a quote.
        QVERIFY(write(chosen, svg(R"x(<rect width="64" height="32" style="fill:url(#g)"/>)x",
                                  R"(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/>)"
                                  R"(<stop offset="1" stop-color="blue"/></linearGradient></defs>)")));
    } else if (kind == QLatin1String("same")) {
        chosen = before;
    } else if (kind == QLatin1String("bad")) {
        chosen = m_fixtures.filePath(QStringLiteral("broken.png"));
        QVERIFY(write(chosen, "this is no picture"));
    } else if (kind == QLatin1String("svg self")) {
        QVERIFY(write(chosen, svg(selfImage)));
    } else if (kind == QLatin1String("svg self as png")) {
        // The path is changed first, since the drawing has to name the file it is written to. A
        // .png suffix must not keep the content from being checked as an SVG.
        chosen = m_fixtures.filePath(QStringLiteral("disguised.png"));
        QVERIFY(write(chosen, svg(R"(<image width="64" height="32" xlink:href=")"
                                  + QUrl::fromLocalFile(chosen).toEncoded() + R"("/>)")));
    } else if (kind == QLatin1String("svg xlink")) {
        QVERIFY(write(chosen, svg(R"(<image width="8" height="8" xlink:href=")" + other.toUtf8() + R"("/>)")));
    } else if (kind == QLatin1String("svg use")) {
        // The file named here is not written by the case; the reference alone is reason enough for
        // the refusal.
        QVERIFY(write(chosen, svg(R"(<use href="other.svg#mark"/>)")));
    } else if (kind == QLatin1String("svg css")) {
        // The blanks and quotes inside url( ) are valid CSS, so a search for the bare form would
        // miss this reference.
        QVERIFY(write(chosen, svg(rect, "<style>rect { fill: url( '" + QUrl::fromLocalFile(other).toEncoded()
                                            + "' ) }</style>")));
    } else if (kind == QLatin1String("svg data self")) {
        // The reference to the outer file appears only after the base64 text has been decoded, so
        // the check has to look into embedded drawings too.
        QVERIFY(write(chosen, svg(R"(<image width="64" height="32" href="data:image/svg+xml;base64,)"
                                  + svg(selfImage).toBase64() + R"("/>)")));
    } else if (kind == QLatin1String("svg huge")) {
        // The drawing itself would be accepted; the comment of 9 MB pushes the file past the size
        // that is checked.
        QVERIFY(write(chosen, svg(rect + "<!--" + QByteArray(9 * 1024 * 1024, 'x') + "-->")));
    } else if (kind == QLatin1String("png over limit")) {
        // Qt refuses to decode past its allocation limit; a small limit stands in for
        // a 20000x20000 picture under the usual 256 MB.
        chosen = solidPicture(m_fixtures.filePath(QStringLiteral("large.png")), source, kColours[4]);
    } else if (kind == QLatin1String("png truncated")) {
        // Uneven pixels compress badly, so half the file still cuts into the picture data. A solid
        // colour would shrink to very few bytes.
        QImage noise(source, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 256, (x * y) % 256, (x + y * 31) % 256));
        chosen = m_fixtures.filePath(QStringLiteral("truncated.png"));
        QVERIFY(noise.save(chosen));
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The front half keeps the PNG header, so the size can still be read although decoding
        // fails. A check of the size alone would accept this file.
        QVERIFY(f.resize(f.size() / 2));
    }
    // Taken after opening, because the manager may put files of its own in the folder; the later
    // comparison is then about the import alone.
    const QStringList inFolder = QDir(folder()).entryList(QDir::Files);
    const int usualLimit = QImageReader::allocationLimit();
    // Set after the fixture was made and while the usual limit is known. 1 MB is too small for
    // both pictures: 1000x1000 at 4 bytes a pixel is already 4,000,000 bytes.
    if (kind == QLatin1String("png over limit"))
        QImageReader::setAllocationLimit(1);
    if (refused)
        OvTest::queueAnswers({int(QMessageBox::Ok)});
    m_answers << chosen;
    // Calls the timer's slot directly, which skips the 500 ms of the click guard.
    m_dlg->onTimerBrowse();
    // The limit holds for the whole process, so it is put back before the manager or a later case
    // reads another picture.
    QImageReader::setAllocationLimit(usualLimit);
    settle();
    // One panel was opened, whatever came of the chosen file.
    QCOMPARE(m_titles, QStringList{QStringLiteral("Select File(s)")});
    const QString path = m_dlg->pictureRecord().m_strWaterMarkPath;
    if (!stored.isValid()) {
        QCOMPARE(path, before);
        QVERIFY(!m_dlg->form()->btnSave->isEnabled());
        QCOMPARE(QDir(folder()).entryList(QDir::Files), inFolder);   // nothing copied
        QVERIFY(QFile::exists(chosen));
        if (refused) {
            QCOMPARE(OvTest::execLog().size(), 1);
            QCOMPARE(OvTest::execLog().at(0).icon, 2);
            QCOMPARE(OvTest::execLog().at(0).text,
                     QStringLiteral("Failed to load the picture. Please check whether the picture is standard."));
        } else {
            // A progress box of the effect worker may be in the log; a message box must not be.
            QVERIFY(OvTest::execLog().isEmpty() || OvTest::execLog().at(0).className != QLatin1String("OvMessageBox"));
        }
        return;
    }
    QCOMPARE(QFileInfo(path).absolutePath() + QLatin1Char('/'), folder());
    QVERIFY(QFileInfo(path).fileName().startsWith(QLatin1String("WaterMark")));
    // The copy keeps the suffix of its source, so an SVG stays an SVG.
    QCOMPARE(QFileInfo(path).suffix(), QFileInfo(chosen).suffix());
    QCOMPARE(QImage(path).size(), stored);
    // A picture that needs no scaling is copied byte for byte, not decoded and written again.
    if (source == stored) {
        QFile a(chosen), b(path);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), b.readAll());
    }
    // The former picture's size on the canvas is dropped; kept, it would squeeze the new picture
    // into the old shape.
    QCOMPARE(m_dlg->pictureRecord().m_ItemSize, QSize(-1, -1));
    // The path of the source is remembered, not that of the copy, so the next panel can start
    // where the user picked the file.
    QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("Watermark/LastSelection")).toString(), chosen);
    QVERIFY(m_dlg->form()->btnSave->isEnabled());
    QCOMPARE(m_dlg->form()->label->text(), QStringLiteral("Size: %1px * %2px").arg(stored.width()).arg(stored.height()));
}

void DlgWatermarkManageTest::droppedPictures_table_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("oldStays");
    QTest::addColumn<bool>("newStays");
    // After No the saved record still names the old picture, so it stays. The imported copy has no
    // record and goes.
    QTest::newRow("import, No") << "import" << false << true << false;
    // Save turns this around: the record now names the copy, and nothing refers to the old picture
    // any more.
    QTest::newRow("import, Save") << "import" << true << false << true;
    QTest::newRow("delete, No") << "delete" << false << true << false;
    // No picture is imported in the delete rows, so their last column is not looked at.
    QTest::newRow("delete, Save") << "delete" << true << false << false;
}

void DlgWatermarkManageTest::droppedPictures_table()
{
    QFETCH(QString, action);
    QFETCH(bool, save);
    QFETCH(bool, oldStays);
    QFETCH(bool, newStays);
    setStore(0);
    // init() removed the folder, and saving a picture doesn't create it.
    QDir().mkpath(folder());
    const QString old = solidPicture(folder() + QStringLiteral("WaterMark7.png"), QSize(30, 30), kColours[5]);
    // The old picture lies in the store's own folder, unlike those of setStore(), so it is one
    // that may be removed.
    WaterMarkDataManage::instance()->m_lstWaterMark[3].m_strWaterMarkPath = old;
    open();
    selectRow(3);
    QString imported;
    if (action == QLatin1String("import")) {
        m_answers << solidPicture(m_fixtures.filePath(QStringLiteral("new.png")), QSize(30, 30), kColours[1]);
        m_dlg->onTimerBrowse();
        settle();
        imported = m_dlg->pictureRecord().m_strWaterMarkPath;
        QVERIFY(imported.startsWith(folder()));
    } else {
        m_dlg->onBtnDeleteClicked();
        settle();
    }
    if (save)
        m_dlg->onBtnSaveClicked();
    // Nothing is removed while the dialog runs, whatever it will end with.
    QVERIFY(QFile::exists(old));
    // After Save nothing is left to ask, and the queued answer simply goes unused.
    OvTest::queueAnswers({int(QMessageBox::No)});
    QSignalSpy finished(m_dlg.get(), &QDialog::finished);
    m_dlg->close();
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(QFile::exists(old));
    // The removal is a step of its own, after the dialog has finished: only then is it settled
    // which records were saved.
    m_dlg->removeDroppedPictures();
    QCOMPARE(QFile::exists(old), oldStays);
    if (!imported.isEmpty())
        QCOMPARE(QFile::exists(imported), newStays);
    // The default picture never goes.
    QVERIFY(QFile::exists(folder() + QStringLiteral("WaterMark.png")));
}

void DlgWatermarkManageTest::positionRule_table_data()
{
    QTest::addColumn<QList<int>>("margins");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    const QString grid = QStringLiteral(" Display (Click the 9-Panel Grid to preset the position)");
    // The margins stand in the order top, right, bottom, left, and -1 means not set. With top,
    // bottom and left set, the top one wins over the bottom one.
    QTest::newRow("top-left wins over bottom") << QList<int>{10, -1, 5, 20} << "btnLT" << "Top-left" + grid;
    QTest::newRow("top-right") << QList<int>{3, 4, -1, -1} << "btnRT" << "Top-right" + grid;
    QTest::newRow("top-middle") << QList<int>{3, -1, -1, -1} << "btnMT" << "Top-middle" + grid;
    QTest::newRow("bottom-left") << QList<int>{-1, -1, 7, 8} << "btnLB" << "Bottom-left" + grid;
    QTest::newRow("bottom-right") << QList<int>{-1, 60, 60, -1} << "btnRB" << "Bottom-right" + grid;
    QTest::newRow("bottom-middle") << QList<int>{-1, -1, 7, -1} << "btnMB" << "Bottom-middle" + grid;
    QTest::newRow("right-middle") << QList<int>{-1, 5, -1, -1} << "btnRM" << "Right-middle" + grid;
    QTest::newRow("left-middle") << QList<int>{-1, -1, -1, 9} << "btnLM" << "Left-middle" + grid;
    // No margin set at all means the centre.
    QTest::newRow("centre") << QList<int>{-1, -1, -1, -1} << "btnMM" << "Center" + grid;
}

void DlgWatermarkManageTest::positionRule_table()
{
    QFETCH(QList<int>, margins);
    QFETCH(QString, button);
    QFETCH(QString, text);
    setStore(3);
    WaterMarkDataManage::instance()->m_lstWaterMark[3].m_lstMargin = margins;
    // The text record is centred in every row, so its page has an expected place that differs from
    // the picture's in all rows but the last.
    WaterMarkDataManage::instance()->m_lstWaterMark[1].m_lstMargin = {-1, -1, -1, -1};
    open();
    QCOMPARE(m_dlg->form()->png.labPosInfo->text(), text);
    // Exactly the expected button is checked; one that stayed down from an earlier place would
    // fail here.
    for (QToolButton* b : m_dlg->form()->png.pos)
        QCOMPARE(b->isChecked(), b->objectName() == button);
    // The text page shows its own record's place, whatever page was shown at loading.
    QCOMPARE(m_dlg->form()->text.labPosInfo->text(), "Center" + text.mid(text.indexOf(QLatin1Char(' '))));
}

void DlgWatermarkManageTest::positionButton_centre()
{
    setStore(3);
    open();
    m_dlg->form()->png.pos[PosMM]->click();
    // The centre is stored as four unset margins, the same form that the table above reads as the
    // centre.
    QCOMPARE(m_dlg->pictureRecord().m_lstMargin, (QList<int>{-1, -1, -1, -1}));
    QCOMPARE(m_dlg->form()->png.labPosInfo->text(),
             QStringLiteral("Center Display (Click the 9-Panel Grid to preset the position)"));
    QVERIFY(m_dlg->form()->png.pos[PosMM]->isChecked());
    QVERIFY(!m_dlg->form()->png.pos[PosRB]->isChecked());
    // Choosing a place is an edit of the record like any other, so it can be taken back.
    QVERIFY(m_dlg->form()->btnReset->isEnabled());
}

// The manager is made of widgets, so this needs the full QApplication.
QTEST_MAIN(DlgWatermarkManageTest)
#include "tst_dlgwatermarkmanage.moc"
