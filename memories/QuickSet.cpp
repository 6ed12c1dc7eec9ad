/*
 * Runs the quick-set window. Each of kButtons buttons holds one entry of the entries array,
 * captured from the main window through mainDialog and replayed to the radio as CI-V frames. Store
 * opens CQuickSetStore to get a button number and a description. StoreButton then fills that entry
 * from the main window's controls, SaveButtons writes every used entry in one batch, and
 * LoadButtons rereads them and sets the captions. Without mainDialog, OnStore, StoreButton and
 * ApplyButton return at once, and an empty filePath makes SaveButtons return. The window's
 * rectangle goes to the profile when the program hides it or when SaveWindowPosition is called.
 */
#include "memories/QuickSet.h"

#include "app/Conversions.h"
#include "integration/MainDialogHost.h"
#include "shared/DataFiles.h"
#include "shared/Ini.h"
#include "shared/IniEngine.h"
#include "shared/Language.h"
#include "shared/Registry.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHideEvent>
#include <QLineEdit>

#include <algorithm>

CQuickSet* g_pQuickSet = nullptr;

namespace {

constexpr int kStoreButtonId = 1330;
// The main window's controls a quick set reads.
constexpr int kAttId = 1030, kPreId = 1034, kNrId = 1044, kNbId = 1036, kAnfId = 1057, kCompId = 1048;
constexpr int kPowerSliderId = 1012, kSquelchSliderId = 1008, kRfSliderId = 1025;

// Clamps a percentage: 150 gives 100, and -5 gives 0.
int percent(int v) { return std::clamp(v, 0, 100); }
// Any nonzero value, such as 2 or -1, becomes 1.
int onOff(int v) { return v != 0 ? 1 : 0; }

// Sections are numbered from 1: index 0 is BUTTON1 and index 19 is BUTTON20.
QString sectionOf(int index) { return QStringLiteral("BUTTON%1").arg(index + 1); }

}  // namespace

CQuickSet::CQuickSet(QWidget* parent) : CMyFontDialog(kTemplateId, parent) {}

bool CQuickSet::OnInitDialog()
{
    onCommand(kStoreButtonId, [this] { OnStore(); });
    // i is captured by value, so each button (ids kFirstButtonId + 0..19) applies its own entry.
    for (int i = 0; i < kButtons; ++i)
        onCommand(kFirstButtonId + i, [this, i] { ApplyButton(i); });
    initialised = 1;
    return true;
}

// Returns a 1-based number: with buttons 1 and 2 used it gives 3. When all are used, the store
// dialog offers button 1, and storing then overwrites it.
int CQuickSet::FirstFreeButton() const
{
    for (int i = 0; i < kButtons; ++i)
        if (entries[std::size_t(i)].description.isEmpty())
            return i + 1;
    return 1;
}

void CQuickSet::OnStore()
{
    if (!mainDialog)
        return;
    // Memory mode, or a VFO the program does not know: nothing to capture.
    if (!mainDialog->panelButtonChecked(1031) && !mainDialog->panelButtonChecked(1032)) {
        // StoreButton records vfo 0 only when 1031 is checked and records 1 otherwise. With
        // neither button checked, the capture would be stored as vfo 1, so the store stops here
        // instead.
        theLanguage().MessageBox(1485, 0x10);
        return;
    }
    CQuickSetStore dialog(this);
    dialog.buttonNumber = FirstFreeButton();
    // Only OK gives 1, because CQuickSetStore::OnOK ends with EndDialog(1). Any other result
    // stores nothing.
    if (dialog.DoModal() != 1)
        return;
    // The dialog's number is 1-based, while the entry index is 0-based.
    StoreButton(dialog.buttonNumber - 1, dialog.description);
}

void CQuickSet::StoreButton(int index, const QString& description)
{
    // An empty description would leave the button free, so it is refused.
    if (!mainDialog || index < 0 || index >= kButtons || description.isEmpty())
        return;
    vyx::QuickSetEntry& e = entries[std::size_t(index)];
    e.description = description;
    e.vfo = mainDialog->panelButtonChecked(1031) ? 0 : 1;
    // A negative frequency becomes 0 before the unsigned conversion, and any fraction is dropped:
    // 14074000.9 gives 14074000.
    e.frequency = unsigned(std::max(0.0, mainDialog->mainFrequency()));
    e.mode = mainDialog->modeCode();
    e.attenuator = mainDialog->panelButtonChecked(kAttId) ? 1 : 0;
    e.preamp = mainDialog->panelButtonChecked(kPreId) ? 1 : 0;
    e.filter = mainDialog->filterNumber();
    e.noiseReduction = mainDialog->panelButtonChecked(kNrId) ? 1 : 0;
    e.noiseBlanker = mainDialog->panelButtonChecked(kNbId) ? 1 : 0;
    e.autoNotch = mainDialog->panelButtonChecked(kAnfId) ? 1 : 0;
    // Slider positions are clamped to 0..100, as on load, because ApplyButton turns them into
    // levels.
    e.power = percent(mainDialog->panelSliderPosition(kPowerSliderId));
    e.squelch = percent(mainDialog->panelSliderPosition(kSquelchSliderId));
    e.rfGain = percent(mainDialog->panelSliderPosition(kRfSliderId));
    e.compressor = mainDialog->panelButtonChecked(kCompId) ? 1 : 0;
    SaveButtons();
    // The reload rereads every slot from the file and resets the captions, so the window shows
    // what the file now holds.
    LoadButtons();
}

