// A field that records one key combination with at least one modifier other
// than Alt alone; emits editFinished() after each recorded key. Main thread only.
#pragma once

#include <QKeySequenceEdit>

class CustomKeySequenceEdit : public QKeySequenceEdit
{
    Q_OBJECT

public:
    explicit CustomKeySequenceEdit(QWidget* parent = nullptr);

signals:
    void editFinished();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
};
