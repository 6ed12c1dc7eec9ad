#include "skeds/Skeds.h"

#include "app/Conversions.h"
#include "audio/AudioRecorder.h"
#include "controls/ButtonST.h"
#include "controls/ColourScheme.h"
#include "controls/FieldBytes.h"
#include "controls/MaskEdit.h"
#include "controls/NumEdit.h"
#include "controls/ProgressDlg.h"
#include "controls/SmallDialogs.h"
#include "integration/MainDialogHost.h"
#include "platform/ProgramFolder.h"
#include "shared/DataFiles.h"
#include "shared/Ini.h"
#include "shared/Language.h"
#include "shared/PumpWait.h"
#include "shared/TextCodec.h"
#include "shared/UtcClock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QTimeZone>

#include <cstring>
#include <optional>

CSkeds* g_pSkeds = nullptr;

namespace {
const QString kSection = QStringLiteral("Skeds");
constexpr unsigned MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_YESNO = 0x04,
                   MB_DEFBUTTON2 = 0x100;
constexpr int IDYES = 6;

// The first entry that begins with `text` (any case), searching from the second entry on and
// wrapping round to the first.
int findPrefixFromSecond(const QComboBox* list, const QString& text) {
    const int n = list->count();
    for (int k = 1; k <= n; ++k) {
        const int i = k % n;
        if (list->itemText(i).startsWith(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

QString limitText(int message, long long lower, long long upper) {
    return theLanguage().FormatId(message, int(lower), int(upper));
}

// A sked line of `bytes` bytes fits on a line of Skeds.Dat; false after telling the user.
bool fitsOnALine(int bytes) {
    if (bytes <= vyx::limits::kLineBytes)
        return true;
    theLanguage().MessageBoxText(theLanguage().FormatMessageId(61101, {QStringLiteral("Skeds.Dat"),
                                                                       QString::number(vyx::limits::kLineBytes),
                                                                       QString::number(bytes)}),
                                 MB_ICONERROR);
    return false;
}
bool lineFits(const QString& line) { return fitsOnALine(int(vyx::SkedLineBytes(line).size())); }
}  // namespace

bool CAttivaSkeds::CheckAbort()
{
    ::PumpWait(0);
    const bool pressed = abortPressed;
    abortPressed = false;
    return pressed;
}

CSkeds::CSkeds(QWidget* parent) : CTabPageSSL(kTemplateId, parent)
{
    vyx::registerProgramControls();
}

bool CSkeds::OnInitDialog()
{
    // A check button with the program's lamp: lit (220) while split is on, dark (219) otherwise.
    if (auto* split = DlgItem<CButtonST>(kSplitId)) {
        split->SetCheckBox(true);
        vyx::SetButtonBitmaps(split, 220, 219);
    }
    for (int id : {kFreqAId, kFreqBId})
        if (auto* f = DlgItem<CNumEdit>(id)) {
            f->SetFormat(0, 0, 0, 1, 9, 0, 0, 0);
            f->SetValue(0);
        }
    if (auto* f = DlgItem<CNumEdit>(kMinutesId))
        f->SetValue(0);
    for (int id : {kActiveVfoId, kFilterAId, kFilterBId})
        if (auto* c = DlgItem<QComboBox>(id))
            c->setCurrentIndex(0);
    // A sked and its recurring copies fit on a line of Skeds.Dat.
    vyx::capFieldBytes(DlgItem<QLineEdit>(kDescriptionId), vyx::kSkedDescriptionBytes, vyx::SkedLineBytes);
    for (int id : {kDateId})
        if (auto* d = DlgItem<QDateEdit>(id)) {
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        }
    setNow();
    if (auto* box = DlgItem<QAbstractButton>(kAutoDeleteId))
        box->setChecked(mainDialog && mainDialog->ini().GetInt(kSection, QStringLiteral("AutoDeleteOld"), 0) != 0);
    for (int id : {kModeAId, kModeBId})
        if (auto* modes = DlgItem<QComboBox>(id)) {
            modes->clear();
            if (mainDialog)
                modes->addItems(mainDialog->modeNames());
            modes->setCurrentIndex(modes->count() ? 0 : -1);
        }
    if (auto* list = DlgItem<QComboBox>(kSkedListId))
        connect(list, qOverload<int>(&QComboBox::activated), this, [this](int index) { OnListSelect(index); });
    onCommand(kDeleteId, [this] { OnDelete(); });
    onCommand(kNewId, [this] { OnNew(); });
    onCommand(kSaveId, [this] { OnSave(); });
    onCommand(kDeleteSkedsId, [this] { OnDeleteSkeds(); });
    onCommand(kRecurId, [this] { OnCreateRecurring(); });
    LoadSkeds();
    return true;
}

bool CSkeds::autoDeleteOld() const
{
    auto* box = DlgItem<QAbstractButton>(kAutoDeleteId);
    return box && box->isChecked();
}

void CSkeds::focus(int id)
{
    if (QWidget* w = GetDlgItem(id))
        w->setFocus();
}

void CSkeds::setNow()
{
    const QDateTime now = vyx::programUtcClock().utcNow();
    if (auto* t = DlgItem<CTimeEdit>(kTimeId))
        t->SetTime(now.time());
    if (auto* d = DlgItem<QDateEdit>(kDateId))
        d->setDate(now.date());
}

void CSkeds::resetRecordFields()
{
    for (int id : {kRecordId, kPowerOffId})
        if (auto* c = DlgItem<QComboBox>(id))
            c->setCurrentIndex(0);
    if (auto* f = DlgItem<CNumEdit>(kMinutesId))
        f->SetValue(0);
}

void CSkeds::rebuildLists()
{
    auto* skeds = DlgItem<QComboBox>(kSkedListId);
    auto* entries = DlgItem<QComboBox>(kEntryListId);
    auto* stamps = DlgItem<QComboBox>(kStampListId);
    for (QComboBox* c : {skeds, entries, stamps})
        if (c) {
            c->blockSignals(true);
            c->clear();
        }
    for (const QString& line : entryList) {
        const QString stamp = vyx::SkedStamp(line);
        if (skeds)
            skeds->addItem(stamp + QStringLiteral(" ~ ") + vyx::SkedDescription(line));
        if (entries)
            entries->addItem(line);
        if (stamps)
            stamps->addItem(stamp);
    }
    for (QComboBox* c : {skeds, entries, stamps})
        if (c) {
            c->setCurrentIndex(selected);
            c->blockSignals(false);
        }
}

void CSkeds::selectSked(int index)
{
    selected = index >= 0 && index < entryList.size() ? index : -1;
    for (int id : {kSkedListId, kEntryListId, kStampListId})
        if (auto* c = DlgItem<QComboBox>(id)) {
            c->blockSignals(true);
            c->setCurrentIndex(selected);
            c->blockSignals(false);
        }
}

QList<int>& CSkeds::entryKeys()
{
    // A list changed from outside the page: its new lines were not read.
    entryKeys_.resize(entryList.size(), -1);
    return entryKeys_;
}

void CSkeds::LoadSkeds()
{
    entryList.clear();
    entryKeys_.clear();
    readBytes_.clear();
    file_.loaded(QByteArray(), false);
    selected = -1;
    if (!filePath.isEmpty() && QFile::exists(filePath)) {
        // A line too long for a sked is left out, and the skeds after it are read.
        const vyx::BoundedText text = vyx::readBoundedLines(filePath, vyx::limits::kSkeds, vyx::limits::kSkedsFileBytes,
                                                            vyx::LongLines::Skip);
        // A file that could not be read whole is never written over: a save sets it aside first,
        // so neither its skeds nor the ones typed in this session are lost.
        const bool readWhole = text.opened && text.error.isEmpty() && !text.readInPart();
        if (!text.opened || !text.error.isEmpty()) {
            vyx::tellFileUnreadable(filePath, text.error);
        } else if (text.readInPart()) {
            vyx::tellFileCutShort(filePath, QStringLiteral("%1 skeds, lines of at most %2 characters")
                                                .arg(vyx::limits::kSkeds)
                                                .arg(vyx::limits::kLineBytes));
        }
        const QDateTime now = vyx::programUtcClock().utcNow();
        const QDateTime thisMinute(now.date(), QTime(now.time().hour(), now.time().minute()), QTimeZone::utc());
        const bool dropOld = autoDeleteOld();
        bool dropped = false;
        for (int key = 0; key < text.lines.size(); ++key) {
            const QByteArray& raw = text.lines[key];
            // A line without its separators (a blank line) is dropped; every other line is kept
            // as it stands, so nothing after it is lost when the skeds are written back.
            const QString line = vyx::decodeText(raw);
            if (line.indexOf(QLatin1Char('~')) < 0)
                continue;
            if (dropOld) {
                const QDateTime at = vyx::StampToUtc(line.left(12));
                if (at.isValid() && at < thisMinute) {
                    dropped = true;
                    continue;
                }
            }
            // Written back unchanged, the line keeps the bytes it was read with.
            readBytes_.note(key, line, raw);
            entryKeys_.insert(vyx::InsertSkedLine(entryList, line), key);
        }
        file_.loaded(readBytes_.encodeLines(entryList, entryKeys_, "\r\n"), !readWhole);
        // The old skeds left out are gone from the file at the next save.
        if (dropped)
            file_.changed();
    }
    if (!entryList.isEmpty()) {
        const int current = mainDialog ? mainDialog->ini().GetInt(kSection, QStringLiteral("Corrente"), 0) : 0;
        selected = current >= 0 && current < entryList.size() ? current : 0;
    }
    rebuildLists();
    if (selected >= 0) {
        OnListSelect(selected);
    } else {
        for (int id : {kModeAId, kModeBId})
            if (auto* c = DlgItem<QComboBox>(id))
                c->setCurrentIndex(c->count() ? 0 : -1);
        resetRecordFields();
    }
}

bool CSkeds::SaveSkeds()
{
    if (filePath.isEmpty())
        return false;
    if (!file_.save(filePath, readBytes_.encodeLines(entryList, entryKeys(), "\r\n"),
                    [](const QString& error) { return theLanguage().FormatMessageId(136, {error}); }))
        return false;
    if (!entryList.isEmpty() && mainDialog) {
        mainDialog->ini().WriteInt(kSection, QStringLiteral("Corrente"), selected);
        mainDialog->ini().WriteInt(kSection, QStringLiteral("AutoDeleteOld"), autoDeleteOld() ? 1 : 0);
    }
    return true;
}

void CSkeds::OnListSelect(int index)
{
    selectSked(index);
    ShowSked();
}

void CSkeds::ShowSked()
{
    if (selected < 0 || selected >= entryList.size())
        return;
    const QStringList f = vyx::SkedFields(entryList[selected]);
    if (f.size() < 10)
        return;
    SetDlgItemText(kDescriptionId, f[1]);
    auto freq = [](QString text) { return double(text.remove(QLatin1Char('.')).trimmed().toLongLong()); };
    if (auto* e = DlgItem<CNumEdit>(kFreqAId))
        e->SetValue(freq(f[2]));
    if (auto* e = DlgItem<CNumEdit>(kFreqBId))
        e->SetValue(freq(f[5]));
    const struct {
        int modeId, filterId, modeField, filterField;
    } vfos[] = {{kModeAId, kFilterAId, 3, 4}, {kModeBId, kFilterBId, 6, 7}};
    for (const auto& v : vfos) {
        if (auto* modes = DlgItem<QComboBox>(v.modeId)) {
            const int m = findPrefixFromSecond(modes, f[v.modeField]);
            if (m >= 0)
                modes->setCurrentIndex(m);
        }
        // A filter the list does not hold leaves it without a selection.
        if (auto* filters = DlgItem<QComboBox>(v.filterId)) {
            const int filter = f[v.filterField].toInt();
            filters->setCurrentIndex(filter >= 1 && filter <= filters->count() ? filter - 1 : -1);
        }
    }
    if (auto* split = DlgItem<CButtonST>(kSplitId))
        split->SetCheck(f[8] == QLatin1String("SPLIT") ? 1 : 0);
    if (auto* active = DlgItem<QComboBox>(kActiveVfoId))
        active->setCurrentIndex(f[9] == QLatin1String("VFO A") ? 0 : 1);
    const QDateTime at = vyx::StampToUtc(f[0]);
    if (at.isValid()) {
        if (auto* t = DlgItem<CTimeEdit>(kTimeId))
            t->SetTime(at.time());
        if (auto* d = DlgItem<QDateEdit>(kDateId))
            d->setDate(at.date());
    }
    resetRecordFields();
    const int record = f.size() > 10 ? f[10].toInt() : 0;
    const int minutes = f.size() > 11 ? f[11].toInt() : 0;
    const int powerOff = f.size() > 12 ? f[12].toInt() : 0;
    if (record == 1 || record == 2)
        if (auto* c = DlgItem<QComboBox>(kRecordId))
            c->setCurrentIndex(record);
    if (minutes > 0)
        if (auto* e = DlgItem<CNumEdit>(kMinutesId))
            e->SetValue(minutes);
    if (powerOff >= 1 && powerOff <= 4)
        if (auto* c = DlgItem<QComboBox>(kPowerOffId))
            c->setCurrentIndex(powerOff);
}

QString CSkeds::lineFromControls() const
{
    auto text = [this](int id) { return GetDlgItemText(id); };
    auto position = [this](int id) {
        auto* c = DlgItem<QComboBox>(id);
        return c ? c->currentIndex() : -1;
    };
    QString description = text(kDescriptionId);
    description.replace(QLatin1Char('~'), QLatin1Char(' '));
    const QDate date = DlgItem<QDateEdit>(kDateId) ? DlgItem<QDateEdit>(kDateId)->date() : QDate();
    const QTime time = DlgItem<CTimeEdit>(kTimeId) ? DlgItem<CTimeEdit>(kTimeId)->GetTime() : QTime();
    if (!date.isValid() || !time.isValid())
        return QString();
    const auto* split = DlgItem<CButtonST>(kSplitId);
    const QStringList fields = {
        date.toString(QStringLiteral("yyyyMMdd")) + time.toString(QStringLiteral("HHmm")),
        description,
        text(kFreqAId),
        text(kModeAId),
        QString::number(std::max(1, position(kFilterAId) + 1)),
        text(kFreqBId),
        text(kModeBId),
        QString::number(std::max(1, position(kFilterBId) + 1)),
        split && split->GetCheck() ? QStringLiteral("SPLIT") : QStringLiteral("NOSPLIT"),
        position(kActiveVfoId) == 1 ? QStringLiteral("VFO B") : QStringLiteral("VFO A"),
        QString::number(std::max(0, position(kRecordId))),
        QString::number(qint64(DlgItem<CNumEdit>(kMinutesId) ? DlgItem<CNumEdit>(kMinutesId)->GetValue() : 0)),
        QString::number(std::max(0, position(kPowerOffId))),
    };
    return vyx::JoinSkedFields(fields);
}

// The checks of a sked before it is saved or copied: a description and frequencies the radio
// can take. False after the message.
bool CSkeds::checkFields()
{
    if (GetDlgItemText(kDescriptionId).isEmpty()) {
        theLanguage().MessageBox(138, MB_ICONERROR);
        focus(kDescriptionId);
        return false;
    }
    if (!mainDialog)
        return false;
    const long long lower = (long long)mainDialog->freqLowerLimit(), upper = (long long)mainDialog->freqUpperLimit();
    const long long a = (long long)DlgItem<CNumEdit>(kFreqAId)->GetValue();
    const long long b = (long long)DlgItem<CNumEdit>(kFreqBId)->GetValue();
    const auto* split = DlgItem<CButtonST>(kSplitId);
    const int message = vyx::SkedLimitMessage(a, b, split && split->GetCheck(), lower, upper);
    if (message != 0) {
        theLanguage().MessageBoxText(limitText(message, lower, upper), MB_ICONERROR);
        focus(message == 117 ? kFreqBId : kFreqAId);
        return false;
    }
    if (!DlgItem<CTimeEdit>(kTimeId)->GetTime().isValid()) {
        focus(kTimeId);
        return false;
    }
    return true;
}

void CSkeds::OnSave()
{
    if (!checkFields())
        return;
    const QString line = lineFromControls();
    if (line.isEmpty())
        return;
    const int identical = int(entryList.indexOf(line));
    const int sameMinute = vyx::FindSkedByStamp(entryList, vyx::SkedStamp(line));
    const int sameDescription = vyx::FindSkedByDescription(entryList, vyx::SkedDescription(line));
    if (identical >= 0 && (sameMinute >= 0 || sameDescription >= 0)) {
        OnListSelect(identical);
        return;
    }
    // Both questions come first; nothing is removed until the new sked goes in.
    if (sameMinute >= 0 && theLanguage().MessageBox(140, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (sameDescription >= 0 && sameDescription != sameMinute &&
        theLanguage().MessageBox(139, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        focus(kDescriptionId);
        return;
    }
    QStringList list = entryList;
    QList<int> keys = entryKeys();
    for (const int replaced : {sameMinute, sameDescription}) {
        const int at = replaced >= 0 ? int(list.indexOf(entryList[replaced])) : -1;
        if (at >= 0) {
            list.removeAt(at);
            keys.removeAt(at);
        }
    }
    // Skeds.Dat reads back what is saved: no sked beyond its count, no line beyond its length.
    if (list.size() >= vyx::limits::kSkeds) {
        theLanguage().MessageBoxText(
            theLanguage().FormatMessageId(61100, {QStringLiteral("Skeds.Dat"), QString::number(vyx::limits::kSkeds)}),
            MB_ICONERROR);
        return;
    }
    if (!lineFits(line))
        return;
    const int index = vyx::InsertSkedLine(list, line);
    keys.insert(index, -1);
    entryList = list;
    entryKeys_ = keys;
    selected = index;
    rebuildLists();
    // What Save puts in the list is on disk at once.
    SaveSkeds();
}

void CSkeds::OnDelete()
{
    if (entryList.isEmpty() || selected < 0)
        return;
    if (theLanguage().MessageBox(137, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    const int index = selected;
    entryKeys().removeAt(index);
    entryList.removeAt(index);
    selected = entryList.isEmpty() ? -1 : std::min(index, int(entryList.size()) - 1);
    rebuildLists();
    ShowSked();
    SaveSkeds();
}

void CSkeds::OnNew()
{
    SetDlgItemText(kDescriptionId, QString());
    for (int id : {kFreqAId, kFreqBId})
        if (auto* f = DlgItem<CNumEdit>(id))
            f->SetValue(0);
    focus(kDescriptionId);
    resetRecordFields();
    setNow();
}

void CSkeds::OnCreateRecurring()
{
    if (!checkFields())
        return;
    const QString line = lineFromControls();
    const QStringList fields = vyx::SkedFields(line);
    if (fields.size() < 13)
        return;
    CSkedRicorsivo dialog(this);
    dialog.request.description = fields[1];
    dialog.request.otherFields = fields.mid(2);
    dialog.request.first = vyx::StampToUtc(fields[0]);
    dialog.list = &entryList;
    dialog.keys = &entryKeys();
    if (dialog.DoModal() == 1) {
        SaveSkeds();
        LoadSkeds();
    }
}

void CSkeds::OnDeleteSkeds()
{
    if (entryList.isEmpty())
        return;
    CSkedsCancella dialog(this);
    dialog.SetLists(&entryList, &entryKeys());
    if (dialog.DoModal() == 2)
        return;
    // The first sked is selected; the fields keep what they showed.
    selected = entryList.isEmpty() ? -1 : 0;
    rebuildLists();
    SaveSkeds();
}

bool CSkeds::CheckSkeds(int utcMinute, const QString& utcStamp)
{
    // An invalid time fires nothing.
    if (utcMinute < 0 || utcStamp.size() != 12)
        return false;
    // The whole stamp, so a gap of exactly an hour between two calls is a new minute too.
    if (utcStamp == lastStamp_)
        return false;
    lastStamp_ = utcStamp;
    lastMinute = utcMinute;

    if (recRunning && recMinutesLeft != 0 && --recMinutesLeft == 0) {
        // Only the recording this sked started, and only while it still runs.
        if (recorder && !skedRecording_.isEmpty() && recorder->recordingPath() == skedRecording_)
            recorder->Record(false, QStringLiteral("AUTO"), QString());
        recRunning = false;
        skedRecording_.clear();
    }
    if (entryList.isEmpty())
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
    // The sked is taken now: what the page shows may change while the countdown runs.
    vyx::SkedEntry sked;
    if (!vyx::ParseSked(entryList[found], &sked))
        return false;
    OnListSelect(found);
    // Modes and filters as the page shows them: the entries the line's texts select.
    const struct {
        int modeId, filterId;
        QString& mode;
        int& filter;
    } shown[] = {{kModeAId, kFilterAId, sked.modeA, sked.filterA}, {kModeBId, kFilterBId, sked.modeB, sked.filterB}};
    for (const auto& v : shown) {
        auto* modes = DlgItem<QComboBox>(v.modeId);
        auto* filters = DlgItem<QComboBox>(v.filterId);
        v.mode = modes ? modes->currentText() : QString();
        v.filter = filters ? filters->currentIndex() + 1 : 0;
    }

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
    // The countdown lasts seconds and the sked's frames follow it: other programs are refused
    // meanwhile rather than held past their patience or served between the sked's frames.
    const vyx::HoldScope skedHold(vyx::HoldScope::Length::Long);
    CAttivaSkeds countdown;
    if (countdownSeconds > 0) {
        countdown.Create(CAttivaSkeds::kTemplateId, nullptr);
        // Above the main window, which it stands for while it runs, with the focus on Abort.
        countdown.ShowForUser(owner);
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
        // The program is closing: the countdown ends and nothing is applied.
        if (mainDialog && !mainDialog->PumpWait(1000))
            return false;
    }
    countdown.hide();
    return ActivateSked(sked);
}

bool CSkeds::ActivateSked(const vyx::SkedEntry& sked)
{
    if (!mainDialog)
        return false;
    vyx::MainDialogHost& m = *mainDialog;
    const double lower = m.freqLowerLimit(), upper = m.freqUpperLimit();
    const int message = vyx::SkedLimitMessage(sked.freqA, sked.freqB, sked.split, (long long)lower, (long long)upper);
    if (message != 0) {
        theLanguage().MessageBoxText(limitText(message, (long long)lower, (long long)upper), MB_ICONERROR);
        return false;
    }
    std::uint8_t data[255];
    auto clear = [&data] { std::memset(data, 0, sizeof data); };
    // What the sked set on each VFO: the VFO the panel leaves goes to the second display with the
    // mode and filter it has now, which its label tells.
    std::optional<vyx::VfoMode> set[2];
    auto enterVfo = [&](int vfo) {
        if (m.currentVfo() != 249 && m.currentVfo() != vfo) {
            m.copyMainToSecondDisplay();
            if (const auto& left = set[1 - vfo])
                m.setOtherVfoModeAndFilter(left->text, left->filter);
        }
        m.setCurrentVfo(vfo);
    };
    // The sked goes through both VFOs before it leaves the radio on the one it makes active: from
    // its first frame until the frame that selects that VFO has gone out, an end of the program
    // puts the radio back on the VFO the user has (when that is not known, on the sked's).
    const int active = sked.vfoAActive ? 0 : 1;
    const int usersVfo = m.currentVfo() == 0 || m.currentVfo() == 1 ? m.currentVfo() : active;
    bool stayed = false;
    // Sets one VFO; false when the program is ending while the radio visits the other VFO.
    auto setVfo = [&](int vfo, long long hz, const QString& mode, int filter) {
        m.SendCommand(0x07, vfo == 0 ? 0x00 : 0x01, nullptr, false);
        m.setVfoButtonChecked(1 - vfo, false);
        m.setVfoButtonChecked(vfo, true);
        enterVfo(vfo);
        m.setMainFrequency(double(hz));
        clear();
        // The sender takes the first of the five BCD bytes in the sub-command's place.
        if (m.MainFrequencyToBcd(data))
            m.SendCommand(0x05, data[0], data + 1, false);
        // No filter chosen (0): the radio's current filter.
        set[vfo] = vyx::SetVfoMode(m, mode, vyx::ModeNameToCode(mode), filter);
        if (vfo == usersVfo || stayed)
            return true;
        stayed = true;
        return m.StayOnOtherVfo();
    };
    m.LeaveUsersVfo(usersVfo);
    const bool setB = lower < sked.freqB && sked.freqB < upper;
    if (!setB)
        m.setVfoButtonChecked(1, false);
    else if (!setVfo(1, sked.freqB, sked.modeB, sked.filterB))
        return false;  // the end puts the radio back
    const bool setA = lower < sked.freqA && sked.freqA < upper;
    if (!setA)
        m.setVfoButtonChecked(0, false);
    else if (!setVfo(0, sked.freqA, sked.modeA, sked.filterA))
        return false;

    m.setSplitButtonChecked(sked.split);
    m.SendCommand(0x0F, sked.split ? 0x01 : 0x00, nullptr, false);

    m.SendCommand(0x07, active == 0 ? 0x00 : 0x01, nullptr, false);
    m.BackToUsersVfo();
    m.setVfoButtonChecked(1 - active, false);
    m.setVfoButtonChecked(active, true);
    // The panel is on the active VFO too: the main display shows what the sked set there, the
    // second display the other VFO.
    if (m.currentVfo() != active) {
        enterVfo(active);
        if (active == 0 ? setA : setB)
            m.setMainFrequency(double(active == 0 ? sked.freqA : sked.freqB));
    }

    clear();
    data[0] = 0x00;
    data[1] = 0x44;
    data[2] = std::uint8_t(std::clamp(sked.powerOff, 0, 4));
    m.SendCommand(0x1A, 0x05, data, false);

    recMinutesLeft = 0;
    recRunning = false;
    skedRecording_.clear();
    if (sked.record == 1 || sked.record == 2) {
        recMinutesLeft = std::max(0, sked.recMinutes);
        if (recorder) {
            recorder->setChecked(CAudioRecorder::kRecSqlId, sked.record == 2);
            if (recorder->Record(true, QStringLiteral("AUTO"), recorder->folder, false, true) == 0)
                skedRecording_ = recorder->recordingPath();
        }
        recRunning = recMinutesLeft > 0 && !skedRecording_.isEmpty();
    }
    m.Resync();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Recurring copies

bool CSkedRicorsivo::OnInitDialog()
{
    for (int i = 0; i < 7; ++i)
        if (auto* box = DlgItem<QAbstractButton>(kFirstWeekdayId + i))
            box->setChecked(true);
    SetDlgItemText(kIntervalId, QStringLiteral("1"));
    if (auto* end = DlgItem<QDateEdit>(kEndId)) {
        end->setCalendarPopup(true);
        end->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        end->setDate(request.first.addDays(30).date());
    }
    return true;
}

void CSkedRicorsivo::OnOK()
{
    if (theLanguage().MessageBox(1336, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    vyx::RecurrenceRequest r = request;
    // The end picker gives the day; the time of day is the sked's.
    if (auto* end = DlgItem<QDateEdit>(kEndId))
        r.end = QDateTime(end->date(), request.first.time(), QTimeZone::utc());
    r.intervalDays = GetDlgItemText(kIntervalId).trimmed().toInt();
    for (int i = 0; i < 7; ++i) {
        auto* box = DlgItem<QAbstractButton>(kFirstWeekdayId + i);
        r.weekday[i] = box && box->isChecked();
    }
    const int refused = vyx::CheckRecurrence(r);
    if (refused != 0) {
        theLanguage().MessageBox(refused, MB_ICONERROR);
        if (QWidget* w = GetDlgItem(refused == 1337 ? kEndId : kIntervalId))
            w->setFocus();
        return;
    }
    // Skeds.Dat reads back what is generated: a run that would pass its count or its line length
    // is refused before anything changes, saying how many copies fit.
    const vyx::RecurrencePlan plan = vyx::PlanRecurrence(list ? *list : QStringList(), r, vyx::limits::kSkeds);
    if (!plan.fits) {
        theLanguage().MessageBoxText(theLanguage().FormatMessageId(61102, {QString::number(vyx::limits::kSkeds),
                                                                           QString::number(plan.copies),
                                                                           QString::number(plan.fitting)}),
                                     MB_ICONERROR);
        if (QWidget* w = GetDlgItem(kEndId))
            w->setFocus();
        return;
    }
    if (!fitsOnALine(plan.longestLine))
        return;
    CProgressDlg progress;
    progress.Create();
    progress.SetRange(0, int(std::max<qint64>(1, plan.copies)), QStringLiteral("Skeds"));
    progress.SetStep(1);
    if (list) {
        if (keys) {
            QList<int> planned;
            for (const int from : plan.from)
                planned.append(from >= 0 ? keys->value(from, -1) : -1);
            *keys = planned;
        }
        *list = plan.list;
    }
    progress.SetPos(int(plan.copies));
    progress.DestroyWindow();
    EndDialog(1);
}

// ---------------------------------------------------------------------------------------------
// Deletion by range

bool CSkedsCancella::OnInitDialog()
{
    for (int id : {kFromDateId, kToDateId})
        if (auto* d = DlgItem<QDateEdit>(id)) {
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        }
    const QDateTime first = list && !list->isEmpty() ? vyx::StampToUtc(vyx::SkedStamp(list->first())) : QDateTime();
    if (first.isValid()) {
        DlgItem<QDateEdit>(kFromDateId)->setDate(first.date());
        DlgItem<CTimeEdit>(kFromTimeId)->SetTime(first.time());
    }
    const QDateTime now = vyx::programUtcClock().utcNow();
    DlgItem<QDateEdit>(kToDateId)->setDate(now.date());
    DlgItem<CTimeEdit>(kToTimeId)->SetTime(now.time());
    onCommand(kProceedId, [this] { OnProceed(); });
    return true;
}

void CSkedsCancella::OnProceed()
{
    auto moment = [this](int dateId, int timeId) {
        const QTime t = DlgItem<CTimeEdit>(timeId)->GetTime();
        return QDateTime(DlgItem<QDateEdit>(dateId)->date(), QTime(t.hour(), t.minute()), QTimeZone::utc());
    };
    if (!DlgItem<CTimeEdit>(kFromTimeId)->GetTime().isValid() || !DlgItem<CTimeEdit>(kToTimeId)->GetTime().isValid())
        return;
    const QDateTime from = moment(kFromDateId, kFromTimeId);
    const QDateTime to = moment(kToDateId, kToTimeId);
    const QString fromText = DlgItem<QDateEdit>(kFromDateId)->text() + QLatin1Char(' ') + GetDlgItemText(kFromTimeId);
    const QString toText = DlgItem<QDateEdit>(kToDateId)->text() + QLatin1Char(' ') + GetDlgItemText(kToTimeId);
    if (theLanguage().MessageBoxText(theLanguage().FormatId(1175, fromText, toText),
                                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    if (!list || list->isEmpty())
        return;
    CProgressDlg progress;
    progress.Create();
    progress.SetRange(1, int(list->size()), QStringLiteral("Skeds"));
    progress.SetStep(1);
    vyx::DeleteSkedsInRange(
        *list, from, to,
        [&progress](int position, int) {
            progress.SetPos(position + 1);
            if (progress.CheckCancelButton() &&
                theLanguage().MessageBox(1124, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES)
                return false;
            return true;
        },
        keys);
    progress.DestroyWindow();
    EndDialog(1);
}
