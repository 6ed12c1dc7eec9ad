/*
 * Implements the Set Mode tab. Each control stands for a set-mode item that goes out as CI-V
 * command 1A 05, with the item number as two bytes followed by its data; a data byte of 0xFF asks
 * for the current value instead. Showing the page reads every item and starts a one-second clock
 * timer, and hiding it stops the timer. Replies come back through the Show*, SelectEntry and
 * SetChecked methods, which block signals so that showing a value never sends it back. The time
 * and offset fields are committed on focus loss or Enter through the event filter, and an invalid
 * text is replaced by the text the field had on entry.
 */
#include "mainwindow/SetMode.h"

#include "app/Conversions.h"
#include "app/IC7000VYXApp.h"
#include "controls/MaskEdit.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "platform/WinTypes.h"
#include "shared/Language.h"
#include "shared/ToolTipLoc.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QTimerEvent>

using namespace vyx;

// Reply handling reaches the page and the open dialogs through these pointers; each destructor
// clears its own.
CSetMode* g_pSetMode = nullptr;
CSetting* g_pSetting = nullptr;
CCWSetting* g_pCWSetting = nullptr;

namespace vyx {

// Exactly "hh:mm": "24:00" fails on the hour, "7:30" fails on the length, "07:30" passes.
bool IsValidClockTime(const QString& text) {
    if (text.size() != 5 || text.at(2) != QLatin1Char(':')) return false;
    for (int i : {0, 1, 3, 4})
        if (!text.at(i).isDigit()) return false;
    return text.left(2).toInt() <= 23 && text.mid(3, 2).toInt() <= 59;
}

bool IsValidClockOffset(const QString& text) {
    // "+ 01:30" passes; "+01:30" fails because position 1 must be a blank.
    if (text.size() != 7 || text.at(1) != QLatin1Char(' ')) return false;
    if (text.at(0) != QLatin1Char('+') && text.at(0) != QLatin1Char('-')) return false;
    return IsValidClockTime(text.mid(2));
}

}  // namespace vyx

namespace {

// Packs the last two decimal digits into one byte: 24 becomes 0x24, and 2024 would lose its
// hundreds. This is why SendDate splits the year into year / 100 and year % 100.
std::uint8_t bcdByte(int value) { return std::uint8_t(((value / 10) % 10) << 4 | (value % 10)); }

// The set-mode items of the page, as the two BCD bytes of their number.
constexpr int kMark = 0x10, kShift = 0x11, kPolarity = 0x12, kOpening = 0x36, kCallSign = 0x37, kYear = 0x39,
              kMonthDay = 0x40, kTime = 0x41, kClock2 = 0x42, kOffset = 0x43, kPowerOff = 0x44;

}  // namespace

CSetMode::CSetMode() : CTabPageSSL(kTemplateId) {}

// The timer is stopped first, and the global is cleared only when it points at this instance.
CSetMode::~CSetMode() {
    clockTimer_.stop();
    if (g_pSetMode == this) g_pSetMode = nullptr;
}

bool CSetMode::OnInitDialog() {
    static const int kTips[][2] = {{kCallSignId, 1415}, {kOpeningMessageId, 1435}, {kPowerOffId, 1416},
                                   {kDateId, 1417},     {kTimeId, 1418},           {kClock2Id, 1419},
                                   {kOffsetId, 1420},   {kSyncId, 1421},           {kMarkId, 1425},
                                   {kShiftId, 1426},    {kPolarityId, 1427},       {kCwSettingId, 1447},
                                   {kSettingId, 1504}};
    // A control missing from the template gets no tooltip.
    for (const auto& t : kTips)
        if (QWidget* w = GetDlgItem(t[0])) ToolTip().AddTool(w, t[1]);
    if (auto* offset = DlgItem<CMaskEdit>(kOffsetId)) {
        // Whatever the mask lets through, SendClock2Offset checks the text with IsValidClockOffset
        // before anything is sent.
        offset->SetMask(QStringLiteral("S 00:00"));
        offset->EnableEnterNotify();
        // The event filter is what turns focus in, focus out and Enter on this field into commits
        // (see eventFilter).
        offset->installEventFilter(this);
    }
    if (auto* time = DlgItem<CMaskEdit>(kTimeId)) {
        time->EnableEnterNotify();
        time->installEventFilter(this);
    }
    if (auto* date = DlgItem<QDateEdit>(kDateId)) {
        date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        date->setCalendarPopup(true);
        // With keyboard tracking off, dateChanged fires once an edit is finished rather than on
        // each keystroke, so no partial date is sent to the rig.
        date->setKeyboardTracking(false);
        connect(date, &QDateEdit::dateChanged, this, [this] { OnDateChange(); });
    }
    // activated fires only on a user choice, not on setCurrentIndex, so values shown from replies
    // are not sent back.
    for (int id : {int(kPowerOffId), int(kMarkId), int(kShiftId), int(kPolarityId)})
        if (auto* c = DlgItem<QComboBox>(id))
            connect(c, &QComboBox::activated, this, [this, id] { onSelection(id); });
    onCommand(kOpeningMessageId, [this] { onSelection(kOpeningMessageId); });
    onCommand(kClock2Id, [this] { onSelection(kClock2Id); });
    onCommand(kSyncId, [this] { OnSyncClock(); });
    onCommand(kCallSignId, [this] { OnSetCallsign(); });
    onCommand(kCwSettingId, [this] { OnCwSetting(); });
    onCommand(kSettingId, [this] { OnSetting(); });
    return true;
}

