// Small builders for forms written in code (Ui_ classes): a named frame, a
// named layout without margins, a named label. GUI thread.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QLatin1String>
#include <QWidget>

namespace FormParts {

inline QFrame* frame(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::NoFrame);
    f->setFrameShadow(QFrame::Raised);
    return f;
}

// Margins 0; spacing left to the style unless given.
template <class Layout>
Layout* layout(QWidget* owner, const char* name, int spacing = -1)
{
    auto* l = new Layout(owner);
    l->setObjectName(QLatin1String(name));
    if (spacing >= 0)
        l->setSpacing(spacing);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

inline QLabel* label(QWidget* parent, const char* name, bool wrap = false)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(wrap);
    return l;
}

} // namespace FormParts
