#pragma once
// The program-wide configuration that the setup dialog edits, without the dialog: what the
// settings file and the profile hold (with the dialog's defaults), the checks OK makes, the one
// save of every key, Restore Default, the status lines, and the helpers of the COM port and
// driver dialog (port list, driver entries, a driver library opened on a handle of its own).
#include "app/RigDriver.h"
#include "shared/Ini.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vyx {

struct SetupValues {
    // The rig and the link.
    int rigModel = 0;  // 0 IC-7000, 1 IC-7100, 2 OTHER, -1 none chosen
    QString addressText = QStringLiteral("70");  // hexadecimal, lower case
    QString baudText = QStringLiteral("19200");
    int dataBits = 8;
    QString parityText = QStringLiteral("N");
    QString portName = QStringLiteral("COM1");  // "COM0" while a driver is chosen
    bool driverChosen = false;
    QString driverText;  // the driver entry: "<file> - <description> - Ver. x.y"
    int stopBits = 1;
    int rtsMode = 1;
    int dtrMode = 1;
    int portMode = 0;
    // PTT and Tune.
    QString tuneMode = QStringLiteral("RTTY");
    int tunePower = 20;
    QString pttCopyOn = QStringLiteral("@[on]@");
    QString pttCopyOff = QStringLiteral("@[off]@");
    int pttFront = 0;
    int pttKey = 0;
    int tuneSeconds = 5;
    // The rest.
    QString logPath;
    QString utcOffset = QStringLiteral("AUTO");
    int autoMode = 1;
    int multiplier = 1000;
    QString decimalText = QStringLiteral(".");
    int sMeterFloor = 0;
    int sMeterDivisor = 15;
    unsigned sMeterRefresh = 200;
    int background[3] = {0, 0, 0};
    int text[3] = {90, 230, 90};
    int checkOn[3] = {255, 0, 0};
    int useMemTemp = 1;
    int syncClock = 0;
    int scannerTime = 0;
    int toolTipsOn = 1;
    int updateDays = 30;
    int latency = 0;
    // Registry profile, CurrentSet.
    QString fontMain;
    int fontSizeMain = 8;
    QString fontOther;
    int fontSizeOther = 8;
};

// Reads every value with the dialog's defaults; the font faces default to `defaultFace`.
SetupValues ReadSetupValues(const CIni& ini, const QString& defaultFace);

// The CI-V address of the address field: one or two hexadecimal digits (any case) giving
// 1..255; -1 for anything else (empty, "00", three digits, other characters).
int ParseRigAddress(const QString& text);

enum class SetupRefusal { None, NoModel, BadAddress };
// What OK refuses, in the order it checks: no model chosen (message 1303), then the address
// (message 143).
SetupRefusal CheckSetupValues(const SetupValues& v);

// Every INI key OK stores, in the order it stores them. The meter period is kept within
// 50..30000 ms. `v` must have passed CheckSetupValues.
QList<CIni::Change> SetupChanges(const SetupValues& v);
// Checks, then stores every INI key in one save of the file and the four font values in the
// profile. Nothing is written when a check fails or when the file cannot be written.
SetupRefusal StoreSetupValues(CIni& ini, SetupValues& v, bool* written = nullptr);

// Restore Default: deletes the INI keys that go back to their defaults (one save of the file)
// and asks the next start to reset fonts and window positions (profile ResetPosition 1). When
// the file cannot be saved nothing is changed, the profile included, and false is returned.
bool RestoreSetupDefaults(CIni& ini);
// The keys Restore Default deletes, as "Section\Key".
QStringList RestoredSetupKeys();

// The port line: "COM1:19200,8,1,N,RTS ON,DTR ON", or the driver entry itself.
QString PortStatusLine(const SetupValues& v);
// The library's file name of a driver entry: the text before the blank that precedes its first
// "-"; empty for a port, an entry without "-" or one that starts with it.
QString DriverFileOfEntry(const QString& entry);

// ---- COM port and driver list ----

// One entry of the port and driver list: the text shown and the key handed to the setup.
struct PortListEntry {
    QString text;
    QString key;
    bool operator==(const PortListEntry& o) const { return text == o.text && key == o.key; }
};

// COM1..COM50, with the enumerated ports' descriptions put in place of their numbers; a port
// above COM50 (or without a number) is appended after them.
QList<PortListEntry> MergePortList(const QStringList& descriptions, const QStringList& names);

// The entry text of a driver library: "<file> - <description> - Ver. <a.b>.<cd>" from the
// library's version record (the description only when the record has one).
QString DriverEntryText(const QString& libraryPath, const QString& fileName);

// The index of the first text that begins with `prefix` without regard to case; -1 for none or
// an empty prefix.
int FindByPrefix(const QStringList& texts, const QString& prefix);

// What an entry of the list is: nothing (three characters or fewer), a serial port ("COM" and a
// digit 1..9), or a driver.
enum class PortEntryKind { Nothing, Port, Driver };
PortEntryKind ClassifyPortEntry(const QString& text);

// A rig driver library opened on a handle of its own, so that a dialog can ask it what it
// offers and run its setup without touching the driver the program's link uses.
class DriverProbe {
public:
    DriverProbe() = default;
    ~DriverProbe() { Free(); }
    DriverProbe(const DriverProbe&) = delete;
    DriverProbe& operator=(const DriverProbe&) = delete;

    // Opens the library a driver entry names in `driversFolder`; false for a port entry, an
    // entry that names no file, or a library that is refused. A library opened before is closed.
    bool LoadEntry(const QString& driversFolder, const QString& entry);
    void Free();
    bool Loaded() const { return api_.module != nullptr; }
    const RigDriverApi& api() const { return api_; }
    bool SupportsPtt() const { return Loaded() && api_.DrvIsSupportPTT() != 0; }
    bool SupportsAudio() const { return Loaded() && api_.DrvIsSupportAudio() != 0; }

private:
    RigDriverApi api_;
};

}  // namespace vyx