void CSetMode::ApplyRigModel(int rigModel) {
    // The IC-7100 numbers the call sign and the items of both dialogs otherwise, and its model
    // filter does not renumber them: sending them would change other settings on that radio.
    for (int id : {int(kCallSignId), int(kCwSettingId), int(kSettingId)})
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(rigModel != kRigIc7100);
}

void CSetMode::showEvent(QShowEvent* event) {
    CTabPageSSL::showEvent(event);
    // The guard avoids restarting a running timer; its ticks arrive in timerEvent.
    if (!clockTimer_.isActive()) clockTimer_.start(1000, this);
    // Every show reads all items again, so values changed on the radio in the meantime appear.
    ReadSettings();
}

void CSetMode::hideEvent(QHideEvent* event) {
    CTabPageSSL::hideEvent(event);
    clockTimer_.stop();
}

void CSetMode::timerEvent(QTimerEvent* event) {
    // Timers that are not the clock timer go to the base class.
    if (event->timerId() == clockTimer_.timerId()) {
        ReadClock();
        return;
    }
    CTabPageSSL::timerEvent(event);
}

// Fills the main dialog's shared paramBuffer as item high byte, item low byte, then the data
// bytes; the rest stays zero. kShift (0x11) with data 2 becomes 00 11 02. The buffer is cleared
// first so bytes from an earlier command do not trail.
void CSetMode::sendItem(int item, std::initializer_list<std::uint8_t> data) {
    if (!mainDialog) return;
    auto& p = mainDialog->paramBuffer;
    p.fill(0);
    p[0] = std::uint8_t(item >> 8);
    p[1] = std::uint8_t(item & 0xFF);
    std::size_t i = 2;
    for (std::uint8_t b : data) p[i++] = b;
    mainDialog->SendCommand(0x1A, 0x05, p.data(), false);
}

// A 0xFF data byte asks the radio for the item's value instead of setting it.
void CSetMode::readItem(int item) { sendItem(item, {0xFF}); }

void CSetMode::ReadSettings() {
    if (!mainDialog) return;
    // The wait cursor covers the sending of all the reads and is restored once they have been
    // sent.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int item : {kPolarity, kShift, kMark, kPowerOff}) readItem(item);
    ReadClock();
    for (int item : {kClock2, kOffset, kOpening}) readItem(item);
    QApplication::restoreOverrideCursor();
}

void CSetMode::ReadClock() {
    readItem(kYear);
    // While the time field has focus only the year is read, so a month/day or time reply cannot
    // overwrite what is being typed.
    if (timeFieldFocus) return;
    readItem(kMonthDay);
    readItem(kTime);
}

void CSetMode::ShowClockDate(int year, int month, int day) {
    // A reply that is no date leaves the picker as it is, without a word: the clock is read
    // once a second.
    const QDate date(year, month, day);
    // QDate is invalid for dates such as month 13 or 30 February, and a year below 1900 rules out
    // zeroed replies. The signal blocker keeps setDate from calling OnDateChange and sending the
    // date back to the rig.
    if (year < 1900 || !date.isValid()) return;
    if (auto* picker = DlgItem<QDateEdit>(kDateId)) {
        const QSignalBlocker block(picker);
        picker->setDate(date);
    }
}

