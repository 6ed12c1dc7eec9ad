/*
 * Drives four voice keyer phrases on a tab page. Each phrase can be recorded to Frase<n>.wav in
 * the data folder, sent once, or looped with a pause between repetitions, all through the audio
 * recorder. A send or loop keys the PTT through the keyer host when there is one and polls every 5
 * ms until the key is reported on the air. It then plays the phrase and asks the recorder for a
 * PlaybackDoneEvent, while a guard timer sized from the playback length ends a run whose end never
 * arrives. The recording, transmitting and looping flags are shared by all four phrases, so every
 * other button is disabled while one runs. A 100 ms link watch ends the run when the host's link
 * drops and repeats the unkey once the link is back.
 */
#include "audio/AutoCQ.h"

#include "audio/AudioRecorder.h"
#include "controls/NumEdit.h"
#include "integration/CompanionControls.h"
#include "integration/MainDialogHost.h"
#include "platform/WinTypes.h"
#include "shared/Ini.h"
#include "shared/Language.h"
#include "shared/ToolTipLoc.h"

#include <QAbstractButton>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

CAutoCQ* g_pAutoCQ = nullptr;

namespace {
const QString kSection = QStringLiteral("AutoCQ");
constexpr int kDefaultPauses[4] = {5, 10, 15, 20};

// Returns milliseconds from a monotonic clock started on the first call; only differences between
// its values are used (the key wait and the pause after unkeying).
qint64 tickMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Puts n in place of %d in a language text, for example the phrase number or a recorder result
// code.
QString withNumber(int textId, int n)
{
    return theLanguage().GetText(textId).replace(QLatin1String("%d"), QString::number(n));
}
}  // namespace

CAutoCQ::CAutoCQ(QWidget* parent) : CTabPageSSL(kTemplateId, parent)
{
    vyx::registerCompanionControls();
    pauseTimer_.setSingleShot(true);
    pauseTimer_.setTimerType(Qt::PreciseTimer);
    connect(&pauseTimer_, &QTimer::timeout, this, [this] { onLoopPauseEnd(); });
    guardTimer_.setSingleShot(true);
    guardTimer_.setTimerType(Qt::PreciseTimer);
    connect(&guardTimer_, &QTimer::timeout, this, [this] {
        // A playback that still moves on (its start lagged) is given more time; one that
        // stands still should have ended long ago: the run ends as Stop.
        CAudioRecorder* r = rec();
        // The value is -1 when nothing is playing, and armGuard sets guardProgress_ to -1, so a
        // stopped playback never counts as progress. For example, if the first expiry reads 1200
        // ms the guard extends by 500 ms; if the next expiry still reads 1200 ms, the run ends.
        const qint64 progress = r && r->engine.state() == CWaveEngine::Playing ? r->engine.processedMs() : -1;
        if (progress > guardProgress_ && keyed_) {
            guardProgress_ = progress;
            guardTimer_.start(500);
            return;
        }
        // Ends whichever run is active; a loop sitting in its pause (not keyed) is left to the
        // pause timer.
        if (transmitting)
            endTransmit();
        else if (looping && keyed_)
            endLoop();
        else if (keyed_)
            SetPtt(false);
    });
    linkTimer_.setInterval(100);
    connect(&linkTimer_, &QTimer::timeout, this, [this] { onLinkWatch(); });
    // How often the key's way to the radio is looked at: the phrase follows it within this.
    keyTimer_.setInterval(5);
    keyTimer_.setTimerType(Qt::PreciseTimer);
    connect(&keyTimer_, &QTimer::timeout, this, [this] { onKeyLook(); });
}

CAutoCQ::~CAutoCQ()
{
    keyTimer_.stop();
    pauseTimer_.stop();
    guardTimer_.stop();
    linkTimer_.stop();
}

CAudioRecorder* CAutoCQ::rec() const
{
    // The recorder given to this page is used first, otherwise the program's single recorder.
    // Either may be null, so every caller checks the result.
    return recorder ? recorder : g_pAudioRecorder;
}

