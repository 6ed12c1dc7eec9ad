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
// Clients also poke texts into items (stored and advised, nothing else) and execute commands
// ("000transmit", "000xcvrfreqmode<...>", ...) that act through the main window's own controls:
//
//   gdbus call --session --dest net.ostrel.ZID_Ozizizaro --object-path /DDEServer
//         --method net.ostrel.DdeTopic.Execute 000transmit
//
// Every item is also a read-only property (interface net.ostrel.DdeTopic.Items) with
// PropertiesChanged beside Advise. The standard "System" topic (/System) lists the topics, its
// own items and the one format, TEXT.
//
// The main window owns the server, pushes every change of the rig state through the setters
// and calls Start once after the first full read and Shutdown at exit. Everything runs on the
// UI thread; the server only answers calls and emits signals, it never waits for a client. An
// executed command is answered true before it runs, so a command that waits on the radio never
// holds its caller. One that comes while the program waits (vyx::OutsideRequests) is held, with
// the remote control's requests, and answered and run in the order they came once the wait is
// over; one held too long, one that comes while a long wait runs or while too many are held, and
// every one once the program ends, is answered false and never runs. "000transmit" is answered
// once its key has gone out to the radio (true), or false when it will not go (a release took it
// back, or it still waited behind the frames queued before it after 3 s and was taken back).
#include <QDBusConnection>
#include <QDBusContext>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace vyx {
class MainDialogHost;

// What the executed commands do through the main window: each acts as its button or menu.
class DdeCommandHost {
public:
    virtual ~DdeCommandHost() = default;
    // Transmit on or off through the PTT window. False when a key is refused (the program keys
    // nothing now: it ends, or it is paused by the terminal's stop); a release is never refused.
    virtual bool SetPtt(bool on) = 0;
    // Right after "000transmit" ran and was served: when the key it queued is still on its way
    // to the radio, takes `answer` and returns true; `answer` is called once the radio has
    // answered the key: true when it took it (FB), false when it refused it (FA) or left it
    // unanswered, or when the key will not go (taken back by a release, cleared, or still
    // waiting after a while). False when there is nothing to wait for.
    virtual bool AnswerWhenKeyDone(std::function<void(bool keyed)> answer) = 0;
    virtual void OnVfoAEqualsB() = 0;
    virtual bool splitPressed() const = 0;
    // The Split button pressed: split switches over.
    virtual void OnSplit() = 0;
    virtual void OnVfoA() = 0;
    virtual void OnVfoB() = 0;
    // Filter 1..3 (nothing when it is the current one).
    virtual void SetFilter(int filter) = 0;
    // A CI-V mode code, sent without a filter byte, then read back.
    virtual void SetMode(int code) = 0;
    // The main display := hz, then sent as if typed (nothing outside the radio's limits).
    virtual void TuneTo(double hz) = 0;
    // A count that grows with every frame for the radio that its send queue refused (it was
    // full), and with every command refused before it ran (beyond other programs' share of the
    // line): a command during which it grew was not carried out.
    virtual std::uint64_t RefusedFrames() const = 0;
};
}

class CMyServer;

// One topic: its items in their fixed order, each holding one text.
class CMyTopic : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.ostrel.DdeTopic")
public:
    static constexpr const char* kItemsInterface = "net.ostrel.DdeTopic.Items";

    CMyTopic(const QString& name, const QStringList& items, QObject* parent = nullptr);

    QString name() const { return name_; }
    bool hasItem(const QString& item) const { return values_.contains(item); }
    QString value(const QString& item) const { return values_.value(item); }
    // Stores the text and advises the linked clients (also when it did not change).
    void setValue(const QString& item, const QString& text);
    // Where the topic is published, for PropertiesChanged; an empty path publishes nothing.
    void publishOn(const QDBusConnection& connection, const QString& path);
    // The server that runs executed commands; none: the topic is "System", which runs none.
    void setServer(CMyServer* server) { server_ = server; }

public Q_SLOTS:
    // The item's text; an unknown item is answered with an error.
    Q_SCRIPTABLE QString Request(const QString& item);
    // The topic's items in their order.
    Q_SCRIPTABLE QStringList Items() const { return order_; }
    // Stores a client's text in an item and advises; an unknown item is an error, and so is
    // any poke into "System".
    Q_SCRIPTABLE void Poke(const QString& item, const QString& value);
    // Takes a command: true on the rig topics (it runs right after the answer, or once the
    // program's wait is over), false on "System" and when the program refuses it (see above).
    Q_SCRIPTABLE bool Execute(const QString& command);

Q_SIGNALS:
    Q_SCRIPTABLE void Advise(const QString& item, const QString& value);

private:
    QString name_;
    QStringList order_;
    QMap<QString, QString> values_;
    CMyServer* server_ = nullptr;
    QDBusConnection connection_{QString()};
    QString path_;
};

