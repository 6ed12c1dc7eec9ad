/*
 * Turns the settings file and the profile into a SetupValues record and back again.
 * ReadSetupValues fills the record and uses defaults for missing keys. On OK, CheckSetupValues
 * runs first, then SetupChanges builds every key change and StoreSetupValues writes them as one
 * batch, followed by the four profile font values. Restore Default deletes a fixed list of keys in
 * one batch. The other helpers build the COM port list and the driver entries, and DriverProbe
 * keeps a driver library bound for a dialog until Free runs or the probe is destroyed.
 */
#include "setup/SetupSettings.h"

#include "platform/ProgramFolder.h"
#include "shared/Registry.h"
#include "shared/SettingKeys.h"
#include "shared/VersionInfo.h"

#include <algorithm>

namespace vyx {

namespace {

const QString kSetup = QStringLiteral("Setup");
const QString kCurrentSet = QStringLiteral("CurrentSet");

QString number(int v) { return QString::number(v); }

// Needs "COM" and a first digit 1..9: "COM3" and "COM12" pass, while "COM0" and "COM" do not.
bool isPortText(const QString& text) {
    return text.size() >= 4 && text.startsWith(QLatin1String("COM")) && text.at(3) >= QLatin1Char('1') &&
           text.at(3) <= QLatin1Char('9');
}

}  // namespace

SetupValues ReadSetupValues(const CIni& ini, const QString& defaultFace) {
    using namespace setting;
    SetupValues v;
    v.baudText = number(read(ini, kBaud));
    v.dataBits = read(ini, kDataBits);
    // A new configuration is offered the IC-7000's own address; the connection set-up reads a
    // missing address as "not configured".
    v.addressText = QString::number(unsigned(ini.GetInt(kSetup, QStringLiteral("Indirizzo"), 112)), 16);
    v.parityText = read(ini, kParity);
    v.tuneMode = read(ini, kTuneMode);
    v.tunePower = read(ini, kTunePower);
    v.pttCopyOn = read(ini, kPttCopyOn);
    v.pttCopyOff = read(ini, kPttCopyOff);
    v.pttFront = read(ini, kPttFront);
    v.pttKey = read(ini, kPttKey);
    v.tuneSeconds = read(ini, kTuneSeconds);
    // The link the program uses: with Porta absent a configured driver, as the connection
    // set-up reads it; Porta 0 without a driver is COM1.
    int port = read(ini, kPort);
    v.driverText = read(ini, kDriver);
    // Examples: Porta 0 with a driver gives driverChosen and portName "COM0"; Porta 0 without a
    // driver gives "COM1"; Porta 4 gives "COM4".
    v.driverChosen = port == 0 && !v.driverText.isEmpty();
    if (port == 0 && !v.driverChosen) port = 1;
    v.portName = QStringLiteral("COM%1").arg(port);
    v.stopBits = read(ini, kStopBits);
    v.rtsMode = read(ini, kRts);
    v.dtrMode = read(ini, kDtr);
    v.portMode = read(ini, kPortMode);

    v.logPath = read(ini, kLogPath);
    v.utcOffset = read(ini, kUtcOffset);
    v.autoMode = read(ini, kClusterAutoMode);
    v.multiplier = read(ini, kClusterMultiplier);
    // Only the low seven bits are kept, and a stored 0 becomes an empty text.
    v.decimalText = QString(QChar(read(ini, kClusterDecimal) & 0x7F));
    if (v.decimalText == QChar(0)) v.decimalText.clear();
    v.sMeterFloor = read(ini, kSMeterFloor);
    v.sMeterDivisor = read(ini, kSMeterDivisor);
    v.sMeterRefresh = unsigned(read(ini, kSMeterRefresh));

    v.fontSizeMain = profileInt(kCurrentSet, QStringLiteral("FontSizeMain"), 8);
    v.fontSizeOther = profileInt(kCurrentSet, QStringLiteral("FontSizeOther"), 8);
    v.fontMain = profileString(kCurrentSet, QStringLiteral("FontMain"), defaultFace);
    v.fontOther = profileString(kCurrentSet, QStringLiteral("FontOther"), defaultFace);

    read(ini, kBackgroundColour, v.background);
    read(ini, kTextColour, v.text);
    read(ini, kCheckedColour, v.checkOn);

    v.useMemTemp = read(ini, kUseTempMemory);
    v.syncClock = read(ini, kSyncClock);
    v.scannerTime = read(ini, kScannerTime);
    v.toolTipsOn = read(ini, kToolTips);
    v.updateDays = read(ini, kUpdateDays);
    v.latency = read(ini, kLatency);

    const int model = read(ini, kModel);
    // Any model outside 0..2 becomes -1, which CheckSetupValues refuses as NoModel.
    v.rigModel = model >= 0 && model <= 2 ? model : -1;
    return v;
}

int ParseRigAddress(const QString& text) {
    const QString t = text.trimmed().toLower();
    // Examples: " 70" gives 112, "0A" gives 10, "00" gives -1 (below 1), and "100" gives -1 (three
    // digits).
    if (t.isEmpty() || t.size() > 2) return -1;
    bool ok = false;
    const int value = t.toInt(&ok, 16);
    if (!ok || value < 1 || value > 255) return -1;
    return value;
}

SetupRefusal CheckSetupValues(const SetupValues& v) {
    // The model is checked before the address, so a record that fails both reports NoModel.
    if (v.rigModel < 0 || v.rigModel > 2) return SetupRefusal::NoModel;
    if (ParseRigAddress(v.addressText) < 0) return SetupRefusal::BadAddress;
    return SetupRefusal::None;
}

QList<CIni::Change> SetupChanges(const SetupValues& v) {
    using namespace setting;
    QList<CIni::Change> c;
    auto put = [&c](const char* section, const char* key, const QString& value) {
        c.append({QLatin1String(section), QLatin1String(key), value, false});
    };
    auto putText = [&put](const Text& s, const QString& value) { put(s.section, s.key, value); };
    auto putInt = [&put](const Int& s, int value) { put(s.section, s.key, number(value)); };
    // Each colour is three keys, one per component index 0..2, named through componentKey.
    auto putColour = [&c](const Colour& colour, const int value[3]) {
        for (int i = 0; i < 3; ++i) c.append({kSetup, componentKey(colour, i), number(value[i]), false});
    };
    putInt(kBaud, v.baudText.trimmed().toInt());
    putInt(kDataBits, v.dataBits);
    putInt(kRts, v.rtsMode);
    putInt(kDtr, v.dtrMode);
    putInt(kPortMode, v.portMode);
    putInt(kModel, v.rigModel);
    // The address is stored as its decimal value, e.g. "70" gives "112"; this relies on
    // CheckSetupValues having passed.
    put("Setup", "Indirizzo", number(ParseRigAddress(v.addressText)));
    putText(kParity, v.parityText);
    // With a driver, Porta is 0 and the driver text is kept. Otherwise the driver is cleared and
    // Porta is the number after "COM", e.g. "COM12" gives 12.
    if (v.driverChosen) {
        putText(kDriver, v.driverText);
        putInt(kPort, 0);
    } else {
        putText(kDriver, QString(QLatin1String("")));
        putInt(kPort, v.portName.mid(3).toInt());
    }
    putInt(kStopBits, v.stopBits);
    putText(kLogPath, v.logPath);
    putText(kUtcOffset, v.utcOffset);
    putInt(kClusterAutoMode, v.autoMode);
    // The first character's code is stored, or 0 when the text is empty; ReadSetupValues reverses
    // this.
    putInt(kClusterDecimal, v.decimalText.isEmpty() ? 0 : int(v.decimalText.at(0).unicode()));
    putInt(kClusterMultiplier, v.multiplier);
    putInt(kSMeterFloor, v.sMeterFloor);
    putInt(kSMeterDivisor, v.sMeterDivisor);
    // E.g. 10 stores 50 and 60000 stores 30000.
    putInt(kSMeterRefresh, int(std::clamp<unsigned>(v.sMeterRefresh, 50u, 30000u)));
    putColour(kBackgroundColour, v.background);
    putColour(kTextColour, v.text);
    putColour(kCheckedColour, v.checkOn);
    putText(kTuneMode, v.tuneMode);
    putInt(kTunePower, v.tunePower);
    putText(kPttCopyOn, v.pttCopyOn);
    putText(kPttCopyOff, v.pttCopyOff);
    putInt(kPttFront, v.pttFront);
    putInt(kPttKey, v.pttKey);
    putInt(kTuneSeconds, v.tuneSeconds);
    putInt(kUseTempMemory, v.useMemTemp);
    putInt(kSyncClock, v.syncClock);
    putInt(kScannerTime, v.scannerTime);
    putInt(kToolTips, v.toolTipsOn);
    putInt(kUpdateDays, v.updateDays);
    putInt(kLatency, v.latency);
    return c;
}

SetupRefusal StoreSetupValues(CIni& ini, SetupValues& v, bool* written) {
    // Cleared first, so a refusal leaves *written false.
    if (written) *written = false;
    const SetupRefusal refusal = CheckSetupValues(v);
    if (refusal != SetupRefusal::None) return refusal;
    // The value is clamped in `v` as well, so the caller holds the value that was stored.
    v.sMeterRefresh = std::clamp<unsigned>(v.sMeterRefresh, 50u, 30000u);
    const QList<CIni::Change> changes = SetupChanges(v);
    const bool ok = ini.WriteBatch(changes);
    // The profile fonts follow only a successful batch, so a failed save changes neither the file
    // nor the profile.
    if (ok) {
        writeProfileInt(kCurrentSet, QStringLiteral("FontSizeMain"), v.fontSizeMain);
        writeProfileInt(kCurrentSet, QStringLiteral("FontSizeOther"), v.fontSizeOther);
        writeProfileString(kCurrentSet, QStringLiteral("FontMain"), v.fontMain);
        writeProfileString(kCurrentSet, QStringLiteral("FontOther"), v.fontOther);
    }
    if (written) *written = ok;
    // A failed write still returns None; only *written tells the caller that the file was not
    // saved.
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
        // Splits at the first backslash, so "Cluster\Decimale" gives section "Cluster" and key
        // "Decimale"; true marks the key for deletion.
        changes.append({k.left(slash), k.mid(slash + 1), QString(), true});
    }
    if (!ini.WriteBatch(changes)) return false;
    // ResetPosition is set only after the keys have been deleted.
    writeProfileInt(kCurrentSet, QStringLiteral("ResetPosition"), 1);
    return true;
}

