/*
 * Runs a user's session with the built program for the journey tests. start() checks the tools,
 * brings up a private X server unless a display is given, starts vyx-simpty and reads its tty,
 * writes the settings file, and then calls startProgram() to launch the program and wait until it
 * looks ready. Tests then query the program through ask(), which writes a probe line to its
 * standard input and scans its output for the answer; where(), text(), state(), windows() and the
 * waits are built on it. waitFor() keeps the pipes read between looks. Input goes through xdotool
 * on the same display, and the window manager's view comes from short-lived xcb connections.
 * readOutput() fills out_, err_ and pending_, and ask() consumes pending_.
 */
#include "Journey.h"

#include "XServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <csignal>
#include <sys/resource.h>

namespace vyxtest {
namespace {

// True when findExecutable() finds the program in PATH.
bool onPath(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

QByteArray firstRunSettings() {
    // VYX_FIRST_RUN_INI is a compile-time path; a file that cannot be opened gives an empty array,
    // which start() treats as a failure.
    QFile f(QStringLiteral(VYX_FIRST_RUN_INI));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first-run settings with the radio on the pty instead of the dummy driver, and the keys of
// `more` ("[Section]" and "Key=Value" lines) in place of the same keys there or added.
QByteArray settingsFor(const QByteArray& firstRun, const QString& tty, const QByteArray& more) {
    // Lines of `more` that come before any header are stored under the empty key, and start()
    // writes them before the shipped file's first header.
    QMap<QByteArray, QList<QByteArray>> extra;  // section (lower case) -> its lines
    // Keeps the sections of `more` in the order they first appear, so sections the shipped file
    // lacks are appended in that order.
    QList<QByteArray> order;
    QByteArray section;
    for (const QByteArray& line : more.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.startsWith('[')) {
            // The header is stored in lower case with its brackets, so "[Main]" and "[MAIN]" are
            // the same section.
            section = l.toLower();
            if (!order.contains(section)) order << section;
        } else if (!l.isEmpty()) {
            extra[section] << l;
        }
    }
    // The text before the first '=', trimmed and lower-cased; "Baud = 9600" gives "baud". A line
    // with no '=' gives the whole line.
    auto keyOf = [](const QByteArray& l) { return l.left(l.indexOf('=')).trimmed().toLower(); };
    auto flush = [&](const QByteArray& sec, QByteArray& out) {
        // take() removes the section from `extra`, so its lines are written once; the loop at the
        // end skips sections already written this way.
        for (const QByteArray& l : extra.take(sec)) out += l + "\r\n";
    };
    QByteArray ini;
    // Reset so that lines of the shipped file before its first header match the empty-key lines of
    // `more`.
    section.clear();
    for (const QByteArray& line : firstRun.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.startsWith('[')) {
            // When a header starts a new section, the added keys of the section that ends are
            // written before that header.
            flush(section, ini);
            section = l.toLower();
        } else if (!tty.isEmpty() && l.startsWith("Driver=")) {
            ini += "Porta=5\r\nBaud=19200\r\n";
            continue;
        } else if (l.contains('=')) {
            bool replaced = false;
            // A shipped key is dropped when `more` sets the same key in the same section, ignoring
            // case. For example, with more "[Main]\nBaud=4800", a shipped "baud=9600" under
            // "[MAIN]" is skipped, and flush() adds "Baud=4800" at that section's end.
            for (const QByteArray& e : extra.value(section))
                if (keyOf(e) == keyOf(l)) replaced = true;
            if (replaced) continue;
        }
        // Every line is written with CRLF, and blank lines are dropped.
        if (!l.isEmpty()) ini += l + "\r\n";
    }
    // Writes the added keys of the last section.
    flush(section, ini);
    if (!tty.isEmpty()) ini += "[SerialDevices]\r\nCOM5=" + tty.toLocal8Bit() + "\r\n";
    // Sections of `more` that the shipped file lacks come last, with their header in the lower
    // case it was stored in.
    for (const QByteArray& sec : order)
        if (extra.contains(sec)) {
            ini += sec + "\r\n";
            flush(sec, ini);
        }
    return ini;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    // only_if_exists is 0, so the server creates the atom if needed; NONE when there is no reply.
    // xcb allocates the reply, so it is released with free().
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// Reads a WINDOW-typed property of `root` of up to 4096 32-bit items; the list is empty when the
// property is missing or not of format 32.
QList<xcb_window_t> windowList(xcb_connection_t* c, xcb_window_t root, const char* property) {
    QList<xcb_window_t> out;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, property), XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (r && r->format == 32) {
        const auto* w = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
        // The value length is in bytes, so 12 bytes give three window ids.
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i) out << w[i];
    }
    free(r);
    return out;
}

QString windowTitle(xcb_connection_t* c, xcb_window_t w) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 0, 1024), nullptr);
    QString title;
    if (r) title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    free(r);
    return title;
}

}  // namespace

