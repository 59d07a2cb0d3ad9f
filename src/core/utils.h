// Static helpers shared by every subsystem: folders and log path, window
// behaviour, process checks. Window helpers run on the main thread; the path
// and process helpers on any thread.
#pragma once

#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>

#include "core/recordparameter.h"

#include <functional>

class QDateTime;
class QFileDialog;
class QWidget;

// ---- Message box codes (windows section) ----
// Icon of the common message box: information, warning, the application's
// own icon, question.
enum MsgType {
    MsgInformation = 0,
    MsgWarning = 1,
    MsgAppIcon = 2,
    MsgQuestion = 3,
};
// Buttons of the common message box. Ok keeps the box's own buttons and
// makes OK the default one; Unchanged leaves the box as it is.
enum MsgButton {
    MsgBtnOk = 0,
    MsgBtnUnchanged = 1,
    MsgBtnOkCancel = 2,
    MsgBtnYesNoCancel = 3,
};
// ---- end of Message box codes ----

class Utils {
public:
    // ---- Folders and disk space ----
    // Any thread may call these (the save worker does); they keep no state of
    // their own. Missing folders are created; a folder that cannot be created
    // is returned all the same and the caller's write reports the failure.

    // Creates path with all missing parents.
    static void ensureExists(const QString& path);

    // The application's local data folder as Qt gives it, and the same with
    // "/" separators, created when missing; the log file "qz.log" inside it.
    static QString appDataLocation();
    static QString getAppDataLocation();
    static QString getAppLogPath();

    // The temporary root of recordings ("Roruzi Duriveda" in the application
    // data folder), created when missing; removeTempRoot deletes it with
    // everything in it.
    static QString getRecorderTmpRoot();
    static QString getOriginalRecorderTmpPath();
    static QString selectRecorderTmpRoot();
    static void removeTempRoot();
    static void setTempFilePath(const QString& path);
    static void setFileSuffix(const QString& suffix);
    static QString getFileSuffix();

    // Output folders of recordings ("Path/VideoFolder") and screenshots
    // ("Path/ScreenshotsFolder"): the stored folder unchanged (created when
    // missing, returned even when that fails), or the default folder under
    // Documents when nothing is stored. A get never writes the setting; the
    // setters only store the text.
    static QString getVideoOutputPath();
    static void setVideoOutputPath(const QString& path);
    static QString getOriginalVideoOutputPath();
    static QString getSnapshotPath();
    static void setSnapshotPath(const QString& path);
    static QString getOriginalSnapshotPath();

    // Free bytes on the volume of path's folder (created when missing); on
    // failure ok is false and the result 0.
    static qint64 freeDiskSize(const QString& path, bool& ok);
    static qint64 getFileSize(const QString& path);
    // True when both paths lie on the same mounted volume (b is created first),
    // so a move is a rename rather than a copy.
    static bool isSameStorage(const QString& a, const QString& b);

    // The unit ("KB", "MB", "GB") for showing bytes, with the value in it.
    static QString getUtilOfSize(qint64 bytes, double& value);
    // "12.34 MB/56.78 GB": a recording's size against the free space, as the recording
    // windows show it.
    static QString sizeOfFreeText(qint64 size, qint64 freeBytes);
    // n in decimal, with a leading "0" below two characters.
    static QString toDoubleNumber(int n);
    static qint64 toSecsSinceEpoch(const QDateTime& time);
    static QDateTime fromSecsSinceEpoch(unsigned int secs);

    // The event loop is wrapped in a pool on platforms that need one; on
    // Linux there is nothing to drain.
    static void* createAutoreleasePool();
    static void releaseAutoreleasePool(void* pool);
    static void autoreleasePoolPrint(const char* tag);
    // ---- end of Folders and disk space ----

    // ---- Windows, message boxes and file panels ----
    // Main thread only: these touch windows and run modal loops.

