// The program as a user starts it (the launcher's platform choice, then main_entry
// with the real engine), made observable for end-to-end tests. It never clicks or
// types itself: the test drives it from outside through the X server (XTest). This
// launcher only
//   - answers modal runs through the framework's seam: the preview is saved with its
//     own Save button, as a user would, and the history window that follows is closed
//     once it shows on the screen (with $OVTEST_E2E_HISTORY=hold left open for the test
//     to close);
//     the hotkey reminder is left to the test, which clicks it through the X server;
//     any other modal is closed with its escape answer and left in the report, so the
//     test sees it;
//   - answers the box offering a recording left unsaved as $OVTEST_E2E_UNSAVED says:
//     "yes", "no", or "hold" (left open until the test writes "yes", "no", "escape"
//     (the key) or "close" (the window's close) into $OVTEST_E2E_DIR/answer);
//     without it, with its escape answer like other boxes;
//     with $OVTEST_E2E_PREVIEW=discard the preview is closed unsaved instead;
//   - leaves the Preferences dialog to the test, which clicks it through the X server;
//   - answers the file panels (through the application's file-panel hook) as a user
//     does: a folder panel with the folder $OVTEST_E2E_FOLDER (cancelled without it), a
//     save panel with the name and folder it proposes;
//   - writes what a user would see, every 100 ms, to $OVTEST_E2E_DIR/state.json
//     (atomically): the visible top-level windows with their X window and named
//     buttons, whether the X server shows each ("viewable") and shows it where Qt put
//     it ("placed"), the
//     main window's mode, the control bar's time and when it showed (Qt's show and the
//     X server's exposure, epoch milliseconds), the time it last painted and since
//     when, and when it last hid, the webcam recorder's recorded seconds, the region
//     box, the recording and paused flags, the status item's state and place, the
//     output folder and the history; of each window also its named combo boxes (place,
//     current text) and
//     text fields, and in a list popup its rows; places are the part of a control its
//     window shows (none when scrolled away); "seq" counts the writes; the longest
//     time making the state took on the GUI thread while the bar showed;
//   - writes $OVTEST_E2E_DIR/report.json when main_entry returns (exit code, every
//     modal run);
//   - for the scheduled-recording test: leaves the scheduler window to the test's clicks
//     and accepts its name prompt with the suggested name; when the test has written
//     $OVTEST_E2E_DIR/schedule.json, fills the editor with that task once it shows (the
//     fields a user would type); with $OVTEST_COUNTDOWN_TICK_MS set, lets the
//     end-of-recording countdown run out at that pace.
// Read by tests/mainwindow/e2eharness.h.
#include "capture/cameramanager.h"
#include "core/recordparameter.h"
#include "core/utils.h"
#include "history/historyfileutils.h"
#include "mainwindow/frmtraymenu.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/systemstatusbar.h"
#include "mainwindow/videorecctlwdg.h"
#include "scheduler/dlgautoshutdowntips.h"
#include "scheduler/dlgtaskscheduler.h"
#include "scheduler/fftaskitemwidget.h"
#include "processorwait.h"
#include "xcbatom.h"

#include "engine/imagecapture/selectionoverlay.h"
#include "engine/region/cropboxoverlay.h"
#include "framework/ovtesthooks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

extern "C" int main_entry(int argc, char** argv);