Journey::Journey() = default;

Journey::~Journey() {
    // The program is killed outright, with up to 5 s to reap it.
    if (program_.state() != QProcess::NotRunning) {
        program_.kill();
        program_.waitForFinished(5000);
    }
    if (radio_.state() != QProcess::NotRunning) {
        // The radio is asked to end first, so it can finish its logs, and is killed only after 3
        // s.
        radio_.terminate();
        if (!radio_.waitForFinished(3000)) radio_.kill();
    }
}

bool Journey::start(const Options& options, QString* error, bool* skip) {
    *skip = false;
    options_ = options;
    // A non-empty VYX_JOURNEY_DISPLAY means an existing display; x_ then stays null, which
    // killDisplay() and pauseDisplay() check.
    display_ = qEnvironmentVariable("VYX_JOURNEY_DISPLAY");
    for (const char* tool : {"xdotool", "openbox", "Xvfb"}) {
        // On an existing display only xdotool is needed; openbox and Xvfb are checked only for a
        // private server.
        if (!display_.isEmpty() && QByteArray(tool) != "xdotool") continue;
        if (!onPath(QString::fromLatin1(tool))) {
            *error = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
            *skip = !servicesRequired();
            return false;
        }
    }
    // Sound needs both VYX_PULSE_READY=1 and pacat on the PATH.
    if (options.sound && (qgetenv("VYX_PULSE_READY") != "1" || !onPath(QStringLiteral("pacat")))) {
        *error = QStringLiteral("no sound server with pacat (run through scripts/test-services.sh)");
        *skip = !servicesRequired();
        return false;
    }
    if (display_.isEmpty()) {
        // The screen is sized from options.screen, and the window manager is optional.
        x_ = std::make_unique<PrivateXServer>();
        if (!x_->start(options.screen.width(), options.screen.height(), error) ||
            (options.windowManager && !x_->startWindowManager(error)))
            return false;
        display_ = x_->display();
    }
    folder_ = std::make_unique<TempProgramFolder>();
    QString tty;
    if (options.radio) {
        // The baud rate matches the Baud=19200 that settingsFor() writes; frames() and line() read
        // the two log files named here.
        QStringList args{QStringLiteral("--baud"), QStringLiteral("19200"), QStringLiteral("--frame-log"),
                         folder_->file(QStringLiteral("frames.log")), QStringLiteral("--line-log"),
                         folder_->file(QStringLiteral("line.log"))};
        if (options.turnaroundMs > 0) args << QStringLiteral("--turnaround") << QString::number(options.turnaroundMs);
        // Arguments set through setRadioArguments() come after the built ones.
        radio_.start(folder_->file(QStringLiteral("vyx-simpty")), args + radioArguments_);
        // Its first line names its tty: a second or so, far more under the sanitizers on two busy
        // cores.
        if (!radio_.waitForStarted(60000)) {
            *error = QStringLiteral("vyx-simpty did not start");
            return false;
        }
        QElapsedTimer t;
        t.start();
        // Polls in 200 ms slices, so a radio that exits ends the wait at once instead of after the
        // full 60 s.
        while (!radio_.canReadLine() && t.elapsed() < 60000 && radio_.state() == QProcess::Running)
            radio_.waitForReadyRead(200);
        tty = QString::fromLocal8Bit(radio_.readLine()).trimmed();
        // Any first line that is not a /dev path fails, including the empty one a timeout gives;
        // the radio's stderr is added to the message.
        if (!tty.startsWith(QLatin1String("/dev/"))) {
            *error = QStringLiteral("vyx-simpty named no tty after %1 ms: \"%2\"\n%3")
                         .arg(t.elapsed())
                         .arg(tty, QString::fromLocal8Bit(radio_.readAllStandardError()));
            return false;
        }
    }
    const QByteArray firstRun = firstRunSettings();
    if (firstRun.isEmpty()) {
        *error = QStringLiteral("the first-run settings are missing");
        return false;
    }
    // The file is written before the program starts; startProgram() reads it back to decide
    // whether to wait for polling.
    folder_->write(QStringLiteral("IC7000VYX.ini"), settingsFor(firstRun, tty, options.moreSettings));
    // These are written after the ini, so a file named IC7000VYX.ini in `files` replaces the
    // generated one.
    for (const auto& [name, bytes] : options.files) folder_->write(name, bytes);
    return startProgram(error);
}

