// The framework's message box. Every button carries a code (a StandardButton
// value, added buttons included), exec() returns the code of the clicked button,
// and Escape or the window close answer with the escape button. Main thread only.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>

class QPushButton;

class OvMessageBox : public QMessageBox
{
    Q_OBJECT
    Q_PROPERTY(QPixmap informationPicture READ informationPicture WRITE setInformationPicture)
    Q_PROPERTY(QPixmap warningPicture READ warningPicture WRITE setWarningPicture)
    Q_PROPERTY(QPixmap questionPicture READ questionPicture WRITE setQuestionPicture)

public:
    explicit OvMessageBox(QWidget* parent = nullptr, bool = false);
    ~OvMessageBox() override;

    // Icon 1, 2 or 4; application-modal without a parent; return the code clicked.
    static StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                      StandardButtons buttons = Ok, StandardButton def = NoButton,
                                      StandardButton esc = NoButton, bool = false);
    static StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                  StandardButtons buttons = Ok, StandardButton def = NoButton,
                                  StandardButton esc = NoButton, bool = false);
    static StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                   StandardButtons buttons = Ok, StandardButton def = NoButton,
                                   StandardButton esc = NoButton, bool = false);

    QPixmap informationPicture() const { return m_informationPicture; }
    void setInformationPicture(const QPixmap& picture) { m_informationPicture = picture; }
    QPixmap warningPicture() const { return m_warningPicture; }
    void setWarningPicture(const QPixmap& picture) { m_warningPicture = picture; }
    QPixmap questionPicture() const { return m_questionPicture; }
    void setQuestionPicture(const QPixmap& picture) { m_questionPicture = picture; }

    void setMsgTitle(const QString& title);
    void setLabelInfo(const QString& text);
    // 1 information, 2 warning, 4 question, 6 the application icon; anything else: none.
    // A skin's informationPicture, warningPicture or questionPicture replaces the
    // style's picture of that kind; icon() still names the kind.
    void setIcon(int icon);
    // Replaces the standard buttons; added buttons stay.
    void setButtons(StandardButtons buttons);
    // An added button carries code; a role maps to a code: reject -> Cancel,
    // accept -> Ok, yes -> Yes, no -> No, other roles -> 0. A standard button
    // of the same code gives way, so a code always names one button.
    QPushButton* addButton(const QString& text, StandardButton code);
    QPushButton* addButton(const QString& text, ButtonRole role);
    // These find standard and added buttons by code.
    QAbstractButton* button(StandardButton code) const;
    void setDefaultButton(StandardButton code);
    void setEscapeButton(StandardButton code);

    // The code of the clicked button, 0 when the box ended without a click.
    int exec() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class OvExecSeamAccess; // the test seam clicks by code

    static StandardButton showBox(int icon, QWidget* parent, const QString& title, const QString& text,
                                  StandardButtons buttons, StandardButton def, StandardButton esc);
    void dropStandardButton(int code);
    // The skin's picture for the icon kind, when the skin gives one.
    void applySkinIcon();
    int codeOf(QAbstractButton* button) const;
    QAbstractButton* findButton(int code) const;
    QList<int> buttonCodes() const;
    // The explicit escape, else the only button, else the one coded Cancel,
    // else the one coded No; null: Escape does nothing and close is refused.
    QAbstractButton* escapeTarget() const;

    struct AddedButton
    {
        QPointer<QAbstractButton> button;
        int code;
    };
    QList<AddedButton> m_added;
    int m_iconCode = 0;
    int m_defaultCode = NoButton;
    int m_escapeCode = NoButton;
    int m_clickedCode = 0;
    QPixmap m_informationPicture;
    QPixmap m_warningPicture;
    QPixmap m_questionPicture;
};
