#pragma once
// A user's session with the built program: a private X server (Xvfb) with a window manager
// (openbox), a copy of the program folder with the shipped first-run settings, the simulated
// transceiver on a pseudo-terminal (vyx-simpty) that logs every frame it hears (and every frame
// on the line, its own answers too), and the
// program itself on that display. The test acts only as a person does, with real X input
// events (xdotool, through the XTEST extension) at the places where the controls are drawn; it
// asks the program where a control is drawn and what it shows (its probe requests on standard
// input), reads the screen over a connection of its own and the frames the radio heard.
//
// VYX_JOURNEY_DISPLAY=:N runs the program on an existing display instead of a private Xvfb
// (to watch a journey; a window manager must already run there).
#include "TestSupport.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace vyxtest {

class PrivateXServer;

class Journey {
public:
    struct Options {
        bool radio = true;           // the radio on a pty; otherwise the shipped dummy driver
        QByteArray moreSettings;     // IC7000VYX.ini keys ("[Section]", "Key=Value" lines) set
                                     // in place of the shipped ones or added
        bool sound = false;          // the private sound server of scripts/test-services.sh
                                     // (its null sink and the source on its monitor) and pacat
        QSize screen{1280, 1024};    // the private X server's screen
        int turnaroundMs = 0;        // the radio on the pty answers this late
        QStringList environment{};   // "NAME=value" for the program's environment
        QString wrapper{};           // a script the program is started through (its first argument)
        QList<QPair<QString, QByteArray>> files{};  // written into the program folder before it starts
        bool waitReady = true;       // start() waits until the main window shows the radio's
                                     // frequency; otherwise only until the program runs (a
                                     // start-up held in a rig driver's own dialog)
        bool coreDumps = false;      // the program may leave a core file when it dies of a
                                     // signal, as a user's would (a crash then shows as one)
        bool windowManager = true;   // openbox on the private X server; otherwise a bare X server
                                     // (windows without frames, stacked as the program asks)
        bool ownGroup = false;       // the program in a process group of its own, as a shell's
                                     // job is (the terminal's stop, SIGTSTP, stops it then)
    };
    Journey();
    ~Journey();
    Journey(const Journey&) = delete;
    Journey& operator=(const Journey&) = delete;

    // Starts the desktop, the radio and the program and waits for the main window; false with
    // the reason in `error`. `skip` is set when a tool is missing and the run may skip.
    bool start(const Options& options, QString* error, bool* skip);
    // More arguments for vyx-simpty (the radio on a pty), given before start().
    void setRadioArguments(const QStringList& arguments) { radioArguments_ = arguments; }
    // Starts the program again in the same folder (after it ended) and waits for its window.
    bool restart(QString* error);

    // --- the program's own report
    // Where the control at `path` (see app/TestProbe.h) is drawn, once it is shown (bounded).
    QRect where(const QString& path, int timeoutMs = 60000);
    bool shown(const QString& path);
    QString text(const QString& path);
    // Waits until the control shows a text that matches (bounded); the last text seen otherwise.
    bool waitText(const QString& path, const QRegularExpression& re, int timeoutMs = 15000, QString* last = nullptr);
    // A button's check state and whether the control takes input: "checked enabled",
    // "unchecked disabled", "- enabled" (no check state); "-" while it is not there.
    QString state(const QString& path);
    // Keeps every text the field at `path` (a line edit) shows from now on, also for a moment
    // only; false when there is no such field.
    bool watch(const QString& path);
    // The texts the watched field showed since watch() or the last seen(), oldest first.
    QStringList seen(const QString& path);
    bool waitState(const QString& path, const QRegularExpression& re, int timeoutMs = 15000, QString* last = nullptr);
    struct Window {
        QString cls;
        QRect frame;
        bool active = false;
        bool modal = false;
        QString title;
    };
    QList<Window> windows();
    bool waitWindow(const QString& cls, int timeoutMs = 15000, Window* found = nullptr);
    bool waitNoWindow(const QString& cls, int timeoutMs = 15000);
    // The windows the X server stacks, bottom to top, by their titles (through the window
    // manager's list on the root window).
    QStringList stackingTitles();
    QString activeTitle();
    // A window as the X server holds it: its client area on the screen and its frame (the
    // client's place less the _NET_FRAME_EXTENTS the window manager sets).
    struct ServerWindow {
        unsigned id = 0;
        QString title;
        QRect client;
        QRect frame;
        bool active = false;
    };
    // The managed windows, bottom to top (the window manager's stacking; without a window manager,
    // the X server's shown top-level windows that have a title).
    QList<ServerWindow> serverWindows();
    // The titles of the shown windows as the X server itself stacks them, bottom to top: each
    // top-level window (or the frame a window manager put one in) by the title of the window it
    // holds.
    QStringList serverStacking();
    // The shown window of class `cls` as the X server holds it (matched by its title); an empty
    // frame while there is none.
    ServerWindow serverWindow(const QString& cls);
    // Waits (bounded) until that window stands still at two looks a moment apart.
    bool waitServerWindow(const QString& cls, ServerWindow* found, int timeoutMs = 15000);

