/*
 * Loads the PTT and Tune settings into the dialog's public fields and controls. On OK it reads
 * them back from the controls, copies them into the setup dialog's values when one is set, and
 * writes each INI key on its own. The PTT key is a name in the combo and a virtual-key code in the
 * file; the two are converted through one name/code table.
 */
#include "setup/PTTSet.h"

#include "setup/IC7000VYXSetup.h"
#include "shared/Ini.h"
#include "shared/SettingKeys.h"
#include "shared/Language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {
struct PttKey {
    const char* name;
    int code;
};
// Both lookups scan this table in order and stop at the first match.
constexpr PttKey kPttKeys[] = {{"NONE", 0}, {"CTRL", 17}, {"ALT GR", 18}, {"F11", 122}, {"F12", 123}};
const QString kSetup = QStringLiteral("Setup");
}  // namespace

CPTTSet::CPTTSet(CIni& ini, QWidget* parent) : CMyFontDialog(kTemplateId, parent), ini_(ini) {}

// The name must match exactly, case included; an unknown name gives 0, the same code as NONE.
int CPTTSet::KeyCodeForName(const QString& name)
{
    for (const PttKey& k : kPttKeys)
        if (name == QLatin1String(k.name))
            return k.code;
    return 0;
}

QString CPTTSet::KeyNameForCode(int code)
{
    for (const PttKey& k : kPttKeys)
        if (k.code == code)
            return QLatin1String(k.name);
    return QStringLiteral("NONE");
}

bool CPTTSet::OnInitDialog()
{
    using namespace vyx::setting;
    tuneMode = read(ini_, kTuneMode);
    tunePower = unsigned(read(ini_, kTunePower));
    pttCopyOn = read(ini_, kPttCopyOn);
    pttCopyOff = read(ini_, kPttCopyOff);
    // Any nonzero value is kept as 1.
    pttFront = read(ini_, kPttFront) != 0 ? 1 : 0;
    keyName = KeyNameForCode(read(ini_, kPttKey));
    tuneSeconds = read(ini_, kTuneSeconds);

    if (auto* mode = DlgItem<QComboBox>(1015)) {
        int found = -1;
        // Picks the first item whose text starts with the stored mode in any case, e.g. "rtty"
        // matches an item beginning "RTTY"; an empty mode or no match leaves index -1, with no
        // selection.
        for (int i = 0; i < mode->count() && found < 0; ++i)
            if (!tuneMode.isEmpty() && mode->itemText(i).startsWith(tuneMode, Qt::CaseInsensitive))
                found = i;
        mode->setCurrentIndex(found);
    }
    if (auto* key = DlgItem<QComboBox>(1021))
        key->setCurrentIndex(key->findText(keyName));
    if (auto* front = DlgItem<QCheckBox>(1187)) {
        front->setChecked(pttFront != 0);
        front->setEnabled(!fromPttWindow);
    }
    SetDlgItemText(1253, QString::number(tunePower));
    SetDlgItemText(1217, QString::number(tuneSeconds));
    SetDlgItemText(1186, pttCopyOn);
    SetDlgItemText(1104, pttCopyOff);
    return true;
}

void CPTTSet::OnOK()
{
    auto* mode = DlgItem<QComboBox>(1015);
    tuneMode = mode && mode->currentIndex() >= 0 ? mode->currentText() : QString();
    // With no mode selected, an empty mode is stored; toUInt and toInt give 0 for text that is not
    // a number.
    tunePower = GetDlgItemText(1253).trimmed().toUInt();
    tuneSeconds = GetDlgItemText(1217).trimmed().toInt();
    pttCopyOn = GetDlgItemText(1186);
    pttCopyOff = GetDlgItemText(1104);
    auto* key = DlgItem<QComboBox>(1021);
    keyName = key ? key->currentText() : QStringLiteral("NONE");
    auto* front = DlgItem<QCheckBox>(1187);
    pttFront = front && front->isChecked() ? 1 : 0;

    // This copy happens only when the setup dialog opened this dialog; the INI is written either
    // way.
    if (setupDialog) {
        vyx::SetupValues& v = setupDialog->values;
        v.tunePower = int(tunePower);
        v.tuneMode = tuneMode;
        v.pttCopyOff = pttCopyOff;
        v.pttCopyOn = pttCopyOn;
        v.pttFront = pttFront;
        v.pttKey = GetPttKeyCode();
        v.tuneSeconds = tuneSeconds;
    }
    ini_.WriteString(kSetup, QStringLiteral("PTTModo"), tuneMode);
    ini_.WriteInt(kSetup, QStringLiteral("PTTPower"), int(tunePower));
    ini_.WriteString(kSetup, QStringLiteral("PTTCopyON"), pttCopyOn);
    ini_.WriteString(kSetup, QStringLiteral("PTTCopyOFF"), pttCopyOff);
    ini_.WriteInt(kSetup, QStringLiteral("PTTFront"), pttFront);
    ini_.WriteInt(kSetup, QStringLiteral("PTTKey"), GetPttKeyCode());
    // Tune seconds go to the TxRx section; every other key goes to Setup.
    ini_.WriteInt(QStringLiteral("TxRx"), QStringLiteral("TuneSec"), tuneSeconds);
    EndDialog(1);
}
