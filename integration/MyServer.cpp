#include "integration/MyServer.h"
#include "integration/BusName.h"

#include "integration/BusName.h"
#include "integration/MainDialogHost.h"

#include "app/Conversions.h"
#include "shared/PumpWait.h"

#include <cmath>
#include <QDBusError>
#include <QDBusMessage>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVariantMap>

#include <climits>

// ---- CMyTopic --------------------------------------------------------------------------------

CMyTopic::CMyTopic(const QString& name, const QStringList& items, QObject* parent)
    : QObject(parent), name_(name), order_(items)
{
    for (const QString& item : items)
        values_.insert(item, QString());
}

void CMyTopic::setValue(const QString& item, const QString& text)
{
    const auto it = values_.find(item);
    if (it == values_.end())
        return;
    const bool textChanged = it.value() != text;
    it.value() = text;
    // A hot link hears of every setting, also of one that repeats the text; the property itself
    // changed only when its text did (the S-meter, read several times a second, mostly stays).
    emit Advise(item, text);
    if (!textChanged || path_.isEmpty() || !connection_.isConnected())
        return;
    QDBusMessage changed = QDBusMessage::createSignal(path_, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"));
    changed << QString::fromLatin1(kItemsInterface) << QVariantMap{{item, text}} << QStringList();
    connection_.send(changed);
}

void CMyTopic::publishOn(const QDBusConnection& connection, const QString& path)
{
    connection_ = connection;
    path_ = path;
}

void CMyTopic::Poke(const QString& item, const QString& value)
{
    // The System topic describes the service; nobody writes into it.
    if (!server_) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::NotSupported, QStringLiteral("The %1 topic takes no pokes").arg(name_));
        return;
    }
    if (!values_.contains(item)) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such item: %1").arg(item));
        return;
    }
    // Stored and advised; poking "DDECommand" runs nothing.
    setValue(item, value);
}

bool CMyTopic::Execute(const QString& command)
{
    if (!server_)
        return false;
    if (!calledFromDBus())
        return server_->TakeCommand(command);
    // The caller is answered by the server: once the command has run, or when it is refused.
    setDelayedReply(true);
    server_->TakeCommand(command, [bus = connection(), call = message()](bool taken) mutable {
        if (bus.isConnected())
            bus.send(call.createReply(taken));
    });
    return false;
}

// ---- the topics with their items as properties --------------------------------------------------

namespace {
const QStringList kSystemItems = {QStringLiteral("Topics"), QStringLiteral("SysItems"),
                                  QStringLiteral("TopicItemList"), QStringLiteral("Formats")};
}  // namespace

QString CMyTopic::Request(const QString& item)
{
    if (!values_.contains(item)) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such item: %1").arg(item));
        return QString();
    }
    return values_.value(item);
}

namespace {
const QStringList kRigItems = {
    QStringLiteral("Mode"),       QStringLiteral("DDECommand"), QStringLiteral("RadioModel"),
    QStringLiteral("RadioName"),  QStringLiteral("RadioSplit"), QStringLiteral("RadioState"),
    QStringLiteral("RadioVFO"),   QStringLiteral("RadioMode"),  QStringLiteral("RcvFreq"),
    QStringLiteral("XmitFreq")};
const QStringList kUiItems = {QStringLiteral("AltFreqDisplay"), QStringLiteral("FreqDisplay"),
                              QStringLiteral("SMeterValue")};
}  // namespace

CRigTopic::CRigTopic(QObject* parent) : CMyTopic(QString::fromLatin1(CMyServer::kRigTopic), kRigItems, parent) {}
CUiTopic::CUiTopic(QObject* parent) : CMyTopic(QString::fromLatin1(CMyServer::kUiTopic), kUiItems, parent) {}
CSystemTopic::CSystemTopic(QObject* parent) : CMyTopic(QStringLiteral("System"), kSystemItems, parent)
{
    const QChar tab(QLatin1Char('\t'));
    setValue(QStringLiteral("Topics"), QStringList{QStringLiteral("System"), QString::fromLatin1(CMyServer::kRigTopic),
                                                   QString::fromLatin1(CMyServer::kUiTopic)}
                                           .join(tab));
    setValue(QStringLiteral("SysItems"), kSystemItems.join(tab));
    setValue(QStringLiteral("TopicItemList"), kSystemItems.join(tab));
    setValue(QStringLiteral("Formats"), QStringLiteral("TEXT"));
}

