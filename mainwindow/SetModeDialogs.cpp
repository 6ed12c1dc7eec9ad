// The setting dialog (RF/SQL control and SSB transmit bandwidth) and the CW settings dialog.
#include "mainwindow/SetMode.h"

#include "app/Conversions.h"
#include "app/IC7000VYXApp.h"
#include "controls/NumEdit.h"
#include "controls/SmallDialogs.h"
#include "controls/Sliders.h"
#include "controls/ControlNotify.h"
#include "controls/DialogBuilder.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "platform/WinTypes.h"
#include "platform/WindowOwner.h"
#include "shared/Language.h"
#include "shared/ToolTipLoc.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QClipboard>

using namespace vyx;

// ---- the key speed table and the pitch ----

namespace {

// One key speed in WPM and the inclusive range of levels that maps to it.
struct CwSpeedRow {
    int wpm, lowest, highest;
};
// The ranges cover levels 0..255 without gaps, in ascending order; some speeds (39, 43, 45, ...)
// have no row of their own.
constexpr CwSpeedRow kSpeedRows[] = {
    {6, 0, 4},      {7, 5, 9},      {8, 10, 13},    {9, 14, 18},    {10, 19, 23},   {11, 24, 27},
    {12, 28, 32},   {13, 33, 37},   {14, 38, 41},   {15, 42, 46},   {16, 47, 51},   {17, 52, 56},
    {18, 57, 60},   {19, 61, 64},   {20, 65, 69},   {21, 70, 74},   {22, 75, 78},   {23, 79, 82},
    {24, 83, 87},   {25, 88, 92},   {26, 93, 97},   {27, 98, 103},  {28, 104, 106}, {29, 107, 109},
    {30, 110, 116}, {31, 117, 120}, {32, 121, 124}, {33, 125, 129}, {34, 130, 133}, {35, 134, 138},
    {36, 139, 143}, {37, 144, 148}, {38, 149, 154}, {40, 155, 160}, {41, 161, 167}, {42, 168, 174},
    {44, 175, 181}, {46, 182, 189}, {48, 190, 198}, {50, 199, 207}, {52, 208, 218}, {54, 219, 229},
    {57, 230, 241}, {60, 242, 255},
};

}  // namespace

namespace vyx {

// For example, toLevel with 20 WPM picks row 65..69 and returns 65 + 4 / 2 = 67; reading level 67
// gives 20 again. 39 WPM ties between rows 38 and 40, and row 38 wins, giving 149 + 5 / 2 = 151.
int ConvertKeySpeed(int value, bool toLevel) {
    if (toLevel) {
        if (value < 6 || value > 60) return 0;
        // A speed between two rows takes the nearer one, the slower on a tie.
        const CwSpeedRow* best = nullptr;
        for (const CwSpeedRow& r : kSpeedRows)
            if (!best || std::abs(r.wpm - value) < std::abs(best->wpm - value)) best = &r;
        // The middle of the row's level range, rounded down by integer division.
        return best->lowest + (best->highest - best->lowest) / 2;
    }
    // A level outside 0..255 matches no row and gives 0.
    for (const CwSpeedRow& r : kSpeedRows)
        if (value >= r.lowest && value <= r.highest) return r.wpm;
    return 0;
}

int ConvertPitch(int value, bool toLevel) {
    // 600 Hz gives 120 - 60 = 60, and level 60 gives 60 * 5 + 300 = 600 again. 602 Hz also gives
    // 60 through truncation, and anything below 300 Hz gives 0.
    if (toLevel) return std::max(0, value / 5 - 60);
    return value * 5 + 300;
}

}  // namespace vyx

// ---- CSetting ----

namespace {

struct SettingList {
    int id;
    // A zero item sends through 1A 06 rather than 1A 05 (see send).
    int item;  // set-mode item; 0 for the 1A 06 selection
};
// Maps each combo to its item byte; the table drives both the signal wiring and send.
constexpr SettingList kSettingLists[] = {
    {CSetting::kRfSqlId, 0x51},   {CSetting::kTxBandwidthId, 0}, {CSetting::kWideLowId, 0x03},
    {CSetting::kWideHighId, 0x04}, {CSetting::kMidLowId, 0x05},   {CSetting::kMidHighId, 0x06},
    {CSetting::kNarLowId, 0x07},   {CSetting::kNarHighId, 0x08},
};

}  // namespace