    // Shows the window without taking the focus and on every desktop; with
    // top, also above other windows (the layer is left alone otherwise).
    static void setTopWindowLevel(QWidget* w, bool top);
    // active false: showing no longer takes the focus; true: the window takes
    // the focus again, comes forward and is activated.
    static void changeActivateWindow(QWidget* w, bool active);
    static void setFullScreenChanged(QWidget* w, bool active);
    // Above other windows, or back to the normal layer; null does nothing.
    static void changeWindowLevel(QWidget* w, bool top);

    // The common message box; returns the code of the button pressed.
    static int showMacWindowMessage(MsgType type, QWidget* parent, const QString& text,
                                    MsgButton buttons = MsgBtnOk);

    // The four file panels. Out-values: the chosen path(s) on OK; cancel
    // clears them (GetFiles appends on OK). A non-empty in-value or dir is the
    // folder shown first. types: extensions joined by "*" ("png*jpg").
    static void showNativeFileDialogGetDir(QString& dir, const QString& title, QWidget* parent = nullptr);
    static void showNativeFileDialogGetFiles(const QString& dir, QList<QString>& files, const QString& title,
                                             QWidget* parent = nullptr);
    static void showNativeFileDialogGetFile(QString& path, const QString& title, const QString& types,
                                            QWidget* parent = nullptr);
    static void showNativeFileDialogSaveFile(QString& path, QString name, const QString& title,
                                             const QString& types);
    // Tests only: answers every panel instead of a person. The hook gets the
    // configured dialog, fills chosen with the paths picked and returns true
    // for OK, false for cancel. nullptr restores the modal run.
    using FileDialogHook = std::function<bool(QFileDialog* dialog, QStringList& chosen)>;
    static void setFileDialogHook(FileDialogHook hook);

    static bool applicationIsInDarkMode();
    // The primary screen, or QRect(0, 0, -1, -1) without one.
    static QRect screenGeometry();
    // A rectangle on display displayIndex in global screen coordinates.
    static QRect DisplayRectToScreen(int displayIndex, QRect r);
    // ---- end of Windows, message boxes and file panels ----

    // ---- Media, codecs, hashes, processes and product ----
    // Any thread (the engine queries used here are "any thread" ones), except
    // setLineColor and RestorreAudioTempFiles: main thread.

    static bool suportVidoeType(RP_Format f);
    static QMap<RP_CodecType, QString> getSupportCodecs(RP_Format f);
    static double getMediaDuration(QString path);
    static QRect getVideoRect(QString path);
    static double getAudioDuration();
    static bool RestorreAudioTempFiles();
    static void setLineColor();

    // MD5 of the whole file in hexadecimal against md5, ignoring case.
    static bool checkHash(const QString& path, const QString& md5);
    // The first blank-separated word of an MD5 listing line, or "".
    static QString getMD5FromFileContents(const QString& text);
    static QStringList strSplitSkipEmpty(const QString& s, const QString& sep);
    // Runs program and waits up to 30 s; false when it cannot start, times
    // out (it is killed) or crashes.
    static bool excuteFileUseQProcess(const QString& program, const QList<QString>& args);
    // Tests only: the wait of excuteFileUseQProcess; 0 restores 30 s.
    static void setExecuteTimeoutForTest(int ms);

    static bool processIsRunning(qint64 pid);
    static QString appBundleIdentifier();
    // The canonical brand of this product, and the display name of the
    // system-sound source that goes with it; "" for an unknown brand.
    static QString getProductBrandName();
    static QString getAudioDriverName();

    // Fetches url into localPath (resuming a partial download) and verifies it against
    // md5, or, when md5 is empty, against the MD5 listing at url + ".md5" (kept beside
    // the file as localPath + ".md5"). Blocks the calling thread; progress as
    // CurWrapper's callback. 0: present and verified; 1: failure; 2: disk full.
    static int downloadFile(const QString& localPath, const QString& url, const QString& md5,
                            bool (*progress)(qint64, qint64, void*), void* user);
    // ---- end of Media, codecs, hashes, processes and product ----
};
