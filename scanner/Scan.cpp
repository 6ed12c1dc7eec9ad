/*
 * Drives the scanner tab page: it loads and saves the [Scanner] settings through its controls,
 * sets the radio up with command frames sent through the main dialog, and hands the running scan
 * to the scan thread with everything gathered in `params`. StartScan prepares the log file and
 * parameters, then branches to the memory or the programmed set-up, and both end in startThread.
 * OnStop stops the thread, waits for it while the UI keeps running, and finishRun ends the run's
 * recording, log file and radio scan. While scanStopped is set, the Stop button acts as Resume and
 * calls StartScan(true), which skips the set-up a fresh start sends. When the thread ends on its
 * own, it reports back through a queued call on the page's thread.
 */
#include "scanner/Scan.h"

#include "app/Conversions.h"
#include "controls/SmallDialogs.h"
#include "controls/ButtonST.h"
#include "controls/ColourScheme.h"
#include "controls/NumEdit.h"
#include "integration/MainDialogHost.h"
#include "platform/WinTypes.h"
#include "scanner/DlgLogSQL.h"
#include "scanner/ScanFrEScluse.h"
#include "scanner/ScanHost.h"
#include "scanner/ScanPreset.h"
#include "shared/DataFiles.h"
#include "shared/Ini.h"
#include "shared/SettingKeys.h"
#include "shared/Language.h"
#include "shared/PumpWait.h"
#include "shared/ToolTipLoc.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>

#include <cmath>

CScan* g_pScan = nullptr;

using namespace vyx;

namespace {
const QString kSection = QStringLiteral("Scanner");

// The log file of a run, appended to line by line by the scan thread.
class FileLogSink : public vyx::ScanLogSink {
public:
    // Holds only a reference, so the QFile must outlive the sink; StartScan and finishRun drop the
    // sink before the file.
    explicit FileLogSink(QFile& file) : file_(file) {}
    bool AppendLine(const QByteArray& line) override {
        // A line counts as appended only if every byte was written and the flush succeeded; a
        // short write or a failed flush returns false.
        return file_.write(line) == line.size() && file_.flush();
    }

private:
    QFile& file_;
};
}  // namespace

CScan::CScan(QWidget* parent) : CTabPageSSL(kTemplateId, parent)
{
    vyx::registerProgramControls();
    // Whatever thread calls this, the queued invoke runs onRunEndedByItself on the page's own
    // thread, and Qt drops the call if the page has been destroyed by then.
    scanThread.onEndedByItself = [this] {
        QMetaObject::invokeMethod(this, [this] { onRunEndedByItself(); }, Qt::QueuedConnection);
    };
}

CScan::~CScan()
{
    // Ends a scan that is still running, including the radio's scan, before the thread object is
    // released.
    OnDestroy();
    scanThread.Release();
}

// ---- controls ---------------------------------------------------------------------------------

bool CScan::isTicked(int id) const
{
    // Lamp buttons keep their own check state, so they are asked first; other buttons fall back to
    // the Qt check state, and a missing control reads as unticked.
    if (auto* st = DlgItem<CButtonST>(id))
        return st->GetCheck() != 0;
    auto* b = DlgItem<QAbstractButton>(id);
    return b && b->isChecked();
}

void CScan::setTicked(int id, bool on)
{
    if (auto* st = DlgItem<CButtonST>(id)) {
        st->SetCheck(on ? 1 : 0);
        return;
    }
    if (auto* b = DlgItem<QAbstractButton>(id))
        b->setChecked(on);
}

double CScan::numberOf(int id) const
{
    auto* e = DlgItem<CNumEdit>(id);
    // A missing edit reads as 0.
    return e ? e->GetValue() : 0.0;
}

void CScan::setNumber(int id, double value)
{
    if (auto* e = DlgItem<CNumEdit>(id))
        e->SetValue(value);
}

void CScan::selectByPrefix(int id, const QString& text)
{
    auto* combo = DlgItem<QComboBox>(id);
    if (!combo)
        return;
    // Starts from the first item, or from none if the list is empty, so an empty or unmatched text
    // leaves index 0; otherwise the first case-insensitive prefix match wins (for example, "FM"
    // selects the first item beginning with "fm").
    combo->setCurrentIndex(combo->count() ? 0 : -1);
    if (text.isEmpty())
        return;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return;
        }
}

