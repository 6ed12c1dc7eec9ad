#pragma once
// The rig state mirrored from the radio, as the main window holds it: frequency limits, VFO,
// mode, filter, levels, meters, squelch, duplex, band, the link and polling switches and the
// reply slots that other windows read. The frame parser writes it, the poller reads it, every
// window reads it. It needs no window.
//
// Threads: the object belongs to the UI thread. The scan thread reads the squelch flag, the
// S-meter text and the main frequency while it runs; those three are kept behind a lock and
// reached only through their accessors.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <mutex>

namespace vyx {

// Setup\RTX values.
enum RigModel : int { kRigIc7000 = 0, kRigIc7100 = 1, kRigOther = 2 };

// Notification codes of the remote-control interface that the rig state sends.
namespace rc {
constexpr int kFrequency = 0;
constexpr int kMode = 2;
constexpr int kFilter = 4;
constexpr int kSMeter = 20;
constexpr int kSquelch = 21;
constexpr int kAttenuator = 22;
constexpr int kPreamp = 24;
constexpr int kAgc = 26;
constexpr int kNoiseBlanker = 28;
constexpr int kNoiseReduction = 30;
constexpr int kAutoNotch = 32;
constexpr int kManualNotch1 = 34;
constexpr int kManualNotch2 = 36;
constexpr int kMonitor = 37;
constexpr int kTone = 39;
constexpr int kToneSquelch = 41;
constexpr int kDtcs = 42;
constexpr int kVoiceSquelch = 43;
constexpr int kTwinPeak = 44;
constexpr int kVox = 46;
constexpr int kCompressor = 50;
constexpr int kDuplexOffset = 56;
constexpr int kRfPower = 67;
constexpr int kAfGain = 69;
constexpr int kSquelchLevel = 71;
constexpr int kRfGain = 73;
}  // namespace rc

// CI-V mode codes.
namespace mode {
constexpr std::uint8_t kLsb = 0x00, kUsb = 0x01, kAm = 0x02, kCw = 0x03, kRtty = 0x04, kFm = 0x05,
                       kWfm = 0x06, kCwR = 0x07, kRttyR = 0x08, kDv = 0x17, kUnknown = 0xFF;
}

constexpr int kVfoUnknown = 249;
constexpr int kMemoryReplySize = 47;
constexpr int kBandStackSize = 19;
constexpr int kKeyerTextSize = 55;

struct RigState {
    RigState();

    // --- what the radio reports (the frame parser writes these) ---
    int freqUpperLimit = 469999999;  // Hz
    int freqLowerLimit = 30000;      // Hz
    int currentVfo = kVfoUnknown;    // 0 VFO A, 1 VFO B, 249 unknown (also memory mode)
    std::uint8_t modeCode = mode::kUnknown;
    int filterNumber = 0;            // 1..3, 0 while unknown
    QString filterPrefix;            // text before the number on the Filter button
    double subFrequency = 0;         // second display, Hz
    // The other VFO's own frequency, Hz (0 while unknown), kept while the second display shows
    // the transmit frequency of a duplex shift: with no shift on, the second display shows it.
    double otherVfoFrequency = 0;
    // The second display takes the other VFO's frequency `hz`, which is kept as that VFO's.
    void setOtherVfoFrequency(double hz) { subFrequency = otherVfoFrequency = hz; }
    double duplexOffsetKHz = 0;      // duplex offset display, kHz
    std::uint8_t dupPlus = 0, dupMinus = 0;
    std::array<int, 4> dupOffsetHz{0, 0, 0, 0};  // HF, 50, 144, 430 MHz ranges
    int currentBand = -1;
    int bandTrackingOn = 0;
    int sMeter = 0;
    std::uint8_t rigTransmitting = 0;
    int rfPowerLevel = 0, afGainLevel = 0, squelchLevel = 0, rfGainLevel = 0;  // percent
    int pbtInnerLevel = 128, pbtOuterLevel = 128;                              // 0..255
    int notch1Position = 0, notch2Position = 0;                                // 0..255
    int filterWidthHz = 0;
    int agcTimeConstant = 0;                     // 0..15
    int speechLevel = 0, nbLevel = 0, nbWidth = 0;  // percent
    int nrLevel = 0;                             // 0..15
    int settingReply = 0;                        // kHz, duplex offset items; -1 = none
    int settingReplyItem = 0;                    // the item (55..58) settingReply came from
    std::array<std::uint8_t, kMemoryReplySize> memoryReplySlot{};  // last 1A 00 answer
    std::uint64_t memoryReplySettled = 0;  // its AnswerAge::settledBefore
    std::array<std::uint8_t, kBandStackSize> bandStackSlot{};       // last 1A 01 answer
    std::array<std::uint8_t, 1 + kKeyerTextSize + 1> keyerReplySlot{};  // number, text, zero
    int clockYear = 0;
    int indicatorPhase = 0;

