/*
 * Runs a private Xvfb server and, on request, a window manager on it as child processes of the
 * test, and reads back over separate XCB connections what that server really holds: window
 * geometry, stacking, click targets and screen pixels. PrivateXServer::start must succeed before
 * startWindowManager, since the window manager and its readiness probe are pointed at display_.
 * Both children are stopped through stopProcess, which clears their pid fields so that stopping
 * twice does nothing. runTestsOnPrivateX ties it together for a test executable: it starts the
 * server, publishes it through instance(), points Qt at it and runs every test inside one
 * QApplication.
 */
#include "XServer.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <QMargins>

#include <xcb/xcb.h>

namespace vyxtest {

namespace {
// The server published by setInstance; null outside runTestsOnPrivateX.
PrivateXServer* g_instance = nullptr;

// Searches each colon-separated entry of PATH for an executable file of that name, skipping empty
// entries.
bool onPath(const char* program) {
    const QByteArray path = qgetenv("PATH");
    for (const QByteArray& dir : path.split(':'))
        if (!dir.isEmpty() && ::access((dir + '/' + program).constData(), X_OK) == 0) return true;
    return false;
}

// Sends SIGTERM, then checks for the exit every 10 ms for up to 200 checks (about 2 s) before
// falling back to SIGKILL and a blocking wait; the pid is set to -1 on every path, so a second
// call returns at once.
void stopProcess(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}
}  // namespace

// Only a pointer is kept; the caller owns the server and must clear it before the server is
// destroyed.
PrivateXServer* PrivateXServer::instance() { return g_instance; }
void PrivateXServer::setInstance(PrivateXServer* server) { g_instance = server; }

// The blocking waitpid reaps the killed server, so the destructor's stopProcess later finds xPid_
// at -1 and does nothing.
void PrivateXServer::kill() {
    if (xPid_ <= 0) return;
    ::kill(xPid_, SIGKILL);
    ::waitpid(xPid_, nullptr, 0);
    xPid_ = -1;
}

// False when no server was started or the signal could not be sent.
bool PrivateXServer::pause() { return xPid_ > 0 && ::kill(xPid_, SIGSTOP) == 0; }

bool PrivateXServer::resume() { return xPid_ > 0 && ::kill(xPid_, SIGCONT) == 0; }

PrivateXServer::~PrivateXServer() {
    // A stopped server takes its SIGTERM only once continued.
    resume();
    // The window manager goes first, while its display still exists, and the server last.
    stopWindowManager();
    stopProcess(xPid_);
}

// On success display_ holds ":N"; on any failure no server process is left running and `error`,
// when given, says why.
bool PrivateXServer::start(int width, int height, QString* error) {
    if (!onPath("Xvfb")) {
        if (error) *error = QStringLiteral("Xvfb is not installed");
        return false;
    }
    // The server writes its display number into the write end of this pipe (-displayfd), and the
    // parent reads it from the read end.
    int fds[2];
    if (::pipe(fds) != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Example: 1280 by 1024 gives "1280x1024x24", a 24-bit-deep screen 0.
    const QByteArray screen = QByteArray::number(width) + 'x' + QByteArray::number(height) + "x24";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The server ends with the test, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(fds[0]);
        const QByteArray fd = QByteArray::number(fds[1]);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        // -noreset: the server does not start over each time its last client leaves, as the
        // readiness probe does before the window manager has connected.
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", screen.constData(), "-nolisten",
                 "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The write end is closed in the parent before anything else, so the read loop below sees end
    // of file once the child exits or fails to exec.
    if (pid < 0) {
        ::close(fds[0]);
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    xPid_ = pid;
    // Xvfb writes its display number once it accepts clients.
    QByteArray number;
    QElapsedTimer t;
    t.start();
    // Waits at most 20 s in 200 ms polls until a whole line has arrived; a poll timeout only goes
    // round again.
    while (!number.contains('\n') && t.elapsed() < 20000) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[32];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        // End of file or a read error: the child closed the pipe without naming a display, for
        // instance after the exec failed and it left with status 127.
        if (n <= 0) break;
        number.append(buf, int(n));
    }
    ::close(fds[0]);
    // Reached after the timeout or an early end of file; the half-started server is stopped so
    // nothing outlives the failure.
    if (!number.contains('\n')) {
        stopProcess(xPid_);
        if (error) *error = QStringLiteral("Xvfb did not name its display");
        return false;
    }
    // Example: the pipe delivered "99\n", so display_ becomes ":99".
    display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    return true;
}

bool PrivateXServer::startWindowManager(QString* error) {
    // Reset before the early return, so a window manager that is already running reports zero
    // starts for this call.
    wmStarts_ = 0;
    if (wmPid_ > 0) return true;
    if (wmCommand_.isEmpty() || QStandardPaths::findExecutable(wmCommand_.first()).isEmpty()) {
        if (error) *error = QStringLiteral("%1 is not installed").arg(wmCommand_.value(0));
        return false;
    }
    QString reports;
    // At most two starts; each failed one adds a line such as "start 1: exited with status 3 after
    // 40 ms, ..." to the error.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        bool ended = false;
        QString report;
        ++wmStarts_;
        if (tryWindowManager(&ended, &report)) return true;
        reports += QStringLiteral("\n  start %1: %2").arg(attempt).arg(report);
        // Only a window manager that ended at its start is tried again; one that runs without
        // managing the screen is not.
        if (!ended) break;
    }
    if (error) *error = QStringLiteral("%1 did not start on %2:%3").arg(wmCommand_.first(), display_, reports);
    return false;
}

// Forks the command with DISPLAY set to this server and polls until the root window carries
// _NET_SUPPORTING_WM_CHECK while the child still runs.
bool PrivateXServer::tryWindowManager(bool* ended, QString* report) {
    *ended = false;
    // Its standard error is kept: when it ends at its start, that is where it says why.
    QTemporaryFile errors(QDir::tempPath() + QStringLiteral("/vyx-wm-XXXXXX.err"));
    if (!errors.open()) {
        *report = QStringLiteral("no file for its errors");
        return false;
    }
    // Everything the child needs is built before fork: argv points into the QByteArrays of `args`,
    // which stay alive until execvp.
    const QByteArray display = display_.toLocal8Bit();
    QList<QByteArray> args;
    for (const QString& a : wmCommand_) args << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int errorFd = errors.handle();
    QElapsedTimer t;
    t.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::setenv("DISPLAY", display.constData(), 1);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) ::dup2(devnull, 1);
        ::dup2(errorFd, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        *report = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Kept in wmPid_ at once, so stopWindowManager can end it on every path below.
    wmPid_ = pid;
    // Managing: the window manager names its check window on the root window.
    int status = 0;
    bool exited = false;
    // Gives it up to 15 s; each probe is an xprop run bounded by 3 s, with 50 ms between probes.
    while (t.elapsed() < 15000) {
        QProcess xprop;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        xprop.setProcessEnvironment(env);
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        // The probe counts only while the window manager is still alive, so a property left behind
        // by one that has just exited is not taken as success.
        if (xprop.waitForFinished(3000) && xprop.readAllStandardOutput().contains("window id") &&
            ::waitpid(wmPid_, &status, WNOHANG) == 0)
            return true;
        // Reaping the exited child here keeps its exit status for the report and clears wmPid_ so
        // it is not signalled later.
        if (::waitpid(wmPid_, &status, WNOHANG) == wmPid_) {
            exited = true;
            wmPid_ = -1;
            break;
        }
        QThread::msleep(50);
    }
    const qint64 after = t.elapsed();
    // Ends one that ran without managing the screen; after an exit wmPid_ is already -1 and this
    // does nothing.
    stopWindowManager();
    errors.seek(0);
    const QString text = QString::fromLocal8Bit(errors.readAll()).trimmed();
    // Only this branch sets `ended`, which is what lets startWindowManager try a second start.
    if (exited) {
        *ended = true;
        const QString how = WIFEXITED(status)     ? QStringLiteral("exited with status %1").arg(WEXITSTATUS(status))
                            : WIFSIGNALED(status) ? QStringLiteral("ended by signal %1").arg(WTERMSIG(status))
                                                  : QStringLiteral("ended");
        *report = QStringLiteral("%1 after %2 ms").arg(how).arg(after);
    } else {
        *report = QStringLiteral("ran %1 ms without managing the screen").arg(after);
    }
    *report += text.isEmpty() ? QStringLiteral(", nothing on its standard error")
                              : QStringLiteral(", its standard error:\n") + text;
    return false;
}

void PrivateXServer::stopWindowManager() { stopProcess(wmPid_); }

bool servicesRequired() { return qEnvironmentVariableIsSet("VYX_IN_SESSION"); }

// An empty display name falls back to $DISPLAY, and an empty $DISPLAY lets xcb_connect choose the
// default.
QRect serverFrame(unsigned long window, QRect* client, const QString& display) {
    const QByteArray name = display.isEmpty() ? qgetenv("DISPLAY") : display.toLocal8Bit();
    xcb_connection_t* c = xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
    QRect frame, inner;
    if (c && !xcb_connection_has_error(c)) {
        const xcb_window_t w = xcb_window_t(window);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
        // The client area is the window's size placed at its origin translated to root
        // coordinates; if either request fails it stays empty.
        if (g && t) inner = QRect(t->dst_x, t->dst_y, g->width, g->height);
        free(g);
        free(t);
        static const char kExtents[] = "_NET_FRAME_EXTENTS";
        xcb_intern_atom_reply_t* a =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof(kExtents) - 1, kExtents), nullptr);
        QMargins extents;
        if (a && a->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* e =
                xcb_get_property_reply(c, xcb_get_property(c, 0, w, a->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
            // Accepted only as four 32-bit values (16 bytes); any other shape leaves the extents
            // at zero.
            if (e && e->format == 32 && xcb_get_property_value_length(e) == 16) {
                const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(e));
                // QMargins takes left, top, right, bottom, hence the reordering of the property's
                // values.
                extents = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));  // left, right, top, bottom
            }
            free(e);
        }
        free(a);
        // Example: client at (100, 80) sized 300 by 200 with extents left 2, right 2, top 20,
        // bottom 2 gives a frame at (98, 60) sized 304 by 222.
        if (!inner.isEmpty()) frame = inner.marginsAdded(extents);
    }
    if (c) xcb_disconnect(c);
    // With no such window both rectangles come back empty.
    if (client) *client = inner;
    return frame;
}