int CScan::comboIndex(int id) const
{
    auto* combo = DlgItem<QComboBox>(id);
    // A combo with no selection (-1) reads as 0, so callers that send index + 1 to the radio never
    // send 0.
    return combo ? std::max(0, combo->currentIndex()) : 0;
}

QString CScan::comboText(int id) const
{
    auto* combo = DlgItem<QComboBox>(id);
    return combo ? combo->currentText() : QString();
}

void CScan::setStopCaption(int textId, int tooltipId)
{
    // Nothing changes if the page has no Stop button.
    if (QWidget* stop = GetDlgItem(kStopId)) {
        SetDlgItemText(kStopId, theLanguage().GetText(textId));
        ToolTip().AddTool(stop, tooltipId);
    }
}

// ---- initialisation and settings -----------------------------------------------------------------

bool CScan::OnInitDialog()
{
    // Frameless lamp buttons: the check buttons lit while ticked, the push buttons under the
    // mouse (Fr. Exc.'s picture is set by LoadExcluded).
    for (int id : {kScanMemoryId, kLogId, kRecordId})
        if (auto* b = DlgItem<CButtonST>(id)) {
            b->SetCheckBox(true);
            vyx::SetButtonBitmaps(b, 220, 219);
        }
    for (int id : {kStartId, kStopId, kViewLogId, kPresetId})
        vyx::SetButtonBitmaps(DlgItem<CButtonST>(id), 222, 221);
    for (int id : {kScanMemoryId, kLogId, kRecordId, kStartId, kStopId, kViewLogId, kPresetId, kExcludedId})
        if (auto* b = DlgItem<CButtonST>(id)) {
            b->SetHandCursor(true);
            b->DrawBorder(false);
        }
    if (auto* p1 = DlgItem<CNumEdit>(kPause1Id))
        p1->SetFormat(0, 0, 0, 1, 9, 1, 1, 0);
    if (auto* modes = DlgItem<QComboBox>(kModeListId)) {
        modes->clear();
        // The mode names come from the main dialog; without one, the list stays empty.
        if (mainDialog)
            modes->addItems(mainDialog->modeNames());
    }
    if (mainDialog) {
        const CIni& ini = mainDialog->ini();
        setNumber(kStartFreqId, ini.GetInt(kSection, QStringLiteral("FrStart"), 0));
        setNumber(kEndFreqId, ini.GetInt(kSection, QStringLiteral("FrStop"), 0));
        setNumber(kPause1Id, ini.GetInt(kSection, QStringLiteral("PausaSQL1"), 0));
        // Pause 2 is never read below 0, while pause 1 may be negative; SaveSettings clamps them
        // the same way (pause 1 to ±86400, pause 2 to 0..86400).
        setNumber(kPause2Id, std::max(0, ini.GetInt(kSection, QStringLiteral("PausaSQL2"), 0)));
        if (auto* f = DlgItem<QComboBox>(kFilterId))
            f->setCurrentIndex(std::clamp(ini.GetInt(kSection, QStringLiteral("Filtro"), 0) - 1, 0, 2));
        setTicked(kScanMemoryId, ini.GetInt(kSection, QStringLiteral("Memorie"), 0) != 0);
        setTicked(kOnlySelectedId, ini.GetInt(kSection, QStringLiteral("SoloSel"), 1) != 0);
        setTicked(kLogId, ini.GetInt(kSection, QStringLiteral("Log"), 1) != 0);
        setTicked(kRecordId, ini.GetInt(kSection, QStringLiteral("Record"), 1) != 0);
        selectByPrefix(kStepId, ini.GetString(kSection, QStringLiteral("Step"), QStringLiteral("5 KHz")));
        selectByPrefix(kModeListId, ini.GetString(kSection, QStringLiteral("Modo"), QStringLiteral("FM")));
        // Clamps a stored index to the combo's items, so an out-of-range value lands on the first
        // or last item.
        auto setIndex = [&](int id, int index) {
            if (auto* c = DlgItem<QComboBox>(id))
                c->setCurrentIndex(std::clamp(index, 0, std::max(0, int(c->count()) - 1)));
        };
        setIndex(kSpeedId, ini.GetInt(kSection, QStringLiteral("Speed"), 0));
        setIndex(kMinSigId, ini.GetInt(kSection, QStringLiteral("MinSig"), 0));
        if (auto* bank = DlgItem<QComboBox>(kBankId)) {
            bank->clear();
            // Five blank items exist only so the stored MemBanco index can be selected;
            // OnScanMemory then relabels them and keeps that index.
            for (int i = 0; i < 5; ++i)
                bank->addItem(QString());
            setIndex(kBankId, ini.GetInt(kSection, QStringLiteral("MemBanco"), 0));
        }
    }
    LoadExcluded();
    // Record needs Log, the same rule OnLogClicked and OnRecordClicked keep.
    if (!isTicked(kLogId))
        setTicked(kRecordId, false);

    onCommand(kStartId, [this] { OnStart(); });
    onCommand(kStopId, [this] { OnStop(); });
    onCommand(kScanMemoryId, [this] { OnScanMemory(); });
    onCommand(kLogId, [this] { OnLogClicked(); });
    onCommand(kRecordId, [this] { OnRecordClicked(); });
    onCommand(kPresetId, [this] { OnPreset(); });
    onCommand(kExcludedId, [this] { OnExcluded(); });
    onCommand(kViewLogId, [this] { OnViewLog(); });
    // Labels the banks and sets which controls are enabled for the memory tick just loaded.
    OnScanMemory();
    // Set last: until now SaveSettings returns without writing, so half-loaded controls can never
    // overwrite the ini.
    initialised_ = true;
    return true;
}

