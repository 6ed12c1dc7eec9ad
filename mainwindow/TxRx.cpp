#include "mainwindow/TxRx.h"

#include "app/Conversions.h"
#include "app/IC7000VYXApp.h"
#include "audio/AudioRecorder.h"
#include "controls/ButtonST.h"
#include "controls/DialogBuilder.h"
#include "platform/WinTypes.h"
#include "setup/PTTSet.h"
#include "shared/Ini.h"
#include "shared/Language.h"
#include "shared/PumpWait.h"
#include "shared/ToolTipLoc.h"
#include "shared/Registry.h"
#include "resources/StringTable.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHideEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>

CTxRx* g_pTxRx = nullptr;

using namespace vyx;

namespace vyx {

void TxTime::addSecond() {
    ++seconds;
    if (seconds >= 60) {
        minutes += seconds / 60;
        seconds %= 60;
    }
    if (minutes >= 60) {
        hours += minutes / 60;
        minutes %= 60;
    }
}

QString TxTime::text() const { return QString::asprintf("%d:%02d:%02d", hours, minutes, seconds); }

QString PttKeyName(int code) {
    switch (code) {
    case 17: return QStringLiteral("CTRL");
    case 18: return QStringLiteral("ALT GR");
    case 122: return QStringLiteral("F11");
    case 123: return QStringLiteral("F12");
    default: return QString();
    }
}

}  // namespace vyx

