// Base of the application's top-level window: the title row (menu button,
// title, custom contents), the application menu (About, Language, Skin, Quit),
// the window position and the hooks the derived window answers. Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QActionGroup;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMenuBar;
class QToolButton;

// There is no updater; only pointers to this type travel through the hooks.
class OvApplicationUpdate
{
};

class OvMainWindowBase : public QWidget
{
    Q_OBJECT

public:
    explicit OvMainWindowBase(QWidget* parent = nullptr, Qt::WindowFlags f = {});
    ~OvMainWindowBase() override;

    // Flags without a window type get Qt::Window. A visible window is hidden
    // by the change; the caller shows it again.
    void setWindowFlags(Qt::WindowFlags f);

    // Adds the application menu to bar.
    void appendStandardMenus(QMenuBar* bar);
    // Puts the title row in as item 0 of the window's top-level box layout
    // (made here when there is none yet); its menu button pops up bar's menus.
    void postCreateDerivedMainWindow(bool, bool, QMenuBar* bar);
    // Shows widget at the right of the title row. The caller keeps ownership
    // and deletes it before this window goes.
    void setCustomTitleContents(QWidget* widget);
    // The window and application icon.
    void setLargeIcon(const QString& path);

    // The stored top-left for this window's object name when it lies on a
    // screen; otherwise centred on the primary screen (centre) or at (x, y).
    void loadDefaultWindowPos(int x, int y, bool centre);
    void saveWindowPos();

    void setAppEventLoopStarted();
    bool appEventLoopStarted() const;

    // The About and update paths of the application menu, callable directly.
    void requestAbout();
    void requestUpdateDialog();

public slots:
    // Polishes this window's widget tree again after a skin change.
    virtual void on_changeSkin();

protected:
    // title is preset to the product name; true: use the changed title.
    virtual bool derivedProcGenerateWindowTitle(QString& title);
    // true: the About box must not open now.
    virtual bool derivedProcShowAboutDialog();
    // true: the update dialog must not open now (update is always null).
    virtual bool derivedProcShowUpdateDialog(OvApplicationUpdate* update);
    // true vetoes a language change chosen in the application menu.
    virtual bool doSomethingBeforeLanguageChanged(const QString& lang);

    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    QMenu* m_pAppMenu = nullptr;

private:
    void buildAppMenu();
    void retranslate();
    void updateTitle();
    void insertTitleRow();
    void popUpMenus();
    void chooseLanguage(const QString& lang);
    void chooseSkin(const QString& skin);
    void syncMenuChecks();
    QString windowPosKey() const;
    // Centres the window's current size on the screen under the pointer (the primary
    // screen when the pointer is on none), never above or left of its work area.
    void centreOnScreen();

    QWidget* m_titleRow = nullptr;
    QToolButton* m_menuButton = nullptr;
    QLabel* m_titleLabel = nullptr;
    QHBoxLayout* m_customLayout = nullptr;
    QPointer<QWidget> m_customContents;
    QPointer<QMenuBar> m_menuBar;

    QAction* m_aboutAction = nullptr;
    QMenu* m_languageMenu = nullptr;
    QMenu* m_skinMenu = nullptr;
    QActionGroup* m_languageGroup = nullptr;
    QActionGroup* m_skinGroup = nullptr;
    QAction* m_separator = nullptr;
    QAction* m_quitAction = nullptr;

    bool m_eventLoopStarted = false;
    // A centring asked for before the first show is done again when the window shows:
    // only then is its size final (the caller adjusts it after placing).
    bool m_centreOnFirstShow = false;
};
