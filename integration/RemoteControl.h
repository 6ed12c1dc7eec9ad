#pragma once
// CRemoteControl: other programs read and set the rig through the main window on the D-Bus
// session bus, and hear of its changes:
//
//   gdbus call --session --dest net.ostrel.IC7000VYX --object-path /RemoteControl
//         --method net.ostrel.IC7000VYX.RemoteControl.Request 0 0
//
// Request(code, value) -> result runs one remote-control request of the main window. Request(66,
// any) registers the calling connection: from then on it gets the signal Notify(code, value),
// addressed to it alone, for every change of the rig state, in the order the connections
// registered. A connection that leaves the bus is dropped.
//
// Notifications are signals handed to the bus: nothing ever waits for a listener, so a client
// that stops reading holds up neither the window nor the command engine. A request that comes
// while the program waits (vyx::OutsideRequests) is held, with every request after it from
// either service, and answered in the order they came once the wait is over, except one that only
// reads what the program holds (vyx::RemoteControlReadsOnly: Get Frequency and the other gets),
// which is answered at once whatever the program is doing; one held too long,
// one that comes while a long wait runs or while too many are held, and every one once the
// program ends, is answered -1 and never served. A key of the transmitter (Request(15, 1)) is
// answered once it has gone out to the radio (0), or -1 when it will not go (a release took it
// back, or it was still waiting behind the frames queued before it after 3 s, and was taken back).
// A release of the transmitter (Request(15, 0)) is
// never held or refused: it is served at once, also inside a wait and while the program ends, and
// a transmit still held from before it is answered -1 and never served. The program's end
// (Request(12, 0)), which releases the transmitter first, is taken the same way and answered 0.
// Everything runs on the UI thread.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>

namespace vyx {

// What the service asks of the main window.
class RemoteControlHost {
public:
    virtual ~RemoteControlHost() = default;
    // One request: its result (-1 when the code has no request meaning).
    virtual int OnRemoteControl(int code, int value) = 0;
    // Right after a key (Request(15, 1)) was served and answered 0: when the key it queued is
    // still on its way to the radio, takes `answer` and returns true; `answer` is called once the
    // radio has answered the key: true when it took it (FB), false when it refused it (FA) or
    // left it unanswered, or when the key will not go (taken back by a release, cleared, or
    // still waiting after a while). False when there is nothing to wait for: the result stands.
    virtual bool AnswerWhenKeyDone(std::function<void(bool keyed)> answer) = 0;
};

}  // namespace vyx

class CRemoteControl : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.ostrel.IC7000VYX.RemoteControl")
public:
    static constexpr const char* kServiceName = "net.ostrel.IC7000VYX";
    static constexpr const char* kObjectPath = "/RemoteControl";
    static constexpr const char* kInterface = "net.ostrel.IC7000VYX.RemoteControl";
    static constexpr int kRegisterListener = 66;
    // Transmit (value non-zero) or receive (0).
    static constexpr int kSetPtt = 15;
    // The program ends.
    static constexpr int kShutdown = 12;

    explicit CRemoteControl(QObject* parent = nullptr);
    CRemoteControl(const QDBusConnection& connection, QObject* parent);
    ~CRemoteControl() override;

    vyx::RemoteControlHost* mainDialog = nullptr;
    bool started = false;

    // Registers the object and the service name; false (and the program runs without the
    // service) without a session bus or when another copy of the program holds the name.
    bool Start();
    // Why the last Start left the service off the bus, in words for the user; empty once it is on.
    QString startFailure;
    // The program ends: held requests are answered as refused; until the object goes, the
    // program's end (12) and a release (15 0) are answered 0, everything else -1.
    void Shutdown();

    // The registered connections (unique bus names) in registration order.
    QStringList listeners() const { return listeners_; }
    int listenerCount() const { return int(listeners_.size()); }
    // Registers a connection once; false when it was registered already.
    bool RegisterListener(const QString& uniqueName);
    void ClearListeners();
    // Notify(code, value) to every registered connection, without waiting for any.
    void SendNotify(int code, int value);

private:
    bool registered_ = false;  // the object and the name are on the bus

public Q_SLOTS:
    Q_SCRIPTABLE int Request(int code, int value);

Q_SIGNALS:
    // Sent to each registered connection on its own, never broadcast.
    Q_SCRIPTABLE void Notify(int code, int value);

private:
    int serve(int code, int value, const QString& caller);

    QDBusConnection connection_;
    QDBusServiceWatcher watcher_;
    QStringList listeners_;
    QHash<QString, QDBusMessage> signalFor_;
};

namespace vyx {

// The program's own compact window: it hears of every change first, in process, whether or not
// other programs listen.
class RemoteControlListener {
public:
    virtual ~RemoteControlListener() = default;
    // True once the window is ready for notifications.
    virtual bool listening() const = 0;
    virtual void OnRemoteControlNotify(int code, int value) = 0;
};

// True for the codes whose request only reads what the program holds (the gets, the constants,
// the codes without a request meaning): they send nothing and change nothing, so they are
// answered at once, also inside a wait or a long operation, never held or refused.
bool RemoteControlReadsOnly(int code);

// The whole hertz of a frequency, without its sign: -14074000.7 -> 14074000. Computed in 64
// bits, so the lowest 32-bit value gives its true magnitude.
long long TruncateFrequency(double value);

// The version text as a number: the dots taken out, the leading digits read ("2.0.13" -> 2013;
// 0 when the text does not begin with a digit).
int VersionNumber(QString text);

}  // namespace vyx