// An empty list when the display cannot be reached.
QList<unsigned long> stackedWindows(const QString& display) {
    const QByteArray name = display.isEmpty() ? qgetenv("DISPLAY") : display.toLocal8Bit();
    xcb_connection_t* c = xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
    QList<unsigned long> out;
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return out;
    }
    // Interns with only_if_exists 0, so a missing atom is created rather than returned as none.
    auto atom = [c](const char* n) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(n)), n), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    };
    const xcb_atom_t netName = atom("_NET_WM_NAME");
    const xcb_atom_t wmState = atom("WM_STATE");
    // A property counts as present when the server reports any type for it; one requested unit is
    // enough to learn that.
    auto has = [c](xcb_window_t w, xcb_atom_t property) {
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
        const bool there = r && r->type != XCB_ATOM_NONE;
        free(r);
        return there;
    };
    auto children = [c](xcb_window_t w) {
        QList<xcb_window_t> list;
        if (xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr)) {
            const xcb_window_t* ws = xcb_query_tree_children(r);
            for (int i = 0; i < xcb_query_tree_children_length(r); ++i) list << ws[i];
            free(r);
        }
        return list;
    };
    // The client window: the one a window manager marks with WM_STATE, itself or a level or two
    // inside its frame; without a window manager the window itself.
    auto client = [&](xcb_window_t top) {
        // Breadth first over at most three levels (the top window, its children, their children);
        // the first window with WM_STATE wins, and the top window itself is the answer when none
        // has it.
        QList<xcb_window_t> level{top};
        for (int depth = 0; depth < 3 && !level.isEmpty(); ++depth) {
            QList<xcb_window_t> next;
            for (xcb_window_t w : std::as_const(level)) {
                if (has(w, wmState)) return w;
                next += children(w);
            }
            level = next;
        }
        return top;
    };
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Children of the root come back in stacking order, bottom first, which gives the order of the
    // result; unmapped windows and those without _NET_WM_NAME are left out.
    for (xcb_window_t w : children(root)) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        if (!viewable) continue;
        const xcb_window_t shown = client(w);
        if (has(shown, netName)) out << shown;
    }
    xcb_disconnect(c);
    return out;
}