// The topics with their items as read-only properties.
class CRigTopic : public CMyTopic {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.ostrel.DdeTopic.Items")
    Q_PROPERTY(QString Mode READ mode)
    Q_PROPERTY(QString DDECommand READ ddeCommand)
    Q_PROPERTY(QString RadioModel READ radioModel)
    Q_PROPERTY(QString RadioName READ radioName)
    Q_PROPERTY(QString RadioSplit READ radioSplit)
    Q_PROPERTY(QString RadioState READ radioState)
    Q_PROPERTY(QString RadioVFO READ radioVfo)
    Q_PROPERTY(QString RadioMode READ radioMode)
    Q_PROPERTY(QString RcvFreq READ rcvFreq)
    Q_PROPERTY(QString XmitFreq READ xmitFreq)
public:
    explicit CRigTopic(QObject* parent = nullptr);
    QString mode() const { return value(QStringLiteral("Mode")); }
    QString ddeCommand() const { return value(QStringLiteral("DDECommand")); }
    QString radioModel() const { return value(QStringLiteral("RadioModel")); }
    QString radioName() const { return value(QStringLiteral("RadioName")); }
    QString radioSplit() const { return value(QStringLiteral("RadioSplit")); }
    QString radioState() const { return value(QStringLiteral("RadioState")); }
    QString radioVfo() const { return value(QStringLiteral("RadioVFO")); }
    QString radioMode() const { return value(QStringLiteral("RadioMode")); }
    QString rcvFreq() const { return value(QStringLiteral("RcvFreq")); }
    QString xmitFreq() const { return value(QStringLiteral("XmitFreq")); }
};

class CUiTopic : public CMyTopic {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.ostrel.DdeTopic.Items")
    Q_PROPERTY(QString AltFreqDisplay READ altFreqDisplay)
    Q_PROPERTY(QString FreqDisplay READ freqDisplay)
    Q_PROPERTY(QString SMeterValue READ sMeterValue)
public:
    explicit CUiTopic(QObject* parent = nullptr);
    QString altFreqDisplay() const { return value(QStringLiteral("AltFreqDisplay")); }
    QString freqDisplay() const { return value(QStringLiteral("FreqDisplay")); }
    QString sMeterValue() const { return value(QStringLiteral("SMeterValue")); }
};

class CSystemTopic : public CMyTopic {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.ostrel.DdeTopic.Items")
    Q_PROPERTY(QString Topics READ topics)
    Q_PROPERTY(QString SysItems READ sysItems)
    Q_PROPERTY(QString TopicItemList READ topicItemList)
    Q_PROPERTY(QString Formats READ formats)
public:
    explicit CSystemTopic(QObject* parent = nullptr);
    QString topics() const { return value(QStringLiteral("Topics")); }
    QString sysItems() const { return value(QStringLiteral("SysItems")); }
    QString topicItemList() const { return value(QStringLiteral("TopicItemList")); }
    QString formats() const { return value(QStringLiteral("Formats")); }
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
    // What executed commands act through; none: they do nothing.
    vyx::DdeCommandHost* commands = nullptr;
    bool started = false;

    // Registers the service once; false (and the program runs without it) when there is no
    // session bus or another program already holds the name.
    bool Start();
    // Why the last Start left the service off the bus, in words for the user; empty once it is on.
    QString startFailure;
    // Unregisters the objects and the service name.
    void Shutdown();

    // The item setters.
    void SetFrequency(double hz);
    // The second display's frequency; one it does not hold (0) or the radio cannot tune empties
    // AltFreqDisplay, which never keeps a frequency the display no longer shows.
    void SetAltFrequency(double hz);
    void SetSMeter(const QString& text);
    void SetRadioState(bool transmitting);
    void SetMode(const QString& mode);
    void SetVfo(bool vfoA);
    void SetSplit(bool on);

    // An item's current text ("DDEServer", "ZID_OzizizaroUI" or "System").
    QString itemValue(const QString& topic, const QString& item) const;

    // An executed command, taken whole ("000" first; anything else is ignored). False when the
    // main window refused it (a key it gives nothing for now).
    bool RunCommand(const QString& command);
    // An executed command: `answer` (when the caller waits for one) is told true once it has
    // run, now or once the program's wait is over, or false when it is refused (also when the
    // send queue refused a frame of it); false when it was refused now. "000receive" is never
    // refused: it runs at once, also inside a wait of the program and while the program ends, and
    // a "000transmit" still held from before it is refused. "000transmit" is answered true once
    // its key has gone out to the radio, false when it will not go.
    bool TakeCommand(const QString& command, std::function<void(bool taken)> answer = {});
    // "000xcvrfreqmode" and its two tagged fields: frequency in kHz, then a mode name.
    void RunXcvrFreqMode(const QString& command);
    void SetFrequencyText(const QString& text);
    void SetModeText(const QString& name);
    void SetSplitText(const QString& text);
    void SetVfoText(const QString& text);
    void SetFilterText(const QString& text);

    // kHz with three decimals and ',' as the decimal mark: 14200000 Hz -> "14200,000".
    static QString FrequencyText(double hz);
    // The mode family: SSB, CW, RTTY, FM, or the name itself.
    static QString ModeFamily(const QString& mode);

private:
    bool withinLimits(double hz) const;
    void OnCreate();

    QDBusConnection connection_;
    CRigTopic rigTopic_;
    CUiTopic uiTopic_;
    CSystemTopic systemTopic_;
};
