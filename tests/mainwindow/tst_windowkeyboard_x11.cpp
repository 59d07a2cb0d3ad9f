// Who holds the keyboard when the program's windows open, on a real X server (Xvfb
// with openbox, input through XTest), for each window a user works with the keyboard:
// opened while the main window holds the keyboard, the window takes it as it shows and
// Escape does what it does there; opened while another application types (as a
// hotkey opens them), that application keeps the keyboard, until one click into ours
// gives ours the keyboard, and Escape then goes to ours and not to the other
// application. Every one of them leaves its X input hint true. The control bar, which
// floats over the recorded application, never takes the keyboard as it shows, nor
// for a click on its buttons.
#include "core/utils.h"
#include "history/dlgvideoclip.h"
#include "history/recordhistorydlg.h"
#include "mainwindow/cameradlg.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/videorecctlwdg.h"
#include "preferences/dlghotkeymessage.h"
#include "preferences/optiondialog.h"
#include "scheduler/dlgtaskscheduler.h"
#include "scheduler/taskmanage.h"
#include "watermark/dlgwatermarkmanage/dlgwatermarkmanage.h"

#include "framework/ovmessagebox.h"
#include "platform/windowstate.h"

#include "../scheduler/taskdaemonprocess.h"
#include "childtestmain.h"
#include "keylistener.h"
#include "mainwindowtestutil.h"
#include "xcbatom.h"
#include "xtestinput.h"

#include <QAbstractButton>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace MainWindowTest;

namespace {

constexpr int kEscape = 9;   // the keycode of Escape in the server's default keymap

xcb_connection_t* conn()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t nativeOf(QWidget* w)
{
    return xcb_window_t(w->windowHandle()->winId());
}

xcb_window_t activeWindow()
{
    return activeWindowOf(conn());
}

bool inputHintAccepts(QWidget* w)
{
    return inputHintAccepts(conn(), nativeOf(w));
}

// A point in the window's own area, clear of its buttons: a little below its top edge.
QPoint bodyOf(QWidget* w)
{
    return onScreen(conn(), nativeOf(w), QPoint(w->width() / 2, 6) * w->devicePixelRatioF());
}

} // namespace

class TstWindowKeyboardX11 : public QObject
{
    Q_OBJECT

private:
    FakeEngine* m_fake = nullptr;
    MainWindowBase* m_base = nullptr;
    QTemporaryDir m_tmp;
    std::unique_ptr<TaskDaemonProcess> m_daemon;
    int m_overlayCloses = 0;

