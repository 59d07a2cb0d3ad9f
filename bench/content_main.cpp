// bench_content: shows MovingContent over the whole primary screen until it is
// terminated, and prints "ready" once the content is on the screen.
//   --content full    the whole screen moves (default)
//   --content still   the first pictures, then nothing moves
//   --content small   a still screen with a 320x240 moving area in it
#include "movingcontent.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int fps = 30;
    const char* kind = "full";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--fps") == 0)
            fps = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--content") == 0)
            kind = argv[i + 1];
    }
    if (std::strcmp(kind, "full") != 0 && std::strcmp(kind, "still") != 0 &&
        std::strcmp(kind, "small") != 0) {
        std::fprintf(stderr, "bench_content: --content is full, still or small\n");
        return 2;
    }
    const bool still = std::strcmp(kind, "full") != 0;
    MovingContent content(fps);
    content.setGeometry(QGuiApplication::primaryScreen()->geometry());
    content.show();
    // The small moving area: a window of its own over the still desktop.
    MovingContent area(fps);
    if (std::strcmp(kind, "small") == 0) {
        area.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        area.setGeometry(800, 420, 320, 240);
        area.show();
    }

    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, &content, [&] {
        if (!content.hasPainted() || content.paintedFrames() < 3)
            return;
        ready.stop();
        if (still)
            content.freeze();
        std::printf("ready %dx%d\n", content.width(), content.height());
        std::fflush(stdout);
    });
    ready.start(20);
    return app.exec();
}
