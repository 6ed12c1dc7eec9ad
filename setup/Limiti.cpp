/*
 * Edits the band and mode limits in a private copy of the host's band table and writes them back
 * only on Save. refresh loads every row into `limits`, and the band combo box picks which row the
 * twelve edit controls show. Before another row is shown, storeShown checks the shown row and
 * keeps it; if the check fails, the combo is put back and the failing field is reported. Save and
 * Restore default each build one batch of INI changes, and they touch the host's live rows and
 * call Resync only after that batch is written. Cancel compares the copy and the general coverage
 * fields with the host and asks before a difference is dropped.
 */
#include "setup/Limiti.h"

#include "controls/NumEdit.h"
#include "controls/SmallDialogs.h"
#include "integration/MainDialogHost.h"
#include "platform/WinTypes.h"
#include "setup/IC7000VYXSetup.h"
#include "shared/DataFiles.h"
#include "shared/Ini.h"
#include "shared/Language.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <cmath>

using namespace vyx;

namespace {

const QString kBanda = QStringLiteral("Banda");
const QString kSetup = QStringLiteral("Setup");

// The twelve limit fields in the order Save writes them, with their key suffixes.
struct LimitKey {
    const char* suffix;
    // A pointer to member, applied as row.*field, so one loop can read, copy and compare every
    // limit.
    int BandEntry::*field;
};
const LimitKey kLimitKeys[] = {
    {"_limite_down", &BandEntry::lowerLimit},    {"_limite_up", &BandEntry::upperLimit},
    {"_limite_downCW", &BandEntry::cwLower},     {"_limite_upCW", &BandEntry::cwUpper},
    {"_limite_downRTTY", &BandEntry::rttyLower}, {"_limite_upRTTY", &BandEntry::rttyUpper},
    {"_limite_downLSB", &BandEntry::lsbLower},   {"_limite_upLSB", &BandEntry::lsbUpper},
    {"_limite_downUSB", &BandEntry::usbLower},   {"_limite_upUSB", &BandEntry::usbUpper},
    {"_limite_downFM", &BandEntry::fmLower},     {"_limite_upFM", &BandEntry::fmUpper},
};

// The field of each control: band From/To, then the sub-ranges.
struct FieldControl {
    int id;
    int BandEntry::*field;
};
// Each control is set and read on its own, so this order need not follow kLimitKeys.
const FieldControl kFieldControls[] = {
    {1117, &BandEntry::lowerLimit}, {1118, &BandEntry::upperLimit}, {1119, &BandEntry::cwLower},
    {1120, &BandEntry::cwUpper},    {1123, &BandEntry::lsbLower},   {1124, &BandEntry::lsbUpper},
    {1125, &BandEntry::usbLower},   {1126, &BandEntry::usbUpper},   {1127, &BandEntry::fmLower},
    {1128, &BandEntry::fmUpper},    {1121, &BandEntry::rttyLower},  {1122, &BandEntry::rttyUpper},
};

}  // namespace

// The checks run in a fixed order and the first failure wins; a failing sub-range names its upper
// control. Example: general From 1800000, band 1810000..2000000 and CW 1840000..1830000 pass the
// first two checks and return 1120.
int vyx::FirstBadLimitField(int generalFrom, const BandEntry& r) {
    if (generalFrom > r.lowerLimit) return 1117;
    if (r.lowerLimit > r.upperLimit) return 1118;
    if (r.cwLower > r.cwUpper) return 1120;
    if (r.lsbLower > r.lsbUpper) return 1124;
    if (r.usbLower > r.usbUpper) return 1126;
    if (r.rttyLower > r.rttyUpper) return 1122;
    if (r.fmLower > r.fmUpper) return 1128;
    return 0;
}

void vyx::CopyLimits(BandEntry& to, const BandEntry& from) {
    // Only the fields listed in kLimitKeys are copied; every other member of `to` keeps its value.
    for (const LimitKey& k : kLimitKeys) to.*k.field = from.*k.field;
}

