// Form of the top-level window: one client frame that the main window's
// content is moved into.
#pragma once

#include <QFrame>
#include <QMetaObject>
#include <QVBoxLayout>
#include <QWidget>

// Both pointers are null until setupUi() has run. The window is the Qt parent of the layout and
// the frame, so it frees them; deleting this object frees neither.
class Ui_MainWindowBase {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovMainWindowClient = nullptr;

    void setupUi(QWidget* window)
    {
        if (window->objectName().isEmpty())
            window->setObjectName(QStringLiteral("MainWindowBase"));
        window->resize(94, 16);
        verticalLayout = new QVBoxLayout(window);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        verticalLayout->setSpacing(0);
        ovMainWindowClient = new QFrame(window);
        ovMainWindowClient->setObjectName(QStringLiteral("ovMainWindowClient"));
        verticalLayout->addWidget(ovMainWindowClient);
        retranslateUi(window);
        // Runs last because it matches slots named on_object_signal to children by object name, so
        // the children must exist and be named by then.
        QMetaObject::connectSlotsByName(window);
    }

    void retranslateUi(QWidget* /*window*/) {}
};
