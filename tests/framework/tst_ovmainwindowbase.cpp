// The top-level window base: the title row lands as item 0 of a layout the
// derived form makes later, the hooks decide title, About, update and language
// changes, the application menu keeps added actions above Quit, and the
// window position is stored per object name.
#include "framework/framework.h"
#include "framework/ovmainwindowbase.h"
#include "framework/ovproductinfo.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Shaped like the application's window: its form sets the layout only after
// the base constructor has run.
class FixtureWindow : public OvMainWindowBase
{
    Q_OBJECT
public:
    // With withForm false no layout exists when the base set-up runs, so the base has to make one
    // itself. The member initialisers have already run when this body starts, so counts made by
    // hooks during construction are kept.
    explicit FixtureWindow(bool withForm = true)
        : OvMainWindowBase(nullptr)
    {
        // The name becomes the last part of the settings key, "Framework/WindowPos/FixtureWindow",
        // which windowPos() reads back. It has to be set before a position is saved or loaded.
        setObjectName(QStringLiteral("FixtureWindow"));
        if (withForm) {
            auto* layout = new QVBoxLayout(this);
            layout->setContentsMargins(0, 0, 0, 0);
            client = new QFrame(this);
            client->setObjectName(QStringLiteral("ovMainWindowClient"));
            layout->addWidget(client);
        }
        prefs = new QAction(QStringLiteral("Preferences"), this);
        appendStandardMenus(&bar);
        // Called from this constructor's body, so virtual hooks already reach the overrides below.
        // From the base constructor they could not, because this class would not exist yet.
        postCreateDerivedMainWindow(true, true, &bar);
    }

    QMenu* appMenu() const { return m_pAppMenu; }

    // Stays null when the fixture is built without a form.
    QFrame* client = nullptr;
    // A value member without a parent: it is destroyed before the base class part of the window,
    // while prefs, a child of the window, goes with the base.
    QMenuBar bar;
    QAction* prefs = nullptr;
    QString titleToUse;
    bool vetoAbout = false;
    bool vetoUpdate = false;
    bool vetoLanguage = false;
    int titleCalls = 0;
    int aboutCalls = 0;
    int updateCalls = 0;
    int skinCalls = 0;
    // Starts as a non-null dummy that is compared but not dereferenced. A null found later
    // therefore proves that the hook ran and was handed null.
    OvApplicationUpdate* updateArgument = reinterpret_cast<OvApplicationUpdate*>(1);
    QStringList languagesAsked;

    // Counts the notification and then lets the base do its real work, so the count does not
    // replace the behaviour under test.
    void on_changeSkin() override
    {
        ++skinCalls;
        OvMainWindowBase::on_changeSkin();
    }

protected:
    // An empty titleToUse returns false and leaves title alone, and the window then shows the
    // product name. True means that the text put into title is to be used.
    bool derivedProcGenerateWindowTitle(QString& title) override
    {
        ++titleCalls;
        if (titleToUse.isEmpty())
            return false;
        title = titleToUse;
        return true;
    }
    // True means that the hook has dealt with the request and the framework's own box must not
    // appear.
    bool derivedProcShowAboutDialog() override
    {
        ++aboutCalls;
        return vetoAbout;
    }
    bool derivedProcShowUpdateDialog(OvApplicationUpdate* update) override
    {
        ++updateCalls;
        updateArgument = update;
        return vetoUpdate;
    }
    // Records the language code asked for. True stops the change before anything is stored.
    bool doSomethingBeforeLanguageChanged(const QString& lang) override
    {
        languagesAsked << lang;
        return vetoLanguage;
    }
};

// Each private slot is a test, and a slot ending in _data supplies the rows for the slot of the
// same name. Boxes do not wait for a user: answers are queued before the call that opens the box,
// and the execution log is read afterwards.
class TstOvMainWindowBase : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the settings files stay available through a whole test
    // and are removed at the end.
    QTemporaryDir m_dir;

