// List pickers and menus: the popup rows' colours and check mark, the entry
// list with delete pictures, the passive-then-active menu window, the wheel
// that passes through, the menu icon style, and the checkable popup menu's
// exclusive buttons, signals and keyboard use.
#include "widgets/custommenu.h"
#include "widgets/customcombox.h"
#include "widgets/cusmenuitemiconstyle.h"
#include "widgets/ffmenu.h"
#include "widgets/nowheelcombobox.h"
#include "widgets/ovcomboboxviewitemdelegate.h"

#include "widgettestutil.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidgetAction>
#include <QtTest>

// Drives each picker and menu as a user would, with painted rows, mouse presses, keys and wheel
// events, and checks the resulting state, signals or pixels. Each case builds its own widgets, so
// the cases share nothing but the skin applied once in initTestCase. The delegate cases paint
// single rows into an image through paintRow, without a window. The FfMenu cases take their
// buttons from makeButtons. Cases that depend on focus or visibility first wait for the window to
// be active or exposed, and deletions are polled for because they may finish in a later turn of
// the event loop.
class CombosTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void delegate_rowColours_data();
    void delegate_rowColours();
    void delegate_checkOnlyOnCurrentRow();
    void delegate_sizeHintAndCheckPictures();

    void customCombox_entries();
    void customCombox_deleteOnlyEntry_hides();
    void customCombox_deleteLastOfThree_leavesNoCurrentRow();
    void customCombox_popupStaysOpenOnceAfterDelete();
    void customCombox_clickOnDeletePicture();
    void customCombox_keyboardAndIndexSignal();

    void customMenu_passiveFirstThenActive();
    void noWheelCombobox_wheelGoesToParent();
    void iconStyle_onlySmallIconSize();

    void ffMenu_exclusiveChecking();
    void ffMenu_signals();
    void ffMenu_keyboard();
    void ffMenu_clearAndRemove();
    void ffMenu_look();

private:
    // Paints one row into a 200 by 20 image, the delegate's default item size. The option carries
    // only the hover state, so whether the row is the current one has to come from the combo box
    // given to the delegate.
    static QImage paintRow(OvComboboxViewItemDelegate& d, QComboBox& combo, int row, bool hovered)
    {
        QImage img(200, 20, QImage::Format_ARGB32);
        // Starting transparent means a pixel the delegate leaves unpainted does not match any
        // opaque colour expected by the callers.
        img.fill(Qt::transparent);
        QPainter p(&img);
        QStyleOptionViewItem opt;
        opt.rect = QRect(0, 0, 200, 20);
        opt.state = QStyle::State_Enabled;
        if (hovered)
            opt.state |= QStyle::State_MouseOver;
        d.paint(&p, opt, combo.model()->index(row, 0));
        return img;
    }
    // The buttons have no parent until a menu takes them. They are checkable because the exclusive
    // group has nothing to switch otherwise.
    static QList<QAbstractButton*> makeButtons(const QStringList& names)
    {
        QList<QAbstractButton*> list;
        for (const QString& name : names) {
            auto* b = new QToolButton;
            b->setText(name);
            b->setObjectName(name);
            b->setCheckable(true);
            b->setFocusPolicy(Qt::StrongFocus);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            list.append(b);
        }
        return list;
    }
};

void CombosTest::initTestCase()
{
    // The delete picture that customCombox_entries checks for comes from this skin.
    WidgetTest::applyDefaultSkin();
}

void CombosTest::delegate_rowColours_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QColor>("background");
    // Row 0 is current because a combo box selects the first item added to it. The rows show that
    // the background follows hovering alone: current and other rows get the same colours.
    QTest::newRow("current, not hovered") << 0 << false << QColor(Qt::white);
    QTest::newRow("current, hovered") << 0 << true << QColor(0, 0, 255);
    QTest::newRow("other, hovered") << 2 << true << QColor(0, 0, 255);
    QTest::newRow("other, not hovered") << 2 << false << QColor(Qt::white);
}

