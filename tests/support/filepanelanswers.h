// Scripted answers for the file panels the application opens (through the file-dialog
// hook), for tests of code that asks the user for a folder or file. Main thread.
#pragma once

#include "core/utils.h"

#include <QFileDialog>
#include <QStringList>

// Each panel opened from now on is answered with the next of `answers` ("", or none
// left, cancels it) and its title is added to `titles`. Both lists must outlive the
// hook; the case's cleanup removes it with Utils::setFileDialogHook(nullptr).
inline void answerFilePanelsFrom(QStringList& answers, QStringList& titles)
{
    Utils::setFileDialogHook([&answers, &titles](QFileDialog* panel, QStringList& chosen) {
        titles << panel->windowTitle();
        const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
        if (answer.isEmpty())
            return false;
        chosen << answer;
        return true;
    });
}
