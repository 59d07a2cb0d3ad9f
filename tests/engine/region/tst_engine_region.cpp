// The region part of the real engine on a private X server with openbox: the EWMH window
// list (titles, client rectangles, visibility, this process's own windows), the failure
// results before the engine starts, window compositing from the windows' own pixmaps
// (options 1 to 3) and the window preview drawn into a widget.
#include "helperwindow.h"

#include "engine/capengine.h"
#include "engine/region/windowcompositor.h"
#include "engine/region/windowpreview.h"

#include "childtestmain.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<WindowInfo> listWindows(int flags)
{
    std::vector<WindowInfo> items;
    CBasePtr<CWindowListObject> list = scFindWindow(flags);
    if (!list)
        return items;
    for (int i = 0; i < list->Count(); ++i)
        items.push_back(list->GetItem(i));
    return items;
}

const WindowInfo* findWindow(const std::vector<WindowInfo>& items, uint32_t id)
{
    for (const WindowInfo& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

int indexOf(const std::vector<WindowInfo>& items, uint32_t id)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].id == id)
            return int(i);
    return -1;
}

QRect toQRect(CRect r)
{
    return QRect(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
}

} // namespace

class TestEngineRegion : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));

        // Before scInitialize: a real, shown window is still unknown to the engine.
        QWidget window;
        window.setWindowTitle(QStringLiteral("Before start"));
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const uint32_t id = uint32_t(window.winId());
        CBasePtr<CWindowListObject> list = scFindWindow(kWindowsOwnShown | kWindowsOfOthersShown);
        QVERIFY2(list, "scFindWindow gives a list even before the engine starts");
        QCOMPARE(list->Count(), 0);
        const CRect r = GetWindowRect(id);
        QVERIFY(r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0);
        QCOMPARE(IsWindowVisible(id), 0);
        struct Crop : CScreenCropCallback
        {
            void OnBeginDrag() override {}
            void OnScreenRectChanged(CRect) override {}
            void OnEndDrag() override {}
        } crop;
        QVERIFY(!scShowScreenCropBox(&crop, CRect{10, 10, 200, 200}, false, 0, 0));
        QVERIFY(!scCreateWindowCompositedImage(&window));
        const QString png = QDir::temp().filePath(QStringLiteral("before.png"));
        QImage picture(40, 40, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(png));
        QVERIFY(!ShowPictureOnScreen(png.toUtf8().constData()));

        QCOMPARE(scInitialize(), 0);
    }

    void cleanupTestCase() { scUninitialize(); }

    // Two windows of another process: both listed front-most first, with their titles,
    // owners and client sizes; GetWindowRect gives the client area without decorations.
    void windowList_othersWithTitlesAndRects()
    {
        const QRect geometryA(60, 80, 320, 200);
        const QRect geometryB(500, 300, 240, 160);
        HelperWindow a(QStringLiteral("Alpha window ✓"), geometryA, Qt::red);
        const uint32_t idA = a.waitReady();
        QVERIFY(idA != 0);
        HelperWindow b(QStringLiteral("Beta window"), geometryB, Qt::blue);
        const uint32_t idB = b.waitReady();
        QVERIFY(idB != 0);

        std::vector<WindowInfo> items;
        QTRY_VERIFY_WITH_TIMEOUT((items = listWindows(kWindowsOfOthersShown),
                                  findWindow(items, idA) && findWindow(items, idB)),
                                 5000);
        const WindowInfo* infoA = findWindow(items, idA);
        const WindowInfo* infoB = findWindow(items, idB);
        QCOMPARE(QString::fromUtf8(infoA->title), QStringLiteral("Alpha window ✓"));
        QCOMPARE(QString::fromUtf8(infoB->title), QStringLiteral("Beta window"));
        QVERIFY2(infoA->owner[0] != '\0', "the owner comes from WM_CLASS");
        QCOMPARE(infoA->width, geometryA.width());
        QCOMPARE(infoA->height, geometryA.height());
        QCOMPARE(infoB->width, geometryB.width());
        // B was shown last, so it is in front.
        QVERIFY(indexOf(items, idB) < indexOf(items, idA));

        // The window manager honours the requested place of the client area.
        QTRY_COMPARE_WITH_TIMEOUT(toQRect(GetWindowRect(idA)), geometryA, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(toQRect(GetWindowRect(idB)), geometryB, 3000);
        const CRect r = GetWindowRect(idA);
        QCOMPARE(r.right, double(geometryA.x() + geometryA.width()));   // exclusive right
        QCOMPARE(IsWindowVisible(idA), 1);

        // The recordable-alone flag lists them too (normal windows); the own flag does not.
        QVERIFY(findWindow(listWindows(kWindowsOfOthersRecordable), idA));
        QVERIFY(!findWindow(listWindows(kWindowsOwnShown), idA));
    }

    // This process's own windows appear only with flag 4, under the title the
    // application set; the window manager's title may carry the application name.
    void windowList_ownWindowsByFlag()
    {
        QWidget webcam;
        webcam.setWindowTitle(QStringLiteral("Webcam Recorder"));
        webcam.setGeometry(100, 100, 160, 120);
        webcam.show();
        QVERIFY(QTest::qWaitForWindowExposed(&webcam));
        const uint32_t id = uint32_t(webcam.winId());

        std::vector<WindowInfo> own;
        QTRY_VERIFY_WITH_TIMEOUT((own = listWindows(kWindowsOwnShown), findWindow(own, id)), 5000);
        QCOMPARE(QString::fromUtf8(findWindow(own, id)->title), QStringLiteral("Webcam Recorder"));
        QVERIFY(!findWindow(listWindows(kWindowsOfOthersShown), id));
        QVERIFY(!findWindow(listWindows(kWindowsOfOthersRecordable), id));
        QVERIFY(findWindow(listWindows(kWindowsOfOthersShown | kWindowsOwnShown), id));
        // Unknown bits are ignored.
        QVERIFY(findWindow(listWindows(kWindowsOwnShown | 0x100), id));
    }

    // Hidden windows: unmapped or minimised (_NET_WM_STATE_HIDDEN) are not visible and
    // not listed; unknown ids give zeros.
    void visibility_hiddenWindowsAreInvisible()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Visibility"));
        window.setGeometry(200, 200, 200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const uint32_t id = uint32_t(window.winId());
        QTRY_COMPARE(IsWindowVisible(id), 1);

        window.showMinimized();
        QTRY_COMPARE_WITH_TIMEOUT(IsWindowVisible(id), 0, 5000);
        QVERIFY(!findWindow(listWindows(kWindowsOwnShown), id));
        QVERIFY2(GetWindowRect(id).right > 0, "a minimised window still exists");

        // Restored only once Qt has seen the minimised state and the window unexposed (the
        // engine reads the server on a connection of its own, ahead of Qt's): Qt drops a
        // restore asked for while it still lags, and the window stays minimised.
        QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!window.windowHandle()->isExposed(), 5000);
        window.showNormal();
        QTRY_COMPARE_WITH_TIMEOUT(IsWindowVisible(id), 1, 5000);
        window.hide();
        QTRY_COMPARE_WITH_TIMEOUT(IsWindowVisible(id), 0, 5000);

        QCOMPARE(IsWindowVisible(0), 0);
        QCOMPARE(IsWindowVisible(0x7ffffff0u), 0);
        const CRect unknown = GetWindowRect(0x7ffffff0u);
        QVERIFY(unknown.left == 0 && unknown.top == 0 && unknown.right == 0 && unknown.bottom == 0);
        QCOMPARE(scFindWindow(kWindowsOwnShown)->GetItem(-1).id, 0u);
    }

    // Window A (red) partly covered by window B (blue), both of another process, and a
    // window of this process (green). Each option reads the windows' own pixmaps.
    void compositor_readsCoveredWindowsInStackingOrder()
    {
        const QRect geometryA(100, 100, 300, 200);
        const QRect geometryB(250, 150, 300, 200);
        const QPoint overlap(300, 200);        // inside A and B, in screen coordinates
        const QPoint onlyB(500, 300);
        const QPoint onlyA(150, 150);
        HelperWindow a(QStringLiteral("Window A"), geometryA, QColor(255, 0, 0));
        const uint32_t idA = a.waitReady();
        QVERIFY(idA != 0);
        HelperWindow b(QStringLiteral("Window B"), geometryB, QColor(0, 0, 255));
        const uint32_t idB = b.waitReady();
        QVERIFY(idB != 0);
        QWidget own;
        own.setWindowTitle(QStringLiteral("Own window"));
        own.setAutoFillBackground(true);
        QPalette palette = own.palette();
        palette.setColor(QPalette::Window, QColor(0, 255, 0));
        own.setPalette(palette);
        own.setGeometry(700, 450, 200, 150);
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        const uint32_t idOwn = uint32_t(own.winId());
        QTRY_COMPARE_WITH_TIMEOUT(toQRect(GetWindowRect(idB)), geometryB, 3000);

        capengine::WindowCompositor compositor;
        QVERIFY(compositor.isValid());
        const QRect screen(0, 0, 1280, 800);
        const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 255, 0), black(0, 0, 0);

        // Option 1: A alone at its size; where B covers it on screen, A's own colour.
        QRect whereA;
        QImage imageA;
        QTRY_VERIFY_WITH_TIMEOUT((imageA = compositor.windowImage(idA, &whereA),
                                  !imageA.isNull() &&
                                      imageA.pixelColor(overlap - geometryA.topLeft()) == red),
                                 5000);
        QCOMPARE(imageA.size(), geometryA.size());
        QCOMPARE(whereA, geometryA);
        QCOMPARE(imageA.pixelColor(0, 0), red);
        QCOMPARE(imageA.pixelColor(geometryA.width() - 1, geometryA.height() - 1), red);

        // Option 2: everything but B: A shows where B was; B's colour is nowhere; this
        // process's window is left out unless kept.
        QImage withoutB = compositor.compose(WindowList_ExcludeListed, screen, {idB});
        QCOMPARE(withoutB.size(), screen.size());
        QCOMPARE(withoutB.pixelColor(overlap), red);
        QVERIFY(withoutB.pixelColor(onlyB) != blue);
        QVERIFY(withoutB.pixelColor(750, 500) != green);
        const QImage keepOwn = compositor.compose(WindowList_ExcludeListed, screen, {idB}, {idOwn});
        QCOMPARE(keepOwn.pixelColor(750, 500), green);
        // Option 0: as on screen, this process's windows included.
        const QImage asOnScreen = compositor.compose(WindowList_None, screen, {idB});
        QCOMPARE(asOnScreen.pixelColor(overlap), blue);
        QCOMPARE(asOnScreen.pixelColor(750, 500), green);
        // Engine overlays are on screen but never in a composite.
        {
            struct NoCallbacks : CScreenCropCallback
            {
                void OnBeginDrag() override {}
                void OnScreenRectChanged(CRect) override {}
                void OnEndDrag() override {}
            } cb;
            CBasePtr<CScreenCropBoxObject> box =
                scShowScreenCropBox(&cb, CRect{40, 620, 340, 780}, false, 0, 0);
            QVERIFY(box);
            const QPoint onFrame(140, 619);   // the line just above the region
            const QColor line(0xDE, 0x62, 0x1E);
            QTRY_COMPARE(QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(onFrame), line);
            QCOMPARE(compositor.compose(WindowList_None, screen, {}).pixelColor(onFrame), black);
            QCOMPARE(compositor.compose(WindowList_ExcludeListed, screen, {}, {idOwn}).pixelColor(onFrame), black);
        }
        // Nothing excluded: B is in front of A, as on screen.
        const QImage everything = compositor.compose(WindowList_ExcludeListed, screen, {});
        QCOMPARE(everything.pixelColor(overlap), blue);
        QCOMPARE(everything.pixelColor(onlyA), red);
        // An area that is not the whole screen is read at its offset.
        const QImage part = compositor.compose(WindowList_ExcludeListed, QRect(200, 150, 200, 100), {});
        QCOMPARE(part.size(), QSize(200, 100));
        QCOMPARE(part.pixelColor(overlap - QPoint(200, 150)), blue);
        QCOMPARE(part.pixelColor(onlyA - QPoint(200, 150) + QPoint(60, 10)), red);

        // A desktop picture on the root shows where the left-out windows were.
        {
            xcb_connection_t* c = xcb_connect(nullptr, nullptr);
            const xcb_screen_t* screenData = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            const xcb_pixmap_t wallpaper = xcb_generate_id(c);
            xcb_create_pixmap(c, screenData->root_depth, wallpaper, screenData->root, 1280, 800);
            const xcb_gcontext_t gc = xcb_generate_id(c);
            const uint32_t olive = 0x808000;
            xcb_create_gc(c, gc, wallpaper, XCB_GC_FOREGROUND, &olive);
            const xcb_rectangle_t all{0, 0, 1280, 800};
            xcb_poly_fill_rectangle(c, wallpaper, gc, 1, &all);
            const char name[] = "_XROOTPMAP_ID";
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
                c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
            QVERIFY(reply);
            const xcb_atom_t atom = reply->atom;
            std::free(reply);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, screenData->root, atom,
                                XCB_ATOM_PIXMAP, 32, 1, &wallpaper);
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));   // sync
            const QImage overDesktop =
                compositor.compose(WindowList_ExcludeListed, screen, {idA, idB});
            QCOMPARE(overDesktop.pixelColor(overlap), QColor(0x80, 0x80, 0));
            QCOMPARE(compositor.compose(WindowList_OnlyListed, screen, {idA}).pixelColor(onlyB), black);
            xcb_delete_property(c, screenData->root, atom);
            xcb_free_pixmap(c, wallpaper);
            xcb_disconnect(c);
        }

        // Option 3: only A, over black: A's colour under B, black where only B was.
        const QImage onlyListed = compositor.compose(WindowList_OnlyListed, screen, {idA});
        QCOMPARE(onlyListed.pixelColor(overlap), red);
        QCOMPARE(onlyListed.pixelColor(onlyB), black);
        QCOMPARE(onlyListed.pixelColor(750, 500), black);
        // Both listed: drawn in stacking order, B over A.
        QCOMPARE(compositor.compose(WindowList_OnlyListed, screen, {idA, idB}).pixelColor(overlap), blue);
        // Unknown ids are skipped; another option gives nothing.
        QCOMPARE(compositor.compose(WindowList_OnlyListed, screen, {0x7ffffff0u}).pixelColor(overlap), black);
        QVERIFY(compositor.compose(WindowList_OneWindow, screen, {idA}).isNull());
        QVERIFY(compositor.windowImage(0x7ffffff0u).isNull());
        QVERIFY(compositor.isWindowShown(idA));
        QVERIFY(!compositor.isWindowShown(0x7ffffff0u));
        QVERIFY(!compositor.isWindowShown(0));

        // Option 1 follows the window: after a move it is read at its new place and size.
        QImage ownImage;
        QTRY_VERIFY((ownImage = compositor.windowImage(idOwn), !ownImage.isNull()));
        own.move(20, 500);   // the frame's place; the client area lies inside it
        QRect whereOwn;
        QTRY_VERIFY_WITH_TIMEOUT((compositor.windowImage(idOwn, &whereOwn),
                                  whereOwn.topLeft() == own.mapToGlobal(QPoint(0, 0)) &&
                                      whereOwn.x() < 100),
                                 3000);
        QCOMPARE(whereOwn.size(), QSize(200, 150));
        QCOMPARE(compositor.windowImage(idOwn).pixelColor(100, 75), green);
        // A hidden window gives nothing.
        own.hide();
        QTRY_VERIFY(compositor.windowImage(idOwn).isNull());
        QVERIFY(!compositor.isWindowShown(idOwn));
    }

    // The preview draws into a child of the view, scaled to fit, and only on Show.
    void preview_drawsChosenWindowsIntoTheView()
    {
        HelperWindow a(QStringLiteral("Preview A"), QRect(100, 100, 300, 200), QColor(255, 0, 0));
        const uint32_t idA = a.waitReady();
        QVERIFY(idA != 0);
        QTRY_COMPARE_WITH_TIMEOUT(toQRect(GetWindowRect(idA)), QRect(100, 100, 300, 200), 3000);

        auto* view = new QWidget;
        view->setWindowTitle(QStringLiteral("Chooser"));
        view->setGeometry(600, 380, 640, 400);   // half the display's size
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        CBasePtr<CWindowCompositedImageObject> preview = scCreateWindowCompositedImage(view);
        QVERIFY(preview);
        auto* canvas = dynamic_cast<capengine::WindowPreview*>(preview.get())->canvas();
        QVERIFY(canvas);
        QCOMPARE(canvas->parentWidget(), view);
        QCOMPARE(canvas->geometry(), view->rect());
        QVERIFY2(canvas->image().isNull(), "nothing is drawn before Show");

        const uint32_t ids[] = {idA};
        QTRY_VERIFY_WITH_TIMEOUT((preview->Show(WindowList_OnlyListed, ids, 1),
                                  canvas->image().pixelColor(200, 150) == QColor(255, 0, 0)),
                                 5000);
        QCOMPARE(canvas->image().size(), QSize(1280, 800));
        const QImage shown = view->grab().toImage();
        QCOMPARE(shown.pixelColor(100, 75), QColor(255, 0, 0));   // (200, 150) at half size
        QCOMPARE(shown.pixelColor(400, 300), QColor(0, 0, 0));

        preview->Show(WindowList_OneWindow, ids, 1);
        QCOMPARE(canvas->image().size(), QSize(300, 200));
        // Count 0: option 1 clears, option 3 shows the background only.
        preview->Show(WindowList_OneWindow, nullptr, 0);
        QVERIFY(canvas->image().isNull());
        preview->Show(WindowList_OnlyListed, nullptr, 0);
        QCOMPARE(canvas->image().pixelColor(200, 150), QColor(0, 0, 0));
        // Bad arguments change nothing.
        preview->Show(WindowList_OnlyListed, nullptr, 3);
        preview->Show(WindowList_OnlyListed, ids, -1);
        QCOMPARE(canvas->image().pixelColor(200, 150), QColor(0, 0, 0));

        // The child follows the view's size.
        view->resize(320, 200);
        QCOMPARE(canvas->geometry(), view->rect());

        // Release removes the child from the view.
        QPointer<QWidget> child(canvas);
        preview.reset();
        QVERIFY(child.isNull());

        // A view destroyed first: later Show and Release do no harm.
        CBasePtr<CWindowCompositedImageObject> second = scCreateWindowCompositedImage(view);
        QVERIFY(second);
        delete view;
        second->Show(WindowList_OnlyListed, ids, 1);
        second.reset();
        QVERIFY(!scCreateWindowCompositedImage(nullptr));
    }
};

OV_TEST_MAIN_WITH_CHILD(TestEngineRegion, "--helper-window", 2, runHelperWindow)

#include "tst_engine_region.moc"