void CombosTest::delegate_rowColours()
{
    QFETCH(int, row);
    QFETCH(bool, hovered);
    QFETCH(QColor, background);
    QComboBox combo;
    combo.addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    OvComboboxViewItemDelegate d(&combo);
    // The H colours are for a hovered row and the N colours for a normal one. They are far apart
    // so that text and background can be told from single pixels.
    d.setBacColorH(QColor(0, 0, 255));
    d.setBacColorN(Qt::white);
    d.setTextColorH(QColor(255, 255, 0));
    d.setTextColorN(QColor(255, 0, 0));
    const QImage img = paintRow(d, combo, row, hovered);
    // Two nearly opposite corners show that the background fills the whole row and not just the
    // area behind the text.
    QCOMPARE(img.pixelColor(2, 2), background);
    QCOMPARE(img.pixelColor(199, 19), background);
    // The text starts at the margin and takes the matching colour.
    bool hoverText = false, normalText = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 30; x < 200; ++x) {
            const QColor c = img.pixelColor(x, y);
            // Limits are used instead of equality because smoothed text edges blend into the
            // background. Yellow (255, 255, 0) meets the first test and red (255, 0, 0) the
            // second; a white background fails both on blue, and a blue one fails both on red.
            hoverText |= c.red() > 200 && c.green() > 200 && c.blue() < 80;
            normalText |= c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    QCOMPARE(hoverText, hovered);
    QCOMPARE(normalText, !hovered);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 28; ++x)
            QCOMPARE(img.pixelColor(x, y), background); // no check picture set: nothing left of the text
}

void CombosTest::delegate_checkOnlyOnCurrentRow()
{
    QComboBox combo;
    combo.addItems({QStringLiteral("One"), QStringLiteral("Two")});
    // Picks a row other than the default 0, so a check mark always drawn on the first row would be
    // noticed.
    combo.setCurrentIndex(1);
    OvComboboxViewItemDelegate d(&combo);
    // Both backgrounds are white, so hovering alone cannot change a pixel in the check strip.
    d.setBacColorN(Qt::white);
    d.setBacColorH(Qt::white);
    // The two picture paths are separated by "*": the first is for the normal row, the second for
    // the hovered one.
    d.setCheckImage(QStringLiteral(":/skins/Elegance/check_normal.png*:/skins/Elegance/check_hover.png"));
    // Looks at the 30 columns left of the text. An unpainted, transparent pixel counts as marked
    // too, so a "not marked" result also proves that the background was filled.
    auto stripMarked = [](const QImage& img) {
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                if (img.pixelColor(x, y) != QColor(Qt::white))
                    return true;
        return false;
    };
    QVERIFY(stripMarked(paintRow(d, combo, 1, false)));
    QVERIFY(!stripMarked(paintRow(d, combo, 0, false)));
    QVERIFY(!stripMarked(paintRow(d, combo, 0, true)));
    // The hovered current row uses the second (white) picture: invisible on white.
    QVERIFY(!stripMarked(paintRow(d, combo, 1, true)));
}

void CombosTest::delegate_sizeHintAndCheckPictures()
{
    QComboBox combo;
    combo.addItem(QStringLiteral("One"));
    OvComboboxViewItemDelegate d(&combo);
    QStyleOptionViewItem opt;
    QCOMPARE(d.sizeHint(opt, combo.model()->index(0, 0)), QSize(200, 20));
    // An invalid index takes no space, whatever the item size is set to.
    QCOMPARE(d.sizeHint(opt, QModelIndex()), QSize(0, 0));
    d.setItemHeight(28);
    d.setItemWidth(150);
    QCOMPARE(d.sizeHint(opt, combo.model()->index(0, 0)), QSize(150, 28));
    QCOMPARE(d.textColorH(), QColor(QStringLiteral("#ffffff")));
    QCOMPARE(d.bacColorH(), QColor(QStringLiteral("#008aff")));

    // One path alone is no pair of check pictures: nothing is drawn for it.
    combo.setCurrentIndex(0);
    d.setBacColorN(Qt::white);
    d.setCheckImage(QStringLiteral(":/skins/Elegance/check_normal.png"));
    const QImage img = paintRow(d, combo, 0, false);
    QCOMPARE(img.pixelColor(15, 10), QColor(Qt::white));
}

