#pragma once
// The settings that the setup dialog shows and stores and that other parts of the program read
// too (the connection set-up, the colour scheme, the PTT, COM port and audio dialogs, the
// clipboard tuning, the scanner). Each key is named here once, with the one default that every
// reader takes when the file lacks it: the dialog then shows what the program uses, and OK on a
// file without the key stores what the program did before.
//
// Not here, on purpose: Setup\Indirizzo, which the connection set-up reads with 0 ("not
// configured", its configuration test) while the setup dialog proposes the IC-7000's own
// address 70 hex for a new configuration; and the font choices of the profile, where an empty
// face and size 0 mean "the window's own font" to the windows and the setup dialog shows that
// font's face at 8 points (the size of every window's own font).
#include "shared/Ini.h"

#include <QLatin1String>
#include <QString>

namespace vyx::setting {

struct Int {
    const char* section;
    const char* key;
    int def;
};

struct Text {
    const char* section;
    const char* key;
    const char* def;
};

inline int read(const CIni& ini, const Int& s) {
    return ini.GetInt(QLatin1String(s.section), QLatin1String(s.key), s.def);
}
inline QString read(const CIni& ini, const Text& s) {
    return ini.GetString(QLatin1String(s.section), QLatin1String(s.key), QLatin1String(s.def));
}

// The link to the rig.
inline constexpr Int kModel{"Setup", "RTX", 0};          // 0 IC-7000, 1 IC-7100, 2 OTHER
inline constexpr Int kPort{"Setup", "Porta", 0};         // 0: a rig driver, or nothing configured
inline constexpr Text kDriver{"Setup", "Driver", ""};    // the driver entry; empty with a COM port
inline constexpr Int kBaud{"Setup", "Baud", 19200};
inline constexpr Int kDataBits{"Setup", "Bit", 8};
inline constexpr Text kParity{"Setup", "Parita", "N"};
inline constexpr Int kStopBits{"Setup", "Stop", 1};
inline constexpr Int kRts{"Setup", "RTS", 1};
inline constexpr Int kDtr{"Setup", "DTR", 1};
inline constexpr Int kPortMode{"Setup", "PortaModo", 0};  // serial engine: 0 MODE 1, 1 MODE 2
inline constexpr Int kLatency{"Setup", "Latency", 0};     // ms; 0 measures the link

// PTT and Tune.
inline constexpr Text kTuneMode{"Setup", "PTTModo", "RTTY"};
inline constexpr Int kTunePower{"Setup", "PTTPower", 20};
inline constexpr Text kPttCopyOn{"Setup", "PTTCopyON", "@[on]@"};
inline constexpr Text kPttCopyOff{"Setup", "PTTCopyOFF", "@[off]@"};
inline constexpr Int kPttFront{"Setup", "PTTFront", 0};
inline constexpr Int kPttKey{"Setup", "PTTKey", 0};
inline constexpr Int kTuneSeconds{"TxRx", "TuneSec", 5};

// The rest of the setup dialog.
inline constexpr Text kLogPath{"Setup", "Log", ""};
inline constexpr Text kUtcOffset{"Setup", "UTCOffset", "AUTO"};
inline constexpr Int kClusterAutoMode{"Cluster", "AutoMode", 1};
inline constexpr Int kClusterMultiplier{"Cluster", "Moltiplicatore", 1000};
inline constexpr Int kClusterDecimal{"Cluster", "Decimale", 46};  // '.'
inline constexpr Int kSMeterFloor{"S-Meter", "Inferiore", 0};
// The frame parser's S-meter scale as the program has always read it: a raw 0126 shows S 8.
inline constexpr Int kSMeterDivisor{"S-Meter", "Divisore", 15};
inline constexpr Int kSMeterRefresh{"S-Meter", "Refresh", 200};
inline constexpr Int kUseTempMemory{"Setup", "UseMemTemp", 1};  // memory E99 holds temporary data
inline constexpr Int kSyncClock{"Setup", "SyncClockStup", 0};
inline constexpr Int kScannerTime{"Setup", "ScannerTime", 0};  // ms; 0 automatic
inline constexpr Int kToolTips{"Setup", "ToolTips", 1};
inline constexpr Int kUpdateDays{"Setup", "GiorniUpd", 30};
// 0 off, 1 on, 2 on and never configured (the audio parameters are asked at each set-up).
inline constexpr Int kAudioRecorderMode{"AudioRecorder", "Abilitato", 2};

// The panel's colours, Setup\<prefix>R, G and B.
struct Colour {
    const char* prefix;
    int def[3];
};
inline constexpr Colour kBackgroundColour{"Bkg", {0, 0, 0}};
inline constexpr Colour kTextColour{"Text", {90, 230, 90}};
inline constexpr Colour kCheckedColour{"CheckOn", {255, 0, 0}};
inline constexpr const char* kColourComponents[3] = {"R", "G", "B"};
// "BkgR" and so on: component i (0 R, 1 G, 2 B) of a colour.
inline QString componentKey(const Colour& c, int i) {
    return QLatin1String(c.prefix) + QLatin1String(kColourComponents[i]);
}
inline void read(const CIni& ini, const Colour& c, int out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = ini.GetInt(QStringLiteral("Setup"), componentKey(c, i), c.def[i]);
}

}  // namespace vyx::setting