// ---- CMyServer -------------------------------------------------------------------------------

CMyServer::CMyServer(QObject* parent) : CMyServer(QDBusConnection::sessionBus(), parent) {}

CMyServer::CMyServer(const QDBusConnection& connection, QObject* parent)
    : QObject(parent),
      connection_(connection)
{
    rigTopic_.setServer(this);
    uiTopic_.setServer(this);
}

CMyServer::~CMyServer()
{
    Shutdown();
}

bool CMyServer::Start()
{
    if (started)
        return true;
    if (!connection_.isConnected()) {
        startFailure = vyx::noBusReason(connection_);
        return false;
    }
    // The constant items and the transmit state come first, so a client that finds the
    // service never reads them empty.
    OnCreate();
    const auto flags = QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals |
                       QDBusConnection::ExportScriptableProperties;
    const QList<QPair<QString, CMyTopic*>> objects = {{QStringLiteral("/DDEServer"), &rigTopic_},
                                                      {QStringLiteral("/ZID_OzizizaroUI"), &uiTopic_},
                                                      {QStringLiteral("/System"), &systemTopic_}};
    for (int i = 0; i < objects.size(); ++i) {
        if (!connection_.registerObject(objects[i].first, objects[i].second, flags)) {
            for (int j = 0; j < i; ++j)
                connection_.unregisterObject(objects[j].first);
            startFailure = QStringLiteral("its object %1 is taken on the connection").arg(objects[i].first);
            return false;
        }
    }
    // Never replace another program's service: a second copy of the program runs without it.
    startFailure = vyx::takeBusName(connection_, QString::fromLatin1(kServiceName));
    if (!startFailure.isEmpty()) {
        for (const auto& object : objects)
            connection_.unregisterObject(object.first);
        return false;
    }
    for (const auto& object : objects)
        object.second->publishOn(connection_, object.first);
    started = true;
    return true;
}

void CMyServer::Shutdown()
{
    // A command held over a wait is not run once the service stops; its caller hears so.
    vyx::OutsideRequests::withdraw(this);
    if (!started)
        return;
    started = false;
    for (CMyTopic* topic : {static_cast<CMyTopic*>(&rigTopic_), static_cast<CMyTopic*>(&uiTopic_),
                            static_cast<CMyTopic*>(&systemTopic_)})
        topic->publishOn(connection_, QString());
    connection_.unregisterObject(QStringLiteral("/DDEServer"));
    connection_.unregisterObject(QStringLiteral("/ZID_OzizizaroUI"));
    connection_.unregisterObject(QStringLiteral("/System"));
    vyx::releaseBusName(connection_, QString::fromLatin1(kServiceName));
}

void CMyServer::OnCreate()
{
    rigTopic_.setValue(QStringLiteral("DDECommand"), QStringLiteral("DDECommand"));
    rigTopic_.setValue(QStringLiteral("RadioModel"), QStringLiteral("IC-7000"));
    rigTopic_.setValue(QStringLiteral("RadioName"), QStringLiteral("Icom"));
    SetRadioState(mainDialog ? mainDialog->rigTransmitting() : false);
}

bool CMyServer::withinLimits(double hz) const
{
    const double lower = mainDialog ? mainDialog->freqLowerLimit() : 30000.0;
    const double upper = mainDialog ? mainDialog->freqUpperLimit() : 470000000.0;
    return hz >= lower && hz <= upper;
}