namespace {

QString e2eFile(const char* name)
{
    return qEnvironmentVariable("OVTEST_E2E_DIR") + QLatin1Char('/') + QLatin1String(name);
}

QJsonArray rectJson(const QRect& r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

// The X window that shows a top-level widget now (0 when it has none): its platform
// window's. A change of flags makes a new X window, and the widget's own id can go on
// naming the old one, which the X server no longer has.
xcb_window_t xWindowOf(const QWidget* top)
{
    const QWindow* window = top->windowHandle();
    return window && window->handle() ? xcb_window_t(window->winId()) : xcb_window_t(XCB_WINDOW_NONE);
}

// Where the part of a widget its window shows (top-level coordinates) is on the screen
// as the X server has it, which is where a click must go. Qt's own idea of a window's
// position comes from the configure events it has seen, and on a busy machine one from
// before the window manager placed the window could come last and leave it at 0,0 for
// good: the bar reported its Stop at the screen's corner while it sat at the region's
// edge, and the click there did nothing.
QRect globalRect(const QWidget* top, const QRect& inTop)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const xcb_window_t window = xWindowOf(top);
    if (!x11 || !window)
        return inTop.translated(top->mapToGlobal(QPoint(0, 0)));
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* reply =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    if (!reply)
        return inTop.translated(top->mapToGlobal(QPoint(0, 0)));
    const QPoint topLeft(reply->dst_x, reply->dst_y);
    std::free(reply);
    return inTop.translated(topLeft);
}

// The part of `r` (widget coordinates) that the widget's parents leave in view, in its
// window's coordinates: a control scrolled out of a scroll area's view shows nothing.
QRect shownInTop(const QWidget* w, const QRect& r)
{
    const QWidget* top = w->window();
    QRect shown = r.translated(w->mapTo(top, QPoint(0, 0)));
    for (const QWidget* p = w; p != top; p = p->parentWidget())
        shown &= QRect(p->mapTo(top, QPoint(0, 0)), p->size());
    return shown;
}

QRect globalRect(const QWidget* w)
{
    return globalRect(w->window(), shownInTop(w, w->rect()));
}

// Whether the X server shows the window: mapped, with all its ancestors. Qt calls a
// window visible as soon as it asked for the map; a window manager held up on a busy
// machine may map it much later, and a click meanwhile goes to whatever lies below.
bool viewable(const QWidget* w)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const xcb_window_t window = xWindowOf(w);
    if (!x11 || !window)
        return w->isVisible();
    return isViewable(x11->connection(), window);
}

// Whether the window shows on the X server where Qt has put it: mapped with all its
// ancestors, its top-left corner where Qt's geometry says. Until the window manager
// has handled the window's map and move requests it stays unmapped where it was made
// (0,0 for a window made before it was shown), and a click aimed by Qt's geometry or
// by that spot lands elsewhere.
bool placed(const QWidget* w)
{
    return viewable(w) && globalRect(w).topLeft() == w->geometry().topLeft();
}

