#include "setup/SetupSettings.h"

#include "platform/ProgramFolder.h"
#include "shared/Registry.h"
#include "shared/VersionInfo.h"

#include <algorithm>

namespace vyx {

namespace {

const QString kSetup = QStringLiteral("Setup");
const QString kCluster = QStringLiteral("Cluster");
const QString kMeter = QStringLiteral("S-Meter");
const QString kTxRx = QStringLiteral("TxRx");
const QString kCurrentSet = QStringLiteral("CurrentSet");
const char* const kRgb[3] = {"R", "G", "B"};

QString number(int v) { return QString::number(v); }

bool isPortText(const QString& text) {
    return text.size() >= 4 && text.startsWith(QLatin1String("COM")) && text.at(3) >= QLatin1Char('1') &&
           text.at(3) <= QLatin1Char('9');
}

}  // namespace

SetupValues ReadSetupValues(const CIni& ini, const QString& defaultFace) {
    SetupValues v;
    v.baudText = number(ini.GetInt(kSetup, QStringLiteral("Baud"), 19200));
    v.dataBits = ini.GetInt(kSetup, QStringLiteral("Bit"), 8);
    v.addressText = QString::number(unsigned(ini.GetInt(kSetup, QStringLiteral("Indirizzo"), 112)), 16);
    v.parityText = ini.GetString(kSetup, QStringLiteral("Parita"), QStringLiteral("N"));
    v.tuneMode = ini.GetString(kSetup, QStringLiteral("PTTModo"), QStringLiteral("RTTY"));
    v.tunePower = ini.GetInt(kSetup, QStringLiteral("PTTPower"), 20);
    v.pttCopyOn = ini.GetString(kSetup, QStringLiteral("PTTCopyON"), QStringLiteral("@[on]@"));
    v.pttCopyOff = ini.GetString(kSetup, QStringLiteral("PTTCopyOFF"), QStringLiteral("@[off]@"));
    v.pttFront = ini.GetInt(kSetup, QStringLiteral("PTTFront"), 0);
    v.pttKey = ini.GetInt(kSetup, QStringLiteral("PTTKey"), 0);
    v.tuneSeconds = ini.GetInt(kTxRx, QStringLiteral("TuneSec"), 5);
    // The link the program uses: with Porta absent a configured driver, as the connection
    // set-up reads it; Porta 0 without a driver is COM1.
    int port = ini.GetInt(kSetup, QStringLiteral("Porta"), 0);
    v.driverText = ini.GetString(kSetup, QStringLiteral("Driver"), QString());
    v.driverChosen = port == 0 && !v.driverText.isEmpty();
    v.linkStored = v.driverChosen || port > 0;
    if (port == 0 && !v.driverChosen) port = 1;
    v.portName = QStringLiteral("COM%1").arg(port);
    v.stopBits = ini.GetInt(kSetup, QStringLiteral("Stop"), 1);
    v.rtsMode = ini.GetInt(kSetup, QStringLiteral("RTS"), 1);
    v.dtrMode = ini.GetInt(kSetup, QStringLiteral("DTR"), 1);
    v.portMode = ini.GetInt(kSetup, QStringLiteral("PortaModo"), 0);

    v.logPath = ini.GetString(kSetup, QStringLiteral("Log"), QString());
    v.utcOffset = ini.GetString(kSetup, QStringLiteral("UTCOffset"), QStringLiteral("AUTO"));
    v.autoMode = ini.GetInt(kCluster, QStringLiteral("AutoMode"), 1);
    v.multiplier = ini.GetInt(kCluster, QStringLiteral("Moltiplicatore"), 1000);
    v.decimalText = QString(QChar(ini.GetInt(kCluster, QStringLiteral("Decimale"), 46) & 0x7F));
    if (v.decimalText == QChar(0)) v.decimalText.clear();
    v.sMeterFloor = ini.GetInt(kMeter, QStringLiteral("Inferiore"), 0);
    v.sMeterDivisor = ini.GetInt(kMeter, QStringLiteral("Divisore"), 14);
    v.sMeterRefresh = unsigned(ini.GetInt(kMeter, QStringLiteral("Refresh"), 200));

    v.fontSizeMain = profileInt(kCurrentSet, QStringLiteral("FontSizeMain"), 8);
    v.fontSizeOther = profileInt(kCurrentSet, QStringLiteral("FontSizeOther"), 8);
    v.fontMain = profileString(kCurrentSet, QStringLiteral("FontMain"), defaultFace);
    v.fontOther = profileString(kCurrentSet, QStringLiteral("FontOther"), defaultFace);

    const int textDefaults[3] = {90, 230, 90};
    const int checkDefaults[3] = {255, 0, 0};
    for (int i = 0; i < 3; ++i) {
        v.background[i] = ini.GetInt(kSetup, QStringLiteral("Bkg") + QLatin1String(kRgb[i]), 0);
        v.text[i] = ini.GetInt(kSetup, QStringLiteral("Text") + QLatin1String(kRgb[i]), textDefaults[i]);
        v.checkOn[i] = ini.GetInt(kSetup, QStringLiteral("CheckOn") + QLatin1String(kRgb[i]), checkDefaults[i]);
    }

    // As the connection set-up reads it: without the key the program uses memory E99.
    v.useMemTemp = ini.GetInt(kSetup, QStringLiteral("UseMemTemp"), 1);
    v.syncClock = ini.GetInt(kSetup, QStringLiteral("SyncClockStup"), 0);
    v.scannerTime = ini.GetInt(kSetup, QStringLiteral("ScannerTime"), 0);
    v.toolTipsOn = ini.GetInt(kSetup, QStringLiteral("ToolTips"), 1);
    v.updateDays = ini.GetInt(kSetup, QStringLiteral("GiorniUpd"), 30);
    v.latency = ini.GetInt(kSetup, QStringLiteral("Latency"), 0);

    const int model = ini.GetInt(kSetup, QStringLiteral("RTX"), 0);
    v.rigModel = model >= 0 && model <= 2 ? model : -1;
    return v;
}

int ParseRigAddress(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t.isEmpty() || t.size() > 2) return -1;
    bool ok = false;
    const int value = t.toInt(&ok, 16);
    if (!ok || value < 1 || value > 255) return -1;
    return value;
}