CSetting::CSetting(QWidget* parent) : CMyFontDialog(kTemplateId, parent) {}

CSetting::~CSetting() {
    // The global is cleared only when it points at this dialog.
    if (g_pSetting == this) g_pSetting = nullptr;
}

namespace {

// Like the dialogs' templates: a caption and no window menu (no close box); the Close button
// ends them.
void captionWithoutCloseBox(QWidget* dialog) {
    // The title bar stays but has no close button, so the Close button is the way out.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    captionWithoutWindowMenu(dialog);
}

}  // namespace

bool CSetting::OnInitDialog() {
    captionWithoutCloseBox(this);
    static const int kTips[][2] = {{kRfSqlId, 1503},   {kTxBandwidthId, 1505}, {kWideLowId, 1506}, {kWideHighId, 1507},
                                   {kMidLowId, 1508},  {kMidHighId, 1509},     {kNarLowId, 1510},  {kNarHighId, 1511},
                                   {kRestoreId, 1512}};
    for (const auto& t : kTips)
        if (QWidget* w = GetDlgItem(t[0])) ToolTip().AddTool(w, t[1]);
    // activated fires only on a user choice, so replies shown through SelectEntry are not sent
    // back.
    for (const SettingList& l : kSettingLists)
        if (auto* c = DlgItem<QComboBox>(l.id))
            connect(c, &QComboBox::activated, this, [this, id = l.id] { onListChange(id); });
    onCommand(kRestoreId, [this] { OnRestoreDefault(); });
    // Close ends the dialog with IDCANCEL; every change has already been sent when it was made.
    onCommand(kCloseId, [this] { EndDialog(IDCANCEL); });
    // The replies to these reads fill the combos through SelectEntry.
    ReadSettings();
    return true;
}

void CSetting::ReadSettings() {
    if (!mainDialog) return;
    auto& p = mainDialog->paramBuffer;
    p.fill(0);
    // 00 51 FF reads the RF/SQL item.
    p[0] = 0x00;
    p[1] = 0x51;
    p[2] = 0xFF;
    mainDialog->SendCommand(0x1A, 0x05, p.data(), false);
    p.fill(0);
    // A lone 0xFF reads the transmit bandwidth selection.
    p[0] = 0xFF;
    mainDialog->SendCommand(0x1A, 0x06, p.data(), false);
    // Items 03..08 are the low and high edges of the wide, mid and narrow presets.
    for (int item = 0x03; item <= 0x08; ++item) {
        p.fill(0);
        p[1] = std::uint8_t(item);
        p[2] = 0xFF;
        mainDialog->SendCommand(0x1A, 0x05, p.data(), false);
    }
}

void CSetting::SelectEntry(int id, int entry) {
    if (auto* c = DlgItem<QComboBox>(id)) {
        const QSignalBlocker block(c);
        if (entry >= 0 && entry < c->count()) c->setCurrentIndex(entry);
    }
}

void CSetting::send(int id, int index) {
    // An index of -1 (a combo with no selection) sends nothing.
    if (!mainDialog || index < 0) return;
    auto& p = mainDialog->paramBuffer;
    p.fill(0);
    // The bandwidth selection has its own command, with the index as its only byte.
    if (id == kTxBandwidthId) {
        p[0] = std::uint8_t(index);
        mainDialog->SendCommand(0x1A, 0x06, p.data(), false);
        return;
    }
    // Finds the item byte of the combo in the table and sends 00 item index.
    for (const SettingList& l : kSettingLists)
        if (l.id == id) {
            p[0] = 0x00;
            p[1] = std::uint8_t(l.item);
            p[2] = std::uint8_t(index);
            mainDialog->SendCommand(0x1A, 0x05, p.data(), false);
        }
}

void CSetting::onListChange(int id) {
    if (auto* c = DlgItem<QComboBox>(id)) send(id, c->currentIndex());
}

void CSetting::OnRestoreDefault() {
    // Pairs of combo and entry; RF/SQL is not in the list, so restoring leaves it as it is.
    static const int kDefaults[][2] = {{kTxBandwidthId, 0}, {kWideLowId, 0}, {kWideHighId, 3}, {kMidLowId, 2},
                                       {kMidHighId, 1},     {kNarLowId, 3},  {kNarHighId, 0}};
    for (const auto& d : kDefaults) {
        // SelectEntry blocks the combo's signals, so the value is sent explicitly on the next
        // line.
        SelectEntry(d[0], d[1]);
        send(d[0], d[1]);
    }
}

