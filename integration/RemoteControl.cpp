#include "integration/RemoteControl.h"
#include "integration/BusName.h"

#include "integration/BusName.h"
#include "shared/PumpWait.h"

#include <QCoreApplication>

#include <QDBusMessage>
#include <QPointer>

#include <climits>

CRemoteControl::CRemoteControl(QObject* parent) : CRemoteControl(QDBusConnection::sessionBus(), parent) {}

CRemoteControl::CRemoteControl(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), connection_(connection) {
    watcher_.setConnection(connection_);
    watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& name) {
        listeners_.removeAll(name);
        signalFor_.remove(name);
        watcher_.removeWatchedService(name);
    });
}

CRemoteControl::~CRemoteControl() {
    Shutdown();
    // The calls that came meanwhile are answered before the object leaves the bus.
    mainDialog = nullptr;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (registered_) {
        connection_.unregisterObject(QString::fromLatin1(kObjectPath));
        vyx::releaseBusName(connection_, QString::fromLatin1(kServiceName));
        registered_ = false;
    }
}

bool CRemoteControl::Start() {
    if (started) return true;
    if (!connection_.isConnected()) {
        startFailure = vyx::noBusReason(connection_);
        return false;
    }
    if (!connection_.registerObject(QString::fromLatin1(kObjectPath), this,
                                    QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals)) {
        startFailure = QStringLiteral("its object %1 is taken on the connection").arg(QString::fromLatin1(kObjectPath));
        return false;
    }
    // Never take the name from another copy of the program.
    startFailure = vyx::takeBusName(connection_, QString::fromLatin1(kServiceName));
    if (!startFailure.isEmpty()) {
        connection_.unregisterObject(QString::fromLatin1(kObjectPath));
        return false;
    }
    started = true;
    registered_ = true;
    return true;
}

void CRemoteControl::Shutdown() {
    if (!started) return;
    started = false;
    // Held requests are not served any more: their callers learn it now. The service stays on
    // the bus until the object goes: another program that asks for the end (or a release)
    // meanwhile is answered as ever, and nothing else is served.
    vyx::OutsideRequests::withdraw(this);
}

bool CRemoteControl::RegisterListener(const QString& uniqueName) {
    if (uniqueName.isEmpty() || listeners_.contains(uniqueName)) return false;
    listeners_.append(uniqueName);
    watcher_.addWatchedService(uniqueName);
    return true;
}

void CRemoteControl::ClearListeners() {
    for (const QString& name : std::as_const(listeners_)) watcher_.removeWatchedService(name);
    listeners_.clear();
    signalFor_.clear();
}

void CRemoteControl::SendNotify(int code, int value) {
    if (!connection_.isConnected()) return;
    const QVariantList arguments{code, value};
    for (const QString& name : std::as_const(listeners_)) {
        // Each listener's signal is made once; a notification only puts in its values.
        auto made = signalFor_.find(name);
        if (made == signalFor_.end())
            made = signalFor_.insert(name, QDBusMessage::createTargetedSignal(name, QString::fromLatin1(kObjectPath),
                                                                               QString::fromLatin1(kInterface),
                                                                               QStringLiteral("Notify")));
        QDBusMessage signal = *made;
        signal.setArguments(arguments);
        // Queued to the bus; the bus holds what a slow listener has not read yet.
        connection_.send(signal);
    }
}

int CRemoteControl::Request(int code, int value) {
    // The program ends: the end asked again, and a release, are done already; nothing else is.
    if (!started && registered_) return code == kShutdown || (code == kSetPtt && value == 0) ? 0 : -1;
    if (!calledFromDBus()) return serve(code, value, QString());
    // A get sends nothing and changes nothing: it waits for nothing the program does.
    if (vyx::RemoteControlReadsOnly(code)) return serve(code, value, message().service());
    const QDBusMessage call = message();
    const QDBusConnection connection = connection_;
    QPointer<CRemoteControl> self(this);
    auto answer = [connection, call](int result) mutable {
        if (connection.isConnected()) connection.send(call.createReply(result));
    };
    const bool key = code == kSetPtt && value != 0;
    auto run = [self, call, code, value, key, answer]() mutable {
        const int result = self ? self->serve(code, value, call.service()) : -1;
        // A key is answered by the radio's answer to it: 0 once the radio took it, -1 when it
        // refused it or left it unanswered, or once the key will not go.
        if (key && result == 0 && self && self->mainDialog &&
            self->mainDialog->AnswerWhenKeyDone([answer](bool keyed) mutable { answer(keyed ? 0 : -1); }))
            return;
        answer(result);
    };
    auto refuse = [answer]() mutable { answer(-1); };
    using Keying = vyx::OutsideRequests::Keying;
    const Keying keying = code == kShutdown ? Keying::End
                          : code != kSetPtt ? Keying::None
                          : value != 0      ? Keying::Key
                                            : Keying::Release;
    if (key) {
        // Served now or later, its answer may wait for the key to go out.
        setDelayedReply(true);
        switch (vyx::OutsideRequests::admit(this, run, std::move(refuse), keying)) {
        case vyx::OutsideRequests::Admission::Now: run(); break;
        case vyx::OutsideRequests::Admission::Held: break;
        case vyx::OutsideRequests::Admission::Refused: answer(-1); break;
        }
        return 0;
    }
    switch (vyx::OutsideRequests::admit(this, std::move(run), std::move(refuse), keying)) {
    case vyx::OutsideRequests::Admission::Now: return serve(code, value, call.service());
    case vyx::OutsideRequests::Admission::Held: setDelayedReply(true); return 0;
    case vyx::OutsideRequests::Admission::Refused: break;
    }
    return -1;
}

int CRemoteControl::serve(int code, int value, const QString& caller) {
    if (code == kRegisterListener && !caller.isEmpty()) {
        RegisterListener(caller);
        return 0;
    }
    // Another program's request: what it sends to the radio is held to their share of the line.
    const vyx::OutsideRequests::Serving serving;
    return mainDialog ? mainDialog->OnRemoteControl(code, value) : -1;
}

bool vyx::RemoteControlReadsOnly(int code) {
    switch (code) {
    // The sets, the PTT, the recorder's buttons, the ports, the registration and the end.
    case 1: case 3: case 5: case 7: case 9: case 10: case 11: case 12: case 15: case 16: case 17: case 18:
    case 23: case 25: case 27: case 29: case 31: case 40: case 45: case 47: case 51: case 53: case 55: case 57:
    case 60: case 61: case 62: case 63: case 66: case 68: case 70: case 72: case 74: case 97: case 99: case 101:
        return false;
    default:
        return true;
    }
}

long long vyx::TruncateFrequency(double value) {
    const double magnitude = value < 0 ? -value : value;
    return static_cast<long long>(magnitude);
}

int vyx::VersionNumber(QString text) {
    text.remove(QLatin1Char('.'));
    long long n = 0;
    for (const QChar c : std::as_const(text)) {
        if (!c.isDigit()) break;
        n = n * 10 + c.digitValue();
        if (n > INT_MAX) return INT_MAX;
    }
    return int(n);
}