bool vyx::SameLimits(const BandEntry& a, const BandEntry& b) {
    for (const LimitKey& k : kLimitKeys)
        if (a.*k.field != b.*k.field) return false;
    return true;
}

CLimiti::CLimiti() : CMyFontDialog(kTemplateId, nullptr) { registerProgramControls(); }

CLimiti::~CLimiti() = default;

// Rounds to the nearest whole Hz, e.g. 7100000.6 gives 7100001; a missing control reads as 0.
int CLimiti::value(int id) const {
    auto* e = DlgItem<CNumEdit>(id);
    return e ? int(std::llround(e->GetValue())) : 0;
}

void CLimiti::setValue(int id, int hz) {
    if (auto* e = DlgItem<CNumEdit>(id)) e->SetValue(hz);
}

bool CLimiti::OnInitDialog() {
    // Every edit from 1115 through 1128 gets the same format, the general coverage pair included.
    for (int id = 1115; id <= 1128; ++id)
        if (auto* e = DlgItem<CNumEdit>(id)) e->SetFormat(0, 0, 0, 1, 9, 0, 0, 0);
    if (!mainDialog) return false;
    if (auto* bands = DlgItem<QComboBox>(1052))
        connect(bands, &QComboBox::currentIndexChanged, this, [this](int i) { onBandSelected(i); });
    refresh();
    return true;
}

void CLimiti::refresh() {
    setValue(1115, int(mainDialog->freqLowerLimit()));
    setValue(1116, int(mainDialog->freqUpperLimit()));
    for (int r = 0; r < kBandRows; ++r) limits[std::size_t(r)] = mainDialog->bandRow(r);
    // shownBand is reset before the combo moves, so the row that was shown before is not stored
    // over row 0.
    shownBand = 0;
    selectBand(0);
    showBand(0);
}

void CLimiti::selectBand(int band) {
    if (auto* bands = DlgItem<QComboBox>(1052)) {
        // The blocker stops a programmatic selection from reaching onBandSelected and storing the
        // row a second time.
        const QSignalBlocker block(bands);
        bands->setCurrentIndex(band);
    }
}

void CLimiti::showBand(int band) {
    const BandEntry& r = limits[std::size_t(band)];
    for (const FieldControl& f : kFieldControls) setValue(f.id, r.*f.field);
    // On the general row, band From/To (1117/1118) are disabled and only the sub-range fields stay
    // editable.
    const bool general = band == kGeneralBand;
    for (int id : {1117, 1118})
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(!general);
}

bool CLimiti::storeShown(int* badField) {
    // Starts from the stored row so members without a control survive, and checks a copy so that a
    // failing row leaves `limits` untouched.
    BandEntry row = limits[std::size_t(shownBand)];
    for (const FieldControl& f : kFieldControls) row.*f.field = value(f.id);
    const int bad = FirstBadLimitField(value(1115), row);
    if (badField) *badField = bad;
    if (bad != 0) return false;
    limits[std::size_t(shownBand)] = row;
    return true;
}

void CLimiti::refuse(int field) {
    theLanguage().MessageBox(1094, MB_OK | MB_ICONERROR);
    if (QWidget* w = GetDlgItem(field)) w->setFocus();
}

void CLimiti::onBandSelected(int band) {
    // QComboBox reports -1 when it loses its selection; any index out of range is ignored.
    if (band < 0 || band >= kBandRows) return;
    if (band != shownBand) {
        int bad = 0;
        if (!storeShown(&bad)) {
            // The combo already shows the new band, so it is put back to the row whose values are
            // still in the fields.
            selectBand(shownBand);
            refuse(bad);
            return;
        }
        shownBand = band;
    }
    showBand(band);
}

bool CLimiti::OnCommand(int id, int code) {
    switch (id) {
    case 1318: readFromRig(); return true;
    case 3: restoreDefault(); return true;
    default: return CMyFontDialog::OnCommand(id, code);
    }
}