bool CAutoCQ::OnInitDialog()
{
    for (int n = 0; n < 4; ++n) {
        // Pauses are stored as whole seconds under Pausa1 to Pausa4; without mainDialog the
        // defaults of 5, 10, 15 and 20 seconds apply.
        const int pause = mainDialog ? mainDialog->ini().GetInt(kSection, QStringLiteral("Pausa%1").arg(n + 1), kDefaultPauses[n])
                                     : kDefaultPauses[n];
        if (auto* field = DlgItem<CNumEdit>(kPauseIds[n]))
            field->SetValue(pause);
        const int number = n + 1;
        // number is captured by value, so each lambda keeps its own phrase and looks up its own
        // button id.
        onCommand(kRecordIds[n], [this, number] { RecordPhrase(number, kRecordIds[number - 1]); });
        onCommand(kTransmitIds[n], [this, number] { TransmitPhrase(number, kTransmitIds[number - 1]); });
        // The loop button is made checkable so that its check state tells the click handler
        // whether a loop is wanted.
        if (auto* loop = DlgItem<QAbstractButton>(kLoopIds[n]))
            loop->setCheckable(true);
        onCommand(kLoopIds[n], [this, number] {
            const int id = kLoopIds[number - 1];
            auto* loop = DlgItem<QAbstractButton>(id);
            auto* field = DlgItem<CNumEdit>(kPauseIds[number - 1]);
            const bool checked = loop && loop->isChecked();
            // A non-zero result means no loop is running (the host is closing or the key was
            // refused), so the tick is taken back.
            if (LoopPhrase(checked, number, id, PauseMs(field ? field->GetValue() : 0)) != 0 && loop)
                loop->setChecked(false);
        });
    }
    for (int n = 0; n < 4; ++n) {
        setButton(kRecordIds[n], theLanguage().GetText(1287), 1280);
        setButton(kTransmitIds[n], theLanguage().GetText(1296), 1281);
        setButton(kLoopIds[n], QStringLiteral("Loop"), 1282);
        if (QWidget* w = GetDlgItem(kPauseIds[n]))
            ToolTip().AddTool(w, 1283);
    }
    // This is set before EnableButtons, which does nothing while initialised is false.
    initialised = true;
    EnableButtons(audioRecorderMode);
    return true;
}

bool CAutoCQ::event(QEvent* e)
{
    // The recorder posts this event to the window passed to Play as notify, which playKeyed sets
    // to this page.
    if (e->type() == vyx::PlaybackDoneEvent::type()) {
        OnPlaybackDone();
        return true;
    }
    return CTabPageSSL::event(e);
}

int CAutoCQ::PauseMs(double seconds)
{
    if (!(seconds > 0))  // also NaN
        return 0;
    // For example, 2.5 seconds gives 2500 ms; anything above kMaxPauseMs is held at kMaxPauseMs,
    // and the int cast drops any fraction of a millisecond.
    return int(std::min(seconds * 1000.0, double(kMaxPauseMs)));
}

void CAutoCQ::EnableButtons(int on)
{
    if (!initialised)
        return;
    // Both flags must be on, so a request to enable (1) still leaves everything disabled while
    // audio support is off.
    const bool enable = on != 0 && audioRecorderMode != 0;
    for (int n = 0; n < 4; ++n)
        for (int id : {kRecordIds[n], kTransmitIds[n], kLoopIds[n], kPauseIds[n]})
            if (QWidget* w = GetDlgItem(id))
                w->setEnabled(enable);
}

void CAutoCQ::setButton(int id, const QString& text, int tooltipId)
{
    if (QWidget* w = GetDlgItem(id)) {
        SetDlgItemText(id, text);
        ToolTip().AddTool(w, tooltipId);
    }
}

QString CAutoCQ::phraseFile(int n) const
{
    return QStringLiteral("Frase%1.wav").arg(n);
}

bool CAutoCQ::SetPtt(bool on)
{
    // An unkey always counts as taken, even if the host refuses it, so every SetPtt(false) clears
    // keyed_. A key counts only when there is no host or the host accepts it.
    const bool taken = !keyerHost || keyerHost->SetPtt(on) || !on;
    keyed_ = on && taken;
    if (!on)
        pttOffTick = tickMs();
    watchLink();
    return taken;
}