void CSetMode::ShowClockTime(int hour, int minute) {
    if (auto* time = DlgItem<CMaskEdit>(kTimeId))
        time->SetText(QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0')));
}

void CSetMode::ShowClock2Enabled(bool on) {
    SetChecked(kClock2Id, on);
    // The offset can be edited only while clock 2 is on.
    if (QWidget* w = GetDlgItem(kOffsetId)) w->setEnabled(on);
}

void CSetMode::ShowClock2Offset(int hours, int minutes, bool negative) {
    // Hours 1, minutes 30, negative gives "- 01:30", the same shape IsValidClockOffset accepts.
    const QString text = QStringLiteral("%1 %2:%3")
                             .arg(negative ? QStringLiteral("-") : QStringLiteral("+"))
                             .arg(hours, 2, 10, QLatin1Char('0'))
                             .arg(minutes, 2, 10, QLatin1Char('0'));
    if (auto* offset = DlgItem<CMaskEdit>(kOffsetId)) offset->SetText(text);
}

void CSetMode::SelectEntry(int id, int entry) {
    if (auto* c = DlgItem<QComboBox>(id)) {
        const QSignalBlocker block(c);
        // An entry outside the list is ignored and the current choice stays.
        if (entry >= 0 && entry < c->count()) c->setCurrentIndex(entry);
    }
}

void CSetMode::SetChecked(int id, bool on) {
    if (auto* b = DlgItem<QAbstractButton>(id)) {
        const QSignalBlocker block(b);
        b->setChecked(on);
    }
}

void CSetMode::onSelection(int id) {
    switch (id) {
    case kPowerOffId:
    case kMarkId:
    case kShiftId:
    case kPolarityId: {
        auto* c = DlgItem<QComboBox>(id);
        if (!c || c->currentIndex() < 0) return;
        // The combo index itself is the item's value byte.
        const int item = id == kPowerOffId ? kPowerOff : id == kMarkId ? kMark : id == kShiftId ? kShift : kPolarity;
        sendItem(item, {std::uint8_t(c->currentIndex())});
        break;
    }
    case kOpeningMessageId:
    case kClock2Id: {
        auto* b = DlgItem<QAbstractButton>(id);
        if (!b) return;
        sendItem(id == kOpeningMessageId ? kOpening : kClock2, {std::uint8_t(b->isChecked() ? 1 : 0)});
        // Keeps the offset field's enabled state in step with the check box, as ShowClock2Enabled
        // does for replies.
        if (id == kClock2Id)
            if (QWidget* w = GetDlgItem(kOffsetId)) w->setEnabled(b->isChecked());
        break;
    }
    default: break;
    }
}

void CSetMode::SendDate(int year, int month, int day) {
    // On the IC-7100 the month/day item takes all four bytes (15 March 2024 becomes 20 24 03 15).
    // Other models take 20 24 in the year item and 03 15 in the month/day item.
    if (mainDialog && mainDialog->state.effectiveRigModel() == kRigIc7100) {
        sendItem(kMonthDay, {bcdByte(year / 100), bcdByte(year % 100), bcdByte(month), bcdByte(day)});
        return;
    }
    sendItem(kYear, {bcdByte(year / 100), bcdByte(year % 100)});
    sendItem(kMonthDay, {bcdByte(month), bcdByte(day)});
}

bool CSetMode::SendTime(const QString& text) {
    if (!IsValidClockTime(text)) return false;
    // "09:45" becomes the bytes 0x09 0x45.
    sendItem(kTime, {bcdByte(text.left(2).toInt()), bcdByte(text.right(2).toInt())});
    return true;
}

bool CSetMode::SendClock2Offset(const QString& text) {
    if (!IsValidClockOffset(text)) return false;
    // "- 01:30" becomes 0x01 0x30 0x01, and '+' gives 0 as the last byte; the hours are at
    // positions 2-3 of the text.
    sendItem(kOffset, {bcdByte(text.mid(2, 2).toInt()), bcdByte(text.right(2).toInt()),
                       std::uint8_t(text.at(0) == QLatin1Char('+') ? 0 : 1)});
    return true;
}

// Replies set the picker with its signals blocked, so reaching this method means the user changed
// the date.
void CSetMode::OnDateChange() {
    auto* picker = DlgItem<QDateEdit>(kDateId);
    if (!picker) return;
    const QDate d = picker->date();
    SendDate(d.year(), d.month(), d.day());
}

void CSetMode::OnTimeSetFocus() {
    // The start text is kept for restoring a bad entry; timeFieldFocus pauses the clock reads in
    // ReadClock.
    if (auto* time = DlgItem<CMaskEdit>(kTimeId)) editStartText = time->text();
    timeFieldFocus = timeFieldEditing = true;
}

void CSetMode::OnTimeKillFocus() {
    if (auto* time = DlgItem<CMaskEdit>(kTimeId)) {
        const QString text = time->text();
        // Only a whole time goes to the rig; anything else gives the field its text back.
        if (text != editStartText && !SendTime(text)) time->SetText(editStartText);
    }
    // Clearing the focus flag lets ReadClock read the date and time again.
    timeFieldFocus = timeFieldEditing = false;
}

void CSetMode::OnOffsetSetFocus() {
    // The time and offset fields share editStartText; only one widget has focus at a time.
    if (auto* offset = DlgItem<CMaskEdit>(kOffsetId)) editStartText = offset->text();
    offsetFieldEditing = true;
}

void CSetMode::OnOffsetKillFocus() {
    if (auto* offset = DlgItem<CMaskEdit>(kOffsetId)) {
        const QString text = offset->text();
        if (text != editStartText && !SendClock2Offset(text)) offset->SetText(editStartText);
    }
    offsetFieldEditing = false;
}

// A text equal to the start text sends nothing, so pressing Enter on an untouched field does
// nothing.
void CSetMode::OnEnterKey() {
    if (timeFieldEditing) {
        auto* time = DlgItem<CMaskEdit>(kTimeId);
        if (time && time->text() != editStartText && !SendTime(time->text())) time->SetText(editStartText);
    }
    if (offsetFieldEditing) {
        auto* offset = DlgItem<CMaskEdit>(kOffsetId);
        if (offset && offset->text() != editStartText && !SendClock2Offset(offset->text()))
            offset->SetText(editStartText);
    }
}

bool CSetMode::eventFilter(QObject* watched, QEvent* event) {
    // Only the time and offset fields are handled; for them, focus in, focus out and key release
    // are used.
    const bool time = watched == GetDlgItem(kTimeId);
    const bool offset = watched == GetDlgItem(kOffsetId);
    if (time || offset) {
        if (event->type() == QEvent::FocusIn) {
            time ? OnTimeSetFocus() : OnOffsetSetFocus();
        } else if (event->type() == QEvent::FocusOut) {
            time ? OnTimeKillFocus() : OnOffsetKillFocus();
        } else if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) OnEnterKey();
        }
    }
    // The filter only observes: every event is still passed to the base class.
    return CTabPageSSL::eventFilter(watched, event);
}