void CScan::SaveSettings()
{
    if (!mainDialog || !initialised_)
        return;
    CIni& ini = mainDialog->ini();
    ini.WriteInt(kSection, QStringLiteral("FrStart"), int(numberOf(kStartFreqId)));
    ini.WriteInt(kSection, QStringLiteral("FrStop"), int(numberOf(kEndFreqId)));
    // Mode and step text are written only when their combos exist, so a missing control does not
    // blank the stored value.
    if (DlgItem<QComboBox>(kModeListId))
        ini.WriteString(kSection, QStringLiteral("Modo"), comboText(kModeListId));
    if (DlgItem<QComboBox>(kStepId))
        ini.WriteString(kSection, QStringLiteral("Step"), comboText(kStepId));
    ini.WriteInt(kSection, QStringLiteral("Filtro"), comboIndex(kFilterId) + 1);
    ini.WriteInt(kSection, QStringLiteral("Memorie"), isTicked(kScanMemoryId) ? 1 : 0);
    ini.WriteInt(kSection, QStringLiteral("Speed"), comboIndex(kSpeedId));
    ini.WriteInt(kSection, QStringLiteral("MemBanco"), comboIndex(kBankId));
    // Clamped before the cast to int so a huge edit value cannot overflow the conversion.
    ini.WriteInt(kSection, QStringLiteral("PausaSQL1"), int(std::clamp(numberOf(kPause1Id), -86400.0, 86400.0)));
    ini.WriteInt(kSection, QStringLiteral("PausaSQL2"), int(std::clamp(numberOf(kPause2Id), 0.0, 86400.0)));
    ini.WriteInt(kSection, QStringLiteral("SoloSel"), isTicked(kOnlySelectedId) ? 1 : 0);
    ini.WriteInt(kSection, QStringLiteral("Log"), isTicked(kLogId) ? 1 : 0);
    ini.WriteInt(kSection, QStringLiteral("Record"), isTicked(kRecordId) ? 1 : 0);
    ini.WriteInt(kSection, QStringLiteral("MinSig"), comboIndex(kMinSigId));
}

void CScan::LoadExcluded()
{
    excludedActive_ = false;
    for (int i = 0; i < 5; ++i) {
        // Keys ExcFr1 to ExcFr5; without a main dialog, all five become 0, and any value above 0
        // marks the list active.
        const int hz = mainDialog ? mainDialog->ini().GetInt(kSection, QStringLiteral("ExcFr%1").arg(i + 1), 0) : 0;
        params.excluded[std::size_t(i)] = hz;
        excludedActive_ = excludedActive_ || hz > 0;
    }
    // The button shows while frequencies are ignored.
    vyx::SetButtonBitmaps(DlgItem<CButtonST>(kExcludedId), 222, excludedActive_ ? 325 : 221);
}

// ---- buttons ------------------------------------------------------------------------------------