// False when the display cannot be reached or no window lies at the point.
bool clickReaches(unsigned long window, QPoint at, const QString& display) {
    const QByteArray name = display.isEmpty() ? qgetenv("DISPLAY") : display.toLocal8Bit();
    xcb_connection_t* c = xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
    bool reaches = false;
    if (c && !xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // The shown top-level window at the place, as the server finds it for a click...
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, root, root, int16_t(at.x()), int16_t(at.y())), nullptr);
        // Translating a root point to the root itself yields in `child` the mapped top-level
        // window under that point.
        const xcb_window_t top = t ? t->child : xcb_window_t(XCB_WINDOW_NONE);
        free(t);
        // ...is the one that holds `window`.
        xcb_window_t w = xcb_window_t(window);
        // Climbs from `window` to its ancestor just below the root, stopping after 16 steps or
        // when a parent is missing.
        for (int depth = 0; depth < 16 && w != XCB_WINDOW_NONE; ++depth) {
            xcb_query_tree_reply_t* q = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
            const xcb_window_t parent = q ? q->parent : xcb_window_t(XCB_WINDOW_NONE);
            free(q);
            if (parent == root) break;
            w = parent;
        }
        // Example: a client reparented into a frame that is the root's child at the point climbs
        // to that frame and reaches; a window above it there gives a different child and does not.
        reaches = top != XCB_WINDOW_NONE && top == w;
    }
    if (c) xcb_disconnect(c);
    return reaches;
}