void CAutoCQ::tellKeyRefused()
{
    theLanguage().MessageBoxText(withNumber(61130, phrase), vyx::MB_ICONERROR);
}

void CAutoCQ::RecordPhrase(int n, int id)
{
    CAudioRecorder* r = rec();
    // recording is shared by the four Record buttons, but only the one turned into Stop stays
    // enabled, so only that button reaches this branch.
    if (recording) {
        if (r)
            r->Record(false, QStringLiteral("AUTO"), QString());
        setButton(id, theLanguage().GetText(1287), 1280);
        EnableButtons(1);
        recording = 0;
        return;
    }
    // Only a Yes answer starts the recording; otherwise nothing changes.
    if (theLanguage().MessageBoxText(withNumber(1284, n), vyx::MB_YESNO | vyx::MB_ICONQUESTION) != vyx::IDYES)
        return;
    EnableButtons(0);
    setButton(id, QStringLiteral("Stop"), 1285);
    if (QWidget* w = GetDlgItem(id))
        w->setEnabled(true);
    // This is set before Record so the Stop state is in place whatever Record does; a failure
    // below undoes it.
    recording = 1;
    // Without a recorder the result is 1, which is reported through message 1286 like any recorder
    // code.
    const int result = r ? r->Record(true, phraseFile(n), mainDialog ? mainDialog->dataFolder() : QString()) : 1;
    if (result != 0) {
        theLanguage().MessageBoxText(withNumber(1286, result), vyx::MB_ICONERROR);
        setButton(id, theLanguage().GetText(1287), 1280);
        EnableButtons(1);
        recording = 0;
    }
}

void CAutoCQ::endTransmit()
{
    // The timers are stopped first so that no pending key look or guard expiry acts on a run that
    // has already ended.
    keyTimer_.stop();
    guardTimer_.stop();
    SetPtt(false);
    transmitting = 0;
    if (CAudioRecorder* r = rec())
        r->Play(false, QStringLiteral("AUTO"), QString());
    setButton(buttonId, theLanguage().GetText(1296), 1281);
    EnableButtons(1);
}

void CAutoCQ::TransmitPhrase(int n, int id)
{
    if (transmitting) {
        endTransmit();
        return;
    }
    // No new send starts while the host is closing, and the buttons are left as they are.
    if (keyerHost && keyerHost->Closing())
        return;
    EnableButtons(0);
    setButton(id, QStringLiteral("Stop"), 1278);
    if (QWidget* w = GetDlgItem(id))
        w->setEnabled(true);
    phrase = n;
    buttonId = id;
    // This is set before keying so that watchLink, called inside SetPtt, sees a run and starts the
    // link watch.
    transmitting = 1;
    // A key the window refused (its send queue is full) left the radio in receive: the phrase is
    // not played to it.
    if (!SetPtt(true)) {
        setButton(id, theLanguage().GetText(1296), 1281);
        EnableButtons(1);
        transmitting = 0;
        tellKeyRefused();
        return;
    }
    awaitKey();
}

void CAutoCQ::awaitKey()
{
    // Marks the start of the wait that onKeyLook limits to kKeyWaitMs.
    keyTakenTick_ = tickMs();
    keyTimer_.start();
    // A key already on the air (a rig driver's own PTT) plays at once.
    onKeyLook();
}

void CAutoCQ::onKeyLook()
{
    if (!transmitting && !looping) {
        keyTimer_.stop();
        return;
    }
    // Without a keyer host there is no key to wait for, so the phrase counts as on the air at
    // once.
    const vyx::KeyerHost::KeyState key = keyerHost ? keyerHost->LastKey() : vyx::KeyerHost::KeyState::OnAir;
    if (key == vyx::KeyerHost::KeyState::OnAir) {
        keyTimer_.stop();
        playKeyed();
        return;
    }
    // While the key is on its way, polling continues until kKeyWaitMs has passed since awaitKey.
    if (key == vyx::KeyerHost::KeyState::OnItsWay && tickMs() - keyTakenTick_ < kKeyWaitMs)
        return;
    // Taken back, or still not on the air: the release goes ahead of the queue (and takes back a
    // key still queued), the run ends before anything played, and the page says so.
    keyTimer_.stop();
    if (transmitting)
        endTransmit();
    else
        endLoop();
    tellKeyRefused();
}