void CombosTest::customCombox_entries()
{
    CustomCombox combo;
    // An empty box is hidden. The first addText below shows it without any show() call, so callers
    // need not manage its visibility.
    QVERIFY(combo.isHidden());
    QCOMPARE(combo.listWidget()->objectName(), QStringLiteral("privateListWidget"));
    QVERIFY(!combo.listWidget()->deletedPixmap().isNull()); // from the skin
    combo.addText(QStringLiteral("/tmp/a.log"), 1);
    QVERIFY(!combo.isHidden());
    combo.addText(QStringLiteral("/tmp/b.png"), QStringLiteral("b"));
    QCOMPARE(combo.getAllText(), QStringList({QStringLiteral("/tmp/a.log"), QStringLiteral("/tmp/b.png")}));
    // The data keeps its own type for each entry, here an int and a string, in the same order as
    // the texts.
    QCOMPARE(combo.getAllTextData(), QList<QVariant>({1, QStringLiteral("b")}));
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.minimumContentsLength(), 20);
    QVERIFY(!combo.isEditable());
}

void CombosTest::customCombox_deleteOnlyEntry_hides()
{
    QWidget host;
    auto* combo = new CustomCombox(&host);
    combo->addText(QStringLiteral("only"), 7);
    // The host must be on screen, as isVisible is false for a child of a hidden window.
    host.show();
    QVERIFY(combo->isVisible());
    // Removing the only entry brings the box back to its empty state, which is hidden.
    combo->triggerRemoveItem(0);
    QTRY_VERIFY(combo->isHidden());
    QVERIFY(combo->getAllTextData().isEmpty());
    QVERIFY(combo->getAllText().isEmpty());
    QCOMPARE(combo->count(), 0);
}

void CombosTest::customCombox_deleteLastOfThree_leavesNoCurrentRow()
{
    CustomCombox combo;
    for (int i = 0; i < 3; ++i)
        combo.addText(QStringLiteral("entry %1").arg(i), i);
    combo.triggerRemoveItem(2);
    QTRY_COMPARE(combo.getAllText().size(), 2);
    QCOMPARE(combo.getAllTextData(), QList<QVariant>({0, 1}));
    // No row follows the deleted last one, so nothing becomes current; the selection does not fall
    // back to the row before it.
    QCOMPARE(combo.listWidget()->currentRow(), -1);
    QCOMPARE(combo.listWidget()->count(), 2);

    // Deleting a middle entry makes the next one current.
    combo.addText(QStringLiteral("entry 3"), 3);
    // The entries are now 0, 1 and 3. Deleting row 1 moves "entry 3" up into row 1, and that row
    // becomes current.
    combo.triggerRemoveItem(1);
    QTRY_COMPARE(combo.getAllText().size(), 2);
    QCOMPARE(combo.getAllText(), QStringList({QStringLiteral("entry 0"), QStringLiteral("entry 3")}));
    QCOMPARE(combo.listWidget()->currentRow(), 1);

    // A bad row removes nothing.
    combo.triggerRemoveItem(5);
    // A fixed wait is needed here: polling for an unchanged size would succeed at once, before a
    // late removal had its chance to happen.
    QTest::qWait(30);
    QCOMPARE(combo.getAllText().size(), 2);
}

void CombosTest::customCombox_popupStaysOpenOnceAfterDelete()
{
    QWidget host;
    auto* combo = new CustomCombox(&host);
    for (int i = 0; i < 3; ++i)
        combo->addText(QStringLiteral("entry %1").arg(i), i);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    // Deleting while the popup is open arms the exception checked below: one hidePopup call is
    // swallowed, so several entries can be deleted without opening the list again.
    combo->triggerRemoveItem(0);
    QTRY_COMPARE(combo->getAllText().size(), 2);
    combo->hidePopup(); // the click's own close: ignored once
    QVERIFY(combo->view()->isVisible());
    // -1 means that no removal is waiting any more.
    QCOMPARE(combo->pendingRemoveRow(), -1);
    // The exception is used up by the first call, so this one closes the popup. If it lasted
    // longer, the list could not be closed.
    combo->hidePopup();
    QTRY_VERIFY(!combo->view()->isVisible());
}