// When the control bar of the recording under way first showed: the moment Qt showed it
// (its show event) and the moment the X server had it on the screen (its window exposed:
// mapped by the window manager, and painted at once), in milliseconds since the epoch,
// as the engine's log stamps its start. 0 until then; a new bar starts again. Also
// what time the bar last painted, since when, and when it hid.
class BarShowWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* bar = qobject_cast<VideoRecCtlWdg*>(watched)) {
                if (bar != m_bar) {
                    m_bar = bar;
                    shownAt = QDateTime::currentMSecsSinceEpoch();
                    exposedAt = 0;
                    hiddenAt = 0;
                    timePainted.clear();
                    timePaintedAt = 0;
                    timePaintedWaitMs = 0;
                    timePaintedHeldByWriteMs = 0;
                    secondsPaintedAt = QJsonArray();
                    tickPhaseAt = 0;
                    longestStateWriteMs = 0;
                }
            }
        } else if (event->type() == QEvent::Hide && m_bar && watched == m_bar) {
            hiddenAt = QDateTime::currentMSecsSinceEpoch();
        } else if (event->type() == QEvent::Paint && m_bar && watched == m_bar->form()->lblLength) {
            // A new time is seen once it is painted.
            const QString text = m_bar->form()->lblLength->text();
            if (text != timePainted) {
                timePainted = text;
                timePaintedAt = QDateTime::currentMSecsSinceEpoch();
                const qint64 waited = msWaitedForAProcessor();
                timePaintedWaitMs = waited >= 0 && waitedAtTurnMs >= 0 ? waited - waitedAtTurnMs : 0;
                noteTick(QTime::fromString(text, QStringLiteral("hh:mm:ss")));
            }
        } else if (event->type() == QEvent::Expose && m_bar && exposedAt == 0) {
            // The window's exposed state is already the event's when the event comes.
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window == m_bar->windowHandle() && window->isExposed())
                exposedAt = QDateTime::currentMSecsSinceEpoch();
        }
        return false;
    }
    bool isBar(const QObject* bar) const { return m_bar && m_bar == bar; }
    // A state write on the GUI thread (every 100 ms, none round the bar's ticks), from
    // `startedAt` to now. Each notes how long the GUI thread has waited for a processor so
    // far: what it waited from the last write before a tick to the paint of its second
    // was the machine's load, not the program's work.
    void noteWrite(qint64 startedAt)
    {
        writeStartedAt = startedAt;
        writeEndedAt = QDateTime::currentMSecsSinceEpoch();
        longestStateWriteMs = std::max(longestStateWriteMs, writeEndedAt - startedAt);
        longestWriteEverMs = std::max(longestWriteEverMs, writeEndedAt - startedAt);
        waitedAtTurnMs = msWaitedForAProcessor();
    }
    // Whether the bar's next second is about to be ticked and painted: from 70 ms before
    // it is due, or from half again the longest state write so far (a slow machine, a
    // sanitized build: writes of 100 ms ran into the tick), to 20 ms after. Due by the
    // bar's own schedule, not by its last paint: a second painted late moved the next
    // guard as much later, a write could then run into the next tick and make that second
    // late in turn, and so on to the last second, which the road test measures.
    bool nearNextSecond() const
    {
        if (!m_bar || !m_bar->isVisible() || timePaintedAt == 0)
            return false;
        const qint64 since =
            (QDateTime::currentMSecsSinceEpoch() - (tickPhaseAt ? tickPhaseAt : timePaintedAt)) % 1000;
        // Never the whole second: one write held up for most of a second on a busy
        // machine would otherwise stop every later write while the bar shows, and the
        // tests would never see the recording's time go on.
        const qint64 ahead = std::clamp<qint64>(longestWriteEverMs * 3 / 2, 70, 500);
        return since >= 1000 - ahead || since < 20;
    }

    qint64 shownAt = 0;
    qint64 exposedAt = 0;
    // The last time the bar painted, when it painted it first, and when the bar last
    // hid (its stop hides it as it stops the recorder). Kept after the bar has gone.
    QString timePainted;
    qint64 timePaintedAt = 0;
    qint64 timePaintedWaitMs = 0;   // its GUI thread's wait for a processor since the last write
    qint64 waitedAtTurnMs = -1;
    // How long a state write held the GUI thread between the due time of the last second
    // painted and its paint (0: none did).
    qint64 timePaintedHeldByWriteMs = 0;
    // Each second the bar showed and when it was painted (milliseconds since the epoch),
    // in order.
    QJsonArray secondsPaintedAt;
    qint64 hiddenAt = 0;
    qint64 longestStateWriteMs = 0;   // while this bar showed
    qint64 longestWriteEverMs = 0;