// ---- CCWMemEdit ----

const char CCWMemEdit::kAllowedChars[] = " 0123456789ZXCVBNMLKJHGFDSAQWERTYUIOPzxcvbnmlkjhgfdsapoiuytrewq*^/?,.";

CCWMemEdit::CCWMemEdit(QWidget* parent) : QLineEdit(parent) {
    // 55 is also the length SendKeyerMemory pads every memory to.
    setMaxLength(55);
    // Whatever way text comes in (the selection pasted with the middle button, an input method),
    // the field never holds a character outside the set. Typed, pasted and dropped text is
    // filtered before it gets here.
    QString set;
    // Each character is escaped because several in the set (* ^ / ? .) have a meaning in a regular
    // expression, and a ^ at the start of a class would negate it.
    for (const char* c = kAllowedChars; *c; ++c) set += QRegularExpression::escape(QString(QLatin1Char(*c)));
    // "[...]*" accepts the empty text and any run of allowed characters, so an input method or a
    // middle-button paste cannot leave an outside character in the field.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[%1]*").arg(set)), this));
}

// Keeps only ASCII characters found in kAllowedChars; "cq de!" becomes "cq de".
QString CCWMemEdit::filtered(const QString& text) {
    QString out;
    for (QChar c : text)
        if (c.unicode() < 0x80 && std::strchr(kAllowedChars, char(c.unicode())) && c.unicode() != 0) out += c;
    return out;
}

void CCWMemEdit::insertFromOutside(const QString& text) {
    const QString clean = filtered(text);
    // Text with nothing left after filtering inserts nothing, so the selection is left untouched.
    if (!clean.isEmpty()) insert(clean);
}

void CCWMemEdit::keyPressEvent(QKeyEvent* event) {
    // A keyboard paste goes through the filter instead of QLineEdit's own paste.
    if (event->matches(QKeySequence::Paste)) {
        insertFromOutside(QApplication::clipboard()->text());
        return;
    }
    const QString text = event->text();
    // Control characters (Backspace, Enter, ...) and keys without text go to the edit.
    if (text.isEmpty() || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7F) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A printable key outside the set is swallowed.
    if (filtered(text) != text) return;  // dropped without a sound
    QLineEdit::keyPressEvent(event);
}

void CCWMemEdit::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    // The signal comes after the base handling, so the dialog commits the field's final text.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) emit enterReleased();
}

void CCWMemEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = filtered(event->commitString());
    // An unchanged commit string passes the original event through with its preedit and
    // attributes.
    if (commit == event->commitString()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Rebuilds the event with the same preedit and attributes and the filtered commit string in
    // the same replacement range.
    QInputMethodEvent clean(event->preeditString(), event->attributes());
    clean.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&clean);
}

void CCWMemEdit::dropEvent(QDropEvent* event) {
    // Dropped text is filtered and inserted at the cursor; a drop without text is refused.
    if (event->mimeData()->hasText()) {
        insertFromOutside(event->mimeData()->text());
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void CCWMemEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The edit's own menu, with Paste through the character filter.
    QMenu* menu = createStandardContextMenu();
    // The menu's Paste action, found by its object name, is rewired to paste through the filter.
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("edit-paste")) {
            // Removing the built-in connection keeps the unfiltered paste from running as well.
            disconnect(a, &QAction::triggered, nullptr, nullptr);
            connect(a, &QAction::triggered, this, [this] { insertFromOutside(QApplication::clipboard()->text()); });
        }
    menu->exec(event->globalPos());
    // The menu is created here and deleted once exec returns.
    delete menu;
}

// ---- CCWSetting ----

namespace {

// Items (as the numbers of their two BCD bytes, 0x0013 = 0013).
constexpr int kSpeed = 0x0013, kPitch = 0x0014, kLevel = 0x0015, kLimit = 0x0016, kSync = 0x0078, kSide = 0x0079,
              kRepeat = 0x0100, kRatio = 0x0101, kRise = 0x0102, kPaddle = 0x0103, kKeyer = 0x0104, kMic = 0x0105;

// The same two-digit BCD packing as on the set-mode page.
std::uint8_t bcdByte(int value) { return std::uint8_t(((value / 10) % 10) << 4 | (value % 10)); }

// The item number of a reply (0013 as 13) as this dialog's item code.
int itemCode(int item) { return (item / 100) << 8 | bcdByte(item % 100); }

}  // namespace

