// vyx-screenshot FILE.png: the whole screen of the X display in $DISPLAY, as the X server holds
// it (menus, tooltips and dialogs included), saved as a PNG picture.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace {
int usage() {
    std::fprintf(stderr, "usage: DISPLAY=:N vyx-screenshot FILE.png\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') return usage();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "vyx-screenshot: DISPLAY is not set\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage picture = screen ? screen->grabWindow(0).toImage() : QImage();
    if (picture.isNull()) {
        std::fprintf(stderr, "vyx-screenshot: the screen could not be read\n");
        return 1;
    }
    if (!picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "vyx-screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %dx%d\n", argv[1], picture.width(), picture.height());
    return 0;
}