SetupRefusal CheckSetupValues(const SetupValues& v) {
    if (v.rigModel < 0 || v.rigModel > 2) return SetupRefusal::NoModel;
    if (ParseRigAddress(v.addressText) < 0) return SetupRefusal::BadAddress;
    return SetupRefusal::None;
}

QList<CIni::Change> SetupChanges(const SetupValues& v) {
    QList<CIni::Change> c;
    auto put = [&c](const QString& section, const char* key, const QString& value) {
        c.append({section, QLatin1String(key), value, false});
    };
    auto putInt = [&put](const QString& section, const char* key, int value) { put(section, key, number(value)); };
    putInt(kSetup, "Baud", v.baudText.trimmed().toInt());
    putInt(kSetup, "Bit", v.dataBits);
    putInt(kSetup, "RTS", v.rtsMode);
    putInt(kSetup, "DTR", v.dtrMode);
    putInt(kSetup, "PortaModo", v.portMode);
    putInt(kSetup, "RTX", v.rigModel);
    putInt(kSetup, "Indirizzo", ParseRigAddress(v.addressText));
    put(kSetup, "Parita", v.parityText);
    if (v.driverChosen) {
        put(kSetup, "Driver", v.driverText);
        putInt(kSetup, "Porta", 0);
    } else {
        put(kSetup, "Driver", QString(QLatin1String("")));
        putInt(kSetup, "Porta", v.portName.mid(3).toInt());
    }
    putInt(kSetup, "Stop", v.stopBits);
    put(kSetup, "Log", v.logPath);
    put(kSetup, "UTCOffset", v.utcOffset);
    putInt(kCluster, "AutoMode", v.autoMode);
    putInt(kCluster, "Decimale", v.decimalText.isEmpty() ? 0 : int(v.decimalText.at(0).unicode()));
    putInt(kCluster, "Moltiplicatore", v.multiplier);
    putInt(kMeter, "Inferiore", v.sMeterFloor);
    putInt(kMeter, "Divisore", v.sMeterDivisor);
    putInt(kMeter, "Refresh", int(std::clamp<unsigned>(v.sMeterRefresh, 50u, 30000u)));
    for (int i = 0; i < 3; ++i)
        c.append({kSetup, QStringLiteral("Bkg") + QLatin1String(kRgb[i]), number(v.background[i]), false});
    for (int i = 0; i < 3; ++i)
        c.append({kSetup, QStringLiteral("Text") + QLatin1String(kRgb[i]), number(v.text[i]), false});
    for (int i = 0; i < 3; ++i)
        c.append({kSetup, QStringLiteral("CheckOn") + QLatin1String(kRgb[i]), number(v.checkOn[i]), false});
    put(kSetup, "PTTModo", v.tuneMode);
    putInt(kSetup, "PTTPower", v.tunePower);
    put(kSetup, "PTTCopyON", v.pttCopyOn);
    put(kSetup, "PTTCopyOFF", v.pttCopyOff);
    putInt(kSetup, "PTTFront", v.pttFront);
    putInt(kSetup, "PTTKey", v.pttKey);
    putInt(kTxRx, "TuneSec", v.tuneSeconds);
    putInt(kSetup, "UseMemTemp", v.useMemTemp);
    putInt(kSetup, "SyncClockStup", v.syncClock);
    putInt(kSetup, "ScannerTime", v.scannerTime);
    putInt(kSetup, "ToolTips", v.toolTipsOn);
    putInt(kSetup, "GiorniUpd", v.updateDays);
    putInt(kSetup, "Latency", v.latency);
    return c;
}

