/*
 * Gives a main window its own title row, an application menu with language and skin choices, a
 * remembered position and hooks for derived windows. The constructor builds the menu and a hidden
 * title row; the derived window then sets its layout and calls postCreateDerivedMainWindow, which
 * places the row on top and settles the title. A LanguageChange event renews the texts, while a
 * skin choice calls on_changeSkin on each live window. Check marks are read back from
 * OvResourceMgr instead of being trusted to the click.
 */
#include "framework/ovmainwindowbase.h"

#include "framework/framework.h"
#include "framework/ovframeworklog.h"
#include "framework/ovmessagebox.h"
#include "framework/ovproductinfo.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovsettings.h"
#include "framework/ovwindowframe.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

namespace {

// Keeps actions added to the application menu above its separator (only Quit stays
// below it).
class AppMenuOrder : public QObject
{
public:
    AppMenuOrder(QMenu* menu, QAction* separator, QAction* quit)
        : QObject(menu), m_menu(menu), m_separator(separator), m_quit(quit)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_menu && event->type() == QEvent::ActionAdded) {
            QAction* action = static_cast<QActionEvent*>(event)->action();
            const QList<QAction*> actions = m_menu->actions();
            const qsizetype separatorAt = actions.indexOf(m_separator);
            // With About, separator, Quit in the menu, a new action lands at index 3, behind the
            // separator at 1, and is moved to give About, new, separator, Quit. The insertion
            // sends a second ActionAdded, but the action is then above the separator, so the
            // filter does not loop.
            if (separatorAt >= 0 && actions.indexOf(action) > separatorAt && action != m_quit) {
                m_menu->removeAction(action);
                m_menu->insertAction(m_separator, action); // handled by the menu as a new add
                // Swallows the first event, because the menu has already handled the add caused by
                // insertAction.
                return true;
            }
        }
        return false;
    }

private:
    QMenu* m_menu;
    QAction* m_separator;
    QAction* m_quit;
};

const char kWindowPosGroup[] = "Framework/WindowPos/";

// Every live main window, for the Skin menu's re-polish of all of them.
QList<OvMainWindowBase*>& liveWindows()
{
    static QList<OvMainWindowBase*> windows;
    return windows;
}

QString languageDisplayName(const QString& lang)
{
    QString name = QLocale(lang).nativeLanguageName();
    // Must come before name[0], which needs at least one character. A name such as "français"
    // becomes "Français", to match the other menu entries.
    if (name.isEmpty())
        return lang;
    name[0] = name[0].toUpper();
    return name;
}

void repolishTree(QWidget* root)
{
    QList<QWidget*> tree = root->findChildren<QWidget*>();
    tree.prepend(root);
    // Style sheet rules are matched when a widget is polished, so a new skin reaches existing
    // widgets only by doing that again.
    for (QWidget* w : tree) {
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
    root->update();
}

} // namespace

OvMainWindowBase::OvMainWindowBase(QWidget* parent, Qt::WindowFlags f)
    : QWidget(parent, OvWindowFrame::withType(f, Qt::Window))
{
    // Entered here and removed in the destructor, so that chooseSkin never walks over a destroyed
    // window.
    liveWindows().append(this);

    m_titleRow = new QWidget(this);
    m_titleRow->setObjectName(QStringLiteral("ovTitleBar"));
    m_titleRow->setAttribute(Qt::WA_StyledBackground, true); // lets the skin paint the row
    auto* row = new QHBoxLayout(m_titleRow);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(6);

    m_menuButton = new QToolButton(m_titleRow);
    m_menuButton->setObjectName(QStringLiteral("ovMenuButton"));
    m_menuButton->setText(QString(QChar(0x2630))); // the "menu" trigram
    m_menuButton->setAutoRaise(true);
    connect(m_menuButton, &QToolButton::clicked, this, &OvMainWindowBase::popUpMenus);
    row->addWidget(m_menuButton);

    m_titleLabel = new QLabel(m_titleRow);
    m_titleLabel->setObjectName(QStringLiteral("ovTitleLabel"));
    row->addWidget(m_titleLabel);
    row->addStretch(1);

    m_customLayout = new QHBoxLayout;
    m_customLayout->setContentsMargins(0, 0, 0, 0);
    row->addLayout(m_customLayout);

    // The derived form usually sets the window's layout after this
    // constructor; the row waits hidden for postCreateDerivedMainWindow.
    m_titleRow->hide();

    // Has to run before retranslate(), which writes into the actions and menus made here.
    buildAppMenu();
    retranslate();
    // The derived object does not exist yet, so the plain product name is used; updateTitle() asks
    // the derived window later.
    const QString title = OvProductInfo::instance()->productName();
    setWindowTitle(title);
    m_titleLabel->setText(title);
}

