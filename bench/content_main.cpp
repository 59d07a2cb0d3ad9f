// bench_content: shows MovingContent over the whole primary screen until it is
// terminated, and prints "ready" once the content is on the screen.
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
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--fps") == 0)
            fps = std::max(1, std::atoi(argv[i + 1]));
    }
    MovingContent content(fps);
    content.setGeometry(QGuiApplication::primaryScreen()->geometry());
    content.show();

    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, &content, [&] {
        if (!content.hasPainted() || content.paintedFrames() < 3)
            return;
        ready.stop();
        std::printf("ready %dx%d\n", content.width(), content.height());
        std::fflush(stdout);
    });
    ready.start(20);
    return app.exec();
}