void CAutoCQ::playKeyed()
{
    CAudioRecorder* r = rec();
    const int result = r ? r->Play(true, phraseFile(phrase), mainDialog ? mainDialog->dataFolder() : QString(), 0, 0, this) : 1;
    // Only a playback that has started is guarded; its end then arrives as the PlaybackDoneEvent.
    if (result == 0) {
        armGuard();
        return;
    }
    if (transmitting) {
        SetPtt(false);
        // Codes 1 and 11 are reported as a problem with the phrase file (1288); any other code is
        // shown with its number (1286).
        if (result == 1 || result == 11)
            theLanguage().MessageBoxText(withNumber(1288, phrase), vyx::MB_ICONERROR);
        else
            theLanguage().MessageBoxText(withNumber(1286, result), vyx::MB_ICONERROR);
        setButton(buttonId, theLanguage().GetText(1296), 1281);
        EnableButtons(1);
        transmitting = 0;
        return;
    }
    // In a loop, failPlay unkeys and reports only code 11 as a problem with the phrase file.
    failPlay(result, true);
    setButton(buttonId, QStringLiteral("Loop"), 1282);
    if (auto* loop = DlgItem<QAbstractButton>(buttonId))
        loop->setChecked(false);
    EnableButtons(1);
    looping = 0;
}

void CAutoCQ::armGuard()
{
    CAudioRecorder* r = rec();
    const qint64 length = r ? r->engine.playDurationMs() : 0;
    guardProgress_ = -1;
    // For example, a 4000 ms phrase gets 4000 + kGuardMs before the guard looks, but never more
    // than kMaxPauseMs.
    guardTimer_.start(int(std::min<qint64>(length + kGuardMs, kMaxPauseMs)));
}

void CAutoCQ::endLoop()
{
    keyTimer_.stop();
    guardTimer_.stop();
    pauseTimer_.stop();
    SetPtt(false);
    looping = 0;
    if (CAudioRecorder* r = rec()) {
        // The hold is released so the recorder answers Play and Record normally again.
        r->SetKeyerHold(false);
        r->Play(false, QStringLiteral("AUTO"), QString());
    }
    setButton(buttonId, QStringLiteral("Loop"), 1282);
    if (auto* loop = DlgItem<QAbstractButton>(buttonId))
        loop->setChecked(false);
    EnableButtons(1);
}

void CAutoCQ::failPlay(int result, bool loop)
{
    SetPtt(false);
    // A loop names the phrase file only for code 11, while a send does so for code 1 as well.
    if (loop ? result == 11 : (result == 1 || result == 11))
        theLanguage().MessageBoxText(withNumber(1288, phrase), vyx::MB_ICONERROR);
    else
        theLanguage().MessageBoxText(withNumber(1286, result), vyx::MB_ICONERROR);
}

void CAutoCQ::startPhrase()
{
    // Keys and plays the loop's phrase once the key has gone out; a failure ends the loop, and
    // so does a key the window refused, before anything plays.
    if (SetPtt(true)) {
        awaitKey();
        return;
    }
    setButton(buttonId, QStringLiteral("Loop"), 1282);
    if (auto* loop = DlgItem<QAbstractButton>(buttonId))
        loop->setChecked(false);
    EnableButtons(1);
    looping = 0;
    tellKeyRefused();
}

