#pragma once
// Test doubles for the rig logic's two interfaces: a panel that writes down everything it is
// told, one line per call, and a link that writes down every command queued.
#include "mainwindow/RigPanel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <ostream>

// Readable failure messages for the texts the tests compare.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "{";
    for (int i = 0; i < l.size(); ++i) *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
    *os << "}";
}

namespace vyxtest {

inline const char* windowName(vyx::RigWindow w) {
    switch (w) {
    case vyx::RigWindow::Main: return "Main";
    case vyx::RigWindow::SettingDialog: return "Setting";
    case vyx::RigWindow::SetModePage: return "SetMode";
    case vyx::RigWindow::PttWindow: return "Ptt";
    }
    return "?";
}

class RecordingPanel : public vyx::RigPanel {
public:
    QStringList events;
    bool settingOpen = false;
    bool cwOpen = false;
    bool pttInitialised = false;
    bool recorderFollows = false;
    vyx::MemoryPageSelection page;

    void log(const QString& s) { events << s; }
    QString w(vyx::RigWindow win) const { return QString::fromLatin1(windowName(win)); }

    bool isOpen(vyx::RigWindow win) const override {
        return win == vyx::RigWindow::SettingDialog ? settingOpen
                                                    : win == vyx::RigWindow::Main || win == vyx::RigWindow::SetModePage;
    }
    void setText(vyx::RigWindow win, int id, const QString& t) override {
        log(QStringLiteral("text %1 %2 '%3'").arg(w(win)).arg(id).arg(t));
    }
    void setValue(vyx::RigWindow win, int id, double v) override {
        log(QStringLiteral("value %1 %2 %3").arg(w(win)).arg(id).arg(v, 0, 'g', 12));
    }
    void setChecked(vyx::RigWindow win, int id, bool on) override {
        log(QStringLiteral("check %1 %2 %3").arg(w(win)).arg(id).arg(on ? 1 : 0));
    }
    void setSlider(vyx::RigWindow win, int id, int pos) override {
        log(QStringLiteral("slider %1 %2 %3").arg(w(win)).arg(id).arg(pos));
    }
    void selectEntry(vyx::RigWindow win, int id, int entry) override {
        log(QStringLiteral("entry %1 %2 %3").arg(w(win)).arg(id).arg(entry));
    }
    void setVisible(vyx::RigWindow win, int id, bool on) override {
        log(QStringLiteral("visible %1 %2 %3").arg(w(win)).arg(id).arg(on ? 1 : 0));
    }
    void showMeter(int meter, int value) override { log(QStringLiteral("meter %1 %2").arg(meter).arg(value)); }
    void showLinkIndicators(int phase) override { log(QStringLiteral("indicators %1").arg(phase)); }
    void setBusy(bool on) override { log(QStringLiteral("busy %1").arg(on ? 1 : 0)); }
    void showFilter(int f) override { log(QStringLiteral("showFilter %1").arg(f)); }
    void showFilterWidth(int hz) override { log(QStringLiteral("showFilterWidth %1").arg(hz)); }
    int filterWidthToHz(int index) override { return index * 100; }
    void showPbt(int knob, int level) override { log(QStringLiteral("showPbt %1 %2").arg(knob).arg(level)); }
    void showFilterShape(int s) override { log(QStringLiteral("showFilterShape %1").arg(s)); }
    void showAgc(int s) override { log(QStringLiteral("showAgc %1").arg(s)); }
    void showAgcTimeConstant(int c) override { log(QStringLiteral("showAgcTimeConstant %1").arg(c)); }
    void modeChanged(std::uint8_t previous) override { log(QStringLiteral("modeChanged %1").arg(previous)); }
    void updateSubDisplayLabel() override { log(QStringLiteral("updateSubDisplayLabel")); }
    void trackBand() override { log(QStringLiteral("trackBand")); }
    void enableReverseButton() override { log(QStringLiteral("enableReverseButton")); }
    void showClockDate(int y, int m, int d) override { log(QStringLiteral("clockDate %1 %2 %3").arg(y).arg(m).arg(d)); }
    void showClockTime(int h, int m) override { log(QStringLiteral("clockTime %1 %2").arg(h).arg(m)); }
    void showClock2Enabled(bool on) override { log(QStringLiteral("clock2Enabled %1").arg(on ? 1 : 0)); }
    void showClock2Offset(int h, int m, bool neg) override {
        log(QStringLiteral("clock2Offset %1 %2 %3").arg(h).arg(m).arg(neg ? 1 : 0));
    }
    bool cwSettingsOpen() const override { return cwOpen; }
    void cwSettingReply(int item, int value) override { log(QStringLiteral("cw %1 %2").arg(item).arg(value)); }
    void cwKeyerMemory(int n, const QString& text) override { log(QStringLiteral("cwMemory %1 '%2'").arg(n).arg(text)); }
    bool pttWindowInitialised() const override { return pttInitialised; }
    void pttWindowTransmitting(bool on) override { log(QStringLiteral("ptt %1").arg(on ? 1 : 0)); }
    bool recorderFollowsSquelch() const override { return recorderFollows; }
    void recorderSquelch(bool open) override { log(QStringLiteral("recorder open=%1").arg(open ? 1 : 0)); }
    void notifyListeners(int code, int value) override { log(QStringLiteral("notify %1 %2").arg(code).arg(value)); }
    void ddeSetFrequency(double hz) override { log(QStringLiteral("dde freq %1").arg(hz, 0, 'g', 12)); }
    void ddeSetSMeter(const QString& t) override { log(QStringLiteral("dde smeter '%1'").arg(t)); }
    void ddeSetRadioState(bool tx) override { log(QStringLiteral("dde tx %1").arg(tx ? 1 : 0)); }
    vyx::MemoryPageSelection memoryPageSelection() const override { return page; }
    void writeSetting(const QString& section, const QString& key, int value) override {
        log(QStringLiteral("setting %1\\%2 %3").arg(section, key).arg(value));
    }
};

// Renders a queued command as "cmd sub" and its data bytes up to the last non-zero one among
// the first eight (the reads put FF after what they name).
inline QString renderCommand(std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* data) {
    QString s = QStringLiteral("%1 %2").arg(cmd, 2, 16, QLatin1Char('0')).arg(sub, 2, 16, QLatin1Char('0'));
    if (data) {
        int last = -1;
        for (int i = 0; i < 8; ++i)
            if (data[i]) last = i;
        for (int i = 0; i <= last; ++i) s += QStringLiteral(" %1").arg(data[i], 2, 16, QLatin1Char('0'));
    }
    return s.toUpper();
}

class RecordingLink : public vyx::RigLink {
public:
    QStringList sent;
    QList<int> waits;           // the longest time each wait was allowed to take
    bool closing = false;       // waits end at once, reporting the program is closing
    // Called for every queued command, for example to play the radio's answer.
    std::function<void(std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* data)> onSend;