QString CMyServer::FrequencyText(double hz)
{
    return QString::asprintf("%0.3f", hz / 1000.0).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString CMyServer::ModeFamily(const QString& mode)
{
    if (mode == QLatin1String("LSB") || mode == QLatin1String("USB"))
        return QStringLiteral("SSB");
    if (mode == QLatin1String("CW") || mode == QLatin1String("CW-R"))
        return QStringLiteral("CW");
    if (mode == QLatin1String("RTTY") || mode == QLatin1String("RTTY-R"))
        return QStringLiteral("RTTY");
    if (mode == QLatin1String("FM") || mode == QLatin1String("WFM"))
        return QStringLiteral("FM");
    return mode;
}

void CMyServer::SetFrequency(double hz)
{
    if (!withinLimits(hz))
        return;
    const QString text = FrequencyText(hz);
    uiTopic_.setValue(QStringLiteral("FreqDisplay"), text);
    const bool transmitting = mainDialog && mainDialog->rigTransmitting();
    rigTopic_.setValue(transmitting ? QStringLiteral("XmitFreq") : QStringLiteral("RcvFreq"), text);
}

void CMyServer::SetAltFrequency(double hz)
{
    uiTopic_.setValue(QStringLiteral("AltFreqDisplay"), withinLimits(hz) ? FrequencyText(hz) : QString());
}

void CMyServer::SetSMeter(const QString& text)
{
    uiTopic_.setValue(QStringLiteral("SMeterValue"), text);
}

void CMyServer::SetRadioState(bool transmitting)
{
    rigTopic_.setValue(QStringLiteral("RadioState"),
                       transmitting ? QStringLiteral("trasmit") : QStringLiteral("receive"));
}

void CMyServer::SetMode(const QString& mode)
{
    rigTopic_.setValue(QStringLiteral("Mode"), ModeFamily(mode));
    rigTopic_.setValue(QStringLiteral("RadioMode"), mode);
}

void CMyServer::SetVfo(bool vfoA)
{
    rigTopic_.setValue(QStringLiteral("RadioVFO"), vfoA ? QStringLiteral("0") : QStringLiteral("1"));
}

void CMyServer::SetSplit(bool on)
{
    rigTopic_.setValue(QStringLiteral("RadioSplit"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString CMyServer::itemValue(const QString& topic, const QString& item) const
{
    if (topic == rigTopic_.name())
        return rigTopic_.value(item);
    if (topic == uiTopic_.name())
        return uiTopic_.value(item);
    if (topic == systemTopic_.name())
        return systemTopic_.value(item);
    return QString();
}

// ---- executed commands ---------------------------------------------------------------------------

namespace {

// The number at the start of a text as the C library's atoi reads it: blanks, a sign, digits.
int leadingInt(QStringView text)
{
    int i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    long long n = 0;
    for (; i < text.size() && text[i].isDigit(); ++i) {
        n = n * 10 + text[i].digitValue();
        if (n > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return int(negative ? -n : n);
}

// The decimal number at the start of a text as atof reads it, always with '.' as the mark.
double leadingDouble(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? QLocale::c().toDouble(m.captured(0).trimmed()) : 0.0;
}

}  // namespace

bool CMyServer::TakeCommand(const QString& command, std::function<void(bool taken)> answer)
{
    QPointer<CMyServer> self(this);
    using Keying = vyx::OutsideRequests::Keying;
    const Keying keying = command == QLatin1String("000transmit") ? Keying::Key
                          : command == QLatin1String("000receive") ? Keying::Release
                                                                   : Keying::None;
    // A command whose frames the send queue refused (a flood, or beyond the share of the line
    // other programs may hold) was not carried out: its caller hears false, "cannot be served
    // now". A release goes ahead of the queue and is never refused.
    auto serve = [self, command, keying] {
        if (!self)
            return false;
        vyx::DdeCommandHost* host = self->commands;
        const std::uint64_t refusedBefore = host ? host->RefusedFrames() : 0;
        const vyx::OutsideRequests::Serving serving;  // another program's command
        const bool ran = self->RunCommand(command);
        if (keying == Keying::Release)
            return true;
        return ran && !(self && self->commands == host && host && host->RefusedFrames() != refusedBefore);
    };
    // A key is answered by the radio's answer to it: true once the radio took it, false when it
    // refused it or left it unanswered, or once the key will not go.
    auto answerLater = [self, answer, keying](bool served) {
        return keying == Keying::Key && served && answer && self && self->commands &&
               self->commands->AnswerWhenKeyDone([answer](bool keyed) { answer(keyed); });
    };
    auto run = [serve, answer, answerLater] {
        const bool served = serve();
        if (answer && !answerLater(served))
            answer(served);
    };
    auto refuse = [answer] {
        if (answer)
            answer(false);
    };
    switch (vyx::OutsideRequests::admit(this, run, refuse, keying)) {
    case vyx::OutsideRequests::Admission::Now: {
        const bool served = serve();
        if (answer && !answerLater(served))
            answer(served);
        return served;
    }
    case vyx::OutsideRequests::Admission::Held:
        return true;
    case vyx::OutsideRequests::Admission::Refused:
        break;
    }
    refuse();
    return false;
}

bool CMyServer::RunCommand(const QString& command)
{
    if (!command.startsWith(QLatin1String("000")))
        return true;
    if (command.contains(QLatin1Char('<'))) {
        RunXcvrFreqMode(command);
        return true;
    }
    if (command == QLatin1String("000transmit"))
        return commands && commands->SetPtt(true);
    if (command == QLatin1String("000receive")) {
        if (commands)
            commands->SetPtt(false);
        return true;
    }
    if (command == QLatin1String("000setvboequal")) {
        if (commands)
            commands->OnVfoAEqualsB();
        return true;
    }
    if (command.startsWith(QLatin1String("000setsplit"))) {
        const QString rest = command.mid(11);
        if (!rest.isEmpty())
            SetSplitText(rest);
        return true;
    }
    if (command.startsWith(QLatin1String("000setvfo"))) {
        SetVfoText(command.right(1));
        return true;
    }
    // Any other command is taken as "000setfilter" and its word; the prefix is not compared.
    const QString rest = command.mid(12);
    if (!rest.isEmpty())
        SetFilterText(rest);
    return true;
}

void CMyServer::RunXcvrFreqMode(const QString& s)
{
    if (!s.startsWith(QLatin1String("000xcvrfreqmode")))
        return;
    const int lt = int(s.indexOf(QLatin1Char('<')));
    const int c1 = int(s.indexOf(QLatin1Char(':')));
    if (lt < 0 || c1 < 0 || c1 <= lt)
        return;
    const int g = int(s.indexOf(QLatin1Char('>')));
    if (g < 0 || g <= c1)
        return;
    const int n = leadingInt(QStringView(s).mid(c1 + 1, g - c1 - 1));
    if (n < 1)
        return;
    const QString first = s.mid(g + 1, n);
    if (!first.isEmpty())
        SetFrequencyText(first);
    // One character after the first value is skipped: as a rule the blank between the fields.
    if (qsizetype(s.size()) <= qsizetype(g) + n + 2)
        return;
    const QString r = s.mid(g + n + 2);
    const int colon = int(r.indexOf(QLatin1Char(':')));
    if (colon <= 0)
        return;
    const int m = leadingInt(QStringView(r).mid(colon + 1));
    if (m < 1)
        return;
    const int g2 = int(r.indexOf(QLatin1Char('>')));
    if (qsizetype(r.size()) < qsizetype(m) + 1 + g2)
        return;
    const QString second = r.mid(g2 + 1, m);
    if (!second.isEmpty())
        SetModeText(second);
}

void CMyServer::SetFrequencyText(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double hz = leadingDouble(t) * 1000.0;
    // A number too large for a double ("1e4200") is no frequency: nothing is tuned.
    if (!std::isfinite(hz))
        return;
    if (commands)
        commands->TuneTo(hz);
}

void CMyServer::SetModeText(const QString& name)
{
    // A mode name the program does not know changes nothing; the frequency of the same
    // command has been tuned already.
    const int code = vyx::ModeNameToCode(name);
    if (code < 0 || !commands)
        return;
    commands->SetMode(code);
}

void CMyServer::SetSplitText(const QString& text)
{
    if (!commands)
        return;
    if (text == QLatin1String("on") && !commands->splitPressed())
        commands->OnSplit();
    else if (text == QLatin1String("off") && commands->splitPressed())
        commands->OnSplit();
}

void CMyServer::SetVfoText(const QString& text)
{
    if (!commands)
        return;
    if (text == QLatin1String("a"))
        commands->OnVfoA();
    else if (text == QLatin1String("b"))
        commands->OnVfoB();
}

void CMyServer::SetFilterText(const QString& text)
{
    if (!commands)
        return;
    if (text == QLatin1String("wide"))
        commands->SetFilter(1);
    else if (text == QLatin1String("normal"))
        commands->SetFilter(2);
    else if (text == QLatin1String("narrow"))
        commands->SetFilter(3);
}
