// The watermark menu and its list rows, offscreen: "No Watermark" checked for -1; a
// release on a row's text chooses it and emits (index, name, previous); the check
// mark swallows clicks; long names are elided with the full name as tool tip; a
// language change translates the button and the "No Watermark" row again. The
// manager's editing list: one kind of watermark, the current one checked, built-ins
// never renamable, renaming in place, and removal of the checked row even after the
// keyboard moved the current row elsewhere.
#include "watermark/watermarkdatamanage.h"
#include "watermark/whatermarkmenudlg.h"
#include "watermark/whatermarkmenulistitem.h"
#include "watermark/wmcustomlistwidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

namespace {

// Sets only the name and the kind; the other fields keep what the WaterMarkData constructor gives
// them. The row tests need no more than these two.
WaterMarkData mark(const QString& name, bool picture)
{
    WaterMarkData d;
    d.m_strWaterMarkName = name;
    d.m_bPic = picture;
    return d;
}

// Puts every text of the menu's two contexts in angle brackets, as another language would.
class BracketTranslator : public QTranslator
{
public:
    // A QTranslator without loaded data reports itself empty, and installTranslator then sends no
    // LanguageChange event. Answering false is what makes the widgets hear of the new language.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // The context decides: texts of other classes get a null string, which Qt reads as "not
        // found here", so they keep their source text.
        if (qstrcmp(context, "WhaterMarkMenuDlg") == 0 || qstrcmp(context, "WMCustomListWidget") == 0)
            return QStringLiteral("<") + QString::fromUtf8(source) + QStringLiteral(">");
        return QString();
    }
};

const QString kLongName = QStringLiteral("A company watermark with a name far too long for any row of the menu");

} // namespace

// Each test builds its own widget over the shared store. A menu row is the store index plus one,
// because row 0 stands for -1; an editing list counts only the marks of its own kind. So P2, store
// index 2, is row 3 in the menu and row 1 in the picture list.
class WatermarkMenuTest : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void menu_noneCheckedForMinusOne();
    void menu_releaseOnTextChooses();
    void menu_arrowSwallowsClicks();
    void menu_longNameElidedWithToolTip();
    void menu_retranslatedOnLanguageChange();
    void editList_oneKindCurrentChecked_data();
    void editList_oneKindCurrentChecked();
    void editList_builtInsNeverRenamable();
    void editList_renameInPlace();
    void editList_removeChecksKeyboardMovedRow();
};

// Runs before each test and each data row, so a selection set by one test cannot reach the next
// through the singleton.
void WatermarkMenuTest::init()
{
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    // Pictures sit at 0, 2 and 3, texts at 1 and 4. The row numbers and expected indexes below are
    // counted from this mixed order, so changing it means changing them too.
    store->m_lstWaterMark = {mark(QStringLiteral("P0"), true), mark(QStringLiteral("T1"), false),
                             mark(QStringLiteral("P2"), true), mark(kLongName, true), mark(QStringLiteral("T4"), false)};
    store->m_nCurIndex = -1;
}

void WatermarkMenuTest::menu_noneCheckedForMinusOne()
{
    WhaterMarkMenuDlg menu;
    menu.onLoadData(-1);
    WMCustomListWidget* list = menu.form()->listWidget;
    // Five marks and the "No Watermark" row.
    QCOMPARE(list->count(), 6);
    QCOMPARE(list->getCurDataIndex(), -1);
    WhaterMarkMenuListItem* none = list->rowAt(0);
    QCOMPARE(none->name(), QStringLiteral("No Watermark"));
    QVERIFY(none->arrowBtn()->isChecked());
    // The label carries the state in a dynamic property beside the button's own check. A property
    // that was never set would read as false here.
    QVERIFY(none->labelName()->property("IsChecked").toBool());
    // In the menu the type tells the kind, 1 for the picture P0 and 2 for the text T1. The editing
    // list expects 3 for both kinds.
    QCOMPARE(list->rowAt(1)->type(), 1);
    QCOMPARE(list->rowAt(2)->type(), 2);
    for (int row = 1; row < list->count(); ++row)
        QVERIFY(!list->rowAt(row)->arrowBtn()->isChecked());
}

void WatermarkMenuTest::menu_releaseOnTextChooses()
{
    WhaterMarkMenuDlg menu;
    menu.onLoadData(-1);
    menu.show();
    // The spy listens to the menu and not to its list, so the choice has to travel from the row
    // through the list to the menu.
    QSignalSpy chosen(&menu, &WhaterMarkMenuDlg::sigPopViewListItemClicked);
    WMCustomListWidget* list = menu.form()->listWidget;
    WhaterMarkMenuListItem* row = list->rowAt(2);
    // Only a release is sent, with no press before it: the release alone has to make the choice.
    QTest::mouseRelease(row->frmBtn(), Qt::LeftButton, {}, QPoint(20, 5));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 1);
    QCOMPARE(chosen.at(0).at(1).toString(), QStringLiteral("T1"));
    // The third argument is the choice before this one, still -1 from onLoadData.
    QCOMPARE(chosen.at(0).at(2).toInt(), -1);
    QVERIFY(row->arrowBtn()->isChecked());
    QVERIFY(!list->rowAt(0)->arrowBtn()->isChecked());
    QCOMPARE(list->getCurDataIndex(), 1);

    // A second choice shows that the previous index moves along: row 3 gives 2, and the index left
    // behind is now 1.
    QTest::mouseRelease(list->rowAt(3)->frmBtn(), Qt::LeftButton, {}, QPoint(20, 5));
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(chosen.at(1).at(0).toInt(), 2);
    QCOMPARE(chosen.at(1).at(2).toInt(), 1);
}