// Refuses while the program runs. The output buffers are cleared so answers and diagnostics come
// only from the new run; the frame log is kept, and startProgram() counts it first.
bool Journey::restart(QString* error) {
    if (program_.state() != QProcess::NotRunning) {
        *error = QStringLiteral("the program still runs");
        return false;
    }
    out_.clear();
    err_.clear();
    pending_.clear();
    return startProgram(error);
}

bool Journey::startProgram(QString* error) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // config_ lives as long as the Journey, so a restart sees the configuration the first run left
    // there.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
    env.insert(QStringLiteral("VYX_TEST_STDIN"), QStringLiteral("1"));
    for (const QString& pair : options_.environment) {
        const qsizetype at = pair.indexOf(QLatin1Char('='));
        // Entries with no '=' or an empty name are skipped; the value keeps any further '=', so
        // "A=b=c" sets A to "b=c".
        if (at > 0) env.insert(pair.left(at), pair.mid(at + 1));
    }
    program_.setProcessEnvironment(env);
    program_.setWorkingDirectory(QDir::tempPath());
    // A journey that ends the program by a signal leaves no core file behind, unless it looks
    // for one.
    const bool coreDumps = options_.coreDumps;
    // Copied into locals because the modifier runs in the child after the fork and captures by
    // value.
    const bool ownGroup = options_.ownGroup;
    program_.setChildProcessModifier([coreDumps, ownGroup] {
        // {0, 0} sets both the soft and the hard core limit to 0; with coreDumps the soft limit is
        // raised to the hard limit instead.
        rlimit limit{0, 0};
        if (coreDumps) {
            ::getrlimit(RLIMIT_CORE, &limit);
            limit.rlim_cur = limit.rlim_max;
        }
        ::setrlimit(RLIMIT_CORE, &limit);
        // setpgid(0, 0) makes the child the leader of a new process group.
        if (ownGroup) ::setpgid(0, 0);
    });
    // Counted before the start, so the S-meter wait below looks only at frames this run produced,
    // not those of an earlier run.
    const int heardBefore = int(frames().size());
    // With a wrapper, the program's path is the wrapper's only argument.
    if (options_.wrapper.isEmpty())
        program_.start(folder_->file(QStringLiteral("IC7000VYX")), {});
    else
        program_.start(options_.wrapper, {folder_->file(QStringLiteral("IC7000VYX"))});
    if (!program_.waitForStarted(10000)) {
        *error = QStringLiteral("the program did not start");
        return false;
    }
    // Without waitReady, start() returns once the process runs.
    if (!options_.waitReady) return true;
    // Each step of the start has some seconds on a quiet machine; under the sanitizers on two busy
    // cores the start-up's full read alone has taken over a minute.
    constexpr int kStepMs = 180000;
    // where() gives an empty rectangle on timeout or when the program stops, and both count as
    // failure.
    if (where(QStringLiteral("CIC7000VYXDlg"), kStepMs).isEmpty()) {
        *error = QStringLiteral("the main window did not show\n") + diagnostics();
        return false;
    }
    // Ready as a user sees it: the radio's frequency on the display and the S-meter moving, which
    // the polling reads only once the start-up has read the whole radio.
    if (!waitText(QStringLiteral("CIC7000VYXDlg/1000"), QRegularExpression(QStringLiteral("[1-9]")), kStepMs)) {
        *error = QStringLiteral("the main window shows no frequency\n") + diagnostics();
        return false;
    }
    // A user waits until the start-up's progress window (the full read of the radio) has gone.
    if (!waitFor([&] { return !shown(QStringLiteral("CProgressDlg")); }, kStepMs)) {
        *error = QStringLiteral("the start-up's progress window stays\n") + diagnostics();
        return false;
    }
    // Only a serial port reaches the radio on the pty; Porta=0 is the rig driver.
    const bool onPort = QRegularExpression(QStringLiteral("\nPorta=[1-9]"))
                            .match(QString::fromLatin1(folder_->read(QStringLiteral("IC7000VYX.ini"))))
                            .hasMatch();
    // Waits for a frame ending E01502FD heard after heardBefore, one of the polling frames that
    // diagnostics() leaves out.
    if (onPort &&
        !waitFrame(QRegularExpression(QStringLiteral("E01502FD$")), heardBefore, kStepMs)) {
        *error = QStringLiteral("the program never polled the S-meter\n") + diagnostics();
        return false;
    }
    return true;
}

