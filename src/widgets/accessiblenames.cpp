#include "widgets/accessiblenames.h"

#include "widgets/ffbuttongifbg.h"
#include "widgets/ffswitchbutton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QVariant>
#include <QWidget>

namespace {

// The name this code gave a control, to tell it from one set in code.
const char* const kGivenName = "ovGivenAccessibleName";

bool hasWords(const QString& text)
{
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            return true;
    }
    return false;
}

// A tool tip as plain words: rich text loses its markup, line breaks become spaces.
QString words(const QString& tip)
{
    const QString plain = Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
    return plain.simplified();
}

void giveName(QWidget* w)
{
    const QString current = w->accessibleName();
    if (!current.isEmpty() && current != w->property(kGivenName).toString())
        return;   // set in code
    // A button with words on it is read by them; a picture or a sign (☰, ≡) is not.
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    const QString wanted = button && hasWords(button->text()) ? QString() : words(w->toolTip());
    if (wanted == current)
        return;
    w->setProperty(kGivenName, wanted);
    w->setAccessibleName(wanted);
}

class ControlNamer : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Polish comes once before a widget first shows; a tool tip changes on every
        // translation and with some states.
        if ((event->type() == QEvent::Polish || event->type() == QEvent::ToolTipChange) && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (AccessibleNames::isControl(w))
                giveName(w);
        }
        return false;
    }
};

} // namespace

namespace AccessibleNames {

void nameApplicationControls()
{
    static QPointer<ControlNamer> namer;
    if (namer || !qApp)
        return;
    namer = new ControlNamer(qApp);
    qApp->installEventFilter(namer);
    for (QWidget* w : QApplication::allWidgets()) {
        if (isControl(w))
            giveName(w);
    }
}

bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const FfButtonGifBg*>(w)
        || qobject_cast<const FfSwitchButton*>(w);
}

} // namespace AccessibleNames
