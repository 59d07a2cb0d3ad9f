// Start and end of the application framework: creates the one QApplication
// from the product file's names, carries the framework's log callback and the
// start-up answers. Main thread only; m_pLog may be read from any thread.
#pragma once

class QWidget;

class Framework
{
public:
    // Creates the QApplication on static copies of argc/argv and names the
    // application after the product file. mode is ignored. A second call does
    // nothing and returns false.
    static bool init(int mode, int argc, char** argv);

    // Always false: there is no "start only to open a page" mode.
    static bool isAppUsedToPopUrl();
    // True: no mandatory update is pending (there is no updater).
    static bool forceUpdatedCheck(void* reserved);

    // Whether the framework's About box shows the application icon.
    static void setAboutIcnShow(bool show);
    static bool aboutIcnShow();

    // The framework's own log lines go here; lines made while it is null are
    // kept (at most 64) and delivered, oldest first, before the next line.
    static void (*m_pLog)(char*);

    static void startService();
    // Removes the translators and stops the services; the QApplication stays.
    // Idempotent: before init, or a second time, it does nothing.
    static void uninit();

    // Marks the widget so the skin's custom scroll-bar rules apply to it.
    static void customizeWidgetStyle(QWidget* widget);
};