void Journey::readOutput(int waitMs) {
    // The pipes are read here also without a wait: no event loop reads them, and a program whose
    // output nobody reads stops at its next line once a pipe is full.
    if (program_.state() == QProcess::Running) program_.waitForReadyRead(waitMs);
    const QString o = QString::fromLocal8Bit(program_.readAllStandardOutput());
    out_ += o;
    pending_ += o;
    err_ += QString::fromLocal8Bit(program_.readAllStandardError());
}

bool Journey::waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        // done() is checked before the timeout, so a condition that turns true at the last look
        // still counts.
        if (done()) return true;
        if (t.elapsed() > timeoutMs) return false;
        readOutput(0);
        QThread::msleep(50);
    }
}

// Writes a probe request and reads lines until its answer comes (bounded).
QString Journey::ask(const QString& line, const QString& answerPrefix, QString* all) {
    // An empty result also means the program was not running, gave no answer in 10 s, or ended;
    // callers cannot tell that from an empty answer.
    if (program_.state() != QProcess::Running) return {};
    program_.write((line + QLatin1Char('\n')).toUtf8());
    program_.waitForBytesWritten(2000);
    QElapsedTimer t;
    t.start();
    QString collected;
    while (t.elapsed() < 10000) {
        qsizetype end;
        // Consumes complete lines only; a partial line stays in pending_ until the rest arrives.
        // Lines before the answer are dropped, and lines after it stay for the next ask.
        while ((end = pending_.indexOf(QLatin1Char('\n'))) >= 0) {
            const QString l = pending_.left(end);
            pending_.remove(0, end + 1);
            if (all) collected += l + QLatin1Char('\n');
            // The prefix includes the trailing space: "where X" expects "where X 10 20 300 40" and
            // returns "10 20 300 40".
            if (l.startsWith(answerPrefix)) {
                if (all) *all = collected;
                return l.mid(answerPrefix.size());
            }
        }
        // Lines already buffered were scanned above, so an ended program stops the wait only after
        // them.
        if (program_.state() != QProcess::Running) break;
        readOutput(100);
    }
    return {};
}

QRect Journey::where(const QString& path, int timeoutMs) {
    QRect r;
    waitFor(
        [&] {
            const QStringList v = ask(QStringLiteral("where ") + path, QStringLiteral("where ") + path + QLatin1Char(' '))
                                      .split(QLatin1Char(' '));
            // "-" splits into one field, so `r` stays empty; a rectangle of zero size also counts
            // as not shown.
            if (v.size() == 4) r = QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
            // The wait also ends when the program stops, so a dead program does not hold the test
            // for the full timeout.
            return !r.isEmpty() || program_.state() != QProcess::Running;
        },
        timeoutMs);
    return r;
}

bool Journey::shown(const QString& path) {
    // Any answer but "-" counts as shown, including the empty one ask() gives without an answer.
    return ask(QStringLiteral("where ") + path, QStringLiteral("where ") + path + QLatin1Char(' ')) != QLatin1String("-");
}

QString Journey::text(const QString& path) {
    return ask(QStringLiteral("text ") + path, QStringLiteral("text ") + path + QLatin1Char(' '));
}

bool Journey::waitText(const QString& path, const QRegularExpression& re, int timeoutMs, QString* last) {
    return waitAnswer([&] { return text(path); }, re, timeoutMs, last);
}

QString Journey::state(const QString& path) {
    return ask(QStringLiteral("state ") + path, QStringLiteral("state ") + path + QLatin1Char(' '));
}