void CSetMode::OnSyncClock() {
    if (!mainDialog) return;
    // Only sets the main dialog's syncClockAtStart flag and shows message 1482; nothing is sent to
    // the rig here.
    mainDialog->syncClockAtStart = 1;
    mainDialog->language().MessageBox(1482, MB_OK | MB_ICONINFORMATION);
}

void CSetMode::OnSetCallsign() {
    if (!mainDialog) return;
    // The rig's field holds ten characters: a longer call sign is cut there.
    const QByteArray call = mainDialog->state.callSign.toUpper().toLatin1().left(10).leftJustified(10, ' ');
    auto& p = mainDialog->paramBuffer;
    p.fill(0);
    // Item 0037 as its two bytes, followed by the ten characters at p[2]..p[11].
    p[0] = 0x00;
    p[1] = kCallSign;
    for (int i = 0; i < 10; ++i) p[std::size_t(2 + i)] = std::uint8_t(call.at(i));
    mainDialog->SendCommand(0x1A, 0x05, p.data(), false);
}

void CSetMode::runDialog(CMyFontDialog& dialog) {
    // A hook set by a test receives the dialog in place of the modal run.
    if (dialogHook) {
        dialogHook(dialog);
        return;
    }
    dialog.DoModal();
}

void CSetMode::OnCwSetting() {
    CCWSetting dialog(this);
    dialog.mainDialog = mainDialog;
    // The global points at the dialog only while it runs, so replies reach it; the dialog lives on
    // the stack, so the pointer is cleared as soon as the run ends.
    g_pCWSetting = &dialog;
    runDialog(dialog);
    g_pCWSetting = nullptr;
}

void CSetMode::OnSetting() {
    CSetting dialog(this);
    dialog.mainDialog = mainDialog;
    g_pSetting = &dialog;
    runDialog(dialog);
    g_pSetting = nullptr;
}