CCWSetting::CCWSetting(QWidget* parent) : CMyFontDialog(kTemplateId, parent) {
    // The static initializer registers the CCWMemEdit factory once per process, when the first
    // CCWSetting is constructed.
    static const bool registered = [] {
        registerControlFactory("CCWMemEdit", [](QWidget* p, const DialogItem&) { return new CCWMemEdit(p); });
        return true;
    }();
    Q_UNUSED(registered);
}

CCWSetting::~CCWSetting() {
    if (g_pCWSetting == this) g_pCWSetting = nullptr;
}

bool CCWSetting::OnInitDialog() {
    captionWithoutCloseBox(this);
    static const int kTips[][2] = {{kPitchId, 1428},      {kSpeedId, 1429},   {kSideId, 1454},   {kSyncTuningId, 1455},
                                   {kLevelId, 1430},      {kLevelLimitId, 1431}, {kRepeatId, 1456}, {kRatioId, 1457},
                                   {kPaddleId, 1459},     {kKeyerTypeId, 1461}, {kRiseTimeId, 1458}, {kMicKeyerId, 1460},
                                   {kFirstMemoryId, 1462}, {kFirstMemoryId + 1, 1462}, {kFirstMemoryId + 2, 1462},
                                   {kFirstMemoryId + 3, 1462}};
    for (const auto& t : kTips)
        if (QWidget* w = GetDlgItem(t[0])) ToolTip().AddTool(w, t[1]);
    // The pitch field takes three digits (300-900 Hz); speed, repeat and ratio take two.
    for (auto [id, digits] : {std::pair{int(kPitchId), 3}, {int(kSpeedId), 2}, {int(kRepeatId), 2}, {int(kRatioId), 2}})
        if (auto* e = DlgItem<CNumEdit>(id)) {
            e->SetFormat(0, ',', 0, 1, digits, 0, 0, 1);
            e->installEventFilter(this);
        }
    if (auto* s = DlgItem<CMySliderControl>(kLevelId)) {
        // Positions are percent: the side-tone level goes 0 to 100.
        s->setRange(0, 100);
        s->EnableMouseNotify();
        s->SetHandCursor();
    }
    for (int ch = 0; ch < 4; ++ch)
        if (auto* m = DlgItem<CCWMemEdit>(kFirstMemoryId + ch)) {
            m->setMaxLength(55);
            m->installEventFilter(this);
            // Enter in a memory field commits it as leaving the field does; channels are 1-based,
            // hence ch + 1.
            connect(m, &CCWMemEdit::enterReleased, this, [this, ch] { OnMemoryKillFocus(ch + 1); });
        }
    // Slider notifications go to onSlider; Enter in a number field commits it as focus loss does.
    new ControlNotifications(this, [this](int id, int code) {
        if (id == kLevelId) {
            onSlider(code);
        } else if (code == NOTIFY_ENTER) {
            if (id == kPitchId) OnPitchKillFocus();
            if (id == kSpeedId) OnSpeedKillFocus();
            if (id == kRepeatId) OnRepeatTimeKillFocus();
            if (id == kRatioId) OnRatioKillFocus();
        }
    });
    // Each combo compares the user's choice with the stored value and sends only a change.
    connect(DlgItem<QComboBox>(kSideId), &QComboBox::activated, this, [this] { listOrCheck(kSideId, cwSide, kSide); });
    connect(DlgItem<QComboBox>(kRiseTimeId), &QComboBox::activated, this,
            [this] { listOrCheck(kRiseTimeId, riseTime, kRise); });
    connect(DlgItem<QComboBox>(kPaddleId), &QComboBox::activated, this,
            [this] { listOrCheck(kPaddleId, paddlePolarity, kPaddle); });
    connect(DlgItem<QComboBox>(kKeyerTypeId), &QComboBox::activated, this,
            [this] { listOrCheck(kKeyerTypeId, keyerType, kKeyer); });
    // Check boxes go through listOrCheck too, with 1 for checked and 0 for unchecked.
    onCommand(kSyncTuningId, [this] { listOrCheck(kSyncTuningId, syncTuning, kSync); });
    onCommand(kMicKeyerId, [this] { listOrCheck(kMicKeyerId, micKeyer, kMic); });
    // The level limit goes through OnLevelLimit and is not read back.
    onCommand(kLevelLimitId, [this] { OnLevelLimit(); });
    onCommand(kCloseId, [this] { EndDialog(IDCANCEL); });
    ReadSettings();
    return true;
}