void CombosTest::customCombox_clickOnDeletePicture()
{
    QWidget host;
    host.resize(400, 60);
    auto* combo = new CustomCombox(&host);
    combo->resize(380, 28);
    for (int i = 0; i < 3; ++i)
        combo->addText(QStringLiteral("/home/user/attachment-%1.png").arg(i), i);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(combo->getLeftIndent() >= 0); // learnt at the first paint
    WidgetTest::shot(&host, QStringLiteral("customcombox"));
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    WidgetTest::shot(view->window(), QStringLiteral("customcombox_popup"));

    QStyleOptionViewItem opt;
    // The picture's place is computed from the row's rectangle, so the option gets the real
    // on-screen rectangle of row 1.
    opt.rect = view->visualRect(view->model()->index(1, 0));
    auto* delegate = qobject_cast<PrivateListWidgetDelegate*>(view->itemDelegate());
    QVERIFY(delegate);
    const QRect pic = delegate->deletePixRect(opt, nullptr);
    QVERIFY(pic.isValid());
    // A click beside the picture deletes nothing.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(opt.rect.right() - 5, opt.rect.center().y()));
    // Gives a wrongly started deletion time to finish before the entries are counted.
    QTest::qWait(30);
    QCOMPARE(combo->getAllText().size(), 3);
    // Only a press is sent, with no release, so the deletion has to start on the press.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, pic.center());
    QTRY_COMPARE(combo->getAllText().size(), 2);
    // The data shows that row 1 itself went, and not the current row or the last one.
    QCOMPARE(combo->getAllTextData(), QList<QVariant>({0, 2}));
}

void CombosTest::customCombox_keyboardAndIndexSignal()
{
    QWidget host;
    auto* combo = new CustomCombox(&host);
    for (int i = 0; i < 3; ++i)
        combo->addText(QStringLiteral("entry %1").arg(i), i);
    host.show();
    host.activateWindow();
    // Key events and focus need an active window; without this wait the result would depend on the
    // window system's timing.
    QVERIFY(QTest::qWaitForWindowActive(&host));
    combo->setFocus();
    QCOMPARE(combo->currentIndex(), 0);
    // Created after the entries are added, so the selection of the first one is not counted.
    QSignalSpy spy(combo, &QComboBox::currentIndexChanged);
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
    QTest::keyClick(combo, Qt::Key_End);
    QCOMPARE(combo->currentIndex(), 2);
    QCOMPARE(spy.last().at(0).toInt(), 2);
}