bool Journey::watch(const QString& path) {
    // True only for the answer "on".
    return ask(QStringLiteral("watch ") + path, QStringLiteral("watch ") + path + QLatin1Char(' ')) == QLatin1String("on");
}

QStringList Journey::seen(const QString& path) {
    const QString texts = ask(QStringLiteral("seen ") + path, QStringLiteral("seen ") + path + QLatin1Char(' '));
    // An empty answer gives an empty list rather than one empty text.
    return texts.isEmpty() ? QStringList() : texts.split(QLatin1Char('|'));
}

bool Journey::waitState(const QString& path, const QRegularExpression& re, int timeoutMs, QString* last) {
    return waitAnswer([&] { return state(path); }, re, timeoutMs, last);
}

bool Journey::waitAnswer(const std::function<QString()>& answer, const QRegularExpression& re, int timeoutMs,
                         QString* last) {
    QString seen;
    const bool ok = waitFor(
        [&] {
            seen = answer();
            return re.match(seen).hasMatch();
        },
        timeoutMs);
    // `last` receives the final answer even on failure, for the failure message.
    if (last) *last = seen;
    return ok;
}

QList<Journey::Window> Journey::windows() {
    QString all;
    // The answer spans several lines up to "windows end"; `all` collects every line read until
    // then.
    ask(QStringLiteral("windows"), QStringLiteral("windows end"), &all);
    QList<Window> out;
    for (const QString& l : all.split(QLatin1Char('\n'))) {
        if (!l.startsWith(QLatin1String("window "))) continue;
        const QStringList v = l.split(QLatin1Char(' '));
        // Lines have the form "window cls x y w h active modal title…"; the title may hold spaces,
        // so the rest is joined back.
        if (v.size() < 8) continue;
        Window w;
        w.cls = v[1];
        w.frame = QRect(v[2].toInt(), v[3].toInt(), v[4].toInt(), v[5].toInt());
        w.active = v[6] == QLatin1String("1");
        w.modal = v[7] == QLatin1String("1");
        w.title = v.mid(8).join(QLatin1Char(' '));
        out << w;
    }
    return out;
}

bool Journey::waitWindow(const QString& cls, int timeoutMs, Window* found) {
    // Shown as a user sees it: framed by the window manager (the same frame at two looks in a
    // row) and, for a modal dialog, with the focus that the program gives it.
    QRect last;
    return waitFor(
        [&] {
            // Only the first window of the class counts. For example, a frame of 400x300 at 0,0
            // seen first only sets `last`; the same frame at the next look settles, but a modal
            // window must also be active.
            for (const Window& w : windows())
                if (w.cls == cls) {
                    if (found) *found = w;
                    const bool settled = w.frame == last && (!w.modal || w.active);
                    last = w.frame;
                    return settled;
                }
            // A window that is missing resets `last`, so a window that reappears must again stand
            // still for two looks.
            last = QRect();
            return false;
        },
        timeoutMs);
}

bool Journey::waitNoWindow(const QString& cls, int timeoutMs) {
    return waitFor(
        [&] {
            // An empty listing, as ask() gives when the program does not answer, also counts as
            // gone.
            for (const Window& w : windows())
                if (w.cls == cls) return false;
            return true;
        },
        timeoutMs);
}

QStringList Journey::stackingTitles() {
    QStringList titles;
    const QByteArray d = display_.toLocal8Bit();
    // Each call opens its own connection on the journey's display, uses the first screen's root,
    // and disconnects even when the connection failed.
    xcb_connection_t* c = xcb_connect(d.constData(), nullptr);
    if (c && !xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        for (xcb_window_t w : windowList(c, root, "_NET_CLIENT_LIST_STACKING")) titles << windowTitle(c, w);
    }
    if (c) xcb_disconnect(c);
    return titles;
}

QStringList Journey::serverStacking() {
    QStringList titles;
    const QByteArray d = display_.toLocal8Bit();
    xcb_connection_t* c = xcb_connect(d.constData(), nullptr);
    if (c && !xcb_connection_has_error(c))
        for (unsigned long w : stackedWindows(display_)) titles << windowTitle(c, xcb_window_t(w));
    if (c) xcb_disconnect(c);
    return titles;
}

