// The manager under a real X server and window manager while another application's
// window holds the keyboard (the user works in it, the recorder floats beside it):
// a click into the manager's text field through XTest and keys typed through XTest
// reach the field and the text watermark.
#include "watermark/dlgwatermarkmanage/dlgwatermarkmanage.h"

#include "framework/ovtesthooks.h"
#include "watermark/watermarkdatamanage.h"

#include "otherxclient.h"
#include "xcbatom.h"
#include "xtestinput.h"

#include <QTextEdit>
#include <QtTest>

class DlgWatermarkManageX11Test : public QObject
{
    Q_OBJECT
private slots:
    void textField_takesKeysWhileAnotherAppHadThem();
};

void DlgWatermarkManageX11Test::textField_takesKeysWhileAnotherAppHadThem()
{
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    WaterMarkData words;
    words.m_bPic = false;
    words.m_strWaterMarkName = QStringLiteral("Words");
    words.m_strWatermarkText = QStringLiteral("ab");
    store->m_lstWaterMark = {WaterMarkData(), words};
    store->m_nCurIndex = 1;

    XTestInput input;
    OtherClient other;
    QVERIFY(other.activate());

    DlgWatermarkManage manager;
    manager.onInitUI();
    manager.move(300, 100);
    manager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&manager));
    QTextEdit* field = manager.form()->textEdit;
    QVERIFY(field->isVisible());

    // At the end of the text: the click lands right of its one short line. Where the
    // window manager really put the window is asked of the X server: the window may not
    // stand where it was moved to, and Qt may learn of its place only later.
    const QPoint local = field->mapTo(&manager, QPoint(field->width() - 10, field->height() / 2));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const QPoint at = onScreen(c, xcb_window_t(manager.winId()), local * field->devicePixelRatioF());
    xcb_disconnect(c);
    input.click(at);
    QTRY_VERIFY(field->hasFocus());
    for (uint32_t keysym : {0x63u, 0x64u}) { // c, d
        const int code = input.keycodeOf(keysym);
        QVERIFY(code);
        input.key(code);
    }
    QTRY_COMPARE(field->toPlainText(), QStringLiteral("abcd"));
    QCOMPARE(manager.textRecord().m_strWatermarkText, QStringLiteral("abcd"));
}

QTEST_MAIN(DlgWatermarkManageX11Test)
#include "tst_dlgwatermarkmanage_x11.moc"
