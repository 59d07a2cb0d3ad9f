// The region box of the real engine on a private X server: shown once at its rectangle,
// moved by SetRect without callbacks, and dragged by the user (mouse events on the
// overlay) with the callbacks posted in the order BeginDrag, RectChanged..., the final
// RectChanged, EndDrag; the ratio lock, the display's edges, the colours, and release
// dropping callbacks still posted.
#include "engine/capengine.h"
#include "engine/region/cropbox.h"
#include "engine/region/cropboxoverlay.h"
#include "engine/region/overlayregistry.h"

#include <QApplication>
#include <QMouseEvent>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>

using capengine::CropBoxOverlay;

namespace {

class Recorder : public CScreenCropCallback
{
public:
    void OnBeginDrag() override { events << QStringLiteral("begin"); }
    void OnScreenRectChanged(CRect r) override
    {
        events << QStringLiteral("rect %1,%2,%3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
    }
    void OnEndDrag() override { events << QStringLiteral("end"); }
    QStringList events;
};

class X
{
public:
    X() : m_c(xcb_connect(nullptr, nullptr)) {}
    ~X() { xcb_disconnect(m_c); }
    // Position among the root's children, bottom-most 0; -1 when not a root child.
    int stackIndex(uint32_t window) const
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, root), nullptr);
        int index = -1;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            if (children[i] == window)
                index = i;
        std::free(tree);
        return index;
    }
    bool exists(uint32_t window) const
    {
        xcb_get_geometry_reply_t* reply =
            xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr);
        std::free(reply);
        return reply != nullptr;
    }
    // The root child that holds 'window' (its frame, for a managed window).
    uint32_t topLevel(uint32_t window) const
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        for (;;) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr);
            const bool atTop = !tree || tree->parent == root;
            const uint32_t parent = tree ? tree->parent : 0;
            std::free(tree);
            if (atTop)
                return window;
            window = parent;
        }
    }

private:
    xcb_connection_t* m_c;
};

QString rectText(const QRect& r)
{
    return QStringLiteral("rect %1,%2,%3,%4")
        .arg(r.left())
        .arg(r.top())
        .arg(r.left() + r.width())
        .arg(r.top() + r.height());
}

CropBoxOverlay* overlayOf(const CBasePtr<CScreenCropBoxObject>& box)
{
    auto* object = dynamic_cast<capengine::CropBox*>(box.get());
    return object ? object->overlay() : nullptr;
}

void sendMouse(CropBoxOverlay* overlay, QEvent::Type type, const QPoint& global)
{
    const QPoint local = global - overlay->geometry().topLeft();
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(overlay, &event);
}

// Drags from a handle (edges; 0 the frame) by delta in three steps; returns at release.
void drag(CropBoxOverlay* overlay, int edges, const QPoint& delta)
{
    const QPoint start = overlay->geometry().topLeft() + overlay->handleCenter(edges);
    sendMouse(overlay, QEvent::MouseButtonPress, start);
    sendMouse(overlay, QEvent::MouseMove, start + delta / 2);
    sendMouse(overlay, QEvent::MouseMove, start + delta);
    sendMouse(overlay, QEvent::MouseButtonRelease, start + delta);
}

} // namespace

class TestEngineRegionCropBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(scInitialize(), 0); }
    void cleanupTestCase() { scUninitialize(); }

    void box_shownAtRectAndMovedBySetRectWithoutCallbacks()
    {
        Recorder cb;
        CBasePtr<CScreenCropBoxObject> box =
            scShowScreenCropBox(&cb, CRect{100, 100, 500, 400}, false, 0, 0);
        QVERIFY(box);
        CropBoxOverlay* overlay = overlayOf(box);
        QVERIFY(overlay);
        QVERIFY(QTest::qWaitForWindowExposed(overlay));
        QCOMPARE(overlay->boxRect(), QRect(100, 100, 400, 300));
        const int m = CropBoxOverlay::kMargin;
        QCOMPARE(overlay->geometry(), QRect(100 - m, 100 - m, 400 + 2 * m, 300 + 2 * m));
        // Only the frame and the handles are part of the window: the inside passes through.
        QVERIFY(overlay->mask().contains(overlay->handleCenter(1 | 2)));
        QVERIFY(overlay->mask().contains(overlay->handleCenter(0)));
        QVERIFY(!overlay->mask().contains(QPoint(m + 200, m + 150)));
        QVERIFY(capengine::OverlayRegistry::contains(uint32_t(overlay->winId())));

        box->SetRect(200, 150, 520, 390);
        QCOMPARE(overlay->boxRect(), QRect(200, 150, 320, 240));
        QCOMPARE(overlay->geometry().topLeft(), QPoint(200 - m, 150 - m));
        // A rectangle under 1 x 1 is ignored.
        box->SetRect(10, 10, 10, 50);
        QCOMPARE(overlay->boxRect(), QRect(200, 150, 320, 240));
        QTest::qWait(50);
        QCOMPARE(cb.events, QStringList());

        const uint32_t id = uint32_t(overlay->winId());
        X x;
        QVERIFY(x.exists(id));
        box.reset();
        // Gone from the X server when Release returns, and no longer an overlay to skip.
        QVERIFY(!x.exists(id));
        QVERIFY(!capengine::OverlayRegistry::contains(id));
    }

    // The box stays above ordinary windows, also above one shown and raised after it.
    void box_staysAboveWindowsRaisedLater()
    {
        Recorder cb;
        CBasePtr<CScreenCropBoxObject> box =
            scShowScreenCropBox(&cb, CRect{100, 100, 500, 400}, false, 0, 0);
        CropBoxOverlay* overlay = overlayOf(box);
        QVERIFY(QTest::qWaitForWindowExposed(overlay));
        QWidget other;
        other.setWindowTitle(QStringLiteral("Raised later"));
        other.setGeometry(50, 50, 600, 500);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.raise();
        other.activateWindow();
        QTest::qWait(200);
        X x;
        QVERIFY(x.stackIndex(x.topLevel(uint32_t(overlay->winId()))) >
                x.stackIndex(x.topLevel(uint32_t(other.winId()))));
        QVERIFY2(!QApplication::activeWindow() || QApplication::activeWindow() != overlay,
                 "the box never takes the focus");
    }

    void box_rejectsBadArguments()
    {
        Recorder cb;
        QVERIFY(!scShowScreenCropBox(&cb, CRect{100, 100, 100.5, 300}, false, 0, 0));
        QVERIFY(!scShowScreenCropBox(&cb, CRect{100, 100, 50, 300}, false, 0, 0));
        QVERIFY(!scShowScreenCropBox(nullptr, CRect{100, 100, 300, 300}, false, 0, 0));
    }

    void drag_callbackOrderAndResult_data()
    {
        QTest::addColumn<int>("edges");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<bool>("keepRatio");
        QTest::addColumn<QRect>("expected");   // from QRect(100, 100, 400, 300)

        QTest::newRow("move by the frame") << 0 << QPoint(30, 20) << false << QRect(130, 120, 400, 300);
        QTest::newRow("move stops at the display's right edge")
            << 0 << QPoint(2000, 0) << false << QRect(880, 100, 400, 300);
        QTest::newRow("move stops at the top-left corner")
            << 0 << QPoint(-500, -500) << false << QRect(0, 0, 400, 300);
        QTest::newRow("right edge") << 4 << QPoint(50, 70) << false << QRect(100, 100, 450, 300);
        QTest::newRow("top-left corner") << (1 | 2) << QPoint(-40, 30) << false
                                         << QRect(60, 130, 440, 270);
        QTest::newRow("bottom-right corner with 4:3 kept")
            << (4 | 8) << QPoint(80, 10) << true << QRect(100, 100, 480, 360);
        QTest::newRow("bottom edge with 4:3 kept")
            << 8 << QPoint(0, 60) << true << QRect(100, 100, 480, 360);
        QTest::newRow("resize stops at the display's edge")
            << 4 << QPoint(5000, 0) << false << QRect(100, 100, 1180, 300);
        QTest::newRow("4:3 kept against the display's edge")
            << (4 | 8) << QPoint(0, 5000) << true << QRect(100, 100, 933, 700);
        QTest::newRow("no smaller than the handles")
            << 4 << QPoint(-1000, 0) << false << QRect(100, 100, CropBoxOverlay::kMinSide, 300);
    }
    void drag_callbackOrderAndResult()
    {
        QFETCH(int, edges);
        QFETCH(QPoint, delta);
        QFETCH(bool, keepRatio);
        QFETCH(QRect, expected);

        Recorder cb;
        CBasePtr<CScreenCropBoxObject> box =
            scShowScreenCropBox(&cb, CRect{100, 100, 500, 400}, keepRatio, 4, 3);
        QVERIFY(box);
        CropBoxOverlay* overlay = overlayOf(box);
        QVERIFY(QTest::qWaitForWindowExposed(overlay));

        drag(overlay, edges, delta);
        QCOMPARE(overlay->boxRect(), expected);
        // Posted, never run inside the user's event handling.
        QCOMPARE(cb.events, QStringList());
        QTRY_VERIFY(cb.events.contains(QStringLiteral("end")));

        QCOMPARE(cb.events.first(), QStringLiteral("begin"));
        QCOMPARE(cb.events.last(), QStringLiteral("end"));
        QCOMPARE(cb.events.at(cb.events.size() - 2), rectText(expected));
        QCOMPARE(cb.events.count(QStringLiteral("begin")), 1);
        QCOMPARE(cb.events.count(QStringLiteral("end")), 1);
        for (int i = 1; i < cb.events.size() - 1; ++i)
            QVERIFY2(cb.events[i].startsWith(QStringLiteral("rect ")), qPrintable(cb.events.join('|')));
        QVERIFY2(cb.events.size() >= 4, "a change during the drag and the final one");
    }

    void release_dropsPostedCallbacks()
    {
        Recorder cb;
        CBasePtr<CScreenCropBoxObject> box =
            scShowScreenCropBox(&cb, CRect{100, 100, 500, 400}, false, 0, 0);
        CropBoxOverlay* overlay = overlayOf(box);
        QVERIFY(QTest::qWaitForWindowExposed(overlay));
        drag(overlay, 0, QPoint(10, 10));
        box.reset();
        QTest::qWait(50);
        QCOMPARE(cb.events, QStringList());
    }

    void colours_comeFromSetScreenCropBoxColors()
    {
        SetScreenCropBoxColors(MakeColorPair(0xFF00FF00, 0xFF0000FF),
                               MakeColorPair(0xFFFFFF00, 0xFFFF00FF));
        Recorder cb;
        CBasePtr<CScreenCropBoxObject> box =
            scShowScreenCropBox(&cb, CRect{100, 100, 500, 400}, false, 0, 0);
        CropBoxOverlay* overlay = overlayOf(box);
        const QImage image = overlay->grab().toImage();
        const int m = CropBoxOverlay::kMargin;
        // Line next to the region, contrast line outside it, handles filled and bordered.
        QCOMPARE(image.pixelColor(m + 100, m - 1), QColor(0, 255, 0));
        QCOMPARE(image.pixelColor(m + 100, m - 3), QColor(0, 0, 255));
        const QPoint handle = overlay->handleCenter(1 | 2);
        QCOMPARE(image.pixelColor(handle), QColor(255, 255, 0));
        QCOMPARE(image.pixelColor(handle - QPoint(CropBoxOverlay::kHandleSize / 2,
                                                  CropBoxOverlay::kHandleSize / 2)),
                 QColor(255, 0, 255));
        SetScreenCropBoxColors(kDefaultLineColors, kDefaultAnchorColors);
    }
};

QTEST_MAIN(TestEngineRegionCropBox)
#include "tst_engine_region_cropbox.moc"