QString Journey::activeTitle() {
    QString title;
    const QByteArray d = display_.toLocal8Bit();
    xcb_connection_t* c = xcb_connect(d.constData(), nullptr);
    if (c && !xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const QList<xcb_window_t> active = windowList(c, root, "_NET_ACTIVE_WINDOW");
        // An id of 0 in _NET_ACTIVE_WINDOW means no window is active, so the title stays empty.
        if (!active.isEmpty() && active.first()) title = windowTitle(c, active.first());
    }
    if (c) xcb_disconnect(c);
    return title;
}

QList<Journey::ServerWindow> Journey::serverWindows() {
    QList<ServerWindow> out;
    const QByteArray d = display_.toLocal8Bit();
    xcb_connection_t* c = xcb_connect(d.constData(), nullptr);
    if (c && !xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const QList<xcb_window_t> active = windowList(c, root, "_NET_ACTIVE_WINDOW");
        QList<xcb_window_t> managed = windowList(c, root, "_NET_CLIENT_LIST_STACKING");
        // Without a window manager the list is empty, and the windows from stackedWindows() are
        // used instead.
        if (managed.isEmpty())
            for (unsigned long w : stackedWindows(display_)) managed << xcb_window_t(w);
        for (xcb_window_t w : std::as_const(managed)) {
            ServerWindow sw;
            sw.id = w;
            sw.title = windowTitle(c, w);
            sw.active = !active.isEmpty() && active.first() == w;
            // serverFrame() fills the client rectangle and returns the frame.
            sw.frame = serverFrame(w, &sw.client, display_);
            out << sw;
        }
    }
    if (c) xcb_disconnect(c);
    return out;
}

Journey::ServerWindow Journey::serverWindow(const QString& cls) {
    QString title;
    int sameTitle = 0;
    const QList<Window> shown = windows();
    // Takes the title of the last window of the class, then counts how many listed windows of any
    // class share it; two windows titled alike give an empty result.
    for (const Window& w : shown)
        if (w.cls == cls) title = w.title;
    for (const Window& w : shown)
        if (w.title == title) ++sameTitle;
    // A title that two windows share names neither.
    if (title.isEmpty() || sameTitle != 1) return {};
    for (const ServerWindow& w : serverWindows())
        if (w.title == title) return w;
    return {};
}

bool Journey::waitServerWindow(const QString& cls, ServerWindow* found, int timeoutMs) {
    QRect last;
    return waitFor(
        [&] {
            const ServerWindow w = serverWindow(cls);
            if (found) *found = w;
            // An empty frame never settles, so a missing window keeps the wait going until the
            // timeout.
            const bool settled = !w.frame.isEmpty() && w.frame == last;
            last = w.frame;
            // Adds 100 ms on top of waitFor()'s 50 ms, so two looks are far enough apart to see
            // the frame move.
            if (!settled) QThread::msleep(100);
            return settled;
        },
        timeoutMs);
}

void Journey::xdotool(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    // A hung xdotool is killed after 10 s; afterwards the program's output produced meanwhile is
    // read.
    if (!p.waitForFinished(10000)) p.kill();
    readOutput(0);
}

void Journey::click(QPoint at, int button) {
    // The pointer comes to rest over the control before the button goes down, as a hand does.
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"),
             QStringLiteral("0.1"), QStringLiteral("click"), QString::number(button)});
}

void Journey::clickOn(const QString& path, int button) {
    // A window that has only just opened can still move under the pointer while the window
    // manager frames it (its title bar pushes the controls down): the place is taken once two
    // looks a moment apart agree, as a hand waits for a window to settle.
    QRect r = where(path);
    QElapsedTimer settling;
    settling.start();
    // Bounded by 5 s: the loop ends once two looks 80 ms apart agree, or the control is gone.
    while (!r.isEmpty() && settling.elapsed() < 5000) {
        QThread::msleep(80);
        const QRect again = where(path);
        if (again == r) break;
        r = again;
    }
    // Records a test failure but lets the test go on.
    EXPECT_FALSE(r.isEmpty()) << "not shown: " << path.toStdString();
    if (r.isEmpty()) return;
    // A hand also waits until nothing covers the place: the window manager maps and stacks a
    // window that has just opened a moment after the program shows it, later on a busy machine.
    // (Bounded: a place that stays covered is clicked all the same, as the user would.)
    const unsigned id = serverWindow(path.section(QLatin1Char('/'), 0, 0)).id;
    if (id) waitFor([&] { return clickReaches(id, r.center(), display_); }, 5000);
    click(r.center(), button);
}

