// The window side of Utils: floating, non-activating windows, the common
// message box, the file panels, the appearance query and screen geometry.
#include "core/utils.h"

#include "engine/capengine.h"
#include "framework/ovmessagebox.h"
#include "framework/ovproductinfo.h"
#include "logging/ovlog.h"
#include "platform/windowstate.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

// Returned by reference so that setFileDialogHook can replace it. It starts out empty, which makes
// runPanel open the real dialog.
Utils::FileDialogHook& fileDialogHook()
{
    static Utils::FileDialogHook hook;
    return hook;
}

// "png*jpg" -> {"png", "jpg"}; a leading dot is dropped (".png" and "png"
// name the same type).
QStringList typeList(const QString& types)
{
    QStringList result;
    for (QString t : Utils::strSplitSkipEmpty(types, QStringLiteral("*"))) {
        // Blanks go before dots, so " .png" becomes "png"; a piece that is blank or made of dots
        // alone is dropped.
        t = t.trimmed();
        while (t.startsWith(QLatin1Char('.')))
            t.remove(0, 1);
        if (!t.isEmpty())
            result.append(t);
    }
    return result;
}

void applyTypes(QFileDialog& dialog, const QString& types)
{
    const QStringList list = typeList(types);
    // Without types no filter is set, so the panel lists files of every kind.
    if (list.isEmpty())
        return;
    QStringList patterns;
    for (const QString& t : list)
        patterns.append(QStringLiteral("*.") + t);
    // For "png*jpg" the filter reads "(*.png *.jpg)".
    dialog.setNameFilter(QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' '))));
}

