// The message box's codes: exec returns the clicked button's code (never Qt's
// index for added buttons), and Escape or the window close answer with the
// escape button: explicit, else the only button, else Cancel, else No; with
// none of these Escape does nothing and close is refused. Closing must never
// yield OK where a Cancel-coded button exists. Under the program's skin the boxes and
// the input dialog wear its look: its icons, its buttons, no button icons.
#include "framework/ovinputdialog.h"
#include "framework/ovmessagebox.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovtesthooks.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// A button to add, held as data so that table rows can list buttons before a box exists. The code
// decides which overload addAll() calls, and role counts only when code is negative.
struct AddSpec
{
    QString text;
    int code = -1;                               // >= 0: addButton(text, code)
    QMessageBox::ButtonRole role = QMessageBox::InvalidRole; // else addButton(text, role)
};
// Lets QtTest carry the list as a column type through addColumn and QFETCH.
Q_DECLARE_METATYPE(QList<AddSpec>)

namespace {

// The role is a filler here, since a code of 0 or more makes addAll() ignore it.
AddSpec byCode(const char* text, QMessageBox::StandardButton code) { return { QString::fromUtf8(text), int(code), QMessageBox::InvalidRole }; }
// The code -1 sends addAll() to the role overload, and the box then derives the button's code from
// the role.
AddSpec byRole(const char* text, QMessageBox::ButtonRole role) { return { QString::fromUtf8(text), -1, role }; }

void addAll(OvMessageBox& box, const QList<AddSpec>& added)
{
    for (const AddSpec& spec : added) {
        if (spec.code >= 0)
            box.addButton(spec.text, QMessageBox::StandardButton(spec.code));
        else
            box.addButton(spec.text, spec.role);
    }
}

} // namespace