void WatermarkMenuTest::menu_arrowSwallowsClicks()
{
    WhaterMarkMenuDlg menu;
    menu.onLoadData(0);
    menu.show();
    QSignalSpy chosen(&menu, &WhaterMarkMenuDlg::sigPopViewListItemClicked);
    WMCustomListWidget* list = menu.form()->listWidget;
    // Mark 0 is loaded, so the check is on row 1. Row 2 is unchecked, and a click that got through
    // would be visible there.
    QToolButton* arrow = list->rowAt(2)->arrowBtn();
    QTest::mouseClick(arrow, Qt::LeftButton);
    // Qt delivers a double click as an event type of its own, so it has to be swallowed separately
    // from the single click.
    QTest::mouseDClick(arrow, Qt::LeftButton);
    QCOMPARE(chosen.count(), 0);
    // A checkable button normally toggles itself when clicked, which would show a check on a row
    // that was not chosen.
    QVERIFY(!arrow->isChecked());
    QCOMPARE(list->getCurDataIndex(), 0);
    QVERIFY(list->rowAt(1)->arrowBtn()->isChecked());
}

void WatermarkMenuTest::menu_longNameElidedWithToolTip()
{
    WhaterMarkMenuDlg menu;
    menu.onLoadData(-1);
    menu.show();
    WMCustomListWidget* list = menu.form()->listWidget;
    // The long name has store index 3 and so stands in row 4.
    QLabel* longLabel = list->rowAt(4)->labelName();
    // The label can only be cut once the layout has given it a width, so the check waits for the
    // event loop. The character is the single ellipsis sign, not three dots.
    QTRY_VERIFY(longLabel->text().endsWith(QChar(0x2026)));
    QVERIFY(longLabel->text().size() < kLongName.size());
    QCOMPARE(longLabel->toolTip(), kLongName);
    // The row keeps the full name apart from the shortened label text; code that needs the name
    // must ask the row and not the label.
    QCOMPARE(list->rowAt(4)->name(), kLongName);
    QLabel* shortLabel = list->rowAt(1)->labelName();
    QCOMPARE(shortLabel->text(), QStringLiteral("P0"));
    // A name that fits gets no tool tip.
    QVERIFY(shortLabel->toolTip().isEmpty());
}

void WatermarkMenuTest::menu_retranslatedOnLanguageChange()
{
    WhaterMarkMenuDlg menu;
    menu.onLoadData(2);
    menu.show();
    WMCustomListWidget* list = menu.form()->listWidget;
    QCOMPARE(menu.form()->btnAMWaterMark->text(), QStringLiteral("Manage"));
    // The QTranslator destructor removes the object from the application, so a comparison that
    // fails and returns early does not leave a dangling translator.
    BracketTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // QApplication posts LanguageChange to its top-level widgets, so the texts change only when
    // the event queue is run.
    QCoreApplication::processEvents();
    QCOMPARE(menu.form()->btnAMWaterMark->text(), QStringLiteral("<Manage>"));
    QCOMPARE(list->rowAt(0)->name(), QStringLiteral("<No Watermark>"));
    // Name and label are checked separately because the row stores both, and updating one would
    // not update the other.
    QCOMPARE(list->rowAt(0)->labelName()->text(), QStringLiteral("<No Watermark>"));
    // The watermarks keep their own names and the chosen row stays chosen.
    QCOMPARE(list->rowAt(3)->name(), QStringLiteral("P2"));
    QCOMPARE(list->getCurDataIndex(), 2);
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    QCOMPARE(menu.form()->btnAMWaterMark->text(), QStringLiteral("Manage"));
    QCOMPARE(list->rowAt(0)->labelName()->text(), QStringLiteral("No Watermark"));
}

void WatermarkMenuTest::editList_oneKindCurrentChecked_data()
{
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<int>("current");
    // Store indexes expected in the list, in row order.
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("checked");
    QTest::newRow("pictures, current picture") << true << 2 << QList<int>{0, 2, 3} << 2;
    // The current mark, 4, is a text and has no row among the pictures, so the check falls back to
    // the first row, index 0.
    QTest::newRow("pictures, current text") << true << 4 << QList<int>{0, 2, 3} << 0;
    QTest::newRow("texts, current text") << false << 4 << QList<int>{1, 4} << 4;
    // With nothing current the first text is checked, and that is store index 1, not 0.
    QTest::newRow("texts, none current") << false << -1 << QList<int>{1, 4} << 1;
}