int CAutoCQ::LoopPhrase(bool c, int n, int id, int p)
{
    // c is the loop button's check state when called from the click handler, or true when called
    // from OnPlaybackDone. An unticked button while looping ends the loop.
    if (looping && !c) {
        endLoop();
        return 0;
    }
    if (looping) {
        // One repetition has been played: unkey and wait the pause, measured from the unkeying.
        guardTimer_.stop();
        if (CAudioRecorder* r = rec())
            r->SetKeyerHold(true);
        SetPtt(false);
        const qint64 elapsed = tickMs() - pttOffTick;
        // SetPtt(false) has just set pttOffTick, so elapsed is near 0. For example, a 10000 ms
        // pause starts a timer of about 10000 ms, and the value is never below 0.
        pauseTimer_.start(int(std::max<qint64>(0, loopPauseMs - elapsed)));
        return 0;
    }
    // Returning 1 makes the click handler untick the button.
    if (keyerHost && keyerHost->Closing())
        return 1;
    EnableButtons(0);
    setButton(id, QStringLiteral("Stop"), 1278);
    if (QWidget* w = GetDlgItem(id))
        w->setEnabled(true);
    buttonId = id;
    // The value is clamped here as well, since callers may pass any number; a negative value
    // becomes 0.
    loopPauseMs = std::clamp(p, 0, kMaxPauseMs);
    phrase = n;
    looping = 1;
    startPhrase();
    // startPhrase clears looping when the key is refused, and the 1 returned then makes the
    // handler untick the button.
    return looping ? 0 : 1;
}

void CAutoCQ::onLoopPauseEnd()
{
    // The hold is released first, even when the loop has already ended, so it never outlasts the
    // pause.
    if (CAudioRecorder* r = rec())
        r->SetKeyerHold(false);
    if (!looping)
        return;
    if (keyerHost && keyerHost->Closing()) {
        StopForShutdown();
        return;
    }
    startPhrase();
}

void CAutoCQ::OnPlaybackDone()
{
    if (transmitting)
        TransmitPhrase(phrase, buttonId);
    // A done event that arrives while the pause is already running does not restart the pause.
    if (looping && !pauseTimer_.isActive())
        LoopPhrase(true, phrase, buttonId, loopPauseMs);
}

void CAutoCQ::StopForShutdown()
{
    if (transmitting)
        endTransmit();
    else if (looping)
        endLoop();
    else if (keyed_)
        SetPtt(false);
    // Every timer is stopped whatever was running, and no unkey is left pending for the link watch
    // to send later.
    keyTimer_.stop();
    pauseTimer_.stop();
    guardTimer_.stop();
    linkTimer_.stop();
    unkeyPending_ = false;
}

void CAutoCQ::watchLink()
{
    if (keyerHost && (transmitting || looping || unkeyPending_ || keyed_) && !linkTimer_.isActive())
        linkTimer_.start();
}

void CAutoCQ::onLinkWatch()
{
    if (!keyerHost) {
        linkTimer_.stop();
        return;
    }
    if (!keyerHost->LinkUp()) {
        // The unkeying may not reach the radio: end the run as Stop and unkey again as soon as
        // the link is back.
        if (transmitting || looping || keyed_)
            unkeyPending_ = true;
        if (transmitting)
            endTransmit();
        else if (looping)
            endLoop();
        else if (keyed_)
            SetPtt(false);
        return;
    }
    // Once the link is back, the unkey that may have been lost is sent once more.
    if (unkeyPending_) {
        unkeyPending_ = false;
        SetPtt(false);
    }
    // The watch stops only when nothing runs, nothing is keyed and no unkey is pending.
    if (!transmitting && !looping && !keyed_ && !unkeyPending_)
        linkTimer_.stop();
}

void CAutoCQ::SavePauses()
{
    if (!mainDialog || !initialised)
        return;
    for (int n = 0; n < 4; ++n) {
        // Whole seconds: a fraction typed into the field is cut.
        auto* field = DlgItem<CNumEdit>(kPauseIds[n]);
        // For example, 7.9 seconds is stored as 7, and an empty, zero or negative field stores 0.
        const int seconds = PauseMs(field ? field->GetValue() : 0) / 1000;
        mainDialog->ini().WriteInt(kSection, QStringLiteral("Pausa%1").arg(n + 1), seconds);
    }
}
