#include "integration/MyServer.h"

#include "integration/MainDialogHost.h"

#include <QDBusConnectionInterface>
#include <QDBusError>

// ---- CMyTopic --------------------------------------------------------------------------------

CMyTopic::CMyTopic(const QString& name, const QStringList& items, QObject* parent)
    : QObject(parent), name_(name), order_(items)
{
    for (const QString& item : items)
        values_.insert(item, QString());
}

void CMyTopic::setValue(const QString& item, const QString& text)
{
    if (!values_.contains(item))
        return;
    values_[item] = text;
    emit Advise(item, text);
}

QString CMyTopic::Request(const QString& item)
{
    if (!values_.contains(item)) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such item: %1").arg(item));
        return QString();
    }
    return values_.value(item);
}

// ---- CMyServer -------------------------------------------------------------------------------

namespace {
const QStringList kRigItems = {
    QStringLiteral("Mode"),       QStringLiteral("DDECommand"), QStringLiteral("RadioModel"),
    QStringLiteral("RadioName"),  QStringLiteral("RadioSplit"), QStringLiteral("RadioState"),
    QStringLiteral("RadioVFO"),   QStringLiteral("RadioMode"),  QStringLiteral("RcvFreq"),
    QStringLiteral("XmitFreq")};
const QStringList kUiItems = {QStringLiteral("AltFreqDisplay"), QStringLiteral("FreqDisplay"),
                              QStringLiteral("SMeterValue")};
}  // namespace

CMyServer::CMyServer(QObject* parent) : CMyServer(QDBusConnection::sessionBus(), parent) {}

CMyServer::CMyServer(const QDBusConnection& connection, QObject* parent)
    : QObject(parent),
      connection_(connection),
      rigTopic_(QString::fromLatin1(kRigTopic), kRigItems),
      uiTopic_(QString::fromLatin1(kUiTopic), kUiItems)
{
}

CMyServer::~CMyServer()
{
    Shutdown();
}

bool CMyServer::Start()
{
    if (started)
        return true;
    if (!connection_.isConnected())
        return false;
    // The constant items and the transmit state come first, so a client that finds the
    // service never reads them empty.
    OnCreate();
    const auto flags = QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals;
    if (!connection_.registerObject(QStringLiteral("/DDEServer"), &rigTopic_, flags))
        return false;
    if (!connection_.registerObject(QStringLiteral("/ZID_OzizizaroUI"), &uiTopic_, flags)) {
        connection_.unregisterObject(QStringLiteral("/DDEServer"));
        return false;
    }
    // Never replace another program's service: a second copy of the program runs without it.
    QDBusConnectionInterface* bus = connection_.interface();
    const auto reply = bus ? bus->registerService(QString::fromLatin1(kServiceName),
                                                  QDBusConnectionInterface::DontQueueService,
                                                  QDBusConnectionInterface::DontAllowReplacement)
                           : QDBusReply<QDBusConnectionInterface::RegisterServiceReply>();
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        connection_.unregisterObject(QStringLiteral("/DDEServer"));
        connection_.unregisterObject(QStringLiteral("/ZID_OzizizaroUI"));
        return false;
    }
    started = true;
    return true;
}

void CMyServer::Shutdown()
{
    if (!started)
        return;
    started = false;
    connection_.unregisterObject(QStringLiteral("/DDEServer"));
    connection_.unregisterObject(QStringLiteral("/ZID_OzizizaroUI"));
    connection_.unregisterService(QString::fromLatin1(kServiceName));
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
    if (withinLimits(hz))
        uiTopic_.setValue(QStringLiteral("AltFreqDisplay"), FrequencyText(hz));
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
    return QString();
}
