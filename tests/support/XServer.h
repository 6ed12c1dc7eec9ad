#pragma once
// A private X server for tests that must see what the program really draws: Xvfb on a display
// number it picks itself (-displayfd), and on request a window manager (openbox) on it.
//
// Under ./test (VYX_IN_SESSION set by scripts/test-services.sh) a missing Xvfb is a failure; a
// test run by hand may skip instead.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace vyxtest {

class PrivateXServer {
public:
    PrivateXServer() = default;
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Starts Xvfb with one screen of the given size; false with the reason in `error`.
    bool start(int width, int height, QString* error);
    // ":N" once started.
    QString display() const { return display_; }
    // Starts openbox and waits until it manages the screen (bounded). A window manager that ends
    // while it starts is started once more; when it fails, `error` says how each try ended, with
    // what the window manager wrote to its standard error.
    bool startWindowManager(QString* error);
    // The window manager's command line (default: openbox --sm-disable).
    void setWindowManagerCommand(const QStringList& command) { wmCommand_ = command; }
    // How many times the last startWindowManager started the window manager.
    int windowManagerStarts() const { return wmStarts_; }
    void stopWindowManager();
    // Ends the X server at once (SIGKILL), as a display that crashes; its clients lose it.
    void kill();
    // Stops the X server (SIGSTOP), as a display that hangs or an X link that stalls: its clients
    // keep their connections and wait for answers that do not come. resume() continues it.
    bool pause();
    bool resume();
    bool windowManagerRunning() const { return wmPid_ > 0; }

    // The process-wide server of a test executable that starts one in its main().
    static PrivateXServer* instance();
    static void setInstance(PrivateXServer* server);

private:
    pid_t xPid_ = -1;
    pid_t wmPid_ = -1;
    QString display_;
    QStringList wmCommand_{QStringLiteral("openbox"), QStringLiteral("--sm-disable")};
    int wmStarts_ = 0;

    // One start: true once it manages the screen; false with `ended` set when it ended, and what
    // happened in `report`.
    bool tryWindowManager(bool* ended, QString* report);
};

// Whether the tests run under ./test, where every service they need must be there.
bool servicesRequired();

// The whole screen as the X server holds it (the root window), read over a connection of its
// own as any screenshot tool would: pictures that never reached the server do not show.
QImage grabScreen();

// Where the X server holds the top-level X window `window`: its frame (the client area's place on
// the screen less the _NET_FRAME_EXTENTS the window manager sets on it), and its client area in
// `client`. Read over a connection of its own to `display` ($DISPLAY when empty); an empty
// rectangle when there is no such window.
QRect serverFrame(unsigned long window, QRect* client = nullptr, const QString& display = QString());
// Whether the X server hands a click at `at` (on the screen) to the top-level X window `window`,
// or a window inside it: the shown top-level window there is the one that holds it (the frame
// the window manager put it in). A window just hidden or shown may still differ from what the
// program that owns it believes.
bool clickReaches(unsigned long window, QPoint at, const QString& display = QString());

// The shown top-level windows as the X server itself stacks them, bottom to top: for each shown
// child of the root window, the window it is or holds that has a title (the client window in a
// window manager's frame). Read over a connection of its own to `display` ($DISPLAY when empty).
QList<unsigned long> stackedWindows(const QString& display = QString());

// Saves a picture to $VYX_SCREENSHOT_DIR/<name>.png when that variable is set.
void saveScreenshot(const QImage& image, const QString& name);

// Whether `rect` of `image` is drawn: more than one colour, and at least `minInk` pixels that
// differ from the rectangle's most common colour (the text and frames on its background).
bool hasInk(const QImage& image, const QRect& rect, int minInk = 8);
// The most common colour in `rect`.
QRgb dominantColour(const QImage& image, const QRect& rect);
// How many pixels of `rect` differ from its most common colour (its texts and frames).
int inkCount(const QImage& image, const QRect& rect);

// One window as the X server holds it: shown, exposed, then grabbed through the program's own
// connection once the server has more than one colour in it (bounded).
QImage grabWindowFromServer(class QWidget* w);

// The main() of a test program whose tests need a private X server: starts Xvfb, switches to the
// xcb platform, runs the tests under a QApplication. Without Xvfb it fails under ./test and skips
// (success) when run by hand.
int runTestsOnPrivateX(int argc, char** argv);

}  // namespace vyxtest