QImage grabScreen() {
    // A connection of its own, as a screenshot tool or a VNC server would look: only what the
    // program has really handed to the X server shows.
    const QByteArray display = qgetenv("DISPLAY");
    xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return {};
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    QImage out;
    // Only a 24-bit-deep root is read; any other depth gives a null image.
    if (screen && screen->root_depth == 24) {
        const int w = screen->width_in_pixels, h = screen->height_in_pixels;
        xcb_get_image_reply_t* r =
            xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, w, h, ~0u), nullptr);
        // The data are read as four bytes per pixel; a shorter reply gives a null image.
        if (r && xcb_get_image_data_length(r) >= w * h * 4) {
            const QImage view(xcb_get_image_data(r), w, h, w * 4, QImage::Format_RGB32);
            // The copy owns its pixels, so the reply can be freed below.
            out = view.copy();
        }
        free(r);
    }
    xcb_disconnect(c);
    return out;
}

// Does nothing when VYX_SCREENSHOT_DIR is unset or empty; otherwise the folder is created as
// needed and the file overwritten.
void saveScreenshot(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("VYX_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Counts every colour inside the part of `rect` that lies in the image, ignoring the alpha byte.
QRgb dominantColour(const QImage& image, const QRect& rect) {
    QHash<QRgb, int> counts;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFF];
    // An empty intersection returns 0; on equal counts the colour met first in the hash's order
    // wins.
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

// Ink is every pixel whose colour, without alpha, differs from the area's most common colour.
bool hasInk(const QImage& image, const QRect& rect, int minInk) {
    const QRect r = rect.intersected(image.rect());
    if (r.isEmpty()) return false;
    const QRgb back = dominantColour(image, r);
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != back) ++ink;
    return ink >= minInk;
}

}  // namespace vyxtest

namespace vyxtest {

// Zero for a rectangle that misses the image.
int inkCount(const QImage& image, const QRect& rect) {
    const QRect r = rect.intersected(image.rect());
    if (r.isEmpty()) return 0;
    const QRgb back = dominantColour(image, r);
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != back) ++ink;
    return ink;
}

// Shows and raises the widget and returns a null image if it is never exposed.
QImage grabWindowFromServer(QWidget* w) {
    w->show();
    w->raise();
    if (!QTest::qWaitForWindowExposed(w)) return QImage();
    QImage image;
    // Drawn once the event loop has handled the expose; wait until the server holds a picture.
    for (int i = 0; i < 100; ++i) {
        QTest::qWait(20);
        image = w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        // Stops at the first grab whose corner and centre differ, after at most 100 tries of 20
        // ms; past that the last grab is returned as it is.
        if (!image.isNull() && image.pixel(0, 0) != image.pixel(image.width() / 2, image.height() / 2)) break;
    }
    return image;
}

// Returns 1 when the server cannot start under ./test, 0 with a skip message when run by hand, and
// otherwise what RUN_ALL_TESTS returns.
int runTestsOnPrivateX(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A fresh configuration home, removed on return, so settings the tests write stay out of the
    // user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    PrivateXServer server;
    QString error;
    if (!server.start(1280, 1024, &error)) {
        if (servicesRequired()) {
            std::fprintf(stderr, "No private X server: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("Skipped: no private X server (%s)\n", qPrintable(error));
        return 0;
    }
    PrivateXServer::setInstance(&server);
    // Set before the QApplication exists, so Qt uses the xcb platform and connects to the private
    // display.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", server.display().toLocal8Bit());
    int result = 0;
    {
        // Scoped so the application and its X connection end before the server they use is
        // stopped.
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    // Cleared before `server` is destroyed at the return.
    PrivateXServer::setInstance(nullptr);
    return result;
}

}  // namespace vyxtest