private:
    // The bar ticks on a precise timer: each second of a run is due as far from the
    // time its count would read 0 as the count says. The promptest paint of the run
    // tells that time best; a run after a pause has its own (a jump of more than any
    // paint of a working program is late).
    void noteTick(const QTime& shown)
    {
        if (!shown.isValid() || shown.msecsSinceStartOfDay() == 0)
            return;
        secondsPaintedAt.append(QJsonArray{shown.msecsSinceStartOfDay() / 1000, QString::number(timePaintedAt)});
        constexpr qint64 kNewRunMs = 150;
        const qint64 phase = timePaintedAt - shown.msecsSinceStartOfDay();
        if (tickPhaseAt == 0 || phase < tickPhaseAt || phase - tickPhaseAt > kNewRunMs)
            tickPhaseAt = phase;
        const qint64 due = tickPhaseAt + shown.msecsSinceStartOfDay();
        timePaintedHeldByWriteMs =
            std::max<qint64>(0, std::min(writeEndedAt, timePaintedAt) - std::max(writeStartedAt, due));
    }

    QPointer<VideoRecCtlWdg> m_bar;
    qint64 tickPhaseAt = 0;   // when the run's count would read 0, by its ticks
    qint64 writeStartedAt = 0;
    qint64 writeEndedAt = 0;
};
BarShowWatch* g_barShowWatch = nullptr;

// What the preview looked like when it was run: "clip" (the preview a user trims and
// saves) or "waiting" (an immediate save, no preview).
QString g_lastPreviewPage;
int g_previewRuns = 0;
int g_historyRuns = 0;
// The titles of the file panels answered, in order.
QJsonArray g_panelTitles;

const char* const kUnsavedText = "An unsaved recording was detected. Restore it now?";
// The unsaved-recording box while it waits for the test's answer ("hold").
QPointer<QMessageBox> g_heldBox;

// Closes a dialog once the X server shows it, as a user closes it only after seeing it.
// The history window hides the main window as it opens and shows it again as it
// closes. Closed at once, the show came before Qt had heard of the hide's unmap: Qt
// then mapped the window while the window manager was still taking it off the screen,
// and on a busy machine the manager finished that after the map, so the main window
// stayed off the screen for good. The history window's exposure comes after the main
// window's unmap, so by then Qt has seen it.
void closeOnceOnScreen(QDialog* dialog)
{
    QPointer<QDialog> guard(dialog);
    auto* poll = new QTimer(dialog);
    QObject::connect(poll, &QTimer::timeout, dialog, [guard, poll] {
        if (!guard || !guard->isVisible()) {
            poll->deleteLater();
            return;
        }
        if (guard->windowHandle() && guard->windowHandle()->isExposed()) {
            poll->deleteLater();
            guard->done(0);
        }
    });
    poll->start(20);
}

std::optional<int> answerModal(QDialog* dialog)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog); box && box->text() == QLatin1String(kUnsavedText)) {
        const QString how = qEnvironmentVariable("OVTEST_E2E_UNSAVED");
        if (how == QLatin1String("yes"))
            return int(QMessageBox::Yes);
        if (how == QLatin1String("no"))
            return int(QMessageBox::No);
        if (how == QLatin1String("hold")) {
            g_heldBox = box;
            return std::nullopt;
        }
    }
    if (dialog->inherits("DlgVideoClip")) {
        ++g_previewRuns;
        if (qEnvironmentVariable("OVTEST_E2E_PREVIEW") == QLatin1String("discard"))
            return 0;
        auto* pages = dialog->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
        const QString page = pages && pages->currentWidget() ? pages->currentWidget()->objectName() : QString();
        g_lastPreviewPage = page == QLatin1String("pageClip") ? QStringLiteral("clip") : QStringLiteral("waiting");
        if (page == QLatin1String("pageClip")) {
            // Saved a moment after it opens, with the dialog's own button.
            QPointer<QDialog> guard(dialog);
            QTimer::singleShot(600, dialog, [guard] {
                if (!guard)
                    return;
                if (auto* save = guard->findChild<QPushButton*>(QStringLiteral("btnSave")))
                    save->click();
            });
        }
        return std::nullopt;   // the dialog ends itself when the file is saved
    }
    if (dialog->inherits("DlgHotKeyMessage") || dialog->inherits("OptionDialog"))
        return std::nullopt;   // the test answers the hotkey reminder and Preferences with its own clicks
    if (dialog->inherits("dlgTaskScheduler"))
        return std::nullopt;   // driven by the test's clicks
    if (dialog->inherits("QInputDialog") && dialog->parentWidget()
        && dialog->parentWidget()->inherits("dlgTaskScheduler"))
        return 1;              // the new task's suggested name
    if (dialog->inherits("DlgAutoShutdownTips") && qEnvironmentVariableIsSet("OVTEST_COUNTDOWN_TICK_MS"))
        return std::nullopt;   // runs out by itself
    if (dialog->inherits("RecordHistoryDlg")) {
        ++g_historyRuns;   // shown after a save; closed as a user would after a look
        if (qEnvironmentVariable("OVTEST_E2E_HISTORY") != QLatin1String("hold"))
            closeOnceOnScreen(dialog);
        return std::nullopt;   // with "hold", open until the test closes it
    }
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        QAbstractButton* escape = box->escapeButton();
        return escape ? box->standardButton(escape) : int(QMessageBox::Cancel);
    }
    return 0;
}

