#pragma once
// CMyServer: publishes the rig state to other programs (logging programs) on the D-Bus session
// bus. The service keeps the names logging software knows: two topics, "DDEServer" and
// "ZID_OzizizaroUI", each an object on the bus whose items are read with Request and whose
// changes go out as the Advise signal:
//
//   gdbus call --session --dest net.ostrel.ZID_Ozizizaro --object-path /DDEServer
//         --method net.ostrel.DdeTopic.Request RcvFreq
//   gdbus monitor --session --dest net.ostrel.ZID_Ozizizaro
//
// The main window owns the server, pushes every change of the rig state through the setters
// and calls Start once after the first full read and Shutdown at exit. Everything runs on the
// UI thread; the server only answers calls and emits signals, it never waits for a client.
#include <QDBusConnection>
#include <QDBusContext>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace vyx {
class MainDialogHost;
}

// One topic: its items in their fixed order, each holding one text.
class CMyTopic : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.ostrel.DdeTopic")
public:
    CMyTopic(const QString& name, const QStringList& items, QObject* parent = nullptr);

    QString name() const { return name_; }
    bool hasItem(const QString& item) const { return values_.contains(item); }
    QString value(const QString& item) const { return values_.value(item); }
    // Stores the text and advises the linked clients (also when it did not change).
    void setValue(const QString& item, const QString& text);

public Q_SLOTS:
    // The item's text; an unknown item is answered with an error.
    Q_SCRIPTABLE QString Request(const QString& item);
    // The topic's items in their order.
    Q_SCRIPTABLE QStringList Items() const { return order_; }

Q_SIGNALS:
    Q_SCRIPTABLE void Advise(const QString& item, const QString& value);

private:
    QString name_;
    QStringList order_;
    QMap<QString, QString> values_;
};

class CMyServer : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "net.ostrel.ZID_Ozizizaro";
    static constexpr const char* kRigTopic = "DDEServer";
    static constexpr const char* kUiTopic = "ZID_OzizizaroUI";

    // `connection`: the bus to serve on (the session bus by default; tests give their own).
    explicit CMyServer(QObject* parent = nullptr);
    CMyServer(const QDBusConnection& connection, QObject* parent);
    ~CMyServer() override;

    vyx::MainDialogHost* mainDialog = nullptr;
    bool started = false;

    // Registers the service once; false (and the program runs without it) when there is no
    // session bus or another program already holds the name.
    bool Start();
    // Unregisters the objects and the service name.
    void Shutdown();

    // The item setters.
    void SetFrequency(double hz);
    void SetAltFrequency(double hz);
    void SetSMeter(const QString& text);
    void SetRadioState(bool transmitting);
    void SetMode(const QString& mode);
    void SetVfo(bool vfoA);
    void SetSplit(bool on);

    // An item's current text ("DDEServer" or "ZID_OzizizaroUI").
    QString itemValue(const QString& topic, const QString& item) const;

    // kHz with three decimals and ',' as the decimal mark: 14200000 Hz -> "14200,000".
    static QString FrequencyText(double hz);
    // The mode family: SSB, CW, RTTY, FM, or the name itself.
    static QString ModeFamily(const QString& mode);

private:
    bool withinLimits(double hz) const;
    void OnCreate();

    QDBusConnection connection_;
    CMyTopic rigTopic_;
    CMyTopic uiTopic_;
};