void CombosTest::customMenu_passiveFirstThenActive()
{
    // Runs the same steps for both constructors, as each of them has to set up the passive state.
    for (int ctor = 0; ctor < 2; ++ctor) {
        CustomMenu* menu = ctor ? new CustomMenu(QStringLiteral("Sizes"), nullptr) : new CustomMenu(nullptr);
        menu->addAction(QStringLiteral("1920 x 1080"));
        // The properties are already set before the menu is first shown, since a window's way of
        // opening is decided by then.
        QVERIFY(menu->property("ovNoActivate").toBool());
        QVERIFY(menu->property("ovSticky").toBool());

        menu->popup(QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(menu->property("ovNoActivate").toBool()); // the first showing stays passive
        if (!ctor)
            WidgetTest::shot(menu, QStringLiteral("custommenu"));
        menu->hide();
        // Hiding after the first showing leaves the menu passive. Over the whole sequence
        // ovNoActivate reads true until the second showing, false during it, and true again once
        // hidden.
        QVERIFY(menu->property("ovNoActivate").toBool());

        menu->popup(QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(!menu->property("ovNoActivate").toBool()); // later ones may take the keyboard
        menu->hide();
        QVERIFY(menu->property("ovNoActivate").toBool()); // and give it back on hide
        // Each pass needs a fresh menu because the first showing differs from later ones, and
        // without a parent nothing else deletes it.
        delete menu;
    }
}

void CombosTest::noWheelCombobox_wheelGoesToParent()
{
    QWidget parent;
    auto* combo = new NoWheelCombobox(&parent);
    // A plain box serves as the control: it shows that the same event does change a selection, so
    // the unchanged index of the other box means something.
    auto* plain = new QComboBox(&parent);
    for (QComboBox* c : {static_cast<QComboBox*>(combo), plain})
        c->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // Without focus the box cannot receive the wheel by way of having been clicked or tabbed to.
    QCOMPARE(combo->focusPolicy(), Qt::NoFocus);
    auto wheelOn = [](QWidget* w) {
        const QPointF pos(5, 5);
        // An angle of -120 is one notch downwards on an ordinary wheel, enough to move the plain
        // box from index 0 to 1.
        QWheelEvent wheel(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &wheel);
        return wheel.isAccepted();
    };
    // Left unaccepted, the wheel travels on to the container.
    QVERIFY(!wheelOn(combo));
    QCOMPARE(combo->currentIndex(), 0);
    // What a plain combo box would do with it.
    QVERIFY(wheelOn(plain));
    QCOMPARE(plain->currentIndex(), 1);
}

void CombosTest::iconStyle_onlySmallIconSize()
{
    CusMenuItemIconStyle style;
    QCOMPARE(style.pixelMetric(QStyle::PM_SmallIconSize), 18);
    style.SetCustomSize(24);
    QCOMPARE(style.pixelMetric(QStyle::PM_SmallIconSize), 24);
    // Serves as the reference: the other metrics must equal the common style's, both before and
    // after a custom size would matter to them.
    QCommonStyle common;
    for (auto metric : {QStyle::PM_LargeIconSize, QStyle::PM_ToolBarIconSize, QStyle::PM_ButtonMargin,
                        QStyle::PM_MenuHMargin})
        QCOMPARE(style.pixelMetric(metric), common.pixelMetric(metric));
}

void CombosTest::ffMenu_exclusiveChecking()
{
    FfMenu menu;
    const QList<QAbstractButton*> buttons = makeButtons({"Video", "Audio", "Webcam"});
    menu.addButtons(buttons);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QVERIFY(menu.buttonGroup()->exclusive());
    // The layout starts with an empty spacer, then the buttons in order.
    QVERIFY(menu.buttonLayout()->itemAt(0)->spacerItem());
    // The spacer at position 0 shifts the buttons by one, so button i sits at layout position i +
    // 1.
    QCOMPARE(menu.buttonLayout()->itemAt(1)->widget(), buttons[0]);
    QCOMPARE(menu.buttonLayout()->itemAt(3)->widget(), buttons[2]);

    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QVERIFY(buttons[0]->isChecked());
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    QVERIFY(buttons[2]->isChecked());
    QVERIFY(!buttons[0]->isChecked());
    // Clicking the checked one keeps it checked (exclusive group).
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    QVERIFY(buttons[2]->isChecked());
}

void CombosTest::ffMenu_signals()
{
    FfMenu menu;
    const QList<QAbstractButton*> buttons = makeButtons({"A", "B"});
    menu.addButtons(buttons);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QList<QAbstractButton*> clicked;
    connect(&menu, &FfMenu::buttonClicked, this, [&](QAbstractButton* b) { clicked.append(b); });
    QSignalSpy manage(&menu, &FfMenu::manageClicked);
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    QCOMPARE(clicked, QList<QAbstractButton*>({buttons[1]}));
    QCOMPARE(manage.size(), 0);
    QTest::mouseClick(menu.managerButton(), Qt::LeftButton);
    QCOMPARE(manage.size(), 1);
    // Still 1: the manager button is not part of the group, so its click must not be reported as
    // an entry's.
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(menu.managerButton()->text(), QStringLiteral("Manage"));
    QCOMPARE(menu.managerButton()->focusPolicy(), Qt::NoFocus);
}

void CombosTest::ffMenu_keyboard()
{
    FfMenu menu;
    const QList<QAbstractButton*> buttons = makeButtons({"One", "Two", "Three"});
    menu.addButtons(buttons);
    menu.show();
    menu.activateWindow();
    // The window has to be active before setFocus, or the button would not really get the keyboard
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(&menu));
    QList<QAbstractButton*> clicked;
    connect(&menu, &FfMenu::buttonClicked, this, [&](QAbstractButton* b) { clicked.append(b); });
    buttons[1]->setFocus();
    // Space on a focused button counts as a click, so it goes the same way as the mouse: the
    // button is checked and buttonClicked is sent.
    QTest::keyClick(buttons[1], Qt::Key_Space);
    QCOMPARE(clicked, QList<QAbstractButton*>({buttons[1]}));
    QVERIFY(buttons[1]->isChecked());
    buttons[2]->setFocus();
    QTest::keyClick(buttons[2], Qt::Key_Space);
    QVERIFY(buttons[2]->isChecked());
    QVERIFY(!buttons[1]->isChecked());
    QCOMPARE(clicked.size(), 2);
}

void CombosTest::ffMenu_clearAndRemove()
{
    FfMenu menu;
    const QList<QAbstractButton*> buttons = makeButtons({"One", "Two"});
    menu.addButtons(buttons);

    menu.clearButtonChecked(); // nothing checked: stays exclusive
    QVERIFY(menu.buttonGroup()->exclusive());
    QVERIFY(!menu.buttonGroup()->checkedButton());

    buttons[0]->setChecked(true);
    // An exclusive group ignores an attempt to uncheck its checked button, so clearing works only
    // with exclusivity switched off. The checks that follow make sure it is switched on again.
    menu.clearButtonChecked();
    QVERIFY(!buttons[0]->isChecked());
    QVERIFY(!menu.buttonGroup()->checkedButton());
    QVERIFY(menu.buttonGroup()->exclusive());
    buttons[1]->setChecked(true);
    buttons[0]->setChecked(true);
    QVERIFY(!buttons[1]->isChecked()); // still exclusive afterwards

    auto* header = new QFrame;
    menu.addFrame(header);
    // Position 3 comes after the spacer at 0 and the two buttons at 1 and 2: frames are appended
    // in the same layout.
    QCOMPARE(menu.buttonLayout()->indexOf(header), 3);
    // The cast only gives the pointer the type that contains() compares with; the result is not
    // dereferenced, as a frame is no button.
    QVERIFY(!menu.buttonGroup()->buttons().contains(reinterpret_cast<QAbstractButton*>(header)));
    QPointer<QFrame> headerGuard(header);
    // The guard is null right after the call, with no event loop in between, so the frame is
    // deleted at once. Callers must not use the pointer afterwards.
    menu.removeFrame(header);
    QVERIFY(headerGuard.isNull());

    QPointer<QAbstractButton> guard(buttons[0]);
    // Buttons are deleted at once too, which leaves buttons[0] in the list dangling. The remaining
    // button closes the gap and moves from position 2 to 1.
    menu.removeButton(buttons[0]);
    QVERIFY(guard.isNull());
    QCOMPARE(menu.buttonGroup()->buttons().size(), 1);
    QCOMPARE(menu.buttonLayout()->indexOf(buttons[1]), 1);

    menu.setManagerBtnVisable(false);
    // The menu is not shown in this case, so isVisible would be false either way; isHidden tells
    // the button's own setting.
    QVERIFY(menu.managerButton()->isHidden());
    menu.setManagerBtnVisable(true);
    QVERIFY(!menu.managerButton()->isHidden());
}

void CombosTest::ffMenu_look()
{
    CustomMenu popup;
    auto* menu = new FfMenu;
    menu->setMinimumHeight(150); // the owner sizes the menu to its entries
    const QList<QAbstractButton*> buttons = makeButtons({"Full Screen", "Region", "Window"});
    menu->addButtons(buttons);
    buttons[1]->setChecked(true);
    auto* action = new QWidgetAction(&popup);
    // The action takes ownership of the menu and itself belongs to the popup, so all of them are
    // freed with the popup and the menu must not be deleted here.
    action->setDefaultWidget(menu);
    popup.addAction(action);
    popup.popup(QPoint(20, 20));
    QTRY_VERIFY(menu->isVisible());
    // The choice made before the menu was embedded survives being placed in the popup and shown.
    QVERIFY(buttons[1]->isChecked());
    // The scroll area is found by its object name, so renaming it breaks this lookup. Entries are
    // only meant to scroll up and down.
    QCOMPARE(menu->findChild<QScrollArea*>(QStringLiteral("scrollArea"))->horizontalScrollBarPolicy(),
             Qt::ScrollBarAlwaysOff);
    WidgetTest::shot(&popup, QStringLiteral("ffmenu"));
}

QTEST_MAIN(CombosTest)
#include "tst_comboboxes.moc"