void CScan::OnScanMemory()
{
    if (auto* bank = DlgItem<QComboBox>(kBankId)) {
        // The current bank is kept across the relabel; the items read "A -> name" through "E ->
        // name", and item i shows BankName(i + 1).
        const int kept = std::max(0, bank->currentIndex());
        bank->clear();
        for (int i = 0; i < 5; ++i)
            bank->addItem(QStringLiteral("%1 -> %2")
                              .arg(QChar(QLatin1Char(char('A' + i))))
                              .arg(scanHost ? scanHost->BankName(i + 1) : QString()));
        bank->setCurrentIndex(kept);
    }
    const bool memory = isTicked(kScanMemoryId);
    // A memory scan uses the bank, not the frequency range, so the range, mode, filter, step and
    // preset controls are disabled, and Only Selected and the bank list are enabled; a programmed
    // scan is the reverse.
    for (int id : {kStartFreqId, kEndFreqId, kModeListId, kFilterId, kStepId, kPresetId})
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(!memory);
    for (int id : {kOnlySelectedId, kBankId})
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(memory);
}

void CScan::OnLogClicked()
{
    if (!isTicked(kLogId))
        setTicked(kRecordId, false);
}

void CScan::OnRecordClicked()
{
    if (isTicked(kRecordId))
        setTicked(kLogId, true);
}

void CScan::OnPreset()
{
    CScanPreset dlg(this);
    dlg.mainDialog = mainDialog;
    // Fields change only when the dialog returned 1 and a preset was chosen; the filter is matched
    // by prefix like the step and the mode.
    if (dlg.DoModal() != 1 || !dlg.chosen)
        return;
    setNumber(kStartFreqId, dlg.chosenStart);
    setNumber(kEndFreqId, dlg.chosenEnd);
    selectByPrefix(kStepId, dlg.chosenStep);
    selectByPrefix(kModeListId, dlg.chosenMode);
    selectByPrefix(kFilterId, dlg.chosenFilter);
}

void CScan::OnExcluded()
{
    CScanFrEScluse dlg(this);
    dlg.mainDialog = mainDialog;
    dlg.DoModal();
    LoadExcluded();  // a running scan sees the new values at its next stop
}

void CScan::OnViewLog()
{
    CDlgLogSQL dlg(this);
    dlg.mainDialog = mainDialog;
    dlg.scanHost = scanHost;
    dlg.logPath = logFilePath;
    dlg.recordingFolder = recordingFolder;
    dlg.DoModal();
}

void CScan::OnStart() { StartScan(false); }

void CScan::EnableControls(bool enable)
{
    for (int id : {kStartId, kViewLogId, kRecordId, kLogId, kPause1Id, kPause2Id, kMinSigId})
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(enable);
    if (QWidget* stop = GetDlgItem(kStopId))
        stop->setEnabled(scanStopped ? enable : !enable);
    // Every enable or disable also saves the settings, so a start or stop stores the current
    // controls.
    SaveSettings();
}

// ---- starting ---------------------------------------------------------------------------------

void CScan::send(std::uint8_t cmd, std::uint8_t sub, const std::vector<std::uint8_t>& data, bool wait)
{
    if (!mainDialog)
        return;
    // The payload goes into a zeroed 255-byte buffer; longer data is cut off at 255 bytes, and
    // empty data is passed as a null pointer.
    std::uint8_t buffer[255] = {};
    std::copy(data.begin(), data.begin() + std::min<std::size_t>(data.size(), sizeof buffer), buffer);
    mainDialog->SendCommand(cmd, sub, data.empty() ? nullptr : buffer, wait);
}