void CCWSetting::ReadSettings() {
    if (!mainDialog) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto& p = mainDialog->paramBuffer;
    // Twelve reads, each as the item's two bytes followed by 0xFF.
    for (int item : {kSpeed, kPitch, kLevel, kLimit, kSync, kSide, kRepeat, kRatio, kRise, kPaddle, kKeyer, kMic}) {
        p.fill(0);
        p[0] = std::uint8_t(item >> 8);
        p[1] = std::uint8_t(item & 0xFF);
        p[2] = 0xFF;
        mainDialog->SendCommand(0x1A, 0x05, p.data(), false);
    }
    // Keyer memories are read through 1A 02, as the channel number followed by 0xFF.
    for (int ch = 1; ch <= 4; ++ch) {
        p.fill(0);
        p[0] = std::uint8_t(ch);
        p[1] = 0xFF;
        mainDialog->SendCommand(0x1A, 0x02, p.data(), false);
    }
    QApplication::restoreOverrideCursor();
}

void CCWSetting::setNumber(int id, int value) {
    if (auto* e = DlgItem<CNumEdit>(id)) e->SetValue(value);
}

int CCWSetting::number(int id) const {
    auto* e = DlgItem<CNumEdit>(id);
    return e ? int(e->GetValue()) : 0;
}

void CCWSetting::SettingReply(int item, int value) {
    // The stored value is updated even when the combo has no such entry; only the display is
    // skipped.
    auto select = [this](int id, int& stored, int v) {
        stored = v;
        if (auto* c = DlgItem<QComboBox>(id)) {
            const QSignalBlocker block(c);
            if (v >= 0 && v < c->count()) c->setCurrentIndex(v);
        }
    };
    auto check = [this](int id, int& stored, int v) {
        stored = v;
        if (auto* b = DlgItem<QAbstractButton>(id)) {
            const QSignalBlocker block(b);
            b->setChecked(v != 0);
        }
    };
    // itemCode turns the reply number into this dialog's code: 13 becomes 0x0013, and 105 becomes
    // 1 << 8 | 0x05 = 0x0105 (kMic).
    switch (itemCode(item)) {
    // Level 67 gives 20 WPM.
    case kSpeed: keySpeedWpm = ConvertKeySpeed(value, false); setNumber(kSpeedId, keySpeedWpm); break;
    case kPitch: pitchHz = ConvertPitch(value, false); setNumber(kPitchId, pitchHz); break;
    case kLevel:
        // The slider's range is 0..100, so the level is shown as a percentage.
        sideToneLevel = LevelToPercent(value);
        if (auto* s = DlgItem<QSlider>(kLevelId)) {
            const QSignalBlocker block(s);
            s->setValue(sideToneLevel);
        }
        break;
    case kLimit: check(kLevelLimitId, levelLimit, value); break;
    case kSync: check(kSyncTuningId, syncTuning, value); break;
    case kMic: check(kMicKeyerId, micKeyer, value); break;
    case kSide: select(kSideId, cwSide, value); break;
    case kRise: select(kRiseTimeId, riseTime, value); break;
    case kPaddle: select(kPaddleId, paddlePolarity, value); break;
    case kKeyer: select(kKeyerTypeId, keyerType, value); break;
    case kRepeat: repeatTime = value; setNumber(kRepeatId, value); break;
    case kRatio: dotDashRatio = value; setNumber(kRatioId, value); break;
    default: break;
    }
}

void CCWSetting::KeyerMemoryReply(int channel, const QString& text) {
    if (channel < 1 || channel > 4) return;
    // Cut at 55 characters with trailing blanks dropped, so a reply "CQ" padded with blanks
    // compares equal to the field text "CQ" in OnMemoryKillFocus.
    QString t = text.left(55);
    while (t.endsWith(QLatin1Char(' '))) t.chop(1);
    // OnMemoryKillFocus compares the field with this stored text.
    memoryTexts[std::size_t(channel - 1)] = t;
    if (auto* m = DlgItem<QLineEdit>(kFirstMemoryId + channel - 1)) m->setText(t);
}