void CQuickSet::SaveButtons()
{
    // Without a path, nothing is written and the user is not told.
    if (filePath.isEmpty())
        return;
    // A file that cannot be read is never written over: it is set aside first.
    QString error;
    if (vyx::ini::unreadable(filePath) && !vyx::setAsideUnreadFile(filePath, &error)) {
        vyx::tellSaveFailed(error);
        return;
    }
    // All the buttons in one save: the file holds all of them or, when it cannot be written,
    // what it held before, and the user is told.
    QList<CIni::Change> changes;
    for (int i = 0; i < kButtons; ++i) {
        const vyx::QuickSetEntry& e = entries[std::size_t(i)];
        if (e.description.isEmpty())
            continue;
        const QString section = sectionOf(i);
        auto put = [&](const char* key, const QString& value) {
            changes.append({section, QLatin1String(key), value, false});
        };
        // These key names must match the ones LoadButtons reads.
        put("Descrizione", e.description);
        put("VFO", QString::number(e.vfo));
        put("FREQUENZA", QString::number(e.frequency));
        put("MODO", QString::number(e.mode));
        put("ATTENUATORE", QString::number(e.attenuator));
        put("PREAMPLI", QString::number(e.preamp));
        put("FILTRO", QString::number(e.filter));
        put("NR", QString::number(e.noiseReduction));
        put("NB", QString::number(e.noiseBlanker));
        put("ANF", QString::number(e.autoNotch));
        put("POTENZA", QString::number(e.power));
        put("SQL", QString::number(e.squelch));
        put("RF", QString::number(e.rfGain));
        put("COMP", QString::number(e.compressor));
    }
    CIni store(filePath);
    // With no used button the batch is empty, and the file is not touched.
    if (changes.isEmpty() || store.WriteBatch(changes))
        return;
    const QString why = store.LastError();
    store.TakeWriteFailure();  // told here
    vyx::tellSaveFailed(
        theLanguage().Translate(QStringLiteral("The quick sets could not be saved:\n%1\n\nThe file was left as it was before."))
            .arg(why));
}

bool CQuickSet::isRigModeCode(int code) const
{
    if (!mainDialog)
        return false;
    const QStringList names = mainDialog->modeNames();
    // True when any of the rig's mode names maps to the code. A code from a hand-edited file that
    // the rig lacks is therefore not sent.
    return std::any_of(names.begin(), names.end(), [code](const QString& n) { return vyx::ModeNameToCode(n) == code; });
}

void CQuickSet::ApplyButton(int index)
{
    if (!mainDialog || index < 0 || index >= kButtons)
        return;
    // The entry is copied, so the values sent are the ones read here, whatever the calls below do
    // to entries.
    const vyx::QuickSetEntry e = entries[std::size_t(index)];
    // A free button holds no setting.
    if (e.description.isEmpty())
        return;
    vyx::MainDialogHost& m = *mainDialog;
    // vfo 0 selects VFO A; any other value selects VFO B.
    if (e.vfo == 0)
        m.OnVfoA();
    else
        m.OnVfoB();
    m.setMainFrequency(e.frequency);
    // The frequency is put into the main window first, and OnFrequencyEntered then takes it from
    // there.
    m.OnFrequencyEntered();
    // An unknown mode code leaves the rig's mode as it is.
    if (isRigModeCode(e.mode))
        m.SetMode(std::uint8_t(e.mode));
    std::uint8_t buffer[255] = {};
    // The attenuator frame carries no data: the sub-command alone tells on (0x12) from off (0x00).
    m.SendCommand(0x11, e.attenuator ? 0x12 : 0x00, nullptr, false);
    m.setFilterNumber(0);
    m.SetFilter(e.filter);
    // Each switch is command 0x16 with its own sub-command and 0 or 1 in the first data byte.
    // LoadButtons keeps the stored values to 0 and 1.
    auto sendSwitch = [&](std::uint8_t sub, int on) {
        std::fill(std::begin(buffer), std::end(buffer), 0);
        buffer[0] = std::uint8_t(on);
        m.SendCommand(0x16, sub, buffer, false);
    };
    sendSwitch(0x02, e.preamp);
    sendSwitch(0x40, e.noiseReduction);
    sendSwitch(0x22, e.noiseBlanker);
    sendSwitch(0x41, e.autoNotch);
    // Each level is command 0x14. The percentage becomes a level through PercentToLevel and is
    // then written into the buffer by NumberToBcd2.
    auto sendLevel = [&](std::uint8_t sub, int pct) {
        std::fill(std::begin(buffer), std::end(buffer), 0);
        vyx::NumberToBcd2(buffer, vyx::PercentToLevel(pct));
        m.SendCommand(0x14, sub, buffer, false);
    };
    sendLevel(0x0A, e.power);
    sendLevel(0x03, e.squelch);
    sendLevel(0x02, e.rfGain);
    sendSwitch(0x44, e.compressor);
    // ReadAll runs once every frame has been sent; none of those frames was waited for.
    m.ReadAll();
}