bool CScan::StartScan(bool resume)
{
    // Both hosts are needed for any start; without them, the buttons are left untouched and the
    // call reports failure.
    if (!mainDialog || !scanHost)
        return false;
    // The set-up's frames and waits, then the scan: nothing another program asks for comes in
    // between.
    const vyx::HoldScope starting;
    // An earlier run that is still finishing ends first.
    if (scanThread.HasThread()) {
        scanThread.Stop();
        waitForThread();
        // If the wait gave up while the thread still exists, nothing starts.
        if (scanThread.HasThread())
            return false;
    }
    // Start and Resume cannot be pressed again while the start's waits let the UI run.
    for (int id : {kStartId, kStopId})
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(false);

    params.pause1Ms = vyx::ScanPauseMs(numberOf(kPause1Id), true);
    params.pause2Ms = vyx::ScanPauseMs(numberOf(kPause2Id), false);
    setStopCaption(1328, 1024);
    // Cleared before startThread's EnableControls(false), so the Stop button ends up enabled.
    scanStopped = false;

    // The sink goes before the file it refers to.
    logSink_.reset();
    logFile_.reset();
    if (isTicked(kLogId)) {
        auto file = std::make_unique<QFile>(logFilePath);
        if (file->open(QIODevice::WriteOnly | QIODevice::Append)) {
            logFile_ = std::move(file);
            logSink_ = std::make_unique<FileLogSink>(*logFile_);
        } else {
            // Opening the log failed: the user is told, and Log is unticked, so this run has logOn
            // false and no sink.
            vyx::tellSaveFailed(theLanguage().GetText(145));
            setTicked(kLogId, false);
        }
    }
    params.logOn = isTicked(kLogId);
    params.logFile = logSink_.get();
    params.recordOn = isTicked(kRecordId);
    params.recordingFolder = recordingFolder;
    params.minSignal = comboIndex(kMinSigId);
    // State left over from an earlier run is cleared: the saved Rec SQL box, the run's recording
    // name and the write-failure flag.
    params.savedRecSqlCheck.reset();
    params.activeRecording.clear();
    params.logWriteFailed = false;
    // The reply wait is at least 1 ms. A scanner time above 0 sets the period; 0 or below uses the
    // reply wait, so a scanner time of 0 with a reply wait of 50 gives periodMs 50.
    params.replyWaitMs = std::max(1, scanHost->ReplyWaitMs());
    const int scannerTime = vyx::setting::read(mainDialog->ini(), vyx::setting::kScannerTime);
    params.periodMs = scannerTime > 0 ? scannerTime : params.replyWaitMs;
    params.utcOffsetHours = mainDialog->utcOffsetHours();
    params.recordErrorFormat = theLanguage().GetText(1286);
    // Read again so the run starts with the excluded frequencies as they now stand in the ini.
    LoadExcluded();

    send(0x1A, 0x05, {0x00, 0x71, std::uint8_t(comboIndex(kSpeedId))}, true);
    send(0x0E, params.pause1Ms == -1000 ? 0xD3 : 0xD0, {}, true);

    const bool started = isTicked(kScanMemoryId) ? StartMemoryScan(resume) : StartProgrammedScan(resume);
    if (!started) {
        // Nothing runs: the log file goes back and the buttons are as before the start.
        logSink_.reset();
        logFile_.reset();
        params.logFile = nullptr;
        // Start was disabled above, so a refused start must enable it again.
        if (QWidget* w = GetDlgItem(kStartId))
            w->setEnabled(true);
        if (QWidget* w = GetDlgItem(kStopId))
            w->setEnabled(false);
    }
    return started;
}

bool CScan::startThread()
{
    auto* rig = &scanHost->PrepareScanRig();
    // Created once and reused by every later run.
    if (!uiRecorder_)
        uiRecorder_ = std::make_unique<vyx::UiScanRecorder>(scanHost->ScanRecorderOnUi(), this);
    // An injected clock takes precedence over the page's own clock.
    scanThread.Configure(rig, scanClock ? scanClock : &clock_, uiRecorder_.get());
    // On failure, the buttons are left as they are; StartScan's failure branch restores them.
    if (!scanThread.StartScan(&params))
        return false;
    EnableControls(false);
    return true;
}

bool CScan::StartMemoryScan(bool resume)
{
    // A resume keeps the radio's current memory mode and bank; only a fresh start sends them,
    // clears both VFO buttons and selects bank index + 1 (bank A sends 1).
    if (!resume) {
        send(0x08, 0xFD, {}, false);  // memory mode
        mainDialog->setVfoButtonChecked(0, false);
        mainDialog->setVfoButtonChecked(1, false);
        mainDialog->setCurrentVfo(249);
        send(0x08, 0xA0, {std::uint8_t(comboIndex(kBankId) + 1)}, false);
    }
    params.scanCommand = isTicked(kOnlySelectedId) ? 0x23 : 0x22;
    // Registered in the end ledger before the scan command, so the radio is told to stop even if
    // the program ends right after it.
    radioScans();
    send(0x0E, params.scanCommand, {}, false);
    return startThread();
}