// Same layout as the page's sendItem; fill writes the data from p[2] onward.
void CCWSetting::sendItem(int item, const std::function<void(std::uint8_t*)>& fill, bool readBack) {
    if (!mainDialog) return;
    auto& p = mainDialog->paramBuffer;
    p.fill(0);
    p[0] = std::uint8_t(item >> 8);
    p[1] = std::uint8_t(item & 0xFF);
    fill(p.data() + 2);
    mainDialog->SendCommand(0x1A, 0x05, p.data(), false);
    if (!readBack) return;
    // The rig's answer to the read brings the stored value and the control up to date; the
    // window stays responsive meanwhile.
    QPointer<CCWSetting> self(this);
    // After readBackPauseMs (500 by default) the item is read again, and the reply updates the
    // stored value and the control.
    QTimer::singleShot(readBackPauseMs, this, [self, item] {
        if (!self || !self->mainDialog) return;
        auto& q = self->mainDialog->paramBuffer;
        q.fill(0);
        q[0] = std::uint8_t(item >> 8);
        q[1] = std::uint8_t(item & 0xFF);
        q[2] = 0xFF;
        self->mainDialog->SendCommand(0x1A, 0x05, q.data(), false);
    });
}

void CCWSetting::numberField(int id, int stored, int low, int high, int message, int item,
                             const std::function<void(std::uint8_t*, int)>& fill) {
    const int value = number(id);
    // An unchanged value sends nothing, for example when focus passes through the field without an
    // edit.
    if (value == stored) return;
    // Out of range: the message is shown, the stored value is put back and the field gets the
    // focus again.
    if (value < low || value > high) {
        if (mainDialog) mainDialog->language().MessageBox(message, MB_OK | MB_ICONERROR);
        setNumber(id, stored);
        if (QWidget* w = GetDlgItem(id)) w->setFocus();
        return;
    }
    sendItem(item, [&](std::uint8_t* data) { fill(data, value); }, true);
}

void CCWSetting::OnPitchKillFocus() {
    // Accepts 300-900 Hz; 750 Hz becomes level 90, written as two BCD bytes by NumberToBcd2.
    numberField(kPitchId, pitchHz, 300, 900, 1464, kPitch,
                [](std::uint8_t* d, int v) { NumberToBcd2(d, ConvertPitch(v, true)); });
}

void CCWSetting::OnSpeedKillFocus() {
    // Accepts 6-60 WPM; 20 WPM becomes level 67.
    numberField(kSpeedId, keySpeedWpm, 6, 60, 1465, kSpeed,
                [](std::uint8_t* d, int v) { NumberToBcd2(d, ConvertKeySpeed(v, true)); });
}

void CCWSetting::OnRepeatTimeKillFocus() {
    // Accepts 1-60, sent as one BCD byte: 12 becomes 0x12.
    numberField(kRepeatId, repeatTime, 1, 60, 1463, kRepeat, [](std::uint8_t* d, int v) { d[0] = bcdByte(v); });
}

void CCWSetting::OnRatioKillFocus() {
    // Accepts 28-45, sent as one BCD byte: 30 becomes 0x30.
    numberField(kRatioId, dotDashRatio, 28, 45, 1466, kRatio, [](std::uint8_t* d, int v) { d[0] = bcdByte(v); });
}

void CCWSetting::listOrCheck(int id, int stored, int item) {
    int value = -1;
    // The id is either a combo or a check button; whichever it is supplies the value, and -1
    // remains if it is neither.
    if (auto* c = DlgItem<QComboBox>(id)) value = c->currentIndex();
    if (auto* b = DlgItem<QAbstractButton>(id)) value = b->isChecked() ? 1 : 0;
    if (value < 0 || value == stored) return;
    sendItem(item, [value](std::uint8_t* d) { d[0] = std::uint8_t(value); }, true);
}

void CCWSetting::OnLevelLimit() {
    auto* b = DlgItem<QAbstractButton>(kLevelLimitId);
    if (!b) return;
    const int on = b->isChecked() ? 1 : 0;
    // Sent without read-back, so levelLimit is updated only by a later reply.
    sendItem(kLimit, [on](std::uint8_t* d) { d[0] = std::uint8_t(on); }, false);
}