void Journey::wheel(QPoint at, int notches) {
    // X buttons 4 and 5 are the wheel; -3 notches give button 5 clicked three times, 50 ms apart.
    const QString button = notches > 0 ? QStringLiteral("4") : QStringLiteral("5");
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QStringLiteral("--repeat"), QString::number(std::abs(notches)), QStringLiteral("--delay"), QStringLiteral("50"),
             button});
}

void Journey::drag(QPoint from, QPoint to) {
    // Passes through the midpoint with integer division: from 100,100 to 301,200 goes by 200,150.
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()), QStringLiteral("mousedown"),
             QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mousemove"),
             QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2), QStringLiteral("sleep"),
             QStringLiteral("0.1"), QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()),
             QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mouseup"), QStringLiteral("1"),
             // A hand lets go before the next click: the window manager ends its move first and
             // gives the pointer back.
             QStringLiteral("sleep"), QStringLiteral("0.4")});
}

void Journey::minimise(unsigned id) { xdotool({QStringLiteral("windowminimize"), QString::number(id)}); }

void Journey::activate(unsigned id) { xdotool({QStringLiteral("windowactivate"), QString::number(id)}); }

bool Journey::closeByWindowManager(unsigned id) {
    const QByteArray d = display_.toLocal8Bit();
    xcb_connection_t* c = xcb_connect(d.constData(), nullptr);
    bool sent = false;
    if (c && !xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // An EWMH _NET_CLOSE_WINDOW message for the client window `id`. It is sent to the root
        // window with the substructure masks, which reach the window manager.
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = id;
        m.type = atom(c, "_NET_CLOSE_WINDOW");
        m.data.data32[0] = XCB_CURRENT_TIME;
        m.data.data32[1] = 2;  // a pager or a task bar asks, on the user's behalf
        const xcb_void_cookie_t cookie = xcb_send_event_checked(
            c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&m));
        // The checked send lets an X error show up here; the result is false when it does, or when
        // the atom could not be interned.
        xcb_generic_error_t* error = xcb_request_check(c, cookie);
        sent = m.type != XCB_ATOM_NONE && !error;
        free(error);
    }
    if (c) xcb_disconnect(c);
    return sent;
}

void Journey::key(const QString& keys) {
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50"), keys});
}

void Journey::type(const QString& text) {
    // "--" ends the options: a text that begins with '-' ("-500") is typed, not taken for one.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("--"), text});
}