bool CScan::limitsError(int start, int end)
{
    // Shows the message, moves focus to the field at fault and returns true on the first failing
    // check. For example, with limits 100 and 2000, a start of 50 fails on the start field, and a
    // start and end of 500 fails because the end must exceed the start.
    const int lower = int(mainDialog->freqLowerLimit());
    const int upper = int(mainDialog->freqUpperLimit());
    auto fail = [&](int message, int focusId, bool withLimits) {
        const QString text = withLimits ? theLanguage().FormatId(message, lower, upper) : theLanguage().GetText(message);
        theLanguage().MessageBoxText(text, MB_OK | MB_ICONERROR);
        if (QWidget* w = GetDlgItem(focusId))
            w->setFocus();
        return true;
    };
    if (start < lower || start > upper)
        return fail(107, kStartFreqId, true);
    if (end < lower || end > upper)
        return fail(108, kEndFreqId, true);
    if (end <= start)
        return fail(1139, kStartFreqId, false);
    return false;
}

bool CScan::StartProgrammedScan(bool resume)
{
    // PumpWait runs the event loop, where the page may be destroyed; `wait` is false once the pump
    // says to stop or the page is gone, and the start is then abandoned.
    QPointer<CScan> alive(this);
    auto wait = [&](int ms) { return mainDialog->PumpWait(ms) && alive; };
    if (!resume) {
        const int start = int(numberOf(kStartFreqId));
        const int end = int(numberOf(kEndFreqId));
        // A refused start sends nothing more; the main window polls the radio again.
        if (limitsError(start, end)) {
            scanHost->EnablePolling(true);
            return false;
        }
        send(0x08, 0xA0, {0x01}, false);
        // A 47-byte memory frame. `fill` writes the memory number as four BCD digits into bytes 1
        // and 2, so 101 gives 0x01 0x01 and 100 gives 0x01 0x00. It writes the same frequency,
        // mode, filter and tone set at offsets 4 and 21.
        std::vector<std::uint8_t> block(47, 0);
        const int lower = int(mainDialog->freqLowerLimit());
        const int upper = int(mainDialog->freqUpperLimit());
        const std::uint8_t mode = std::uint8_t(vyx::ModeNameToCode(comboText(kModeListId)));
        const std::uint8_t filter = std::uint8_t(comboIndex(kFilterId) + 1);
        std::uint8_t tone[3] = {}, tsql[3] = {}, dtcs[3] = {};
        vyx::ToneTextToBcd(scanHost->ToneFieldText(0), tone);
        vyx::ToneTextToBcd(scanHost->ToneFieldText(1), tsql);
        vyx::DtcsTextToBcd(scanHost->ToneFieldText(2), dtcs);
        auto fill = [&](int number, int hz) {
            block[0] = 0x01;
            block[1] = std::uint8_t(((number / 1000) % 10) << 4 | ((number / 100) % 10));
            block[2] = std::uint8_t(((number / 10) % 10) << 4 | (number % 10));
            for (int base : {4, 21}) {
                vyx::FrequencyToBcd(hz, block.data() + base, lower, upper);
                block[std::size_t(base + 5)] = mode;
                block[std::size_t(base + 6)] = filter;  // 1..3 is its own BCD
                std::copy(tone, tone + 3, block.begin() + base + 8);
                std::copy(tsql, tsql + 3, block.begin() + base + 11);
                std::copy(dtcs, dtcs + 3, block.begin() + base + 14);
            }
        };
        // The start edge goes into memory 100 and the end edge into memory 101, each frame sent
        // twice.
        fill(100, start);
        send(0x1A, 0x00, block, false);
        send(0x1A, 0x00, block, false);
        fill(101, end);
        send(0x1A, 0x00, block, false);
        send(0x1A, 0x00, block, false);
        // The VFO the scan runs on.
        if (mainDialog->currentVfo() == 249 || mainDialog->vfoButtonChecked(0) || mainDialog->vfoButtonChecked(1))
            mainDialog->OnVfoA();
        else if (scanHost->VfoInUse() == 1)
            mainDialog->OnVfoB();
        else
            mainDialog->OnVfoA();
        // Each radio step is followed by 200 ms of pumping; if the program is closing or the page
        // is gone, the start stops there.
        if (!wait(200))
            return false;
        mainDialog->setMainFrequency(start);
        mainDialog->OnFrequencyEntered();
        if (!wait(200))
            return false;
    }
    // The step's combo index is sent directly as the sub-command.
    send(0x10, std::uint8_t(comboIndex(kStepId)), {}, false);
    if (!wait(200))
        return false;
    mainDialog->SetMode(std::uint8_t(vyx::ModeNameToCode(comboText(kModeListId))));
    if (!wait(200))
        return false;
    mainDialog->setFilterNumber(0);
    mainDialog->SetFilter(comboIndex(kFilterId) + 1);
    if (!wait(200))
        return false;
    // Recorded in params for the scan thread before the same command is sent to the radio.
    params.scanCommand = 0x02;
    radioScans();
    send(0x0E, 0x02, {}, false);
    return startThread();
}