OvMainWindowBase::~OvMainWindowBase()
{
    liveWindows().removeAll(this);
}

void OvMainWindowBase::buildAppMenu()
{
    const OvProductInfo* product = OvProductInfo::instance();

    m_pAppMenu = new QMenu(this);
    m_pAppMenu->setObjectName(QStringLiteral("ovAppMenu"));

    // Created without text. retranslate() fills it in, both now and after a language change.
    m_aboutAction = m_pAppMenu->addAction(QString());
    m_aboutAction->setObjectName(QStringLiteral("ovAboutAction"));
    m_aboutAction->setMenuRole(QAction::AboutRole);
    connect(m_aboutAction, &QAction::triggered, this, &OvMainWindowBase::requestAbout);

    const QStringList languages = product->languages();
    // A single language offers no choice, so no submenu is made; later code tests the menu and
    // group pointers for that reason.
    if (languages.size() > 1) {
        m_languageMenu = m_pAppMenu->addMenu(QString());
        m_languageMenu->setObjectName(QStringLiteral("ovLanguageMenu"));
        // The group is exclusive by default, so checking one language unchecks the others.
        m_languageGroup = new QActionGroup(m_languageMenu);
        for (const QString& lang : languages) {
            QAction* action = m_languageMenu->addAction(languageDisplayName(lang));
            action->setObjectName(QStringLiteral("ovLanguage_") + lang);
            action->setData(lang);
            action->setCheckable(true);
            m_languageGroup->addAction(action);
            // Connected to triggered, not toggled: setChecked() in syncMenuChecks() does not emit
            // triggered, so syncing the marks cannot start another language change.
            connect(action, &QAction::triggered, this, [this, lang] { chooseLanguage(lang); });
        }
    }

    const QStringList skins = product->skins();
    if (skins.size() > 1) {
        m_skinMenu = m_pAppMenu->addMenu(QString());
        m_skinMenu->setObjectName(QStringLiteral("ovSkinMenu"));
        m_skinGroup = new QActionGroup(m_skinMenu);
        for (const QString& skin : skins) {
            QAction* action = m_skinMenu->addAction(skin);
            action->setObjectName(QStringLiteral("ovSkin_") + skin);
            action->setData(skin);
            action->setCheckable(true);
            m_skinGroup->addAction(action);
            connect(action, &QAction::triggered, this, [this, skin] { chooseSkin(skin); });
        }
    }

    m_separator = m_pAppMenu->addSeparator();
    m_quitAction = m_pAppMenu->addAction(QString());
    m_quitAction->setObjectName(QStringLiteral("ovQuitAction"));
    m_quitAction->setMenuRole(QAction::QuitRole);
    // Quit goes through close(), so the window's close handling runs and can still refuse.
    connect(m_quitAction, &QAction::triggered, this, &QWidget::close);

    // The language or skin may have changed elsewhere since the menu was last open, so the marks
    // are refreshed each time it opens.
    connect(m_pAppMenu, &QMenu::aboutToShow, this, &OvMainWindowBase::syncMenuChecks);
    syncMenuChecks();
    // Actions the derived window adds go above the separator. The menu has a filter of
    // its own: a derived window's eventFilter need not pass events on to this class.
    m_pAppMenu->installEventFilter(new AppMenuOrder(m_pAppMenu, m_separator, m_quitAction));
}

void OvMainWindowBase::retranslate()
{
    const QString product = OvProductInfo::instance()->productName();
    m_pAppMenu->setTitle(product);
    m_aboutAction->setText(tr("About %1").arg(product));
    if (m_languageMenu)
        m_languageMenu->setTitle(tr("Language"));
    if (m_skinMenu)
        m_skinMenu->setTitle(tr("Skin"));
    m_quitAction->setText(tr("Quit"));
    m_menuButton->setToolTip(tr("Menu"));
}

void OvMainWindowBase::updateTitle()
{
    QString title = OvProductInfo::instance()->productName();
    // The hook works on a copy: if it edits the string but returns false, the product name still
    // stands.
    QString proposed = title;
    if (derivedProcGenerateWindowTitle(proposed))
        title = proposed;
    setWindowTitle(title);
    m_titleLabel->setText(title);
}

void OvMainWindowBase::syncMenuChecks()
{
    if (m_languageGroup) {
        const QString current = OvResourceMgr::currentLanguage();
        for (QAction* action : m_languageGroup->actions())
            action->setChecked(action->data().toString() == current);
    }
    if (m_skinGroup) {
        const QString current = OvResourceMgr::currentSkin();
        for (QAction* action : m_skinGroup->actions())
            action->setChecked(action->data().toString() == current);
    }
}