    // Opens the window by name over the main window, as the program shows it.
    QWidget* open(const QString& name)
    {
        QDialog* dialog = nullptr;
        if (name == "preferences") {
            auto* d = new OptionDialog(m_base);
            d->init();
            dialog = d;
        } else if (name == "preview") {
            const QString path = Utils::getRecorderTmpRoot() + QStringLiteral("/rec.mov");
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(20000, 'r'));
            f.close();
            dialog = new DlgVideoClip(path, m_base, m_base, true, false);
        } else if (name == "hotkey reminder") {
            dialog = new DlgHotKeyMessage(m_base);
        } else if (name == "history") {
            dialog = new RecordHistoryDlg(m_base);
        } else if (name == "message box") {
            auto* box = new OvMessageBox(m_base);
            box->setText(QStringLiteral("Delete the file?"));
            box->setButtons(QMessageBox::Yes | QMessageBox::No);
            box->setDefaultButton(QMessageBox::Yes);
            box->setEscapeButton(QMessageBox::No);
            Utils::setTopWindowLevel(box, false);   // as the program's boxes are
            dialog = box;
        } else if (name == "watermark manager") {
            auto* d = new DlgWatermarkManage(m_base);
            d->onInitUI();
            dialog = d;
        } else if (name == "scheduler") {
            dialog = new dlgTaskScheduler(m_base);
        } else if (name == "webcam overlay") {
            auto* d = new CameraDlg(false, m_base);
            d->setMainWindowBase(m_base);
            connect(d, &CameraDlg::closes, this, [this] { ++m_overlayCloses; });
            d->move(700, 400);
            d->show();
            return d;
        }
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // As exec() shows them: application modal.
        dialog->setWindowModality(Qt::ApplicationModal);
        if (name == "preview")
            dialog->showMaximized();
        else
            dialog->show();
        return dialog;
    }

    // What Escape did: the window ended (hidden), or for the preview, which Escape never
    // ends, it left the maximised state.
    static bool escaped(const QString& name, QWidget* w)
    {
        if (name == "preview")
            return w->isVisible() && !w->isMaximized();
        return w->isHidden();
    }

    void clickUntilActive(XTestInput& input, QWidget* w)
    {
        QTRY_VERIFY_WITH_TIMEOUT((input.click(bodyOf(w)), QGuiApplication::focusWindow() == w->windowHandle()), 10000);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(m_tmp.isValid());
        m_fake = startFakeEngine();
        m_fake->setCameras({{"Front", "cam-front"}});
        m_fake->script("GetMediaFileInfo", QVariant::fromValue(MediaFileInfo{10.0, true, 640, 480}));
        seedNewUserSettings();
        m_daemon = std::make_unique<TaskDaemonProcess>();
        QVERIFY(m_daemon->start(QString(), QString(), m_tmp.filePath("daemon.log")));
        m_base = new MainWindowBase(nullptr);
        m_base->move(20, 20);
        m_base->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_base));
    }

    void cleanupTestCase()
    {
        delete m_base;
        m_base = nullptr;
        TaskManage::release();
        m_daemon.reset();
        releaseAll(m_fake);
        OvTest::reset();
    }

    // No case inherits the last press of another on a window kept off the keyboard.
    void init() { WindowState::noteInputElsewhere(); }

    void window_keyboardAndEscape_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("fromMainWindow");
        for (const char* name : {"preferences", "preview", "hotkey reminder", "history", "message box",
                                 "watermark manager", "scheduler", "webcam overlay"}) {
            QTest::addRow("%s, from the main window", name) << QString::fromLatin1(name) << true;
            QTest::addRow("%s, while another application types", name) << QString::fromLatin1(name) << false;
        }
    }
    void window_keyboardAndEscape()
    {
        QFETCH(QString, window);
        QFETCH(bool, fromMainWindow);
        KeyListener other;
        QVERIFY(other.start());
        XTestInput input;
        if (fromMainWindow) {
            // The preview hides the main window, as the program does while it shows.
            m_base->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_base));
            m_base->raise();
            clickUntilActive(input, m_base);
        } else {
            // A failure says who kept the keyboard and which of our windows were up.
            const auto whoHasIt = [&] {
                QStringList ours;
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (top->isVisible())
                        ours << QString::fromLatin1(top->metaObject()->className());
                }
                return QStringLiteral("the keyboard with 0x%1, the active window 0x%2, the other application's 0x%3; "
                                      "ours shown: %4; a popup: %5")
                    .arg(input.inputFocus(), 0, 16)
                    .arg(activeWindow(), 0, 16)
                    .arg(other.window(), 0, 16)
                    .arg(ours.join(", "))
                    .arg(QApplication::activePopupWidget() ? "yes" : "no");
            };
            QTRY_VERIFY2_WITH_TIMEOUT((input.click(other.inside()), input.inputFocus() == other.window()),
                                      qPrintable(whoHasIt()), 10000);
        }
        m_overlayCloses = 0;

        std::unique_ptr<QWidget> w(open(window));
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // (A modal window refuses the input while the window manager maps it.)
        QTRY_VERIFY2(inputHintAccepts(w.get()), "WM_HINTS input is false");
        if (fromMainWindow) {
            QTRY_COMPARE(input.inputFocus(), nativeOf(w.get()));
            QTRY_COMPARE(activeWindow(), nativeOf(w.get()));
        } else {
            QTest::qWait(300);
            QCOMPARE(input.inputFocus(), other.window());
            QCOMPARE(activeWindow(), other.window());
            input.click(bodyOf(w.get()));
            QTRY_COMPARE(input.inputFocus(), nativeOf(w.get()));
        }
        QTRY_COMPARE(QGuiApplication::focusWindow(), w->windowHandle());
        input.key(kEscape);
        QTRY_VERIFY(escaped(window, w.get()));
        if (window == "webcam overlay")
            QCOMPARE(m_overlayCloses, 1);
        QCOMPARE(other.keys(), 0);
    }

    // The control bar shows over the application being recorded and leaves it the
    // keyboard, also for a click on one of its buttons; its input hint is false.
    void controlBar_neverTakesTheKeyboard()
    {
        KeyListener other;
        QVERIFY(other.start());
        XTestInput input;
        QTRY_VERIFY_WITH_TIMEOUT((input.click(other.inside()), input.inputFocus() == other.window()), 10000);

        VideoRecCtlWdg bar;
        bar.move(300, 600);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QVERIFY(!inputHintAccepts(&bar));
        QTest::qWait(300);
        QCOMPARE(input.inputFocus(), other.window());
        auto* hide = bar.findChild<QAbstractButton*>(QStringLiteral("btnHide"));
        QVERIFY(hide && hide->isVisible());
        input.click(hide->mapToGlobal(hide->rect().center()));
        QTRY_VERIFY(bar.isHidden());
        QTest::qWait(300);
        QCOMPARE(input.inputFocus(), other.window());
        QCOMPARE(activeWindow(), other.window());
    }
};

OV_TEST_MAIN_WITH_CHILD(TstWindowKeyboardX11, kKeyListenerFlag, 2, runKeyListener)
#include "tst_windowkeyboard_x11.moc"