void CLimiti::readFromRig() {
    if (!mainDialog) return;
    // The general limits are read back from the Setup keys after the command; if either is 0, both
    // fields keep their values.
    mainDialog->SendCommand(0x02, 0xF9, nullptr, false);
    CIni& ini = mainDialog->ini();
    const int lower = ini.GetInt(kSetup, QStringLiteral("LimiteInferiore"), 0);
    const int upper = ini.GetInt(kSetup, QStringLiteral("LimiteSuperiore"), 0);
    if (lower != 0 && upper != 0) {
        setValue(1115, lower);
        setValue(1116, upper);
    }
}

void CLimiti::OnOK() {
    if (!mainDialog) return;
    // Confirmation comes first. General From above To is then refused with focus on 1115, and the
    // shown row is checked last.
    if (theLanguage().MessageBox(1092, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    if (value(1115) > value(1116)) {
        refuse(1115);
        return;
    }
    int bad = 0;
    if (!storeShown(&bad)) {
        refuse(bad);
        return;
    }
    QList<CIni::Change> changes;
    // One change per row and limit key, e.g. the row name plus "_limite_upCW", followed by the two
    // general coverage keys, all in one batch.
    for (int r = 0; r < kBandRows; ++r)
        for (const LimitKey& k : kLimitKeys)
            changes.append({kBanda, BandTable::rowName(r) + QLatin1String(k.suffix),
                            QString::number(limits[std::size_t(r)].*k.field), false});
    changes.append({kSetup, QStringLiteral("LimiteInferiore"), QString::number(value(1115)), false});
    changes.append({kSetup, QStringLiteral("LimiteSuperiore"), QString::number(value(1116)), false});
    CIni& ini = mainDialog->ini();
    if (!ini.WriteBatch(changes)) {
        vyx::tellSettingsSaveFailed(ini);
        return;
    }
    // The host's rows change only after the batch is written, so a failed save leaves the file and
    // the live table as they were.
    for (int r = 0; r < kBandRows; ++r) CopyLimits(mainDialog->bandRow(r), limits[std::size_t(r)]);
    mainDialog->Resync();
    EndDialog(IDOK);
}

void CLimiti::restoreDefault() {
    if (!mainDialog) return;
    if (theLanguage().MessageBox(1091, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) return;
    QList<CIni::Change> changes;
    // The same keys Save writes, each marked for deletion.
    for (int r = 0; r < kBandRows; ++r)
        for (const LimitKey& k : kLimitKeys)
            changes.append({kBanda, BandTable::rowName(r) + QLatin1String(k.suffix), QString(), true});
    changes.append({kSetup, QStringLiteral("LimiteInferiore"), QString(), true});
    changes.append({kSetup, QStringLiteral("LimiteSuperiore"), QString(), true});
    // The defaults apply once they are stored: a failed save changes nothing, here or in the file.
    CIni& ini = mainDialog->ini();
    if (!ini.WriteBatch(changes)) {
        vyx::tellSettingsSaveFailed(ini);
        return;
    }
    // The host rows take the built-in defaults, then refresh reloads the dialog from the host,
    // which drops unsaved edits and shows band 0.
    for (int r = 0; r < kBandRows; ++r) CopyLimits(mainDialog->bandRow(r), bandDefaults()[std::size_t(r)].entry);
    mainDialog->Resync();
    refresh();
}

void CLimiti::OnCancel() {
    if (!mainDialog) {
        EndDialog(IDCANCEL);
        return;
    }
    // The band shown counts as it is stored: fields that fail their check are not a change.
    storeShown(nullptr);
    bool same = value(1115) == int(mainDialog->freqLowerLimit()) && value(1116) == int(mainDialog->freqUpperLimit());
    for (int r = 0; r < kBandRows && same; ++r) same = SameLimits(limits[std::size_t(r)], mainDialog->bandRow(r));
    // The question is asked only when something differs; any answer but Yes keeps the dialog open.
    if (!same && theLanguage().MessageBox(1093, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) return;
    EndDialog(IDCANCEL);
}