QJsonObject topLevelJson(QWidget* w)
{
    QJsonObject buttons;
    // Buttons, the status item's and the main window's record controls, the switches
    // and the mode tiles (clickable frames).
    for (QWidget* b : w->findChildren<QWidget*>()) {
        const bool clickable = qobject_cast<QAbstractButton*>(b) || b->inherits("FfButtonGifBg")
            || b->inherits("FfSwitchButton") || b->objectName().startsWith(QLatin1String("frmChose"));
        if (clickable && !b->objectName().isEmpty() && b->isVisible())
            buttons.insert(b->objectName(), QJsonObject{{"rect", rectJson(globalRect(b))}, {"enabled", b->isEnabled()}});
    }
    QJsonObject combos;
    for (QComboBox* box : w->findChildren<QComboBox*>()) {
        if (!box->objectName().isEmpty() && box->isVisible())
            combos.insert(box->objectName(), QJsonObject{{"rect", rectJson(globalRect(box))},
                                                         {"text", box->currentText()},
                                                         {"enabled", box->isEnabled()}});
    }
    QJsonObject fields;
    for (QLineEdit* edit : w->findChildren<QLineEdit*>()) {
        if (!edit->objectName().isEmpty() && edit->isVisible())
            fields.insert(edit->objectName(), edit->text());
    }
    // The rows of a list popup (a combo box's), where it shows them.
    QJsonArray items;
    for (QAbstractItemView* view : w->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || w->windowType() != Qt::Popup || !view->model())
            continue;
        QWidget* port = view->viewport();
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
            const QRect shown = shownInTop(port, view->visualRect(index) & port->rect());
            items.append(QJsonObject{{"text", index.data().toString()}, {"rect", rectJson(globalRect(w, shown))}});
        }
    }
    // The engine's region box and screenshot selection have no meta-object of their own.
    QString className = QString::fromLatin1(w->metaObject()->className());
    if (dynamic_cast<capengine::CropBoxOverlay*>(w))
        className = QStringLiteral("CropBoxOverlay");
    else if (dynamic_cast<capengine::SelectionOverlay*>(w))
        className = QStringLiteral("SelectionOverlay");
    return QJsonObject{{"class", className},
                       {"objectName", w->objectName()},
                       {"title", w->windowTitle()},
                       {"rect", rectJson(w->frameGeometry())},
                       {"inner", rectJson(globalRect(w))},
                       {"viewable", viewable(w)},
                       {"placed", placed(w)},
                       {"winId", QString::number(xWindowOf(w))},
                       {"buttons", buttons},
                       {"combos", combos},
                       {"fields", fields},
                       {"items", items}};
}

// The scheduler's editor filled from $OVTEST_E2E_DIR/schedule.json, once per file (it is
// renamed when used): {"recwhat", "startInSeconds", "repeatToday", "stop", "length",
// "stopInSeconds", "completedtask"}.
bool g_scheduleFilled = false;