void OvMainWindowBase::setWindowFlags(Qt::WindowFlags f)
{
    QWidget::setWindowFlags(OvWindowFrame::withType(f, Qt::Window));
}

void OvMainWindowBase::appendStandardMenus(QMenuBar* bar)
{
    if (bar)
        bar->addMenu(m_pAppMenu);
}

// Call this after the derived window has set its layout, because the title row goes into the
// layout found then. The bar is remembered for popUpMenus() and may be null.
void OvMainWindowBase::postCreateDerivedMainWindow(bool, bool, QMenuBar* bar)
{
    m_menuBar = bar;
    insertTitleRow();
    updateTitle();
}

void OvMainWindowBase::insertTitleRow()
{
    QLayout* top = layout();
    if (!top) {
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        top = box;
    }
    auto* box = qobject_cast<QBoxLayout*>(top);
    // In a grid or form layout there is no row to insert at the top. The title row stays hidden
    // and the window works without it.
    if (!box) {
        OvFrameworkLog::write(QStringLiteral("title row: the layout of %1 is no box layout").arg(objectName()));
        return;
    }
    // indexOf() gives -1 for a row not yet placed, so a missing and a misplaced row both go to
    // position 0. A repeated call finds it at 0 and moves nothing.
    if (box->indexOf(m_titleRow) != 0) {
        box->removeWidget(m_titleRow);
        box->insertWidget(0, m_titleRow);
    }
    m_titleRow->show();
}

namespace {

// The skin styles the title row's menu and every menu under it as the window's own
// (QMenu[ovTitleMenu="true"]); a menu polished before it was marked is polished again.
void markTitleMenus(QMenu* menu)
{
    // The mark makes sure a menu is polished again only once. The submenus are visited regardless,
    // so one added since the last call is still marked.
    if (!menu->property("ovTitleMenu").toBool()) {
        menu->setProperty("ovTitleMenu", true);
        menu->style()->unpolish(menu);
        menu->style()->polish(menu);
    }
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu())
            markTitleMenus(sub);
    }
}

} // namespace

void OvMainWindowBase::popUpMenus()
{
    // The popup is found again by its name and reused, so repeated clicks do not pile up menus
    // under the window.
    auto* popup = findChild<QMenu*>(QStringLiteral("ovMenuPopup"), Qt::FindDirectChildrenOnly);
    if (!popup) {
        popup = new QMenu(this);
        popup->setObjectName(QStringLiteral("ovMenuPopup"));
    }
    // clear() deletes only actions the popup itself owns; those borrowed from the menu bar and the
    // application menu survive.
    popup->clear();
    if (m_menuBar)
        popup->addActions(m_menuBar->actions());
    // appendStandardMenus() may already have put the application menu in the bar; the test keeps
    // it from appearing twice.
    if (!popup->actions().contains(m_pAppMenu->menuAction()))
        popup->addAction(m_pAppMenu->menuAction());
    markTitleMenus(popup);
    popup->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

// Null empties the slot. A replaced widget is left hidden and without a parent, so its deletion is
// up to the caller.
void OvMainWindowBase::setCustomTitleContents(QWidget* widget)
{
    if (m_customContents && m_customContents != widget) {
        m_customLayout->removeWidget(m_customContents);
        m_customContents->hide();
        m_customContents->setParent(nullptr); // never owned here
    }
    m_customContents = widget;
    if (widget && m_customLayout->indexOf(widget) < 0) {
        m_customLayout->addWidget(widget);
        widget->show();
    }
}

void OvMainWindowBase::setLargeIcon(const QString& path)
{
    // An unreadable file leaves the present icons in place instead of replacing them with an empty
    // one.
    if (!QFileInfo(path).isReadable()) {
        OvFrameworkLog::write(QStringLiteral("icon %1 cannot be read").arg(path));
        return;
    }
    const QIcon icon(path);
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
}

QString OvMainWindowBase::windowPosKey() const
{
    // An object name "mainWin" gives "Framework/WindowPos/mainWin". The name must therefore be the
    // same when loading and saving, and unnamed windows of one class share a position.
    const QString name = objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName();
    return QLatin1String(kWindowPosGroup) + name;
}

void OvMainWindowBase::loadDefaultWindowPos(int x, int y, bool centre)
{
    m_centreOnFirstShow = false;
    const QVariant stored = OvSettings::instance()->applicationParam(windowPosKey());
    if (stored.isValid()) {
        const QPoint pos = stored.toPoint();
        // A stored point can lie on a screen that is no longer connected. It is then ignored, so
        // the window does not open out of sight.
        if (QGuiApplication::screenAt(pos)) {
            move(pos);
            return;
        }
    }
    if (centre && QGuiApplication::primaryScreen()) {
        centreOnScreen();
        // Before the first show the size and frame may not be final, so showEvent() centres once
        // more.
        m_centreOnFirstShow = !isVisible();
        return;
    }
    move(x, y);
}

void OvMainWindowBase::centreOnScreen()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Before the first show the size is still the size hint; the frame counts as far
    // as the window system has told its size.
    QSize size = testAttribute(Qt::WA_Resized) || !sizeHint().isValid() ? this->size() : sizeHint();
    // Adds the frame's share: a client area of 800x600 in a frame of 816x639 adds 16x39. Without a
    // known frame it adds nothing.
    size += frameGeometry().size() - geometry().size();
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(area.center());
    // On an area 1000 wide starting at 0, a frame 1200 wide would begin at -100; it is held at 0
    // so that the left and top edges stay reachable.
    move(qMax(frame.left(), area.left()), qMax(frame.top(), area.top()));
}