// ---- stopping ---------------------------------------------------------------------------------

void CScan::waitForThread()
{
    // The thread ends at its next step; its recorder calls are handled while the page waits.
    QElapsedTimer t;
    t.start();
    while (scanThread.HasThread()) {
        // Without a main dialog there is nothing to pump, so the loop goes straight to the forced
        // stop.
        const bool goingOn = mainDialog ? mainDialog->PumpWait(5) : false;
        if (!goingOn || t.elapsed() > 10000) {
            // The program is closing (or the thread does not end): release its recorder call;
            // the thread object joins it.
            if (uiRecorder_)
                uiRecorder_->stop();
            // The base class's stop is called directly, past CScanGest's own Stop.
            scanThread.CThread::Stop(true);
            break;
        }
    }
}

void CScan::finishRun(bool waitForRadio)
{
    if (scanHost) {
        vyx::ScanRecorder& recorder = scanHost->ScanRecorderOnUi();
        // Only the recording the scan began is stopped; the user's or a sked's goes on.
        if (!params.activeRecording.isEmpty()) {
            recorder.StopRecording(params.activeRecording, params.recordingFolder);
            params.activeRecording.clear();
        }
        if (params.savedRecSqlCheck) {
            recorder.SetRecSqlChecked(*params.savedRecSqlCheck);
            params.savedRecSqlCheck.reset();
        }
    }
    // The pointer in params is cleared before the sink is destroyed, so params never points at a
    // freed sink.
    params.logFile = nullptr;
    logSink_.reset();
    logFile_.reset();
    // Only OnDestroy waits for the radio's reply to this stop; OnStop sends it without waiting.
    send(0x0E, 0x00, {}, waitForRadio);
    // The stop is queued: the end ledger lets go of the scan once it is out.
    scanChange_.reset(mainDialog ? mainDialog->LastQueuedSequence() : 0);
}

void CScan::radioScans()
{
    // However the program ends while the radio scans, the radio stops scanning.
    if (scanChange_.id() == 0)
        scanChange_ = vyx::endledger::Scope(vyx::endledger::addRadio("the scan", {{0x0E, 0x00, {}}}));
}

void CScan::OnStop()
{
    // While stopped, the button reads Resume and restarts the scan without the fresh set-up.
    if (scanStopped) {
        StartScan(true);
        return;
    }
    // The thread's end, the radio's stop and the re-read: nothing another program asks for comes
    // in between.
    const vyx::HoldScope stopping;
    if (scanThread.HasThread()) {
        scanThread.Stop();
        waitForThread();
    }
    // Runs even with no thread, so the radio is still told to stop scanning.
    finishRun(false);
    setStopCaption(1410, 1028);
    scanStopped = true;
    QPointer<CScan> alive(this);
    // A false pump means the program is closing; the page may also have been destroyed during the
    // pump, which `alive` catches.
    if (mainDialog && !mainDialog->PumpWait(100))
        return;
    if (!alive)
        return;
    // With scanStopped now set, this enables Resume along with the other controls; the main window
    // then resyncs and polls the radio again.
    EnableControls(true);
    if (mainDialog)
        mainDialog->Resync();
    if (scanHost)
        scanHost->EnablePolling(true);
}

void CScan::onRunEndedByItself()
{
    // Only a run that ended because its log write failed is handled here, and only if Stop has not
    // already run; any other self-ended run leaves the page as it is.
    if (!params.logWriteFailed || scanStopped)
        return;
    waitForThread();
    vyx::tellSaveFailed(theLanguage().GetText(174));
    // Checked again because the wait and the message let the UI run, and Stop may have been
    // pressed meanwhile.
    if (!scanStopped)
        OnStop();
}

void CScan::OnDestroy()
{
    // Without a thread, nothing is sent, not even the radio's stop.
    if (!scanThread.HasThread())
        return;
    const vyx::HoldScope stopping;
    scanThread.Stop();
    waitForThread();
    // Waits for the radio's reply to the stop, and leaves the caption and the controls unchanged.
    finishRun(true);
    scanStopped = true;
}