void fillSchedule(dlgTaskScheduler* dialog)
{
    Ui_dlgTaskScheduler* f = dialog->form();
    if (f->stackedWidget->currentIndex() != dlgTaskScheduler::PageSetting)
        return;
    QFile file(e2eFile("schedule.json"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject task = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QFile::rename(file.fileName(), file.fileName() + QStringLiteral(".used"));

    const int recwhat = task.value("recwhat").toInt(1);
    f->cmbRecSet->setCurrentIndex(recwhat == 2 ? 1 : recwhat == 4 ? 2 : 0);
    if (task.value("repeatToday").toBool()) {
        f->chbRepeat->setChecked(true);
        const int today = QDate::currentDate().dayOfWeek() % 7;   // 0 Sunday
        QCheckBox* days[] = {f->chbSun, f->chbMon, f->chbTues, f->chbWed, f->chbThur, f->chbFri, f->chbSat};
        for (int i = 0; i < 7; ++i)
            days[i]->setChecked(i == today);
    }
    f->dtEdtStartTime->setDateTime(QDateTime::currentDateTime().addSecs(task.value("startInSeconds").toInt()));
    const int stop = task.value("stop").toInt(2);
    QRadioButton* rule = stop == 0 ? f->rdbManually : stop == 1 ? f->rdbTime : f->rdbDuration;
    rule->click();
    f->dtEdtStopDuraion->setTime(QTime(0, 0).addSecs(task.value("length").toInt(180)));
    if (task.contains("stopInSeconds"))
        f->dtEdtStopTime->setDateTime(QDateTime::currentDateTime().addSecs(task.value("stopInSeconds").toInt()));
    f->cbTaskStopEvent->setCurrentIndex(task.value("completedtask").toInt());
    g_scheduleFilled = true;
}

QJsonObject stateJson()
{
    // Counts the writes, so a reader can tell a fresh state from one that stands still.
    static int written = 0;
    QJsonObject state{{"pid", QCoreApplication::applicationPid()}, {"seq", ++written}};
    QJsonArray windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            windows.append(topLevelJson(w));
        if (auto* box = dynamic_cast<capengine::CropBoxOverlay*>(w); box && box->isVisible())
            state.insert("regionBox", rectJson(box->boxRect()));
        if (auto* base = qobject_cast<MainWindowBase*>(w)) {
            if (MainWindow* main = base->mainWindow())
                state.insert("mode", main->currentMode());
            state.insert("mainVisible", base->isVisible());
            state.insert("mainRect", rectJson(base->frameGeometry()));
            state.insert("mainWinId", QString::number(base->winId()));
        }
        if (auto* scheduler = qobject_cast<dlgTaskScheduler*>(w); scheduler && scheduler->isVisible()) {
            fillSchedule(scheduler);
            QJsonArray rows;
            QJsonArray starts; // the rows' start cells, with a missed or no-longer-due mark
            QListWidget* list = scheduler->form()->taskList;
            for (int i = 0; i < list->count(); ++i) {
                rows.append(list->item(i)->data(Qt::UserRole).toString());
                auto* row = qobject_cast<FfTaskItemWidget*>(list->itemWidget(list->item(i)));
                starts.append(row ? row->form()->lblStartTime->text() : QString());
            }
            state.insert("schedulerPage", scheduler->form()->stackedWidget->currentIndex());
            state.insert("schedulerRows", rows);
            state.insert("schedulerRowStarts", starts);
        }
        if (auto* bar = qobject_cast<VideoRecCtlWdg*>(w)) {
            state.insert("barVisible", bar->isVisible());
            state.insert("barTime", bar->form()->lblLength->text());
            state.insert("barSeconds", bar->elapsedSeconds());
            state.insert("barRect", rectJson(w->frameGeometry()));
            state.insert("barWinId", QString::number(w->winId()));
            if (g_barShowWatch && g_barShowWatch->isBar(bar)) {
                state.insert("barShownAt", QString::number(g_barShowWatch->shownAt));
                state.insert("barExposedAt", QString::number(g_barShowWatch->exposedAt));
            }
        }
    }
    state.insert("windows", windows);
    if (QWidget* modal = QApplication::activeModalWidget())
        state.insert("modal", QString::fromLatin1(modal->metaObject()->className()));
    if (g_barShowWatch) {
        state.insert("lastBarTime", g_barShowWatch->timePainted);
        state.insert("lastBarTimeAt", QString::number(g_barShowWatch->timePaintedAt));
        state.insert("lastBarTimeWaitMs", QString::number(g_barShowWatch->timePaintedWaitMs));
        state.insert("lastBarHiddenAt", QString::number(g_barShowWatch->hiddenAt));
        state.insert("longestStateWriteMs", QString::number(g_barShowWatch->longestStateWriteMs));
        state.insert("lastBarTimeHeldByWriteMs", QString::number(g_barShowWatch->timePaintedHeldByWriteMs));
        state.insert("barSecondsPaintedAt", g_barShowWatch->secondsPaintedAt);
    }

    RecordParameter* rp = RecordParameter::instance();
    state.insert("recording", bool(rp->m_bRecording));
    state.insert("paused", bool(rp->m_bPaused));
    if (rp->m_bRecording && rp->isOnlyRecordCamera())
        state.insert("cameraSeconds", CameraManager::instance()->getVideoDuration());
    state.insert("previewing", bool(rp->m_bPreviewing));
    state.insert("previewRuns", g_previewRuns);
    state.insert("previewPage", g_lastPreviewPage);
    state.insert("historyRuns", g_historyRuns);
    state.insert("panels", g_panelTitles);
    state.insert("unsavedBoxOpen", bool(g_heldBox) && g_heldBox->isVisible());
    state.insert("scheduleFilled", g_scheduleFilled);
    QJsonArray boxTexts; // every framework box and dialog run so far, by its text
    for (const OvTest::ExecRecord& r : OvTest::execLog())
        boxTexts.append(r.text);
    state.insert("boxTexts", boxTexts);

    SystemStatusBar* tray = SystemStatusBar::instance();
    state.insert("trayState", int(tray->state()));
    state.insert("trayVisible", tray->isVisible());
    state.insert("trayRect", rectJson(tray->geometry()));
    state.insert("trayActionsEnabled", tray->isActionEnabled());

    state.insert("outputFolder", Utils::getVideoOutputPath());
    QJsonArray history;
    for (const HistoryFileUtils::HistoryFile& f : HistoryFileUtils::savefileHistroy())
        history.append(QJsonObject{{"name", f.name}, {"path", f.path}, {"type", f.type},
                                   {"resolution", f.resolution}, {"duration", f.duration}});
    state.insert("history", history);
    return state;
}

// Written beside and renamed over, so a reader always finds a whole file, and never forced
// onto the disk as QSaveFile does.
void writeJson(const QString& path, const QByteArray& data)
{
    const QString part = path + QStringLiteral(".part");
    QFile f(part);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const bool written = f.write(data) == data.size();
    f.close();
    if (written && f.error() == QFileDevice::NoError)
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData());
}

