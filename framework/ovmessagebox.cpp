/*
 * Runs a message box in which a click is reported as an int code, for standard and added buttons
 * alike. The buttonClicked handler set up in the constructor stores the code of the clicked
 * button, and exec() clears that code, runs the dialog loop and returns what was stored. Escape
 * and the window close look up one button and click it, so they reach the same handler as the
 * mouse does. Default and escape buttons are remembered by code and looked up late, since buttons
 * can be replaced between set-up and exec(). A skin's pictures are laid over the style's icon when
 * the box shows and after each style change.
 */
#include "framework/ovmessagebox.h"

#include "framework/ovexecseam.h"
#include "framework/ovproductinfo.h"
#include "framework/ovresourcemgr.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int kAppIconSize = 64; // the size of Qt's own message-box icons at 1x, doubled

// The role decides where the platform's layout places an added button. The cases follow the roles
// Qt gives its own standard buttons, so a replacement for Cancel sits where Cancel would.
QMessageBox::ButtonRole roleForCode(int code)
{
    switch (code) {
    case QMessageBox::Ok:
    case QMessageBox::Save:
    case QMessageBox::SaveAll:
    case QMessageBox::Open:
    case QMessageBox::Retry:
    case QMessageBox::Ignore:
        return QMessageBox::AcceptRole;
    case QMessageBox::Cancel:
    case QMessageBox::Close:
    case QMessageBox::Abort:
        return QMessageBox::RejectRole;
    case QMessageBox::Yes:
    case QMessageBox::YesToAll:
        return QMessageBox::YesRole;
    case QMessageBox::No:
    case QMessageBox::NoToAll:
        return QMessageBox::NoRole;
    case QMessageBox::Discard:
        return QMessageBox::DestructiveRole;
    case QMessageBox::Apply:
        return QMessageBox::ApplyRole;
    case QMessageBox::Reset:
    case QMessageBox::RestoreDefaults:
        return QMessageBox::ResetRole;
    case QMessageBox::Help:
        return QMessageBox::HelpRole;
    default:
        return QMessageBox::ActionRole;
    }
}

// Not the inverse of roleForCode: Save maps to AcceptRole, but AcceptRole comes back as Ok. Roles
// under default yield 0, so such a button cannot be found by code, and a click on it makes exec()
// return 0, as if nothing had been clicked.
int codeForRole(QMessageBox::ButtonRole role)
{
    switch (role) {
    case QMessageBox::RejectRole:
        return QMessageBox::Cancel;
    case QMessageBox::AcceptRole:
        return QMessageBox::Ok;
    case QMessageBox::YesRole:
        return QMessageBox::Yes;
    case QMessageBox::NoRole:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

} // namespace

// The box starts with a standard Ok, which stays until it is replaced. Adding a button with
// AcceptRole pushes it out, because both carry the code Ok; adding one with YesRole leaves Ok
// standing beside it.
OvMessageBox::OvMessageBox(QWidget* parent, bool)
    : QMessageBox(parent)
{
    OvExecSeam::registerDialog(this);
    setWindowTitle(OvProductInfo::instance()->productName());
    setStandardButtons(Ok);
    connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
        m_clickedCode = codeOf(button);
    });
}

OvMessageBox::~OvMessageBox()
{
    OvExecSeam::unregisterDialog(this);
}

void OvMessageBox::setMsgTitle(const QString& title)
{
    setWindowTitle(title);
}

void OvMessageBox::setLabelInfo(const QString& text)
{
    setText(text);
}