void CQuickSet::LoadButtons()
{
    QString why;
    // An unreadable file is reported, but the slots are still read from whatever CIni gives.
    if (vyx::ini::unreadable(filePath, &why))
        vyx::tellFileUnreadable(filePath, why);
    const CIni store(filePath);
    for (int i = 0; i < kButtons; ++i) {
        vyx::QuickSetEntry& e = entries[std::size_t(i)];
        // These are the same section names that sectionOf gives.
        const QString section = QStringLiteral("BUTTON%1").arg(i + 1);
        // A missing description makes the button free. Its other fields keep their earlier values
        // and are never sent.
        e.description = store.GetString(section, QStringLiteral("Descrizione"), QString());
        if (!e.description.isEmpty()) {
            // A hand-edited file may hold anything: keep every value in its range, so that no
            // percentage above 100 becomes a level the radio cannot take.
            e.vfo = onOff(store.GetInt(section, QStringLiteral("VFO"), 0));
            e.frequency = store.GetUInt(section, QStringLiteral("FREQUENZA"), 0);
            e.mode = store.GetInt(section, QStringLiteral("MODO"), 0);
            e.attenuator = onOff(store.GetInt(section, QStringLiteral("ATTENUATORE"), 0));
            e.preamp = onOff(store.GetInt(section, QStringLiteral("PREAMPLI"), 0));
            e.filter = store.GetInt(section, QStringLiteral("FILTRO"), 0);
            e.noiseReduction = onOff(store.GetInt(section, QStringLiteral("NR"), 0));
            e.noiseBlanker = onOff(store.GetInt(section, QStringLiteral("NB"), 0));
            e.autoNotch = onOff(store.GetInt(section, QStringLiteral("ANF"), 0));
            e.power = percent(store.GetInt(section, QStringLiteral("POTENZA"), 0));
            e.squelch = percent(store.GetInt(section, QStringLiteral("SQL"), 0));
            e.rfGain = percent(store.GetInt(section, QStringLiteral("RF"), 0));
            // A missing COMP key means compressor on, the same default as in QuickSetEntry.
            e.compressor = onOff(store.GetInt(section, QStringLiteral("COMP"), 1));
        }
        // A free button gets an empty caption.
        SetDlgItemText(kFirstButtonId + i, e.description);
    }
}

void CQuickSet::SaveWindowPosition()
{
    if (!isVisible())
        return;
    saveRect();
}

void CQuickSet::saveRect()
{
    // A minimised or maximised frame is not a rectangle to come back to, so the last rectangle
    // saved is kept.
    if (isMinimized() || isMaximized())
        return;
    const QRect r = frameGeometry();
    const QString section = QStringLiteral("QuickSet");
    vyx::writeProfileInt(section, QStringLiteral("Top"), r.top());
    // Bottom and Right are one past the last pixel. For example, a frame at left 100 that is 300
    // wide has right() 399 and is stored with Right 400.
    vyx::writeProfileInt(section, QStringLiteral("Bottom"), r.bottom() + 1);
    vyx::writeProfileInt(section, QStringLiteral("Left"), r.left());
    vyx::writeProfileInt(section, QStringLiteral("Right"), r.right() + 1);
}

// Only a hide the program asks for, such as hide() from OnCancel, saves the rectangle. A
// spontaneous hide coming from the window system does not.
void CQuickSet::hideEvent(QHideEvent* event)
{
    // The rectangle the user left the window at, unless it was minimised or maximised.
    if (!event->spontaneous())
        saveRect();
    CMyFontDialog::hideEvent(event);
}

CQuickSetStore::CQuickSetStore(QWidget* parent) : CMyFontDialog(kTemplateId, parent) {}

bool CQuickSetStore::OnInitDialog()
{
    // buttonNumber is clamped to 1..20 and turned into a 0-based list index: 0 selects the first
    // entry and 25 the last.
    if (auto* list = DlgItem<QComboBox>(kNumberListId))
        list->setCurrentIndex(std::clamp(buttonNumber, 1, CQuickSet::kButtons) - 1);
    SetDlgItemText(kDescriptionId, description);
    return true;
}

void CQuickSetStore::OnOK()
{
    // An empty description is refused here, because StoreButton would ignore it.
    description = GetDlgItemText(kDescriptionId);
    if (description.isEmpty()) {
        theLanguage().MessageBox(1432, 0x10);
        if (QWidget* field = GetDlgItem(kDescriptionId))
            field->setFocus();
        return;
    }
    auto* list = DlgItem<QComboBox>(kNumberListId);
    // A list with no selection (-1), or no list at all, gives button 1.
    buttonNumber = list ? std::max(0, list->currentIndex()) + 1 : 1;
    EndDialog(1);
}