void writeJson(const QString& path, const QJsonObject& object)
{
    writeJson(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The state is written to the disk off the GUI thread. Written on it, every 100 ms, the
// thread waited for the disk whenever other programs kept it busy (other tests' recordings:
// QSaveFile's forced write took up to 1065 ms, a plain write and rename over the old file
// up to 119 ms), and the control bar painted its second that much late. Only the newest
// state is written; one that comes while a write is under way replaces any still waiting.
class StateFileWriter
{
public:
    explicit StateFileWriter(QString path) : m_path(std::move(path)), m_thread([this] { run(); }) {}
    ~StateFileWriter()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    StateFileWriter(const StateFileWriter&) = delete;
    StateFileWriter& operator=(const StateFileWriter&) = delete;

    void write(QByteArray data)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending = std::move(data);
            m_hasPending = true;
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_hasPending || m_stop; });
            if (!m_hasPending)
                return;
            const QByteArray data = std::move(m_pending);
            m_hasPending = false;
            lock.unlock();
            writeJson(m_path, data);
            lock.lock();
        }
    }

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QByteArray m_pending;
    bool m_hasPending = false;
    bool m_stop = false;
    std::thread m_thread;
};

// A file panel answered as a user does: a folder panel with $OVTEST_E2E_FOLDER
// (cancelled when it is not set), a save panel with the name and folder it proposes.
bool answerFilePanel(QFileDialog* panel, QStringList& chosen)
{
    g_panelTitles.append(panel->windowTitle());
    if (panel->fileMode() == QFileDialog::Directory) {
        const QString folder = qEnvironmentVariable("OVTEST_E2E_FOLDER");
        if (folder.isEmpty())
            return false;
        chosen << folder;
        return true;
    }
    if (panel->acceptMode() == QFileDialog::AcceptSave) {
        chosen = panel->selectedFiles();
        return !chosen.isEmpty();
    }
    return false;
}