namespace {

const QString kTxRx = QStringLiteral("TxRx");

// The pictures of the buttons: 252 released, 254 and 253 the two pressed PTT images, 219 and
// 220 released and pressed for Tune, 1750Hz and AutoTune.
QPixmap buttonImage(int id) {
    QPixmap pixmap(id >= 252 ? 40 : 16, id >= 252 ? 40 : 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill;
    switch (id) {
    case 252: fill = QColor(60, 140, 60); break;
    case 253: fill = QColor(150, 20, 20); break;
    case 254: fill = QColor(235, 40, 40); break;
    case 219: fill = QColor(120, 120, 120); break;
    default: fill = QColor(235, 170, 30); break;
    }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    p.drawEllipse(pixmap.rect().adjusted(1, 1, -2, -2));
    return pixmap;
}

}  // namespace

CTxRx::CTxRx() {
    // The window's two-state image buttons.
    static const bool registered = [] {
        registerControlFactory(QStringLiteral("CButtonST"), [](QWidget* p, const DialogItem& item) {
            auto* b = new CButtonST(p);
            b->setText(QString::fromLatin1(item.text ? item.text : ""));
            return b;
        });
        return true;
    }();
    Q_UNUSED(registered);
}

CTxRx::~CTxRx() {
    if (g_pTxRx == this) g_pTxRx = nullptr;
}

CButtonST* CTxRx::button(int id) const { return DlgItem<CButtonST>(id); }

const QPixmap& CTxRx::image(int id) {
    // Drawn once each: the style keeps each picture a button shows in the process's pixmap cache,
    // under the picture's own identity. A blink that drew its two pictures anew every second left
    // both there once shown, and the program grew with every transmit period; the same three
    // pictures shown again and again are found there instead.
    QPixmap& pixmap = images_[id];
    if (pixmap.isNull()) pixmap = buttonImage(id);
    return pixmap;
}

bool CTxRx::isChecked(int id) const {
    if (CButtonST* b = button(id)) return b->GetCheck() != 0;
    return false;
}

void CTxRx::setChecked(int id, bool on) {
    if (CButtonST* b = button(id)) b->SetCheck(on ? 1 : 0);
}

bool CTxRx::OnInitDialog() {
    if (CButtonST* ptt = button(kPttId)) {
        ptt->SetCheckBox(true);
        ptt->SetBitmaps(image(254), image(252));
        ptt->SetHandCursor(true);
        // The button's own tooltip, as the string table has it.
        // The button's own tip, untranslated, in place of the window's.
        ToolTip().DelTool(ptt);
        ptt->SetTooltipText(vyx::loadString(1240));
        ptt->setFixedSize(ptt->sizeHint());
    }
    for (int id : {kTuneId, kToneId, kAutoTuneId}) {
        if (CButtonST* b = button(id)) {
            b->SetCheckBox(true);
            b->SetBitmaps(image(220), image(219));
            b->SetHandCursor(true);
            b->SetAlign(CButtonST::ST_ALIGN_VERT);
        }
    }
    CIni* ini = mainDialog ? &mainDialog->ini() : nullptr;
    if (ini) {
        total.seconds = ini->GetInt(kTxRx, QStringLiteral("TotalTimeS"), 0);
        total.minutes = ini->GetInt(kTxRx, QStringLiteral("TotalTimeM"), 0);
        total.hours = ini->GetInt(kTxRx, QStringLiteral("TotalTimeO"), 0);
    }
    partial.clear();
    ShowTxTime();
    initialised = 1;
    return true;
}

bool CTxRx::OnCommand(int id, int code) {
    switch (id) {
    case kPttId: OnPttButton(); return true;
    case kResetId: OnReset(); return true;
    case kSetupId: OnSetup(); return true;
    case kTuneId: OnTune(); return true;
    case kToneId: OnTone1750(); return true;
    case kAutoTuneId: OnAutoTune(); return true;
    default: return CMyFontDialog::OnCommand(id, code);
    }
}

void CTxRx::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

void CTxRx::setVisible(bool visible) {
    if (!visible && initialised && isVisible()) SaveSettings();
    CMyFontDialog::setVisible(visible);
}

bool CTxRx::event(QEvent* e) {
    if (e->type() == vyx::PlaybackDoneEvent::type()) {
        // The tone file reached its end.
        endTone();
        setChecked(kToneId, false);
        return true;
    }
    return CMyFontDialog::event(e);
}

// ---- keying ------------------------------------------------------------------------------------

bool CTxRx::SetPttState(int on) {
    // Every way of keying comes through here: once the program is ending it keys nothing.
    if (on && mainDialog && mainDialog->KeyingRefused()) {
        setChecked(kPttId, transmitting != 0);
        return false;
    }
    transmitting = on;
    if (!mainDialog) return true;
    if (mainDialog->driverMode() && mainDialog->driverHasPtt()) mainDialog->DrvPTT(on != 0);
    // Pressed once the key has reached the radio, not while it waits on its way there.
    setChecked(kPttId, on != 0 && mainDialog->KeyOnAir());
    return true;
}

void CTxRx::KeyWentOut() {
    if (transmitting) setChecked(kPttId, true);
}

bool CTxRx::SetPttNoResync(int on) {
    if (!mainDialog) return SetPttState(on);
    if (on) {
        if (mainDialog->KeyingRefused()) return SetPttState(on);
        // The key reaches the radio only through the queue: one it refused leaves everything
        // as the radio has it.
        if (!mainDialog->SendPtt(true)) {
            setChecked(kPttId, transmitting != 0);
            return false;
        }
        SetPttState(1);
    } else {
        // The driver's own PTT lets go first, then the release goes ahead of the queue.
        SetPttState(0);
        mainDialog->SendPtt(false);
    }
    return true;
}

bool CTxRx::SetPtt(int on) {
    if (!SetPttNoResync(on)) return false;
    if (mainDialog) mainDialog->Resync();
    return true;
}

void CTxRx::OnPttButton() {
    const bool on = isChecked(kPttId);
    // A key refused (keying held, the send queue full) leaves the button as it was before the
    // click pressed it: not pressed, whatever key before it still waits for the radio's word.
    if (!SetPtt(on ? 1 : 0) && on) setChecked(kPttId, false);
}

// ---- transmit time -----------------------------------------------------------------------------

void CTxRx::ShowTxTime() {
    SetDlgItemText(kTotalId, total.text());
    SetDlgItemText(kPartialId, partial.text());
}

void CTxRx::CountTxSecond() {
    total.addSecond();
    partial.addSecond();
    ShowTxTime();
}

void CTxRx::BlinkPttButton() {
    static std::uint8_t g_pttBlinkPhase = 1;
    blinkImage_ = g_pttBlinkPhase == 1 ? 254 : 253;
    if (CButtonST* ptt = button(kPttId)) ptt->SetBitmaps(image(blinkImage_), image(252));
    g_pttBlinkPhase = g_pttBlinkPhase ? 0 : 1;
}

void CTxRx::OnReset() {
    auto ask = [&](int id) {
        return mainDialog && mainDialog->MessageBox(mainDialog->Text(id), MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    if (ask(152)) partial.clear();
    if (ask(153)) total.clear();
    ShowTxTime();
}

void CTxRx::SaveSettings() {
    if (!mainDialog) return;
    CIni& ini = mainDialog->ini();
    ini.WriteInt(kTxRx, QStringLiteral("TotalTimeS"), total.seconds);
    ini.WriteInt(kTxRx, QStringLiteral("TotalTimeM"), total.minutes);
    ini.WriteInt(kTxRx, QStringLiteral("TotalTimeO"), total.hours);
    if (!isVisible() || isMinimized() || isMaximized()) return;
    const QRect r = frameGeometry();
    vyx::writeProfileInt(kTxRx, QStringLiteral("Top"), r.top());
    vyx::writeProfileInt(kTxRx, QStringLiteral("Bottom"), r.bottom());
    vyx::writeProfileInt(kTxRx, QStringLiteral("Left"), r.left());
    vyx::writeProfileInt(kTxRx, QStringLiteral("Right"), r.right());
}

// ---- settings ----------------------------------------------------------------------------------

void CTxRx::ShowPttKey() {
    if (!mainDialog) return;
    const QString name = vyx::PttKeyName(mainDialog->pttSettings().key);
    if (name.isEmpty()) {
        SetDlgItemText(kKeyLabelId, QStringLiteral(" "));
        return;
    }
    SetDlgItemText(kKeyLabelId, vyx::formatPrintf(mainDialog->Text(1307), {vyx::FormatArg(name)}));
}

void CTxRx::OnSetup() {
    if (!mainDialog) return;
    CPTTSet dialog(mainDialog->ini(), this);
    dialog.setupDialog = nullptr;
    dialog.driverMode = mainDialog->driverMode();
    dialog.fromPttWindow = true;
    const int result = setupDialogHook ? setupDialogHook(dialog) : dialog.DoModal();
    if (result != IDOK) return;
    vyx::PttSettings& s = mainDialog->pttSettings();
    s.power = int(dialog.tunePower);
    s.modeText = dialog.tuneMode;
    s.copyOff = dialog.pttCopyOff;
    s.copyOn = dialog.pttCopyOn;
    s.front = dialog.pttFront;
    s.key = dialog.GetPttKeyCode();
    s.tuneSeconds = dialog.tuneSeconds;
    ShowPttKey();
}

// ---- Tune --------------------------------------------------------------------------------------

void CTxRx::sendPower(int percent) {
    std::array<std::uint8_t, 255> buffer{};
    vyx::NumberToBcd2(buffer.data(), vyx::PercentToLevel(percent));
    mainDialog->SendCommand(0x14, 0x0A, buffer.data(), false);
}

void CTxRx::sendModeWithoutFilter(int code) {
    std::array<std::uint8_t, 255> buffer{};
    buffer[0] = 0xFD;
    mainDialog->SendCommand(0x06, static_cast<std::uint8_t>(code & 0xFF), buffer.data(), false);
}

void CTxRx::restoreAfterTune(int fromStep) {
    const int delay = mainDialog->replyWaitMs();
    if (fromStep <= 1 && savedMode != -1) {
        sendModeWithoutFilter(savedMode);
        savedMode = -1;
    }
    mainDialog->PumpWait(delay);
    if (savedPower != -1) {
        sendPower(savedPower);
        savedPower = -1;
    }
    mainDialog->PumpWait(delay);
    // The frames that put the mode and the power back are queued: the end ledger lets go of
    // them once they are out.
    tuneChange.reset(mainDialog->LastQueuedSequence());
    setChecked(kTuneId, false);
    mainDialog->Resync();
}

void CTxRx::OnTune() {
    if (!mainDialog) return;
    const int delay = mainDialog->replyWaitMs();
    const vyx::PttSettings& s = mainDialog->pttSettings();
    if (isChecked(kTuneId)) {
        savedMode = -1;
        savedPower = -1;
        if (mainDialog->KeyingRefused()) {
            setChecked(kTuneId, false);
            return;
        }
        if (s.tuneSeconds == 0) return;
        // The carrier runs for seconds: other programs are refused meanwhile rather than held
        // longer than they wait for an answer (a transmit held over it would key the radio
        // again after the carrier's end).
        const vyx::HoldScope carrierHold(vyx::HoldScope::Length::Long);
        savedMode = vyx::ModeNameToCode(mainDialog->modeText());
        savedPower = mainDialog->rfPowerLevel();
        // However the program ends from here on, the radio gets its mode and power back.
        {
            std::vector<vyx::PutBackCommand> putBack;
            if (savedMode >= 0) putBack.push_back({0x06, static_cast<std::uint8_t>(savedMode & 0xFF), {0xFD}});
            std::vector<std::uint8_t> power(2);
            vyx::NumberToBcd2(power.data(), vyx::PercentToLevel(savedPower));
            putBack.push_back({0x14, 0x0A, std::move(power)});
            tuneChange = vyx::endledger::Scope(vyx::endledger::addRadio("Tune's mode and power", std::move(putBack)));
        }
        sendPower(s.power);
        mainDialog->PumpWait(2 * delay);
        sendModeWithoutFilter(vyx::ModeNameToCode(s.modeText));
        mainDialog->PumpWait(delay);
        // A key the radio was not told of (the send queue was full) runs no carrier.
        if (!SetPtt(1)) {
            restoreAfterTune(1);
            return;
        }
        // The carrier; a second click (which unkeys and restores at once) also ends the wait, and
        // so does a release from anywhere else (another program's, served inside the wait, or the
        // radio's own report that it is back in receive).
        QElapsedTimer carrier;
        carrier.start();
        const qint64 carrierMs = qint64(s.tuneSeconds) * 1000;
        while (isChecked(kTuneId) && transmitting && carrier.elapsed() < carrierMs)
            if (!mainDialog->PumpWait(int(std::min<qint64>(carrierMs - carrier.elapsed(), 50)))) break;
        SetPtt(0);
        mainDialog->PumpWait(delay);
        restoreAfterTune(1);
        return;
    }
    // Released, also while the carrier of a first click is on.
    SetPtt(0);
    if (savedMode != -1) {
        SetPtt(0);
        mainDialog->PumpWait(delay);
        restoreAfterTune(1);
    } else {
        restoreAfterTune(2);
    }
}

// ---- 1750 Hz and the tuner -----------------------------------------------------------------------

void CTxRx::endTone() {
    if (mainDialog) mainDialog->StopPlaying();
    if (!pttWasOn) SetPtt(0);
}

void CTxRx::OnTone1750() {
    if (!mainDialog) return;
    if (!isChecked(kToneId)) {
        endTone();
        return;
    }
    if (transmitting) {
        pttWasOn = 1;
    } else {
        pttWasOn = 0;
        if (!SetPtt(1)) {
            setChecked(kToneId, false);
            return;
        }
    }
    const QString file = QStringLiteral("1750.wav");
    const int result = mainDialog->PlayFile(file, mainDialog->dataFolder(), this);
    if (result == 0) return;
    if (!pttWasOn) SetPtt(0);
    // The recorder's codes tell a missing file from one it cannot open only by number (1 is also
    // "recording"): a file that is not there is named as such.
    const bool missing = !QFileInfo(QDir(mainDialog->dataFolder()).filePath(file)).isReadable();
    if (result == 11 || missing) {
        mainDialog->MessageBox(mainDialog->Text(1290), MB_ICONERROR);
    } else {
        mainDialog->MessageBox(vyx::formatPrintf(mainDialog->Text(1286), {vyx::FormatArg(result)}), MB_ICONERROR);
    }
}

void CTxRx::OnAutoTune() {
    if (!mainDialog) return;
    // The tuner keys the transmitter while it tunes.
    if (isChecked(kAutoTuneId) && (mainDialog->KeyingRefused() || mainDialog->KeyingPaused())) {
        setChecked(kAutoTuneId, false);
        return;
    }
    std::array<std::uint8_t, 255> buffer{};
    buffer[0] = isChecked(kAutoTuneId) ? 0x02 : 0x00;
    if (buffer[0] == 0x00) {
        // The tuner's stop, like a release of the transmitter, goes ahead of the queue.
        mainDialog->SendTunerStop();
        return;
    }
    mainDialog->SendCommand(0x1C, 0x01, buffer.data(), false);
}
