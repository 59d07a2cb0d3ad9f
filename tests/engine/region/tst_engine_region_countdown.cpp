// The countdown picture overlay of the real engine on a private X server: centred on the
// display, above other windows, transparent to input, shaped by the picture's alpha,
// replaced by SetPicture, hidden by Show(false), gone after Release, and never listed as
// a window.
#include "engine/capengine.h"
#include "engine/countdown/pictureobject.h"
#include "engine/countdown/pictureoverlay.h"
#include "engine/region/overlayregistry.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

struct FreeReply
{
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// A picture whose left half is opaque and whose right half is fully transparent.
QString writeHalfPicture(const QTemporaryDir& dir, const QString& name, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
    const QString path = dir.filePath(name);
    return image.save(path) ? path : QString();
}

class X
{
public:
    X() : m_c(xcb_connect(nullptr, nullptr)) {}
    ~X() { xcb_disconnect(m_c); }
    xcb_connection_t* c() const { return m_c; }

    // Rectangles of one kind of the window's shape.
    QRegion shape(uint32_t window, xcb_shape_sk_t kind) const
    {
        Reply<xcb_shape_get_rectangles_reply_t> reply(xcb_shape_get_rectangles_reply(
            m_c, xcb_shape_get_rectangles(m_c, window, kind), nullptr));
        QRegion region;
        if (!reply)
            return region;
        const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply.get());
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
            region += QRect(r[i].x, r[i].y, r[i].width, r[i].height);
        return region;
    }
    bool viewable(uint32_t window) const
    {
        Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
            m_c, xcb_get_window_attributes(m_c, window), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    bool exists(uint32_t window) const
    {
        Reply<xcb_get_geometry_reply_t> reply(
            xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr));
        return bool(reply);
    }
    // Position among the root's children, bottom-most 0; -1 when not a root child.
    int stackIndex(uint32_t window) const
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_c, xcb_query_tree(m_c, root), nullptr));
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            if (children[i] == window)
                return i;
        return -1;
    }
    // The root child that holds 'window' (its frame, for a managed window).
    uint32_t topLevel(uint32_t window) const
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        for (;;) {
            Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr));
            if (!tree || tree->parent == root)
                return window;
            window = tree->parent;
        }
    }

private:
    xcb_connection_t* m_c;
};

capengine::PictureOverlay* overlayOf(const CBasePtr<CPictureObject>& handle)
{
    auto* object = dynamic_cast<capengine::PictureObject*>(handle.get());
    return object ? object->overlay() : nullptr;
}

} // namespace

class TestEngineRegionCountdown : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(scInitialize(), 0); }
    void cleanupTestCase() { scUninitialize(); }

    void picture_centredOnTopInputTransparentAndShaped()
    {
        QTemporaryDir dir;
        const QString first = writeHalfPicture(dir, QStringLiteral("1.png"), 200, 120);
        QVERIFY(!first.isEmpty());

        // An ordinary window shown before: the overlay must come above it.
        QWidget other;
        other.setWindowTitle(QStringLiteral("Other"));
        other.setGeometry(500, 300, 300, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));

        CBasePtr<CPictureObject> picture = ShowPictureOnScreen(first.toUtf8().constData());
        QVERIFY(picture);
        capengine::PictureOverlay* overlay = overlayOf(picture);
        QVERIFY(overlay);
        QVERIFY(QTest::qWaitForWindowExposed(overlay));
        const uint32_t id = uint32_t(overlay->winId());
        X x;
        QTRY_VERIFY(x.viewable(id));

        // Centred on the 1280 x 800 display.
        QCOMPARE(overlay->geometry(), QRect(540, 340, 200, 120));
        // Above the other window.
        QVERIFY(x.stackIndex(x.topLevel(id)) > x.stackIndex(x.topLevel(uint32_t(other.winId()))));
        // The mouse passes through: an empty input shape.
        QVERIFY(x.shape(id, XCB_SHAPE_SK_INPUT).isEmpty());
        // Shaped by the alpha: the opaque left half only.
        const QRegion bounding = x.shape(id, XCB_SHAPE_SK_BOUNDING);
        QVERIFY(bounding.contains(QPoint(10, 60)));
        QVERIFY(!bounding.contains(QPoint(150, 60)));
        QVERIFY(overlay->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        // Never a window of the lists, always one the recorder leaves out.
        QVERIFY(capengine::OverlayRegistry::contains(id));
        CBasePtr<CWindowListObject> own = scFindWindow(kWindowsOwnShown | kWindowsOfOthersShown);
        for (int i = 0; i < own->Count(); ++i)
            QVERIFY(own->GetItem(i).id != id);

        // SetPicture replaces the picture (a larger one is centred again); an unreadable
        // file keeps the old one.
        const QString second = writeHalfPicture(dir, QStringLiteral("2.png"), 300, 200);
        picture->SetPicture(second.toUtf8().constData());
        QCOMPARE(overlay->geometry(), QRect(490, 300, 300, 200));
        QTRY_VERIFY(x.shape(id, XCB_SHAPE_SK_BOUNDING).contains(QPoint(140, 100)));
        QVERIFY(!x.shape(id, XCB_SHAPE_SK_BOUNDING).contains(QPoint(160, 100)));
        picture->SetPicture(dir.filePath(QStringLiteral("missing.png")).toUtf8().constData());
        picture->SetPicture(nullptr);
        QCOMPARE(overlay->geometry(), QRect(490, 300, 300, 200));

        // Show(false) hides it, Show(true) brings it back.
        picture->Show(false);
        QTRY_VERIFY(!x.viewable(id));
        picture->Show(true);
        QTRY_VERIFY(x.viewable(id));

        // Release: the window is gone when it returns, and no longer listed.
        picture.reset();
        QVERIFY(!x.exists(id));
        QVERIFY(!capengine::OverlayRegistry::contains(id));
    }

    void picture_unreadableGivesEmptyHandle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing file") << QDir::temp().filePath(QStringLiteral("none.png"));
        QTest::newRow("not a picture") << QFINDTESTDATA("tst_engine_region_countdown.cpp");
        QTest::newRow("empty path") << QString();
    }
    void picture_unreadableGivesEmptyHandle()
    {
        QFETCH(QString, path);
        QVERIFY(!ShowPictureOnScreen(path.toUtf8().constData()));
        QVERIFY(!ShowPictureOnScreen(nullptr));
    }
};

QTEST_MAIN(TestEngineRegionCountdown)
#include "tst_engine_region_countdown.moc"