QString PortStatusLine(const SetupValues& v) {
    if (v.driverChosen) return v.driverText;
    // E.g. COM1, "19200", 8, 1, "N", RTS 1 and DTR 0 give "COM1:19200,8,1,N,RTS ON,DTR OFF"; any
    // mode other than 1 shows OFF.
    return QStringLiteral("%1:%2,%3,%4,%5,%6,%7")
        .arg(v.portName, v.baudText)
        .arg(v.dataBits)
        .arg(v.stopBits)
        .arg(v.parityText, v.rtsMode == 1 ? QStringLiteral("RTS ON") : QStringLiteral("RTS OFF"),
             v.dtrMode == 1 ? QStringLiteral("DTR ON") : QStringLiteral("DTR OFF"));
}

QString DriverFileOfEntry(const QString& entry) {
    const DriverSetting s = ParseDriverSetting(entry);
    // Only a Library setting names a file; every other kind gives an empty name.
    return s.kind == DriverSetting::Library ? s.fileName : QString();
}

QList<PortListEntry> MergePortList(const QStringList& descriptions, const QStringList& names) {
    QList<PortListEntry> list;
    // Slot n-1 holds COMn, so an enumerated port can replace its slot by index.
    for (int n = 1; n <= 50; ++n) list.append({QStringLiteral("COM%1").arg(n), QStringLiteral("COM%1").arg(n)});
    const int count = int(std::min(descriptions.size(), names.size()));
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        // E.g. "COM7" replaces slot 6, while "COM51" or a name without a number is appended. Names
        // past the end of the shorter list are ignored.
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
    // Dots are removed and the rest is read as a number, so a low part "0.5" is shown as 5.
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
    // A text of three characters or fewer is nothing; a longer one is a port when isPortText
    // accepts it, and a driver entry otherwise.
    if (text.size() <= 3) return PortEntryKind::Nothing;
    return isPortText(text) ? PortEntryKind::Port : PortEntryKind::Driver;
}

bool DriverProbe::LoadEntry(const QString& driversFolder, const QString& entry) {
    // Any library bound before is released first, so a failed load leaves nothing bound.
    Free();
    const QString file = DriverFileOfEntry(entry);
    if (file.isEmpty()) return false;
    return BindRigDriverLibrary(resolveFile(driversFolder, file), api_);
}

void DriverProbe::Free() { UnbindRigDriverLibrary(api_); }

}  // namespace vyx