void OvMainWindowBase::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_centreOnFirstShow) {
        // Cleared at once, so hiding and showing the window later does not undo a move by the
        // user.
        m_centreOnFirstShow = false;
        centreOnScreen();
    }
}

void OvMainWindowBase::saveWindowPos()
{
    // pos() includes the window frame, as does the move() in loadDefaultWindowPos, so the position
    // does not drift from one start to the next.
    OvSettings::instance()->setApplicationParam(windowPosKey(), pos());
}

void OvMainWindowBase::setAppEventLoopStarted()
{
    m_eventLoopStarted = true;
}

bool OvMainWindowBase::appEventLoopStarted() const
{
    return m_eventLoopStarted;
}

void OvMainWindowBase::on_changeSkin()
{
    repolishTree(this);
}

void OvMainWindowBase::requestAbout()
{
    // True means the derived window has shown a dialog of its own, and the standard box is
    // skipped.
    if (derivedProcShowAboutDialog())
        return;
    const OvProductInfo* product = OvProductInfo::instance();
    OvMessageBox box(this);
    box.setObjectName(QStringLiteral("ovAboutBox"));
    box.setMsgTitle(tr("About %1").arg(product->productName()));
    box.setLabelInfo(tr("%1\nVersion %2 (%3)")
                         .arg(product->productName(), product->productVersion(), product->programVersion()));
    box.setIcon(Framework::aboutIcnShow() ? 6 : 0);
    box.exec();
}

void OvMainWindowBase::requestUpdateDialog()
{
    if (derivedProcShowUpdateDialog(nullptr))
        return;
    // There is no updater, so there is no update dialog to open.
    OvFrameworkLog::write(QStringLiteral("update dialog: no updater"));
}

void OvMainWindowBase::chooseLanguage(const QString& lang)
{
    // The hook is asked only for a real change, and returning true from it stops the change.
    if (lang != OvResourceMgr::currentLanguage() && !doSomethingBeforeLanguageChanged(lang))
        OvResourceMgr::setCurrentLanguage(lang);
    // The click has already moved the check mark. This puts it back on the language in force when
    // the change was refused.
    syncMenuChecks();
}

void OvMainWindowBase::chooseSkin(const QString& skin)
{
    OvResourceMgr::setCurrentSkin(skin);
    // Works on a copy with guarded pointers, because on_changeSkin() may create or destroy
    // windows, which alters the live list during the loop.
    QList<QPointer<OvMainWindowBase>> windows;
    for (OvMainWindowBase* w : liveWindows())
        windows << w;
    for (const QPointer<OvMainWindowBase>& w : windows) {
        if (w)
            w->on_changeSkin();
    }
    syncMenuChecks();
}

// The hooks from here on return false for "not handled", which leaves the base class to do its
// standard action.
bool OvMainWindowBase::derivedProcGenerateWindowTitle(QString&)
{
    return false;
}

bool OvMainWindowBase::derivedProcShowAboutDialog()
{
    return false;
}

bool OvMainWindowBase::derivedProcShowUpdateDialog(OvApplicationUpdate*)
{
    return false;
}

bool OvMainWindowBase::doSomethingBeforeLanguageChanged(const QString&)
{
    return false;
}

void OvMainWindowBase::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The derived title may hold translated text, so it is generated again along with the menu
        // texts.
        updateTitle();
    }
}

