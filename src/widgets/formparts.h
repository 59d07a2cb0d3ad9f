// Small builders for forms written in code (Ui_ classes): a named part of any
// kind, a named frame, a named layout without margins, a named label, a named
// page of a stack, a named button that never takes the focus; the cut between a window
// and its parts when it goes. GUI thread.
#pragma once

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLatin1String>
#include <QStackedWidget>
#include <QWidget>

namespace FormParts {

// A widget, layout or action of the form, named for the style sheet and the tests.
template <class Part, class Parent>
Part* named(Parent* parent, const char* name)
{
    auto* part = new Part(parent);
    part->setObjectName(QLatin1String(name));
    return part;
}

inline QFrame* frame(QWidget* parent, const char* name)
{
    auto* f = named<QFrame>(parent, name);
    f->setFrameShape(QFrame::NoFrame);
    f->setFrameShadow(QFrame::Raised);
    return f;
}

// Margins 0; spacing left to the style unless given.
template <class Layout>
Layout* layout(QWidget* owner, const char* name, int spacing = -1)
{
    auto* l = named<Layout>(owner, name);
    if (spacing >= 0)
        l->setSpacing(spacing);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

inline QLabel* label(QWidget* parent, const char* name, bool wrap = false)
{
    auto* l = named<QLabel>(parent, name);
    l->setWordWrap(wrap);
    return l;
}

// Added at the end of the stack.
inline QWidget* page(QStackedWidget* stack, const char* name)
{
    auto* p = named<QWidget>(stack, name);
    stack->addWidget(p);
    return p;
}

// The forms' tool and bar buttons: clicked, never focused (the keyboard stays with
// the window). Added to `into` when one is given.
template <class Button>
Button* button(QWidget* parent, const char* name, QBoxLayout* into = nullptr)
{
    auto* b = named<Button>(parent, name);
    b->setFocusPolicy(Qt::NoFocus);
    if (into)
        into->addWidget(b);
    return b;
}

// In the destructor of a window built from a form, before its own members go: its
// parts are deleted only after them, and some still emit while they go (a field being
// edited finishes its edit when the window loses the focus, a popup reports its state
// when it is hidden). Nothing they send may reach the window then: its slots would run
// on members already destroyed.
inline void cutFromWindow(QObject* window)
{
    for (QObject* part : window->findChildren<QObject*>())
        QObject::disconnect(part, nullptr, window, nullptr);
}

} // namespace FormParts
