// Screenshots and pinned pictures from the main window.
#include "mainwindow/mainwindow.h"

#include <QImage>

void MainWindow::onBtnSnapshot()
{
}

void MainWindow::onSaveSnapPic(QString /*tempPath*/, QString /*second*/)
{
}

void MainWindow::releaseSnapshot()
{
}

void MainWindow::onPaintToScreen(QImage /*image*/)
{
}

void MainWindow::releasePaintToScreen()
{
    if (QObject* pin = sender())
        pin->deleteLater();
}

void MainWindow::onbtnTakePhotoClicked()
{
}