    // --- a person's hands
    void click(QPoint at, int button = 1);
    void clickOn(const QString& path, int button = 1);  // the middle of the control
    void wheel(QPoint at, int notches);                  // > 0 up (away from the user)
    void drag(QPoint from, QPoint to);
    void key(const QString& keys);                       // xdotool key names: "ctrl+a", "Return"
    // As a task bar does: asks the window manager to minimise the X window `id`, or to show it
    // again and give it the input.
    void minimise(unsigned id);
    void activate(unsigned id);
    // As a task bar or a window's title bar does: asks the window manager to close the X window
    // `id` (_NET_CLOSE_WINDOW), which it does as its close box does. False when the request
    // could not be sent.
    bool closeByWindowManager(unsigned id);
    void type(const QString& text);

    // --- the radio
    QStringList frames() const;                          // hex lines, oldest first
    int frameCount() const { return int(frames().size()); }
    // Every frame on the line, in the order it was there: "> hex" heard by the radio, "< hex" said
    // by the radio (its answers; its echo of the program's frames is left out).
    QStringList line() const;
    // Waits for a frame that matches, among those heard after the first `from` (bounded).
    bool waitFrame(const QRegularExpression& re, int from = 0, int timeoutMs = 15000);
    // The radio's operator presses (on) or lets go of its own PTT (the radio on a pty only).
    bool radioPtt(bool on);
    // Switches the radio off (vyx-simpty ends as on SIGTERM, writing what it was asked to write
    // at its end); false when it did not end within the bound.
    bool stopRadio(int timeoutMs = 15000);

    // --- the end
    // -1 in `exitCode` when the program died of a signal (exitSignal() names it).
    bool waitExit(int timeoutMs, int* exitCode);
    int exitSignal() const;
    // A line on the program's test input (app/main.cpp), without waiting for anything.
    void tell(const QString& line);
    // Sends the running program a signal.
    bool sendSignal(int number);
    // The desktop goes away as in a crash of the display: the private X server is killed. False
    // on a display the journey did not start.
    bool killDisplay();
    // The desktop stops answering as a display that hangs does: the private X server is stopped
    // (SIGSTOP), or continued again. False on a display the journey did not start.
    bool pauseDisplay(bool paused);
    bool running() const;
    // The running program's process id (0 when it does not run).
    qint64 pid() const;
    QString output() const { return out_; }
    QString errors() const { return err_; }
    QImage screen() const;
    QString display() const { return display_; }
    TempProgramFolder& folder() { return *folder_; }
    QString diagnostics();                               // for failure messages

    // Waits for `done` with a bound, keeping the program's output read.
    bool waitFor(const std::function<bool()>& done, int timeoutMs);

private:
    bool startProgram(QString* error);
    Options options_;
    QString ask(const QString& line, const QString& answerPrefix, QString* all = nullptr);
    bool waitAnswer(const std::function<QString()>& answer, const QRegularExpression& re, int timeoutMs, QString* last);
    void readOutput(int waitMs);
    void xdotool(const QStringList& args);

    std::unique_ptr<PrivateXServer> x_;
    std::unique_ptr<TempProgramFolder> folder_;
    QTemporaryDir config_;
    QProcess radio_;
    QProcess program_;
    QString display_;
    QString out_;
    QString err_;
    QString pending_;
    QStringList radioArguments_;
};

// The main() of a journey test program: a QCoreApplication and GoogleTest.
int runJourneys(int argc, char** argv);

}  // namespace vyxtest