SetupRefusal StoreSetupValues(CIni& ini, SetupValues& v, bool* written, const SetupValues* opened) {
    if (written) *written = false;
    const SetupRefusal refusal = CheckSetupValues(v);
    if (refusal != SetupRefusal::None) return refusal;
    v.sMeterRefresh = std::clamp<unsigned>(v.sMeterRefresh, 50u, 30000u);
    QList<CIni::Change> changes = SetupChanges(v);
    if (opened && opened->linkStored) {
        static const QStringList linkKeys = {QStringLiteral("Baud"),   QStringLiteral("Bit"),  QStringLiteral("Parita"),
                                             QStringLiteral("Stop"),   QStringLiteral("RTS"),  QStringLiteral("DTR"),
                                             QStringLiteral("PortaModo"), QStringLiteral("Porta"), QStringLiteral("Driver")};
        const QList<CIni::Change> before = SetupChanges(*opened);
        changes.removeIf([&before](const CIni::Change& c) {
            if (c.section != kSetup || !linkKeys.contains(c.key)) return false;
            for (const CIni::Change& b : before)
                if (b.section == c.section && b.key == c.key) return b.value == c.value;
            return false;
        });
    }
    const bool ok = ini.WriteBatch(changes);
    if (ok) {
        writeProfileInt(kCurrentSet, QStringLiteral("FontSizeMain"), v.fontSizeMain);
        writeProfileInt(kCurrentSet, QStringLiteral("FontSizeOther"), v.fontSizeOther);
        writeProfileString(kCurrentSet, QStringLiteral("FontMain"), v.fontMain);
        writeProfileString(kCurrentSet, QStringLiteral("FontOther"), v.fontOther);
    }
    if (written) *written = ok;
    return SetupRefusal::None;
}

