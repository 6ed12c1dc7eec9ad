#pragma once
// A program of the test's own on the session bus: it sends remote-control requests to the main
// window and records the notifications addressed to it.
#include "integration/MyServer.h"
#include "integration/RemoteControl.h"
#include "tests/mainwindow/remote/RemoteWindow.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QList>
#include <QObject>
#include <QPair>

#include <climits>

namespace vyxtest {

class BusClient : public QObject {
    Q_OBJECT
public:
    BusClient()
        : name_(QStringLiteral("vyx-test-client-%1").arg(++counter())),
          bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_)) {
        bus.connect(QString(), QString::fromLatin1(CRemoteControl::kObjectPath),
                    QString::fromLatin1(CRemoteControl::kInterface), QStringLiteral("Notify"), this,
                    SLOT(onNotify(int, int)));
    }
    ~BusClient() override { QDBusConnection::disconnectFromBus(name_); }

    // The request's result, or INT_MIN when the call failed. The window serves it meanwhile.
    int request(int code, int value, int timeoutMs = 10000) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(CRemoteControl::kServiceName), QString::fromLatin1(CRemoteControl::kObjectPath),
            QString::fromLatin1(CRemoteControl::kInterface), QStringLiteral("Request"));
        call << code << value;
        QDBusPendingReply<int> reply = bus.asyncCall(call, timeoutMs);
        pumpUntil([&] { return reply.isFinished(); }, timeoutMs + 1000);
        if (!reply.isFinished() || reply.isError()) {
            lastError = reply.error().message();
            return INT_MIN;
        }
        return reply.value();
    }
    // A command of the rig service, executed while the window serves: true when it was answered so.
    bool execute(const QString& command) {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(CMyServer::kServiceName),
                                                        QStringLiteral("/DDEServer"), QStringLiteral("net.ostrel.DdeTopic"),
                                                        QStringLiteral("Execute"));
        m << command;
        QDBusPendingReply<bool> reply = bus.asyncCall(m, 10000);
        pumpUntil([&] { return reply.isFinished(); }, 11000);
        return reply.isFinished() && reply.isValid() && reply.value();
    }
    // An item of the rig service (topic "/DDEServer" or "/ZID_OzizizaroUI"), read while the window
    // serves.
    QString item(const QString& name, const QString& topic = QStringLiteral("/DDEServer")) {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(CMyServer::kServiceName), topic,
                                                        QStringLiteral("net.ostrel.DdeTopic"), QStringLiteral("Request"));
        m << name;
        QDBusPendingReply<QString> reply = bus.asyncCall(m, 10000);
        pumpUntil([&] { return reply.isFinished(); }, 11000);
        return reply.isValid() ? reply.value() : QStringLiteral("<no answer>");
    }
    QString uniqueName() const { return bus.baseService(); }
    // The notifications with one of the codes, in the order they came.
    QList<QPair<int, int>> notesWith(const QList<int>& codes) const {
        QList<QPair<int, int>> out;
        for (const auto& n : notes)
            if (codes.contains(n.first)) out << n;
        return out;
    }

    QList<QPair<int, int>> notes;
    QString lastError;

public Q_SLOTS:
    void onNotify(int code, int value) { notes << qMakePair(code, value); }

private:
    QString name_;

public:
    QDBusConnection bus;

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
};

}  // namespace vyxtest
