// Checks of a shown window's labels and pictures, for layout tests: whether
// every text shows whole (labels and buttons), and whether a picture is
// really drawn.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QRegion>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <QtMath>

namespace LabelFit {

// The shown labels of a dialog whose text does not show whole, each with what
// it needs and what it has: the text as the label's font lays it out at the
// label's width must fit its rectangle, and no frame around the label may cut
// off the part where its alignment puts the text.
inline QStringList cutLabels(QWidget* dialog)
{
    QStringList cut;
    for (QLabel* l : dialog->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty())
            continue;
        const int m = l->margin();
        const QRect box = l->contentsRect().adjusted(m, m, -m, -m);
        QSize need;
        const bool rich = l->textFormat() == Qt::RichText
                          || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            doc.setDocumentMargin(0);
            doc.setHtml(l->text());
            if (l->wordWrap())
                doc.setTextWidth(box.width());
            need = QSize(qCeil(doc.idealWidth()), qCeil(doc.size().height()));
        } else {
            const QFontMetrics fm(l->font());
            need = l->wordWrap() ? fm.boundingRect(QRect(0, 0, box.width(), 1 << 20), Qt::TextWordWrap, l->text()).size()
                                 : QSize(fm.horizontalAdvance(l->text()), fm.height());
        }
        const QRect text = QStyle::alignedRect(l->layoutDirection(), l->alignment(), need, box);
        const QRect shown = l->visibleRegion().boundingRect();
        if (need.width() > box.width() || need.height() > box.height() || !shown.contains(text))
            cut << QString("%1: needs %2x%3, has %4x%5, shown %6x%7 of it: %8")
                       .arg(l->objectName())
                       .arg(need.width()).arg(need.height())
                       .arg(box.width()).arg(box.height())
                       .arg(shown.intersected(text).width()).arg(shown.intersected(text).height())
                       .arg(l->text().left(40));
    }
    return cut;
}

// The shown buttons of a window that are narrower than their text and
// icon need.
inline QStringList narrowButtons(QWidget* window)
{
    QStringList narrow;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->width() < b->sizeHint().width())
            narrow << QString("%1 \"%2\": needs %3, has %4")
                          .arg(b->objectName(), b->text())
                          .arg(b->sizeHint().width())
                          .arg(b->width());
    }
    return narrow;
}

// How many pixels of a widget's picture are the skin's blue.
inline int bluePixels(QWidget* w)
{
    const QImage image = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.blue() > 200 && c.red() < 100 && c.green() < 160;
        }
    return n;
}

} // namespace LabelFit