QStringList RestoredSetupKeys() {
    return {QStringLiteral("Setup\\Log"),           QStringLiteral("Cluster\\AutoMode"),
            QStringLiteral("Cluster\\Moltiplicatore"), QStringLiteral("Cluster\\Decimale"),
            QStringLiteral("S-Meter\\Inferiore"),   QStringLiteral("S-Meter\\Divisore"),
            QStringLiteral("S-Meter\\Refresh"),     QStringLiteral("Setup\\ScannerTime"),
            QStringLiteral("Setup\\SyncClockStup"), QStringLiteral("Setup\\UseMemTemp"),
            QStringLiteral("Setup\\BkgR"),          QStringLiteral("Setup\\BkgG"),
            QStringLiteral("Setup\\BkgB"),          QStringLiteral("Setup\\TextB"),
            QStringLiteral("Setup\\TextR"),         QStringLiteral("Setup\\TextG"),
            QStringLiteral("Setup\\CheckOnR"),      QStringLiteral("Setup\\CheckOnG"),
            QStringLiteral("Setup\\CheckOnB"),      QStringLiteral("Setup\\ToolTips"),
            QStringLiteral("Setup\\GiorniUpd"),     QStringLiteral("Setup\\Latency"),
            QStringLiteral("Setup\\Language")};
}

bool RestoreSetupDefaults(CIni& ini) {
    QList<CIni::Change> changes;
    for (const QString& k : RestoredSetupKeys()) {
        const int slash = int(k.indexOf(QLatin1Char('\\')));
        changes.append({k.left(slash), k.mid(slash + 1), QString(), true});
    }
    const bool ok = ini.WriteBatch(changes);
    writeProfileInt(kCurrentSet, QStringLiteral("ResetPosition"), 1);
    return ok;
}

QString PortStatusLine(const SetupValues& v) {
    if (v.driverChosen) return v.driverText;
    return QStringLiteral("%1:%2,%3,%4,%5,%6,%7")
        .arg(v.portName, v.baudText)
        .arg(v.dataBits)
        .arg(v.stopBits)
        .arg(v.parityText, v.rtsMode == 1 ? QStringLiteral("RTS ON") : QStringLiteral("RTS OFF"),
             v.dtrMode == 1 ? QStringLiteral("DTR ON") : QStringLiteral("DTR OFF"));
}

QString DriverFileOfEntry(const QString& entry) {
    const DriverSetting s = ParseDriverSetting(entry);
    return s.kind == DriverSetting::Library ? s.fileName : QString();
}

QList<PortListEntry> MergePortList(const QStringList& descriptions, const QStringList& names) {
    QList<PortListEntry> list;
    for (int n = 1; n <= 50; ++n) list.append({QStringLiteral("COM%1").arg(n), QStringLiteral("COM%1").arg(n)});
    const int count = int(std::min(descriptions.size(), names.size()));
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        const int n = names.at(i).mid(3).toInt(&ok) - 1;
        if (ok && n >= 0 && n < 50)
            list[n] = {descriptions.at(i), names.at(i)};
        else
            list.append({descriptions.at(i), names.at(i)});
    }
    return list;
}

QString DriverEntryText(const QString& libraryPath, const QString& fileName) {
    const CVersionInfo version(libraryPath);
    QString text = fileName + QStringLiteral(" - ");
    if (version.HasStringValue(CVersionInfo::FileDescription))
        text += version.GetStringValue(CVersionInfo::FileDescription) + QStringLiteral(" - ");
    QString low = version.GetProductVersionLow();
    low.remove(QLatin1Char('.'));
    return text + QStringLiteral("Ver. %1.%2").arg(version.GetProductVersionHigh()).arg(low.toInt());
}

int FindByPrefix(const QStringList& texts, const QString& prefix) {
    if (prefix.isEmpty()) return -1;
    for (int i = 0; i < texts.size(); ++i)
        if (texts.at(i).startsWith(prefix, Qt::CaseInsensitive)) return i;
    return -1;
}

PortEntryKind ClassifyPortEntry(const QString& text) {
    if (text.size() <= 3) return PortEntryKind::Nothing;
    return isPortText(text) ? PortEntryKind::Port : PortEntryKind::Driver;
}

bool DriverProbe::LoadEntry(const QString& driversFolder, const QString& entry) {
    Free();
    const QString file = DriverFileOfEntry(entry);
    if (file.isEmpty()) return false;
    return BindRigDriverLibrary(resolveFile(driversFolder, file), api_);
}

void DriverProbe::Free() { UnbindRigDriverLibrary(api_); }

}  // namespace vyx