void WatermarkMenuTest::editList_oneKindCurrentChecked()
{
    QFETCH(bool, pictures);
    QFETCH(int, current);
    QFETCH(QList<int>, values);
    QFETCH(int, checked);
    // The list is told only the kind and takes the current mark from the store, so this must be
    // set before onEditUILoadData.
    WaterMarkDataManage::instance()->m_nCurIndex = current;
    WMCustomListWidget list;
    list.onEditUILoadData(pictures);
    // Comparing the counts first also keeps values.at(row) within its range.
    QCOMPARE(list.count(), values.size());
    for (int row = 0; row < list.count(); ++row) {
        QCOMPARE(list.rowAt(row)->cusData().toInt(), values.at(row));
        QCOMPARE(list.rowAt(row)->type(), 3);
    }
    QCOMPARE(list.getCurDataIndex(), checked);
    // The checked mark and Qt's current row are two separate states; after loading they must point
    // at the same row.
    QCOMPARE(list.rowAt(list.currentRow())->cusData().toInt(), checked);
}

void WatermarkMenuTest::editList_builtInsNeverRenamable()
{
    WMCustomListWidget pictures;
    pictures.onEditUILoadData(true);
    pictures.show();
    // Finds the rename button by its object name, so renaming btnEdit in the row breaks this
    // lookup.
    auto editShown = [](WhaterMarkMenuListItem* row) { return !row->findChild<QPushButton*>("btnEdit")->isHidden(); };
    QVERIFY(!editShown(pictures.rowAt(0))); // built-in picture, checked
    // P2 is the second picture. Choosing it has to show its rename button.
    pictures.rowAt(1)->setListItemClicked();
    QVERIFY(editShown(pictures.rowAt(1)));
    QVERIFY(!editShown(pictures.rowAt(0)));
    pictures.rowAt(0)->setListItemClicked();
    QVERIFY(!editShown(pictures.rowAt(0)));
    QVERIFY(!editShown(pictures.rowAt(1)));

    WMCustomListWidget texts;
    texts.onEditUILoadData(false);
    texts.show();
    QVERIFY(!editShown(texts.rowAt(0))); // built-in text
    // Row 1 is T4; row 0 holds T1, whose store index is 1.
    texts.rowAt(1)->setListItemClicked();
    QVERIFY(editShown(texts.rowAt(1)));
}

void WatermarkMenuTest::editList_renameInPlace()
{
    WMCustomListWidget list;
    list.onEditUILoadData(true);
    list.show();
    // setCurItemNameEditing takes no row, so the row to rename has to be chosen first.
    list.rowAt(1)->setListItemClicked();
    QSignalSpy renamed(&list, &WMCustomListWidget::sgWaterMarkNameChenged);
    list.setCurItemNameEditing();
    auto* edit = list.rowAt(1)->findChild<QLineEdit*>("NameEdit");
    QVERIFY(!edit->isHidden());
    QCOMPARE(edit->text(), QStringLiteral("P2"));
    QVERIFY(list.rowAt(1)->labelName()->isHidden());
    edit->setText(QStringLiteral("Logo"));
    // setText does not send editingFinished; QLineEdit does so on Return or when it loses focus.
    // Emitting it by hand stands in for both.
    emit edit->editingFinished();
    // Hiding the field can take its focus and finish the editing a second time, yet the rename may
    // be announced only once.
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(renamed.at(0).at(0).toString(), QStringLiteral("Logo"));
    QCOMPARE(list.rowAt(1)->name(), QStringLiteral("Logo"));
    QVERIFY(edit->isHidden());
    list.setCurItemText(QStringLiteral("Reset name"));
    QCOMPARE(list.rowAt(1)->labelName()->text(), QStringLiteral("Reset name"));
}

void WatermarkMenuTest::editList_removeChecksKeyboardMovedRow()
{
    WMCustomListWidget list;
    list.onEditUILoadData(true); // P0, P2, P3
    list.show();
    list.setFocus();
    list.rowAt(1)->setListItemClicked();
    QCOMPARE(list.currentRow(), 1);
    // The arrow key moves Qt's current row to P3 while the check stays on P2. This brings the two
    // states apart before the removal.
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(list.currentRow(), 2);
    QCOMPARE(list.getCurDataIndex(), 2);

    QSignalSpy chosen(&list, &WMCustomListWidget::sigPopViewListItemClicked);
    // The argument 2 is the store index of P2 and also the row of P3. That P2 goes shows it is not
    // taken as a row number.
    list.onRemoveItem(2);
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.rowAt(0)->cusData().toInt(), 0);
    // The remaining row keeps its old value 3; the removal does not renumber the rows.
    QCOMPARE(list.rowAt(1)->cusData().toInt(), 3); // the checked P2 went, P3 stayed
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(2).toInt(), -1);      // nothing left behind to keep
    // Which row is chosen next is left open; the list and its signal only have to agree on it.
    QCOMPARE(list.getCurDataIndex(), chosen.at(0).at(0).toInt());
}

QTEST_MAIN(WatermarkMenuTest)
#include "tst_watermarkmenu.moc"