// A start path that names a file opens at its folder.
void applyStartFolder(QFileDialog& dialog, const QString& path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // A path that does not exist is not a folder either, so it opens at its parent:
    // "/home/a/new.mp4" starts in "/home/a".
    dialog.setDirectory(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

// While a panel runs, its parent leaves the top layer so the panel is not
// hidden behind it; afterwards the parent gets back the layer it had.
class ParentLevelGuard
{
public:
    explicit ParentLevelGuard(QWidget* parent)
        : m_parent(parent), m_wasAbove(WindowState::isAbove(parent))
    {
        // A parent that was not on top is left alone here and in the destructor.
        if (m_wasAbove)
            WindowState::setAbove(m_parent, false);
    }
    ~ParentLevelGuard()
    {
        // The panel runs its own event loop, in which the parent may be destroyed; the QPointer is
        // then null and nothing is restored.
        if (m_parent && m_wasAbove)
            WindowState::setAbove(m_parent, true);
    }
    // A copy would give the layer back twice, and possibly too early.
    ParentLevelGuard(const ParentLevelGuard&) = delete;
    ParentLevelGuard& operator=(const ParentLevelGuard&) = delete;

private:
    QPointer<QWidget> m_parent;
    bool m_wasAbove;
};

// Runs the panel (or the test hook in its place); true with the chosen paths
// on OK.
bool runPanel(QFileDialog& dialog, QWidget* parent, QStringList& chosen)
{
    chosen.clear();
    // Qt's own dialog is used so that the stay-on-top flag set next applies to the window shown.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    ParentLevelGuard guard(parent);
    bool ok = false;
    if (const Utils::FileDialogHook& hook = fileDialogHook()) {
        ok = hook(&dialog, chosen);
    } else {
        ok = dialog.exec() == QDialog::Accepted;
        if (ok)
            chosen = dialog.selectedFiles();
    }
    // A hook may have filled the list and still answered no; a refused panel must not hand out
    // paths.
    if (!ok)
        chosen.clear();
    // OK without a path counts as a cancel, which is what lets the callers take chosen.first()
    // without checking.
    return ok && !chosen.isEmpty();
}

} // namespace

void Utils::setTopWindowLevel(QWidget* w, bool top)
{
    WindowState::makeFloating(w, top);
}

void Utils::changeActivateWindow(QWidget* w, bool active)
{
    WindowState::setActivating(w, active);
}

// Passes the flag on to changeActivateWindow and touches no full-screen state.
void Utils::setFullScreenChanged(QWidget* w, bool active)
{
    changeActivateWindow(w, active);
}

void Utils::changeWindowLevel(QWidget* w, bool top)
{
    if (!w)
        return;
    WindowState::setAbove(w, top);
}

// Blocks until the user answers and returns the result of the box's exec. Unlisted button sets and
// types fall to the default branches.
int Utils::showMacWindowMessage(MsgType type, QWidget* parent, const QString& text, MsgButton buttons)
{
    OvMessageBox box(parent);
    // Non-activating and on every desktop, without changing its layer.
    WindowState::makeFloating(&box, false);

    switch (buttons) {
    case MsgBtnYesNoCancel:
        box.setButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case MsgBtnOkCancel:
        box.setButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    // Sets no buttons of its own: the box keeps the set it was built with, and OK just becomes the
    // default.
    case MsgBtnOk:
        box.setDefaultButton(QMessageBox::Ok);
        break;
    default:
        break;
    }

    switch (type) {
    case MsgQuestion:
        box.setIcon(4);
        break;
    case MsgAppIcon:
        box.setIcon(6);
        break;
    case MsgWarning:
        box.setIcon(2);
        break;
    default:
        box.setIcon(1);
        break;
    }

    box.setMsgTitle(OvProductInfo::instance()->productName(QString()));
    box.setWindowModality(Qt::WindowModal);
    box.setLabelInfo(text);
    // The size follows from the title, text and buttons, so it is adjusted once they are all set.
    box.adjustSize();
    return box.exec();
}

// dir goes in as the start folder and comes out as the choice, empty on cancel; a caller that
// needs the old value must keep a copy.
void Utils::showNativeFileDialogGetDir(QString& dir, const QString& title, QWidget* parent)
{
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    applyStartFolder(dialog, dir);
    QStringList chosen;
    dir = runPanel(dialog, parent, chosen) ? chosen.first() : QString();
}

// On OK the picks are added after whatever files already holds; on cancel the list is emptied. A
// caller that starts with an empty list can therefore read empty as cancelled.
void Utils::showNativeFileDialogGetFiles(const QString& dir, QList<QString>& files, const QString& title,
                                         QWidget* parent)
{
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    applyStartFolder(dialog, dir);
    QStringList chosen;
    if (runPanel(dialog, parent, chosen))
        files.append(chosen);
    else
        files.clear();
}

// path is both start point and result, empty on cancel. types is a star-separated list such as
// "png*jpg".
void Utils::showNativeFileDialogGetFile(QString& path, const QString& title, const QString& types, QWidget* parent)
{
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    applyTypes(dialog, types);
    applyStartFolder(dialog, path);
    QStringList chosen;
    path = runPanel(dialog, parent, chosen) ? chosen.first() : QString();
}

void Utils::showNativeFileDialogSaveFile(QString& path, QString name, const QString& title, const QString& types)
{
    QFileDialog dialog(nullptr, title);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    applyTypes(dialog, types);
    const QStringList list = typeList(types);
    // The first type completes a name typed without a suffix: with "mp4*avi", "clip" is returned
    // as "clip.mp4".
    if (!list.isEmpty())
        dialog.setDefaultSuffix(list.first());
    // The folder is set before the name is filled in, so that the name is taken relative to it.
    applyStartFolder(dialog, path);
    if (!name.isEmpty())
        dialog.selectFile(name);
    QStringList chosen;
    path = runPanel(dialog, nullptr, chosen) ? chosen.first() : QString();
}

// An empty hook brings the real dialog back. Tests should reset it, since the hook is shared by
// all panels for the life of the process.
void Utils::setFileDialogHook(FileDialogHook hook)
{
    fileDialogHook() = std::move(hook);
}

// Lightness runs from 0 to 255, so 128 is the middle: a #202020 window gives 32 and counts as
// dark, white gives 255 and does not.
bool Utils::applicationIsInDarkMode()
{
    // Qt 6.4 has no colour-scheme query; a dark window background is the
    // desktop theme's own answer.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// Gives a null rectangle when there is no primary screen, so callers should check before using its
// size.
QRect Utils::screenGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

// Edges are passed, not sizes. QRect counts its right and bottom edge as inside, so a 100 by 50
// rectangle at 0,0 goes in as 0, 0, 99, 49; the two-point constructor uses the same convention,
// and an unchanged result is again 100 by 50.
QRect Utils::DisplayRectToScreen(int displayIndex, QRect r)
{
    const CRect in{double(r.left()), double(r.top()), double(r.right()), double(r.bottom())};
    const CRect out = ConvertDisplayRectToScreen(displayIndex, in);
    Log("downloadFile", 1, "rcDisplay use index:%d leftTop(%1f,%1f),size: %1f*%1f ", displayIndex, out.left,
        out.top, out.right - out.left, out.bottom - out.top);
    // Truncated toward zero, as the edges were handed in.
    return QRect(QPoint(int(out.left), int(out.top)), QPoint(int(out.right), int(out.bottom)));
}