    std::uint64_t splitDuplexSetCount = 0;  // the 0F settings sent

    void sendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool) override {
        if (cmd == 0x0F) ++splitDuplexSetCount;
        ++queuedCount;
        sent << renderCommand(cmd, sub, data);
        if (onSend) onSend(cmd, sub, data);
    }
    // The polling's reads are recorded among the others, and apart.
    QStringList polled;
    void sendPolling(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data) override {
        polled << renderCommand(cmd, sub, data);
        sendCommand(cmd, sub, data, false);
    }
    void pushReceived(const std::uint8_t* frame, int length) override {
        sent << QStringLiteral("push ") +
                    QByteArray(reinterpret_cast<const char*>(frame), length).toHex(' ').toUpper();
    }
    bool engineIdle() const override { return true; }
    std::uint64_t splitDuplexSets() const override { return splitDuplexSetCount; }
    // Nothing is numbered: every answer the test gives counts as come after what was sent. With
    // `numbered`, the frames are numbered as they are queued, and those up to `goneOutUpTo` have
    // gone out.
    bool numbered = false;
    std::uint64_t queuedCount = 0;
    std::uint64_t lastQueuedSequence() const override { return numbered ? queuedCount : 0; }
    std::uint64_t goneOutUpTo = UINT64_MAX;
    bool hasGoneOut(std::uint64_t sequence) const override { return sequence <= goneOutUpTo; }
    // Reads queued now wait apart (another program's read-back).
    bool apart = false;
    bool readsWaitApart() const override { return apart; }
    bool waitFor(int ms, const std::function<bool()>& done) override {
        waits << ms;
        if (done) done();
        return !closing;
    }
};

// "FE FE E0 70 03 FD" -> bytes.
inline QByteArray hexFrame(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

}  // namespace vyxtest