// The held unsaved-recording box is answered, as a click on its button, once the test
// has written its answer.
void answerHeldBox()
{
    if (!g_heldBox)
        return;
    QFile file(e2eFile("answer"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray answer = file.readAll().trimmed();
    file.remove();
    if (answer == "escape") {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(g_heldBox, &press);
    } else if (answer == "close") {
        g_heldBox->close();
    } else if (QAbstractButton* button = g_heldBox->button(answer == "yes" ? QMessageBox::Yes : QMessageBox::No)) {
        button->click();
    }
}

// Runs inside the QApplication constructor, before main_entry builds anything.
void startStateWriter()
{
    g_barShowWatch = new BarShowWatch;
    g_barShowWatch->setParent(qApp);
    qApp->installEventFilter(g_barShowWatch);
    auto* timer = new QTimer(qApp);
    // Ends with the timer's connection, as the application goes.
    auto writer = std::make_shared<StateFileWriter>(e2eFile("state.json"));
    QObject::connect(timer, &QTimer::timeout, [writer] {
        // Only once the window exists: the singletons are main_entry's to create.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<MainWindowBase*>(w)) {
                // Kept off the GUI thread round the bar's ticks: the state's X round trips
                // (up to 20 ms on a busy machine, every 100 ms) held a tick and its paint,
                // and the road test measures when each second is painted. The next turn
                // writes it.
                if (g_barShowWatch && g_barShowWatch->nearNextSecond())
                    return;
                answerHeldBox();
                const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
                writer->write(QJsonDocument(stateJson()).toJson(QJsonDocument::Compact));
                if (g_barShowWatch)
                    g_barShowWatch->noteWrite(startedAt);
                return;
            }
        }
    });
    timer->start(100);
}

} // namespace

int main(int argc, char** argv)
{
    // As the real launcher: X11 under a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    OvTest::watchAllModals(true);
    if (const int tick = qEnvironmentVariableIntValue("OVTEST_COUNTDOWN_TICK_MS"); tick > 0)
        DlgAutoShutdownTips::setTickIntervalForTest(tick);
    OvTest::setExecHandler(answerModal);
    Utils::setFileDialogHook(answerFilePanel);
    qAddPreRoutine(startStateWriter);

    const int exitCode = main_entry(argc, argv);

    QJsonArray execs;
    for (const OvTest::ExecRecord& r : OvTest::execLog())
        execs.append(QJsonObject{{"className", r.className}, {"objectName", r.objectName}, {"title", r.title},
                                 {"text", r.text}, {"answer", r.answer}});
    writeJson(e2eFile("report.json"), QJsonObject{{"exitCode", exitCode}, {"execs", execs}});
    return exitCode;
}