// Boxes run through exec() without a user. A handler set with OvTest::setExecHandler gets the open
// dialog: it returns a code to have that button clicked, or nullopt when it has ended the dialog
// itself. queueAnswers() is the short form for a fixed code.
class TstOvMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void init() { OvTest::reset(); }
    void cleanup() { OvTest::reset(); }

    void escapeAndClose_data()
    {
        // -1 is needed as a separate value because 0 is NoButton, which would take away the box's
        // own OK.
        QTest::addColumn<int>("buttons"); // -1: leave the new box's own OK
        QTest::addColumn<QList<AddSpec>>("added");
        QTest::addColumn<int>("explicitEscape");
        QTest::addColumn<int>("expected"); // 0: Escape does nothing and close is refused
        QTest::addColumn<bool>("viaClose");

        struct Case
        {
            const char* name;
            int buttons;
            QList<AddSpec> added;
            int explicitEscape;
            int expected;
        };
        using B = QMessageBox;
        // Example: Yes|No with explicit Cancel has no Cancel button, so the explicit choice drops
        // out. Two buttons rule out "the only button", there is no Cancel, and No answers. A
        // reject-role button carries the code Cancel, so beside OK it takes the escape. OK with an
        // action button gives 0: there are two buttons and neither is Cancel or No.
        const QList<Case> cases = {
            { "new box: its one OK", -1, {}, 0, B::Ok },
            { "Ok|Cancel: Cancel", B::Ok | B::Cancel, {}, 0, B::Cancel },
            { "Yes|No: No", B::Yes | B::No, {}, 0, B::No },
            { "Yes|No|Cancel: Cancel before No", B::Yes | B::No | B::Cancel, {}, 0, B::Cancel },
            { "explicit escape absent from the box: No", B::Yes | B::No, {}, B::Cancel, B::No },
            { "explicit escape wins", B::Ok | B::Cancel, {}, B::Ok, B::Ok },
            { "OK plus a reject-role button: Cancel, never OK", -1, { byRole("Continue", B::RejectRole) }, 0, B::Cancel },
            { "OK plus a button coded Cancel", -1, { byCode("Install now", B::Cancel) }, 0, B::Cancel },
            { "added OK and reject role only", -1,
              { byCode("Change path", B::Ok), byRole("Other", B::RejectRole) }, 0, B::Cancel },
            { "Yes|No plus an action button: No", B::Yes | B::No, { byRole("Later", B::ActionRole) }, 0, B::No },
            { "added No by role", B::Ok, { byRole("Skip", B::NoRole) }, 0, B::No },
            { "Save|Discard: no escape", B::Save | B::Discard, {}, 0, 0 },
            { "Retry|Ignore: no escape", B::Retry | B::Ignore, {}, 0, 0 },
            { "Ok plus action button: no escape", -1, { byRole("More", B::ActionRole) }, 0, 0 },
        };
        for (const Case& c : cases) {
            // Each case runs twice, once by key and once by closing, so the 14 cases give 28 rows
            // and both ways must agree.
            for (bool viaClose : { false, true }) {
                QTest::addRow("%s (%s)", c.name, viaClose ? "close" : "Escape")
                    << c.buttons << c.added << c.explicitEscape << c.expected << viaClose;
            }
        }
    }

    void escapeAndClose()
    {
        QFETCH(int, buttons);
        QFETCH(QList<AddSpec>, added);
        QFETCH(int, explicitEscape);
        QFETCH(int, expected);
        QFETCH(bool, viaClose);

        OvMessageBox box;
        if (buttons >= 0)
            box.setButtons(QMessageBox::StandardButtons::fromInt(buttons));
        addAll(box, added);
        // 0 means that no explicit escape button is set, and the box has to find one by its own
        // rules.
        if (explicitEscape)
            box.setEscapeButton(QMessageBox::StandardButton(explicitEscape));

        // The handler writes these two by reference while exec() runs; they are read after it
        // returns.
        bool stayedOpen = false;
        int fallbackCode = -1;
        OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
            if (viaClose)
                d->close();
            else
                QTest::keyClick(d, Qt::Key_Escape);
            // close() and the key click both act before they return, so visibility here tells
            // whether the box accepted or refused.
            stayedOpen = d->isVisible();
            if (!stayedOpen)
                return std::nullopt;
            // Nothing answered: end the run with a real click of the first coded button.
            for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) {
                // Gives the code of added buttons too. Action-role buttons give NoButton and are
                // skipped, because that code cannot name a button to click.
                const int code = box.standardButton(b);
                if (code != QMessageBox::NoButton) {
                    fallbackCode = code;
                    return code;
                }
            }
            return std::nullopt;
        });

        const int result = box.exec();
        if (expected == 0) {
            QVERIFY2(stayedOpen, "Escape or close ended a box that has no escape button");
            // The start value -1 would mean that the handler found no coded button. Which one
            // comes first is left open, so the result is compared with the code that was found.
            QVERIFY(fallbackCode > 0);
            QCOMPARE(result, fallbackCode);
        } else {
            QVERIFY(!stayedOpen);
            QCOMPARE(result, expected);
            QVERIFY(box.clickedButton());
            // Nobody clicked a button, yet the box must report the escape button as clicked, so
            // that callers who ask for the button agree with those who use the code.
            QCOMPARE(box.clickedButton(), box.button(QMessageBox::StandardButton(expected)));
        }
    }

    void exec_returnsCodesOfAddedButtons_data()
    {
        QTest::addColumn<QList<AddSpec>>("added");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("expected");
        using B = QMessageBox;
        QTest::newRow("yes role") << QList<AddSpec>{ byRole("Do it", B::YesRole) } << int(B::Yes) << int(B::Yes);
        QTest::newRow("accept role") << QList<AddSpec>{ byRole("Go", B::AcceptRole) } << int(B::Ok) << int(B::Ok);
        QTest::newRow("reject role") << QList<AddSpec>{ byRole("Stop", B::RejectRole) } << int(B::Cancel) << int(B::Cancel);
        // The labels say nothing about the codes: "Fix later" is coded Ok, so answering Ok must
        // choose the second button.
        QTest::newRow("explicit code") << QList<AddSpec>{ byCode("Fix now", B::Cancel), byCode("Fix later", B::Ok) }
                                       << int(B::Ok) << int(B::Ok);
        // A result by position would be 1 for B; the expected value is the code No.
        QTest::newRow("second of two added") << QList<AddSpec>{ byRole("A", B::YesRole), byRole("B", B::NoRole) }
                                             << int(B::No) << int(B::No);
    }

    void exec_returnsCodesOfAddedButtons()
    {
        QFETCH(QList<AddSpec>, added);
        QFETCH(int, answer);
        QFETCH(int, expected);
        OvMessageBox box;
        // Removes the box's own OK, so just the buttons of the row are left.
        box.setButtons(QMessageBox::NoButton);
        addAll(box, added);
        OvTest::queueAnswers({ answer });
        QCOMPARE(box.exec(), expected);
        QVERIFY(box.clickedButton());
        // Looking the button up by code and comparing its text confirms that the click landed on
        // the one the row added.
        QCOMPARE(box.clickedButton()->text(), box.button(QMessageBox::StandardButton(expected))->text());
    }

    void actionRoleButton_hasCodeZero()
    {
        OvMessageBox box;
        QPushButton* more = box.addButton(QStringLiteral("More"), QMessageBox::ActionRole);
        // Clicks through the pointer, because a button with code 0 cannot be chosen by returning a
        // code.
        OvTest::setExecHandler([more](QDialog*) -> std::optional<int> {
            more->click();
            return std::nullopt;
        });
        QCOMPARE(box.exec(), 0);
        // A result of 0 also comes from a box that was hidden without a click, so clickedButton()
        // is what identifies an action button.
        QCOMPARE(box.clickedButton(), more);
    }

    void newBox_hasOneOk_andAddedCodeReplacesTheStandardOne()
    {
        OvMessageBox box;
        QCOMPARE(box.buttons().size(), 1);
        QVERIFY(box.button(QMessageBox::Ok));

        QPushButton* change = box.addButton(QStringLiteral("Change path"), QMessageBox::Ok);
        box.addButton(QStringLiteral("Cancel it"), QMessageBox::RejectRole);
        // The box started with one OK. The added button coded Ok takes its place and the reject
        // button joins it: 2 buttons, not 3.
        QCOMPARE(box.buttons().size(), 2);
        QCOMPARE(box.button(QMessageBox::Ok), change);
        OvTest::queueAnswers({ QMessageBox::Ok });
        QCOMPARE(box.exec(), int(QMessageBox::Ok));
        QCOMPARE(box.clickedButton(), change);
    }

    void setButtons_keepsAddedButtons_andLookupsFindThem()
    {
        OvMessageBox box;
        // NoRole gives the button the code No, which is how the lookup and the default button
        // below find it.
        QPushButton* keep = box.addButton(QStringLiteral("Keep"), QMessageBox::NoRole);
        box.setButtons(QMessageBox::Yes | QMessageBox::Cancel);
        // The call swaps the standard buttons only: OK goes, Yes and Cancel come, and the added
        // "Keep" stays.
        QCOMPARE(box.buttons().size(), 3);
        QVERIFY(!box.button(QMessageBox::Ok));
        QCOMPARE(box.button(QMessageBox::No), keep);
        box.setDefaultButton(QMessageBox::No);
        QCOMPARE(box.defaultButton(), keep);

        OvTest::queueAnswers({ QMessageBox::Cancel });
        QCOMPARE(box.exec(), int(QMessageBox::Cancel));
        const OvTest::ExecRecord record = OvTest::execLog().constLast();
        // "Keep" was added first but is listed between Yes and Cancel, so the record is not in
        // order of adding. The extra parentheses stop the macro from splitting the list at its
        // commas.
        QCOMPARE(record.buttons, (QList<int>{ QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel }));
    }

    void hiddenWithoutClick_givesZeroNeverOk()
    {
        OvMessageBox box;
        box.setButtons(QMessageBox::Ok | QMessageBox::Cancel);
        OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
            // Hiding is neither a click nor a close, so the escape rules do not apply and the
            // Cancel button is not reported.
            d->hide();
            return std::nullopt;
        });
        QCOMPARE(box.exec(), 0);
    }

    void statics_iconModalityAndAnswer_data()
    {
        QTest::addColumn<int>("which"); // 1 information, 2 warning, 4 question
        QTest::addColumn<bool>("withParent");
        for (int which : { 1, 2, 4 }) {
            QTest::addRow("icon %d, no parent", which) << which << false;
            QTest::addRow("icon %d, parent", which) << which << true;
        }
    }

    void statics_iconModalityAndAnswer()
    {
        QFETCH(int, which);
        QFETCH(bool, withParent);
        QWidget parent;
        // Starts at a value that neither case expects, so the comparison also fails if the handler
        // never ran.
        Qt::WindowModality modality = Qt::NonModal;
        OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
            modality = d->windowModality();
            // The calls below make Yes the default button, so an answer of No cannot come from the
            // default.
            return QMessageBox::No;
        });
        QWidget* p = withParent ? &parent : nullptr;
        const QString title = QStringLiteral("Title %1").arg(which);
        const QString text = QStringLiteral("Text %1").arg(which);
        const auto buttons = QMessageBox::Yes | QMessageBox::No;
        QMessageBox::StandardButton result = QMessageBox::NoButton;
        if (which == 1)
            result = OvMessageBox::information(p, title, text, buttons, QMessageBox::Yes);
        else if (which == 2)
            result = OvMessageBox::warning(p, title, text, buttons, QMessageBox::Yes);
        else
            result = OvMessageBox::question(p, title, text, buttons, QMessageBox::Yes);

        QCOMPARE(result, QMessageBox::No);
        // With a parent the box blocks just that window; without one it blocks the whole
        // application.
        QCOMPARE(modality, withParent ? Qt::WindowModal : Qt::ApplicationModal);
        const OvTest::ExecRecord record = OvTest::execLog().constLast();
        QCOMPARE(record.className, QStringLiteral("OvMessageBox"));
        QCOMPARE(record.title, title);
        QCOMPARE(record.text, text);
        QCOMPARE(record.icon, which);
        QCOMPARE(record.buttons, (QList<int>{ QMessageBox::Yes, QMessageBox::No }));
        QCOMPARE(record.answer, int(QMessageBox::No));
    }

    void static_defaultsToOk_andEscapeParameterApplies()
    {
        // Stays installed for both calls below, and each box is answered by Escape alone.
        OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
            QTest::keyClick(d, Qt::Key_Escape);
            return std::nullopt;
        });
        QCOMPARE(OvMessageBox::information(nullptr, QStringLiteral("t"), QStringLiteral("x")), QMessageBox::Ok);
        // The last argument names Yes as the escape button. Without it Escape would give Cancel,
        // which the box also has.
        QCOMPARE(OvMessageBox::question(nullptr, QStringLiteral("t"), QStringLiteral("x"),
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                        QMessageBox::Yes, QMessageBox::Yes),
                 QMessageBox::Yes);
    }

    void setIcon_codes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("qtIcon");
        QTest::addColumn<int>("logged");
        QTest::newRow("information") << 1 << int(QMessageBox::Information) << 1;
        QTest::newRow("warning") << 2 << int(QMessageBox::Warning) << 2;
        QTest::newRow("question") << 4 << int(QMessageBox::Question) << 4;
        // The codes are not combined as bits: 3 does not mean 1 and 2 together but shows no icon,
        // like other values outside the set.
        QTest::newRow("3 shows none") << 3 << int(QMessageBox::NoIcon) << 0;
        QTest::newRow("0 shows none") << 0 << int(QMessageBox::NoIcon) << 0;
        QTest::newRow("99 shows none") << 99 << int(QMessageBox::NoIcon) << 0;
    }

    void setIcon_codes()
    {
        QFETCH(int, code);
        QFETCH(int, qtIcon);
        QFETCH(int, logged);
        OvMessageBox box;
        box.setIcon(code);
        QCOMPARE(int(box.icon()), qtIcon);
        OvTest::queueAnswers({ QMessageBox::Ok });
        box.exec();
        QCOMPARE(OvTest::execLog().constLast().icon, logged);
    }

    void setIcon_six_showsTheApplicationIcon()
    {
        QTemporaryDir resources;
        QVERIFY(QDir(resources.path()).mkpath(QStringLiteral("icons")));
        QImage image(128, 128, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(resources.filePath(QStringLiteral("icons/appicon.png"))));
        // Set before the icon is asked for, so that code 6 finds the picture just written.
        OvTest::setResourcesPath(resources.path());

        OvMessageBox box;
        box.setIcon(6);
        QVERIFY(!box.iconPixmap().isNull());
        // The picture is one solid colour, so scaling it for the box does not change the pixel at
        // (10, 10).
        QCOMPARE(box.iconPixmap().toImage().pixelColor(10, 10), QColor(Qt::red));
    }

    // Under the skin a box shows the skin's picture for its icon (changed icons too),
    // its default button in the skin's blue, and no style icons on its buttons; the
    // input dialog's buttons alike. Without the skin they were Qt's plain look.
    void skin_boxesWearTheProgramsLook_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("picture");
        QTest::newRow("information") << 1 << ":/skins/Elegance/msgbox_information.svg";
        QTest::newRow("warning") << 2 << ":/skins/Elegance/msgbox_warning.svg";
        QTest::newRow("question, set after showing") << 4 << ":/skins/Elegance/msgbox_question.png";
    }

    void skin_boxesWearTheProgramsLook()
    {
        QFETCH(int, code);
        QFETCH(QString, picture);
        OvResourceMgr::setCurrentSkin(QStringLiteral("Elegance"));
        const QColor skinBlue(0x2f, 0x7c, 0xf6);
        // Samples a pixel in the middle of the width but near the top edge, which hits the
        // button's background and keeps clear of its text.
        const auto centre = [](QWidget* w) { return w->grab().toImage().pixelColor(w->width() / 2, 4); };

        OvMessageBox box;
        box.setButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setLabelInfo(QStringLiteral("Are you sure?"));
        // The question row shows the box with the information icon first and switches afterwards,
        // which proves that a change in an open box also gets the skin's picture.
        const bool late = code == 4;
        box.setIcon(late ? 1 : code);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        if (late)
            box.setIcon(code);
        auto* iconLabel = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
        QVERIFY(iconLabel);
        // Both images are converted to the same format, so a mere difference in pixel storage does
        // not fail the comparison.
        const QImage expected = QPixmap(picture).toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!expected.isNull());
        QCOMPARE(iconLabel->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), expected);
        // The skin's picture must not cost the box its icon kind: icon() still has to report the
        // matching Qt value.
        QCOMPARE(int(box.icon()), code == 1 ? int(QMessageBox::Information)
                                  : code == 2 ? int(QMessageBox::Warning) : int(QMessageBox::Question));
        auto* yes = qobject_cast<QPushButton*>(box.button(QMessageBox::Yes));
        auto* no = qobject_cast<QPushButton*>(box.button(QMessageBox::No));
        QVERIFY(yes->icon().isNull() && no->icon().isNull());
        // Yes is the default button and takes the skin's blue, while No stays white.
        QCOMPARE(centre(yes), skinBlue);
        QCOMPARE(centre(no), QColor(Qt::white));
        box.hide();

        OvInputDialog input;
        input.setLabelText(QStringLiteral("Name:"));
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        QList<QPushButton*> buttons = input.findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 2);
        for (QPushButton* b : buttons) {
            QVERIFY(b->icon().isNull());
            // Which of the two buttons is the default is asked of the button itself, so the check
            // does not depend on their order.
            QCOMPARE(centre(b), b->isDefault() ? skinBlue : QColor(Qt::white));
        }
        // The skin's style sheet belongs to the whole application and outlives the box and dialog,
        // so it is cleared here for what runs next.
        qApp->setStyleSheet(QString());
    }
};

QTEST_MAIN(TstOvMessageBox)
#include "tst_ovmessagebox.moc"