private slots:
    // Runs before each test function and each data row. The file name contains the function's
    // name, for example settings-quit_closesTheWindow.ini, so values stored by one function do not
    // reach another.
    void init()
    {
        OvTest::reset();
        OvTest::setSettingsFile(m_dir.filePath(QStringLiteral("settings-%1.ini").arg(QTest::currentTestFunction())));
        OvTest::setStrict(true); // an unexpected box fails the test instead of waiting
    }
    // QtTest calls this after a failed check too, so a test that returned early is still followed
    // by the reset.
    void cleanup() { OvTest::reset(); }

    void titleRow_isItemZeroOfTheLayoutMadeLater()
    {
        FixtureWindow window;
        auto* box = qobject_cast<QBoxLayout*>(window.layout());
        QVERIFY(box);
        QWidget* row = window.findChild<QWidget*>(QStringLiteral("ovTitleBar"));
        QVERIFY(row);
        // The form added client first, as item 0. Finding the row there and client at 1 shows that
        // the row was inserted in front, not appended.
        QCOMPARE(box->itemAt(0)->widget(), row);
        QCOMPARE(box->itemAt(1)->widget(), window.client);
        QVERIFY(row->findChild<QToolButton*>(QStringLiteral("ovMenuButton")));
        QVERIFY(row->findChild<QLabel*>(QStringLiteral("ovTitleLabel")));
        window.show();
        QVERIFY(row->isVisible());
        // Geometry is meaningful only after show() has activated the layout. bottom() is the last
        // pixel row inside the widget: a title row of height 30 at y 0 has bottom 29, and a client
        // directly under it has top 30.
        QVERIFY(row->geometry().bottom() <= window.client->geometry().top());

        // A second call leaves one row in place.
        window.postCreateDerivedMainWindow(true, true, &window.bar);
        QCOMPARE(box->itemAt(0)->widget(), row);
        // The row and the client; a second title row would make it 3.
        QCOMPARE(box->count(), 2);
    }

    void titleRow_getsALayoutWhenTheWindowHasNone()
    {
        FixtureWindow window(false);
        auto* box = qobject_cast<QBoxLayout*>(window.layout());
        QVERIFY(box);
        QCOMPARE(box->itemAt(0)->widget(), window.findChild<QWidget*>(QStringLiteral("ovTitleBar")));
    }

    void titleHook_decidesTheTitle_alsoOnLanguageChange()
    {
        FixtureWindow window;
        // The number of calls during construction is left open, which is why the later check
        // counts from a saved value.
        QVERIFY(window.titleCalls >= 1);
        const QString product = OvProductInfo::instance()->productName();
        // titleToUse was still empty during construction, so the hook returned false and the
        // product name was taken.
        QCOMPARE(window.windowTitle(), product);
        auto* label = window.findChild<QLabel*>(QStringLiteral("ovTitleLabel"));
        QCOMPARE(label->text(), product);

        window.titleToUse = QStringLiteral("Custom title");
        const int before = window.titleCalls;
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers before it returns and does not take ownership, so the event can live
        // on the stack and the results can be checked at once.
        QCoreApplication::sendEvent(&window, &change);
        QCOMPARE(window.titleCalls, before + 1);
        QCOMPARE(window.windowTitle(), QStringLiteral("Custom title"));
        // The label in the title row is a separate widget, so it has to follow the window title.
        QCOMPARE(label->text(), QStringLiteral("Custom title"));
    }

    void appMenu_orderAndAddedActionsAboveTheSeparator()
    {
        FixtureWindow window;
        QMenu* menu = window.appMenu();
        // A menu bar holds a menu through the menu's own action, so that action is what to look
        // for.
        QVERIFY(window.bar.actions().contains(menu->menuAction()));

        // The shipped product has one language and one skin: no submenus.
        QVERIFY(!menu->findChild<QMenu*>(QStringLiteral("ovLanguageMenu")));
        QVERIFY(!menu->findChild<QMenu*>(QStringLiteral("ovSkinMenu")));

        menu->addAction(window.prefs); // what the application does (QWidget::addAction)
        const QList<QAction*> actions = menu->actions();
        // Appending alone would leave the new action at index 3, below Quit. The expected order is
        // About, Preferences, separator, Quit, so the window must move it to index 1.
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions[0]->objectName(), QStringLiteral("ovAboutAction"));
        QCOMPARE(actions[1], window.prefs);
        QVERIFY(actions[2]->isSeparator());
        QCOMPARE(actions[3]->objectName(), QStringLiteral("ovQuitAction"));
        QVERIFY(actions[0]->text().contains(OvProductInfo::instance()->productName()));

        // The moved action still works from the menu.
        QSignalSpy triggered(window.prefs, &QAction::triggered);
        window.prefs->trigger();
        QCOMPARE(triggered.count(), 1);
    }

    void menuButton_popsUpTheMenuBarsMenus()
    {
        FixtureWindow window;
        // Added after the constructor has finished, so the popup has to show the menus the bar
        // holds at the time of the click.
        QMenu* fileMenu = window.bar.addMenu(QStringLiteral("File"));
        window.show();
        // click() runs the handler before it returns. The popup must open without blocking, or the
        // checks below would not be reached while it is visible.
        window.findChild<QToolButton*>(QStringLiteral("ovMenuButton"))->click();
        auto* popup = window.findChild<QMenu*>(QStringLiteral("ovMenuPopup"));
        QVERIFY(popup);
        QVERIFY(popup->isVisible());
        QVERIFY(popup->actions().contains(window.appMenu()->menuAction()));
        QVERIFY(popup->actions().contains(fileMenu->menuAction()));
        popup->hide();
    }

    void quit_closesTheWindow()
    {
        FixtureWindow window;
        // Shown first, since a window that was never shown would pass the final check without Quit
        // doing anything.
        window.show();
        window.appMenu()->findChild<QAction*>(QStringLiteral("ovQuitAction"))->trigger();
        QVERIFY(!window.isVisible());
    }

    void about_hookVetoesOrTheFrameworkBoxShows()
    {
        FixtureWindow window;
        window.vetoAbout = true;
        // Calls the request directly, and the menu action is used further down, so both ways in
        // are seen to reach the same hook.
        window.requestAbout();
        QCOMPARE(window.aboutCalls, 1);
        QVERIFY(OvTest::execLog().isEmpty());

        window.vetoAbout = false;
        Framework::setAboutIcnShow(false);
        // Has to be queued before the trigger, because the box runs inside it and strict mode
        // fails the test on a box without an answer.
        OvTest::queueAnswers({ QMessageBox::Ok });
        window.appMenu()->findChild<QAction*>(QStringLiteral("ovAboutAction"))->trigger();
        QCOMPARE(window.aboutCalls, 2);
        QCOMPARE(OvTest::execLog().size(), 1);
        OvTest::ExecRecord record = OvTest::execLog().constLast();
        QVERIFY(record.answered);
        QCOMPARE(record.objectName, QStringLiteral("ovAboutBox"));
        QVERIFY(record.text.contains(OvProductInfo::instance()->productVersion()));
        QVERIFY(record.text.contains(OvProductInfo::instance()->programVersion()));
        // With the About icon switched off the record holds icon code 0.
        QCOMPARE(record.icon, 0);

        QTemporaryDir resources;
        QVERIFY(QDir(resources.path()).mkpath(QStringLiteral("icons")));
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        // The application icon is looked up as icons/appicon.png below the resources path, so the
        // test builds that small tree itself.
        QVERIFY(icon.save(resources.filePath(QStringLiteral("icons/appicon.png"))));
        OvTest::setResourcesPath(resources.path());
        Framework::setAboutIcnShow(true);
        OvTest::queueAnswers({ QMessageBox::Ok });
        window.requestAbout();
        // Code 6 is the application icon, as in OvMessageBox::setIcon(6).
        QCOMPARE(OvTest::execLog().constLast().icon, 6);
    }

    void updateDialog_asksTheHookWithNoUpdater()
    {
        FixtureWindow window;
        window.vetoUpdate = true;
        window.requestUpdateDialog();
        QCOMPARE(window.updateCalls, 1);
        // Compared with the dummy start value 1, null shows that the hook was called without an
        // update object.
        QCOMPARE(window.updateArgument, nullptr);
        window.vetoUpdate = false;
        window.requestUpdateDialog();
        QCOMPARE(window.updateCalls, 2);
        // Covers both requests: with no updater present, the request that was not vetoed opens no
        // box either.
        QVERIFY(OvTest::execLog().isEmpty());
    }

    void languageAndSkinMenus_followTheProductFile()
    {
        // Must come before the windows are made, because their constructors build the menus from
        // the product data.
        OvTest::setProductFile(QStringLiteral(OV_FIXTURES "/product-fallback.json"));
        FixtureWindow window;
        // Takes no action itself; it shows that a skin change started in the first window arrives
        // here too.
        FixtureWindow other;
        QMenu* languages = window.appMenu()->findChild<QMenu*>(QStringLiteral("ovLanguageMenu"));
        QMenu* skins = window.appMenu()->findChild<QMenu*>(QStringLiteral("ovSkinMenu"));
        QVERIFY(languages);
        QVERIFY(skins);
        QCOMPARE(languages->actions().size(), 3);
        QCOMPARE(skins->actions().size(), 2);
        const QList<QAction*> top = window.appMenu()->actions();
        QCOMPARE(top.size(), 5); // About, Language, Skin, separator, Quit
        QVERIFY(top[3]->isSeparator());

        // A vetoed change stores nothing.
        window.vetoLanguage = true;
        languages->findChild<QAction*>(QStringLiteral("ovLanguage_de"))->trigger();
        // Comparing the whole list checks both the code handed over and that the hook was asked
        // exactly once.
        QCOMPARE(window.languagesAsked, QStringList{ QStringLiteral("de") });
        QVERIFY(!OvSettings::instance()->applicationParam(QStringLiteral("Framework/Language")).isValid());
        QCOMPARE(OvResourceMgr::currentLanguage(), QStringLiteral("en"));

        // Allowed: the change goes through (no translation here, so "en" is stored).
        window.vetoLanguage = false;
        languages->findChild<QAction*>(QStringLiteral("ovLanguage_de"))->trigger();
        // The hook is asked again for the same language, since the vetoed attempt changed nothing.
        QCOMPARE(window.languagesAsked.size(), 2);
        QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("Framework/Language")).toString(),
                 QStringLiteral("en"));

        // A skin chosen in one window re-polishes every window.
        skins->findChild<QAction*>(QStringLiteral("ovSkin_Classic"))->trigger();
        QCOMPARE(OvResourceMgr::currentSkin(), QStringLiteral("Classic"));
        QCOMPARE(window.skinCalls, 1);
        // One change gives one notification per window, and the second change below raises the
        // count to 2.
        QCOMPARE(other.skinCalls, 1);
        skins->findChild<QAction*>(QStringLiteral("ovSkin_Elegance"))->trigger();
        QCOMPARE(OvResourceMgr::currentSkin(), QStringLiteral("Elegance"));
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("ovTitleBar")));
        QCOMPARE(other.skinCalls, 2);
        QVERIFY(skins->findChild<QAction*>(QStringLiteral("ovSkin_Elegance"))->isChecked());
    }

    void customTitleContents_areShownButNotOwned()
    {
        // Both widgets start without a parent, and the test keeps ownership of them throughout.
        auto* strip = new QWidget;
        auto* replacement = new QWidget;
        {
            // The inner block makes the window die before strip is deleted. If the window had
            // deleted its contents, the delete after the block would free strip twice.
            FixtureWindow window;
            window.setCustomTitleContents(strip);
            QWidget* row = window.findChild<QWidget*>(QStringLiteral("ovTitleBar"));
            QVERIFY(row->isAncestorOf(strip));
            window.show();
            QVERIFY(strip->isVisible());

            window.setCustomTitleContents(replacement);
            // Setting new contents must take the old widget out of the row, or it would be
            // destroyed with the window.
            QVERIFY(!row->isAncestorOf(strip));
            QVERIFY(row->isAncestorOf(replacement));
            // The window is destroyed right after this, so its destructor must cope with contents
            // that are already gone.
            delete replacement; // the derived window deletes its strip first
        }
        delete strip;
    }

    void windowPos_data()
    {
        QTest::addColumn<bool>("store");
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<bool>("centre");
        // "stored" expects the saved point, "xy" the fallback point (7, 9), and "centre" the
        // middle of the primary screen. A saved point on screen beats both fallbacks; centring
        // beats x/y.
        QTest::addColumn<QString>("expect"); // "stored", "xy" or "centre"
        QTest::newRow("stored point on screen") << true << QPoint(120, 90) << false << "stored";
        QTest::newRow("stored point on screen wins over centre") << true << QPoint(33, 44) << true << "stored";
        QTest::newRow("stored point off screen, centre") << true << QPoint(-5000, -5000) << true << "centre";
        QTest::newRow("stored point off screen, x/y") << true << QPoint(-5000, 99999) << false << "xy";
        QTest::newRow("nothing stored, centre") << false << QPoint() << true << "centre";
        QTest::newRow("nothing stored, x/y") << false << QPoint() << false << "xy";
    }

    void windowPos()
    {
        QFETCH(bool, store);
        QFETCH(QPoint, stored);
        QFETCH(bool, centre);
        QFETCH(QString, expect);

        if (store) {
            // A separate window saves the point and is gone before the next one is made. The
            // second window can learn the point only through the settings, under the object name
            // both share.
            FixtureWindow first;
            first.move(stored);
            first.saveWindowPos();
            QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("Framework/WindowPos/FixtureWindow")).toPoint(),
                     stored);
        }
        FixtureWindow window;
        window.resize(300, 200);
        // 7 and 9 differ from the coordinates in the rows, so a position taken from the wrong
        // source cannot pass by chance.
        window.loadDefaultWindowPos(7, 9, centre);
        if (expect == QLatin1String("stored")) {
            QCOMPARE(window.pos(), stored);
        } else if (expect == QLatin1String("xy")) {
            QCOMPARE(window.pos(), QPoint(7, 9));
        } else {
            const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
            // Halving whole pixels may shift a centre by one. On a screen 800 wide the centre is
            // 399; a window 300 wide has centre 399 at x 250 and 398 at x 249.
            QVERIFY(qAbs(window.geometry().center().x() - screenCentre.x()) <= 1);
            QVERIFY(qAbs(window.geometry().center().y() - screenCentre.y()) <= 1);
        }
    }

    // The start-up order: placed while the form still has its small design size, then
    // grown to its contents, then shown. Centring the small size put the grown window
    // low and to the right; the centre must be that of the size it is shown with.
    void windowPos_centredWithTheSizeItIsShownWith_data()
    {
        QTest::addColumn<QSize>("shown");
        QTest::newRow("smaller than the screen") << QSize(700, 300);
        QTest::newRow("larger than the screen") << QSize(5000, 4000);
    }
    void windowPos_centredWithTheSizeItIsShownWith()
    {
        QFETCH(QSize, shown);
        FixtureWindow window;
        window.resize(94, 16);
        // Centring at this moment would be too early: on an area 800 wide, a width of 94 starts at
        // x 353, and growing to 700 from there puts the centre near 703 instead of 400.
        window.loadDefaultWindowPos(0, 0, true);
        // The client's minimum size forces the window to grow when it is adjusted, as real
        // contents would.
        window.client->setMinimumSize(shown);
        window.adjustSize();
        window.show();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The real screen width picks the branch, not the row's name, so the checks also fit an
        // unusually wide screen.
        if (shown.width() < area.width()) {
            // The frame is centred, as far as the window system has told its size.
            QVERIFY(qAbs(window.frameGeometry().center().x() - area.center().x()) <= 1);
            QVERIFY(qAbs(window.frameGeometry().center().y() - area.center().y()) <= 1);
        } else {
            // Never above or left of the work area: the title row stays reachable.
            QCOMPARE(window.pos(), area.topLeft());
        }
        // Later shows keep where the user put the window.
        window.hide();
        // A point away from both the centre and the corner, so centring again on the next show
        // would be noticed.
        window.move(area.topLeft() + QPoint(10, 20));
        window.show();
        QCOMPARE(window.pos(), area.topLeft() + QPoint(10, 20));
    }

    void setWindowFlags_typeRuleAndHide()
    {
        FixtureWindow window;
        window.show();
        window.setWindowFlags(Qt::WindowFlags::fromInt(0x08004003));
        QCOMPARE(window.windowType(), Qt::Dialog);
        // Changing the flags of a visible widget hides it, as in QWidget; a caller has to show the
        // window again.
        QVERIFY(!window.isVisible());
        // Only hints and no window type. The type must come out as Qt::Window, not stay Dialog
        // from the call before, and the hints must survive.
        window.setWindowFlags(Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
        QCOMPARE(window.windowType(), Qt::Window);
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void largeIconAndEventLoopFlag()
    {
        QTemporaryDir dir;
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::green);
        const QString path = dir.filePath(QStringLiteral("appicon.png"));
        QVERIFY(image.save(path));

        FixtureWindow window;
        // The missing file is tried first because the application icon is shared by the whole
        // process. Once the valid path has set it, the null state could no longer be checked.
        window.setLargeIcon(dir.filePath(QStringLiteral("missing.png")));
        QVERIFY(QGuiApplication::windowIcon().isNull());
        window.setLargeIcon(path);
        QVERIFY(!window.windowIcon().isNull());
        QVERIFY(!QGuiApplication::windowIcon().isNull());

        QVERIFY(!window.appEventLoopStarted());
        window.setAppEventLoopStarted();
        QVERIFY(window.appEventLoopStarted());
    }
};

// Both Q_OBJECT classes are defined in this source file, so their generated code has to be
// included after them.
QTEST_MAIN(TstOvMainWindowBase)
#include "tst_ovmainwindowbase.moc"