void OvMessageBox::setIcon(int icon)
{
    // Cleared first so that the default case, which returns early, leaves 0 behind and
    // applySkinIcon() then has no kind to replace.
    m_iconCode = 0;
    switch (icon) {
    case 1:
        QMessageBox::setIcon(Information);
        break;
    case 2:
        QMessageBox::setIcon(Warning);
        break;
    case 4:
        QMessageBox::setIcon(Question);
        break;
    case 6: {
        QPixmap pixmap(OvResourceMgr::applicationLargeIconPath());
        // A null pixmap means the file could not be loaded; the application's window icon is tried
        // next, and with neither the box shows no icon.
        if (pixmap.isNull())
            pixmap = QGuiApplication::windowIcon().pixmap(kAppIconSize, kAppIconSize);
        if (pixmap.isNull()) {
            QMessageBox::setIcon(NoIcon);
            break;
        }
        // The longer side becomes 64: a 128x32 picture ends up as 64x16.
        setIconPixmap(pixmap.scaled(kAppIconSize, kAppIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        break;
    }
    default:
        QMessageBox::setIcon(NoIcon);
        return;
    }
    // Code 6 is stored too, but applySkinIcon() has no picture for it and leaves the application
    // icon alone. A box not yet visible gets its skin picture from showEvent().
    m_iconCode = icon;
    if (isVisible())
        applySkinIcon();
}

void OvMessageBox::applySkinIcon()
{
    const QPixmap picture = m_iconCode == 1 ? m_informationPicture
        : m_iconCode == 2                   ? m_warningPicture
        : m_iconCode == 4                   ? m_questionPicture
                                            : QPixmap();
    // A null picture means the skin set none for this kind, so the style's icon stays. The label
    // is found by the object name Qt gives it and is written directly, because setIconPixmap()
    // would reset icon() to NoIcon.
    if (picture.isNull())
        return;
    // The label keeps the picture; icon() still names the kind.
    if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        label->setPixmap(picture);
}

void OvMessageBox::showEvent(QShowEvent* event)
{
    QMessageBox::showEvent(event);
    applySkinIcon();
    // The standard buttons took their icons when made, before the skin's rule for the
    // box could answer whether buttons show icons: asked again now.
    if (auto* box = findChild<QDialogButtonBox*>();
        box && !box->style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, box)) {
        // Covers added buttons as well as standard ones.
        for (QAbstractButton* button : buttons())
            button->setIcon(QIcon());
    }
}

void OvMessageBox::changeEvent(QEvent* event)
{
    QMessageBox::changeEvent(event); // a style change puts Qt's own icon back
    if (event->type() == QEvent::StyleChange)
        applySkinIcon();
}

void OvMessageBox::setButtons(StandardButtons buttons)
{
    setStandardButtons(buttons);
}

// setStandardButtons() builds the remaining standard buttons anew, so a pointer to any standard
// button taken before this call must not be used after it.
void OvMessageBox::dropStandardButton(int code)
{
    const StandardButton which = StandardButton(code);
    if (which != NoButton && standardButtons().testFlag(which))
        setStandardButtons(standardButtons() & ~StandardButtons(which));
}

QPushButton* OvMessageBox::addButton(const QString& text, StandardButton code)
{
    // Must come before the new button is added: findButton() asks for standard buttons first and
    // would otherwise return the old one. With Ok and Cancel present, adding "Stop" coded Cancel
    // leaves Ok and "Stop", and Cancel now finds "Stop".
    dropStandardButton(code);
    QPushButton* button = QMessageBox::addButton(text, roleForCode(code));
    // Qt reports NoButton for a button added by text, so its code has to be kept here.
    m_added.append({ button, int(code) });
    return button;
}

QPushButton* OvMessageBox::addButton(const QString& text, ButtonRole role)
{
    const int code = codeForRole(role);
    dropStandardButton(code);
    QPushButton* button = QMessageBox::addButton(text, role);
    m_added.append({ button, code });
    return button;
}

int OvMessageBox::codeOf(QAbstractButton* button) const
{
    if (!button)
        return NoButton;
    for (const AddedButton& added : m_added) {
        if (added.button == button)
            return added.code;
    }
    return standardButton(button);
}

QAbstractButton* OvMessageBox::findButton(int code) const
{
    // Several added buttons may carry 0, so 0 must not match any of them; it also stands for an
    // unset default or escape.
    if (code == NoButton)
        return nullptr;
    if (QAbstractButton* standard = QMessageBox::button(StandardButton(code)))
        return standard;
    for (const AddedButton& added : m_added) {
        if (added.button && added.code == code)
            return added.button.data();
    }
    return nullptr;
}

QList<int> OvMessageBox::buttonCodes() const
{
    QList<int> codes;
    for (QAbstractButton* button : buttons())
        codes << codeOf(button);
    // Sorted by value, so the result does not depend on the order in which the platform lays out
    // buttons. Ok and Cancel give 1024, 4194304.
    std::sort(codes.begin(), codes.end());
    return codes;
}

QAbstractButton* OvMessageBox::button(StandardButton code) const
{
    return findButton(code);
}

void OvMessageBox::setDefaultButton(StandardButton code)
{
    // Kept even when no such button exists yet; exec() looks the code up again.
    m_defaultCode = code;
    if (auto* button = qobject_cast<QPushButton*>(findButton(code)))
        QMessageBox::setDefaultButton(button);
}

void OvMessageBox::setEscapeButton(StandardButton code)
{
    // Only the code is stored, so this may be called before the button is added.
    m_escapeCode = code;
}

QAbstractButton* OvMessageBox::escapeTarget() const
{
    // A code that names no present button falls through to the implicit choices. Yes, No and
    // Cancel give Cancel; Yes and No give No; Ok and Save give null.
    if (QAbstractButton* explicitEscape = findButton(m_escapeCode))
        return explicitEscape;
    const QList<QAbstractButton*> all = buttons();
    if (all.size() == 1)
        return all.first();
    if (QAbstractButton* cancel = findButton(Cancel))
        return cancel;
    return findButton(No);
}

void OvMessageBox::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        if (QAbstractButton* escape = escapeTarget())
            escape->click();
        // Accepted even without an escape button; passed on, the key would reach QDialog's own
        // handling, which rejects the dialog.
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void OvMessageBox::closeEvent(QCloseEvent* event)
{
    QAbstractButton* escape = escapeTarget();
    if (!escape) {
        event->ignore(); // no button may answer a close: the box stays
        return;
    }
    event->accept();
    // A hidden box closes without a click, which leaves the stored code as it was.
    if (isVisible())
        escape->click(); // the same path as the user's click: clickedButton() and the code agree
}

int OvMessageBox::exec()
{
    // Buttons may have been added or rebuilt since setDefaultButton(), so the default is resolved
    // once more.
    if (auto* button = qobject_cast<QPushButton*>(findButton(m_defaultCode)))
        QMessageBox::setDefaultButton(button);
    // Keeps a second exec() from returning the answer of the first.
    m_clickedCode = 0;

    // The nested loop may delete the box. The guard then turns null, no member is read and the
    // result is 0.
    QPointer<OvMessageBox> guard(this);
    OvExecSeam::Run run(this);
    // The return value is ignored because Qt leaves it opaque for custom buttons.
    QMessageBox::exec();
    const int code = guard ? m_clickedCode : 0;
    run.finish(code);
    return code;
}

QMessageBox::StandardButton OvMessageBox::showBox(int icon, QWidget* parent, const QString& title,
                                                  const QString& text, StandardButtons buttons,
                                                  StandardButton def, StandardButton esc)
{
    OvMessageBox box(parent);
    box.setMsgTitle(title);
    box.setLabelInfo(text);
    box.setIcon(icon);
    // An empty set would leave escapeTarget() null and the box with no way to be answered or
    // closed, so it becomes Ok.
    box.setButtons(buttons == NoButton ? StandardButtons(Ok) : buttons);
    // The buttons must be in place by now for the default to take effect at once. NoButton leaves
    // the default to Qt and the escape to the order in escapeTarget().
    if (def != NoButton)
        box.setDefaultButton(def);
    if (esc != NoButton)
        box.setEscapeButton(esc);
    // With a parent, only that window and its ancestors are blocked, not the whole application.
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box.adjustSize();
    return StandardButton(box.exec());
}

QMessageBox::StandardButton OvMessageBox::information(QWidget* parent, const QString& title, const QString& text,
                                                      StandardButtons buttons, StandardButton def,
                                                      StandardButton esc, bool)
{
    return showBox(1, parent, title, text, buttons, def, esc);
}

QMessageBox::StandardButton OvMessageBox::warning(QWidget* parent, const QString& title, const QString& text,
                                                  StandardButtons buttons, StandardButton def,
                                                  StandardButton esc, bool)
{
    return showBox(2, parent, title, text, buttons, def, esc);
}

QMessageBox::StandardButton OvMessageBox::question(QWidget* parent, const QString& title, const QString& text,
                                                   StandardButtons buttons, StandardButton def,
                                                   StandardButton esc, bool)
{
    return showBox(4, parent, title, text, buttons, def, esc);
}
