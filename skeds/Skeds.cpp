#include "skeds/Skeds.h"

#include "app/Conversions.h"
#include "audio/AudioRecorder.h"
#include "integration/MainDialogHost.h"
#include "platform/ProgramFolder.h"
#include "shared/Ini.h"
#include "shared/Language.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>

#include <cstring>

CSkeds* g_pSkeds = nullptr;

namespace {
const QString kSection = QStringLiteral("Skeds");
constexpr unsigned MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_YESNO = 0x04, MB_DEFBUTTON2 = 0x100;
constexpr int IDYES = 6;
}  // namespace

bool CAttivaSkeds::CheckAbort()
{
    QCoreApplication::processEvents();
    const bool pressed = abortPressed;
    abortPressed = false;
    return pressed;
}

CSkeds::CSkeds(QWidget* parent) : CTabPageSSL(kTemplateId, parent) {}

bool CSkeds::OnInitDialog()
{
    for (int id : {1154, 1155})
        if (auto* modes = DlgItem<QComboBox>(id)) {
            modes->clear();
            if (mainDialog)
                modes->addItems(mainDialog->modeNames());
            modes->setCurrentIndex(modes->count() ? 0 : -1);
        }
    LoadSkeds();
    return true;
}

void CSkeds::LoadSkeds()
{
    entryList.clear();
    selected = -1;
    loadRefused_ = false;
    QFile file(filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        loadRefused_ = true;
        return;
    }
    while (!file.atEnd()) {
        QByteArray raw = file.readLine();
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        // A line without its separators (a blank line) is dropped; every other line is kept
        // as it stands, so nothing after it is lost when the skeds are written back.
        const QString line = QString::fromLatin1(raw);
        if (line.indexOf(QLatin1Char('~')) >= 0)
            entryList.append(line);
    }
    if (file.error() != QFile::NoError)
        loadRefused_ = true;
    entryList.sort();
    if (!entryList.isEmpty()) {
        const int current = mainDialog ? mainDialog->ini().GetInt(kSection, QStringLiteral("Corrente"), 0) : 0;
        selected = current >= 0 && current < entryList.size() ? current : 0;
    }
}

bool CSkeds::SaveSkeds()
{
    if (loadRefused_ || filePath.isEmpty())
        return false;
    QByteArray bytes;
    for (const QString& line : entryList)
        bytes += line.toLatin1() + "\r\n";
    QString error;
    if (!vyx::writeFileAtomically(filePath, bytes, &error)) {
        theLanguage().MessageBoxText(theLanguage().FormatMessageId(136, {error}), MB_ICONERROR);
        return false;
    }
    if (!entryList.isEmpty() && mainDialog)
        mainDialog->ini().WriteInt(kSection, QStringLiteral("Corrente"), selected);
    return true;
}