QStringList Journey::frames() const {
    // Re-reads the whole log on each call, so frameCount() reads it too; empty lines are dropped.
    return QString::fromLatin1(folder_->read(QStringLiteral("frames.log"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList Journey::line() const {
    return QString::fromLatin1(folder_->read(QStringLiteral("line.log"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool Journey::waitFrame(const QRegularExpression& re, int from, int timeoutMs) {
    return waitFor(
        [&] {
            const QStringList f = frames();
            // Only frames from index `from` on are checked; a `from` past the end matches nothing
            // until more frames arrive.
            for (int i = from; i < f.size(); ++i)
                if (re.match(f.at(i)).hasMatch()) return true;
            return false;
        },
        timeoutMs);
}

bool Journey::waitExit(int timeoutMs, int* exitCode) {
    QElapsedTimer t;
    t.start();
    // Reads the pipes while waiting, so a program blocked on a full pipe can still finish.
    while (program_.state() != QProcess::NotRunning && t.elapsed() < timeoutMs) {
        program_.waitForFinished(100);
        readOutput(0);
    }
    readOutput(0);
    if (program_.state() != QProcess::NotRunning) return false;
    // -1 for a crash exit, so it cannot be mistaken for an exit code.
    if (exitCode) *exitCode = program_.exitStatus() == QProcess::NormalExit ? program_.exitCode() : -1;
    return true;
}

bool Journey::running() const { return program_.state() == QProcess::Running; }

qint64 Journey::pid() const { return program_.state() == QProcess::Running ? program_.processId() : 0; }

int Journey::exitSignal() const {
    // 0 while the program runs or after a normal exit.
    return program_.state() == QProcess::NotRunning && program_.exitStatus() == QProcess::CrashExit ? program_.exitCode()
                                                                                                     : 0;
}

void Journey::tell(const QString& line) {
    if (program_.state() != QProcess::Running) return;
    // Reads nothing back; the program's reply reaches out_ at a later readOutput().
    program_.write((line + QLatin1Char('\n')).toUtf8());
    program_.waitForBytesWritten(2000);
}

bool Journey::sendSignal(int number) {
    const qint64 pid = program_.processId();
    // False when the program does not run or kill() fails.
    return program_.state() == QProcess::Running && pid > 0 && ::kill(pid_t(pid), number) == 0;
}

bool Journey::radioPtt(bool on) {
    const qint64 pid = radio_.processId();
    // SIGUSR1 presses the radio's PTT and SIGUSR2 lets it go.
    return radio_.state() == QProcess::Running && pid > 0 && ::kill(pid_t(pid), on ? SIGUSR1 : SIGUSR2) == 0;
}

bool Journey::stopRadio(int timeoutMs) {
    // A radio that is not running counts as stopped. Otherwise the result is false on timeout or
    // on a crash exit.
    if (radio_.state() == QProcess::NotRunning) return true;
    radio_.terminate();
    return radio_.waitForFinished(timeoutMs) && radio_.exitStatus() == QProcess::NormalExit;
}

bool Journey::killDisplay() {
    // Only a private X server can be killed.
    if (!x_) return false;
    x_->kill();
    return true;
}

bool Journey::pauseDisplay(bool paused) { return x_ && (paused ? x_->pause() : x_->resume()); }

QImage Journey::screen() const {
    const QByteArray previous = qgetenv("DISPLAY");
    // grabScreen() is given the journey's display by changing this process's DISPLAY for the grab,
    // which is restored afterwards.
    qputenv("DISPLAY", display_.toLocal8Bit());
    QImage image = grabScreen();
    qputenv("DISPLAY", previous);
    return image;
}

QString Journey::diagnostics() {
    // Reads the pipes first, so out_ and err_ below include the latest output.
    readOutput(0);
    QString d = QStringLiteral("--- windows\n");
    for (const Window& w : windows())
        d += QStringLiteral("%1 '%2' at %3,%4 %5x%6%7%8\n")
                 .arg(w.cls, w.title)
                 .arg(w.frame.x())
                 .arg(w.frame.y())
                 .arg(w.frame.width())
                 .arg(w.frame.height())
                 .arg(w.active ? QStringLiteral(" active") : QString(), w.modal ? QStringLiteral(" modal") : QString());
    if (shown(QStringLiteral("QMessageBox"))) d += QStringLiteral("--- message: ") + text(QStringLiteral("QMessageBox")) + QLatin1Char('\n');
    d += QStringLiteral("--- stacked bottom to top: ") + stackingTitles().join(QStringLiteral(" | ")) +
         QStringLiteral("\n--- active: ") + activeTitle() + QLatin1Char('\n');
    d += QStringLiteral("--- program output\n") + out_ + QStringLiteral("--- program errors\n") + err_;
    const QStringList f = frames();
    // The frames the polling repeats (frequency, S-meter, transmit state) say little.
    QStringList told;
    for (const QString& frame : f)
        if (!frame.endsWith(QLatin1String("E003FD")) && !frame.endsWith(QLatin1String("E01502FD")) &&
            !frame.endsWith(QLatin1String("E01C00FD")))
            told << frame;
    // Keeps the last 30 of the remaining frames: of 45, those from index 15 on.
    d += QStringLiteral("--- the last of %1 frames the radio heard, the polling left out\n").arg(f.size()) +
         told.mid(std::max<qsizetype>(0, told.size() - 30)).join(QLatin1Char('\n')) + QLatin1Char('\n');
    const QString shots = qEnvironmentVariable("VYX_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        // The screenshot is named after the current test.
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        saveScreenshot(screen(), QStringLiteral("journey-") + name);
    }
    return d;
}

int runJourneys(int argc, char** argv) {
    // The QCoreApplication is created before the tests and stays for the whole run.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Each journey is a ctest of its own through a filter: a filter that names no journey (a
    // renamed one) must not pass as if it had run.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "no journey matches the filter\n");
        return 1;
    }
    return status;
}

}  // namespace vyxtest
