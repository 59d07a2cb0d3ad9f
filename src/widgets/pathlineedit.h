// A folder field that is shown, not typed into: a path too long for it is drawn
// elided in the middle, so both its start and its last folder stay readable, and the
// whole path is its tool tip. text() is always the whole path. Main thread only.
#pragma once

#include <QLineEdit>

class PathLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit PathLineEdit(QWidget* parent = nullptr);

    // What the field shows in `width` pixels of text: the path itself when it fits.
    QString shownText(int width) const;
    // The pixels the text has inside the frame, padding and margins.
    int textWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect() const;
    // While the user edits the field it draws as a line edit does.
    bool editing() const;
};