    // --- configuration and program state ---
    int rigModel = -1;        // Setup\RTX; -1 until the settings are loaded
    int modesOfModel = 0;     // leading entries of modeNames the rig model offers
    // The Mode button's menu entries, in menu order (not CI-V codes), the last one empty; they
    // also fill the mode lists of the split, scanner and skeds pages and the compact window.
    QStringList modeNames;
    // The same without the empty entry (rebuilt when the settings are loaded).
    QStringList modeNamesOffered;
    QString callSign;
    std::uint8_t rigAddress = 0x70;  // Setup\Indirizzo
    int sMeterOffset = 0;            // S-Meter\Inferiore
    int sMeterDivisor = 15;          // S-Meter\Divisore
    int startingUp = 1;
    std::uint8_t miniActive = 0;
    int otherVfoFilter = -1;
    int tempMemoryNumber = 99;  // -1 when Setup\UseMemTemp is off
    int tempMemoryBank = 5;
    int replyWaitMs = 0;
    // How long Split's visit keeps the radio on the other VFO: the reply wait; longer for automatic
    // runs that act while it lasts (VYX_TEST_VISIT_MS, app/main.cpp), which keeps a split preset's
    // and a sked's visit there as long.
    int visitStayMs = 0;
    int idlePeriodMs = 0;

    // --- link and polling switches ---
    std::uint8_t pollingOn = 0;
    bool fullPolling = true;  // the Polling button: full polling with groups, or light polling
    int pollHoldOff = 0;
    std::uint8_t readingAll = 0;
    std::uint8_t tuning = 0;
    std::uint8_t levelSending = 0;
    std::uint8_t linkTestRunning = 1;
    std::uint8_t closing = 0;
    std::uint8_t offline = 0;
    std::uint8_t shuttingDown = 0;

    // The rig model that decides how frames are read: a Setup\RTX outside 0..2 counts as OTHER.
    int effectiveRigModel() const;
    // Sets modesOfModel for the rig model (9 without DV, 10 with DV on the IC-7100) and returns
    // the mode names the model does not offer, last first, for removal from the other windows'
    // mode lists.
    QStringList applyRigModel();
    // True for a CI-V mode code the rig model has (every mode of the list while no model is set).
    bool offersMode(int code) const;
    // The S-meter divisor in use: a stored value of 0 or less counts as 15.
    int effectiveSMeterDivisor() const;

    // --- values the scan thread reads ---
    bool squelchClosed() const;
    void setSquelchClosed(bool closed);
    QString sMeterText() const;
    void setSMeterText(const QString& text);
    // The main frequency display, in Hz; blank shows as a single blank (value 0).
    double mainFrequency() const;
    bool mainFrequencyBlank() const;
    void setMainFrequency(double hz);
    void blankMainFrequency();

private:
    mutable std::mutex mutex_;
    bool squelchClosed_ = false;
    QString sMeterText_;
    double mainFrequency_ = 0;
    bool mainFrequencyBlank_ = true;
};

}  // namespace vyx