void CCWSetting::onSlider(int code) {
    auto* s = DlgItem<QSlider>(kLevelId);
    if (!s) return;
    auto sendLevel = [this](int percent) {
        sideToneLevel = percent;
        sendItem(kLevel, [percent](std::uint8_t* d) { NumberToBcd2(d, PercentToLevel(percent)); }, false);
    };
    // Code 0x202 sends the slider position when it differs from the stored level; code 0x205 asks
    // for a number instead.
    if (code == 0x202) {
        if (s->value() != sideToneLevel) sendLevel(s->value());
    } else if (code == 0x205) {
        std::optional<double> value;
        if (numberHook) {
            // A test's numberHook stands in for the CManualInput dialog.
            value = numberHook(s->value(), QStringLiteral("0%"), QStringLiteral("100%"));
        } else {
            CManualInput input(this);
            input.initialValue = s->value();
            input.lowLimitText = QStringLiteral("0%");
            input.highLimitText = QStringLiteral("100%");
            if (input.DoModal() == IDOK) value = input.result;
        }
        // Nothing is sent on cancel, outside 0-100, for a fraction such as 50.5, or when the value
        // equals the stored level.
        if (!value || *value < 0 || *value > 100 || *value != std::floor(*value) || int(*value) == sideToneLevel)
            return;
        sendLevel(int(*value));
        // The slider is moved with its signals blocked after the value has been sent.
        const QSignalBlocker block(s);
        s->setValue(int(*value));
    }
}

void CCWSetting::OnMemoryKillFocus(int channel) {
    auto* m = DlgItem<QLineEdit>(kFirstMemoryId + channel - 1);
    if (!m) return;
    const QString text = m->text();
    // memoryTexts is updated only from replies, so a text equal to the last reply sends nothing.
    if (text == memoryTexts[std::size_t(channel - 1)]) return;
    SendKeyerMemory(text, channel);
}

bool CCWSetting::SendKeyerMemory(const QString& text, int channel) {
    if (channel < 1 || channel > 4) return false;
    // At most one memory may hold a '*': if another channel's stored text has one, message 192 is
    // shown, the field is refocused and nothing is sent.
    if (text.contains(QLatin1Char('*'))) {
        for (int other = 1; other <= 4; ++other)
            if (other != channel && memoryTexts[std::size_t(other - 1)].contains(QLatin1Char('*'))) {
                if (mainDialog) mainDialog->language().MessageBox(192, MB_OK | MB_ICONERROR);
                if (QWidget* w = GetDlgItem(kFirstMemoryId + channel - 1)) w->setFocus();
                return false;
            }
    }
    if (!mainDialog) return false;
    // Filtered, turned into Latin-1, cut at 55 and padded with blanks: "CQ" goes out followed by
    // 53 blanks.
    const QByteArray chars = CCWMemEdit::filtered(text).toLatin1().left(55).leftJustified(55, ' ');
    auto& p = mainDialog->paramBuffer;
    p.fill(0);
    // The channel byte comes first, then the 55 characters at p[1]..p[55].
    p[0] = std::uint8_t(channel);
    for (int i = 0; i < 55; ++i) p[std::size_t(1 + i)] = std::uint8_t(chars.at(i));
    mainDialog->SendCommand(0x1A, 0x02, p.data(), false);
    QPointer<CCWSetting> self(this);
    // After the reply wait the channel is read back, and KeyerMemoryReply then updates memoryTexts
    // and the field.
    QTimer::singleShot(mainDialog->state.replyWaitMs, this, [self, channel] {
        if (!self || !self->mainDialog) return;
        auto& q = self->mainDialog->paramBuffer;
        q.fill(0);
        q[0] = std::uint8_t(channel);
        q[1] = 0xFF;
        self->mainDialog->SendCommand(0x1A, 0x02, q.data(), false);
    });
    return true;
}

bool CCWSetting::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const int id = controlId(qobject_cast<QWidget*>(watched));
        switch (id) {
        case kPitchId: OnPitchKillFocus(); break;
        case kSpeedId: OnSpeedKillFocus(); break;
        case kRepeatId: OnRepeatTimeKillFocus(); break;
        case kRatioId: OnRatioKillFocus(); break;
        default:
            // Memory fields kFirstMemoryId..kFirstMemoryId + 3 map to channels 1-4.
            if (id >= kFirstMemoryId && id < kFirstMemoryId + 4) OnMemoryKillFocus(id - kFirstMemoryId + 1);
            break;
        }
    }
    // Every event is still passed on to the base dialog.
    return CMyFontDialog::eventFilter(watched, event);
}