bool CSkeds::CheckSkeds(int utcMinute, const QString& utcStamp)
{
    if (utcMinute == lastMinute)
        return false;
    lastMinute = utcMinute;

    if (recRunning && recMinutesLeft != 0) {
        if (--recMinutesLeft == 0) {
            if (recorder)
                recorder->Record(false, QStringLiteral("AUTO"), QString());
            recRunning = false;
        }
    }
    if (utcStamp.isEmpty() || entryList.isEmpty())
        return false;
    // From the second entry on, wrapping round: of several skeds of one minute one fires.
    int found = -1;
    for (int k = 1; k <= entryList.size() && found < 0; ++k) {
        const int i = k % entryList.size();
        if (vyx::SkedStamp(entryList[i]).startsWith(utcStamp))
            found = i;
    }
    if (found < 0)
        return false;
    selected = found;
    vyx::SkedEntry sked;
    if (!vyx::ParseSked(entryList[found], &sked))
        return false;

    // The main window stays disabled while the countdown runs, and is enabled again however it
    // ends. The countdown is a window of its own so that it stays usable meanwhile.
    QWidget* owner = window();
    const bool disableOwner = owner && owner != this && owner->isEnabled();
    struct OwnerGuard {
        QWidget* w;
        bool on;
        ~OwnerGuard()
        {
            if (on && w)
                w->setEnabled(true);
        }
    } guard{owner, disableOwner};
    if (disableOwner)
        owner->setEnabled(false);
    CAttivaSkeds countdown;
    if (countdownSeconds > 0) {
        countdown.Create(CAttivaSkeds::kTemplateId, nullptr);
        countdown.show();
        QApplication::beep();
    }
    for (int n = countdownSeconds; n >= 1; --n) {
        countdown.SetDlgItemText(1096, theLanguage().FormatId(1173, n, sked.description));
        if (countdown.CheckAbort()) {
            const int answer = theLanguage().MessageBoxText(theLanguage().FormatId(1174, sked.description),
                                                            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
            if (answer == IDYES)
                return false;
        }
        if (mainDialog && !mainDialog->PumpWait(1000))
            continue;
    }
    countdown.hide();
    ActivateSked(sked);
    return true;
}

void CSkeds::ActivateSked(const vyx::SkedEntry& sked)
{
    if (!mainDialog)
        return;
    vyx::MainDialogHost& m = *mainDialog;
    const double lower = m.freqLowerLimit(), upper = m.freqUpperLimit();
    const auto outside = [&](double f) { return f < lower || f > upper; };
    const int lo = int(lower), hi = int(upper);
    if (outside(double(sked.freqA)) && outside(double(sked.freqB))) {
        theLanguage().MessageBoxText(theLanguage().FormatId(118, lo, hi), MB_ICONERROR);
        return;
    }
    if (sked.split && sked.freqA < lower) {
        theLanguage().MessageBoxText(theLanguage().FormatId(116, lo, hi), MB_ICONERROR);
        return;
    }
    if (sked.split && sked.freqB < lower) {
        theLanguage().MessageBoxText(theLanguage().FormatId(117, lo, hi), MB_ICONERROR);
        return;
    }
    std::uint8_t data[255];
    auto clear = [&data] { std::memset(data, 0, sizeof data); };
    auto setVfo = [&](int vfo, long long hz, const QString& mode, int filter) {
        m.SendCommand(0x07, vfo == 0 ? 0x00 : 0x01, nullptr, false);
        m.setVfoButtonChecked(1 - vfo, false);
        m.setVfoButtonChecked(vfo, true);
        if (m.currentVfo() != 249 && m.currentVfo() != vfo)
            m.copyMainToSecondDisplay();
        m.setCurrentVfo(vfo);
        m.setMainFrequency(double(hz));
        clear();
        // The sender takes the first of the five BCD bytes in the sub-command's place.
        if (m.MainFrequencyToBcd(data))
            m.SendCommand(0x05, data[0], data + 1, false);
        const int code = vyx::ModeNameToCode(mode);
        clear();
        data[0] = std::uint8_t(code == 6 ? 1 : std::clamp(filter, 1, 3));
        m.SendCommand(0x06, std::uint8_t(code), data, false);
    };
    if (lower < sked.freqB && sked.freqB < upper)
        setVfo(1, sked.freqB, sked.modeB, sked.filterB);
    else
        m.setVfoButtonChecked(1, false);
    if (lower < sked.freqA && sked.freqA < upper)
        setVfo(0, sked.freqA, sked.modeA, sked.filterA);
    else
        m.setVfoButtonChecked(0, false);

    m.setSplitButtonChecked(sked.split);
    m.SendCommand(0x0F, sked.split ? 0x01 : 0x00, nullptr, false);

    m.SendCommand(0x07, sked.vfoAActive ? 0x00 : 0x01, nullptr, false);
    m.setVfoButtonChecked(1, !sked.vfoAActive);
    m.setVfoButtonChecked(0, sked.vfoAActive);

    clear();
    data[0] = 0x00;
    data[1] = 0x44;
    data[2] = std::uint8_t(std::clamp(sked.powerOff, 0, 4));
    m.SendCommand(0x1A, 0x05, data, false);

    recMinutesLeft = 0;
    recRunning = false;
    if (sked.record == 1 || sked.record == 2) {
        recMinutesLeft = std::max(0, sked.recMinutes);
        recRunning = recMinutesLeft > 0;
        if (recorder) {
            recorder->setChecked(CAudioRecorder::kRecSqlId, sked.record == 2);
            recorder->Record(true, QStringLiteral("AUTO"), recorder->folder);
        }
    }
    m.Resync();
}
