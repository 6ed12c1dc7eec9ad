/*
 * Lets the operator pick a serial port or a driver library for the rig link, and copies that
 * choice and the port's line settings into the setup dialog's values. Two combo boxes run in
 * parallel: 1020 shows each entry's text and 1025 holds its key at the same index. Ports come
 * first, then one entry per library in the Drivers folder. OnInitDialog selects the link as
 * opened, enableControls switches controls by the kind of entry shown, and OnOK writes the values
 * back for the setup dialog to store later.
 */
#include "setup/ComSet.h"

#include "app/RigDriver.h"
#include "controls/SmallDialogs.h"
#include "integration/MainDialogHost.h"
#include "platform/WinTypes.h"
#include "setup/IC7000VYXSetup.h"
#include "setup/SetupSettings.h"
#include "shared/SettingKeys.h"
#include "shared/Language.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

using namespace vyx;

namespace {
const QString kSetup = QStringLiteral("Setup");

// Texts are kept in combo order, so an index that FindByPrefix returns is also the combo's own
// index.
QStringList itemsOf(const QComboBox* c) {
    QStringList items;
    for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
    return items;
}
}  // namespace

// A report without info or without a port name is skipped with 1, so the enumeration goes on. A
// missing friendly name is passed on as an empty string, never as null.
int CComSet::AddPortCallback(void* context, const vyx::SerialPortInfo* info)
{
    if (!info || !info->portName)
        return 1;
    const vyx::SerialPortInfo safe{info->portName, info->friendlyName ? info->friendlyName : "",
                                   info->enumeratorName};
    return vyx::AddPortToGlobalLists(context, &safe);
}

CComSet::CComSet() : CMyFontDialog(kTemplateId, nullptr) { registerProgramControls(); }

CComSet::~CComSet() = default;

QString CComSet::ChosenKey() const {
    auto* keys = DlgItem<QComboBox>(1025);
    return keys && keys->currentIndex() >= 0 ? keys->currentText() : QString();
}

// Returns false without both owner pointers or both lists. Ports must be filled before drivers,
// because fillSerialPorts clears both lists and fillDrivers only appends to them.
bool CComSet::OnInitDialog() {
    if (!setupDialog || !mainDialog) return false;
    auto* visible = DlgItem<QComboBox>(1020);
    auto* keys = DlgItem<QComboBox>(1025);
    if (!visible || !keys) return false;
    fillSerialPorts();
    fillDrivers();

    const SetupValues& v = setupDialog->values;
    SetDlgItemText(1022, QString::number(v.dataBits));
    if (auto* parity = DlgItem<QComboBox>(1023)) parity->setCurrentIndex(parity->findText(v.parityText));

    // The link as opened: the driver entry when a driver is chosen, else the port name, and COM1
    // when that is empty.
    QString key = v.driverChosen ? v.driverText : v.portName;
    if (key.isEmpty()) key = QStringLiteral("COM1");
    // When a library's description has changed, fillDrivers has already rewritten the file's
    // Driver key, so the fallback below finds the current entry text.
    int index = FindByPrefix(itemsOf(keys), key);
    // Nothing matched: the entry the file names, or COM1 when it names none (what to select, not
    // the stored value's default).
    if (index < 0)
        index = FindByPrefix(itemsOf(keys), mainDialog->ini().GetString(kSetup, QStringLiteral("Driver"),
                                                                        QStringLiteral("COM1")));
    // Both lists take the same index. When neither search matched, -1 leaves them both without a
    // selection.
    keys->setCurrentIndex(index);
    visible->setCurrentIndex(index);

    if (auto* baud = DlgItem<QComboBox>(1021)) baud->setCurrentIndex(baud->findText(v.baudText.trimmed()));
    SetDlgItemText(1024, QString::number(v.stopBits));
    // Only 0 and 1 can be selected. Any other stored mode clears the choice, and OnOK then keeps
    // the value the dialog opened with.
    if (auto* rts = DlgItem<QComboBox>(1183)) rts->setCurrentIndex(v.rtsMode >= 0 && v.rtsMode <= 1 ? v.rtsMode : -1);
    if (auto* dtr = DlgItem<QComboBox>(1184)) dtr->setCurrentIndex(v.dtrMode >= 0 && v.dtrMode <= 1 ? v.dtrMode : -1);
    if (auto* mode = DlgItem<QComboBox>(1026)) mode->setCurrentIndex(v.portMode >= 0 && v.portMode <= 1 ? v.portMode : -1);

    // Connected after the first selection, so that selection runs no handler; the enableControls
    // call below covers it.
    connect(visible, &QComboBox::currentIndexChanged, this, [this, keys](int i) {
        keys->setCurrentIndex(i);
        enableControls();
    });
    enableControls();
    return true;
}

// The callback appends to two global lists. They are cleared before the enumeration so no old
// ports remain, and cleared again once MergePortList has paired them into shown texts and keys.
void CComSet::fillSerialPorts() {
    g_serialPortDescriptions.clear();
    g_serialPortNames.clear();
    EnumerateSerialPorts(&CComSet::AddPortCallback, nullptr);
    const QList<PortListEntry> entries = MergePortList(g_serialPortDescriptions, g_serialPortNames);
    g_serialPortDescriptions.clear();
    g_serialPortNames.clear();
    auto* visible = DlgItem<QComboBox>(1020);
    auto* keys = DlgItem<QComboBox>(1025);
    visible->clear();
    keys->clear();
    for (const PortListEntry& e : entries) {
        visible->addItem(e.text);
        keys->addItem(e.key);
    }
}

// A stored value longer than one character that contains a dash is an entry text and is compared
// through its file name; any other value is compared as a file name. Libraries appear in directory
// order, with the same text in both lists.
void CComSet::fillDrivers() {
    CIni& ini = mainDialog->ini();
    const QString stored = setting::read(ini, setting::kDriver);
    QString storedFile = stored;
    if (stored.size() > 1 && stored.contains(QLatin1Char('-'))) storedFile = DriverFileOfEntry(stored);

    const QDir folder(mainDialog->dataFolder() + QStringLiteral("Drivers"));
    const QStringList files = folder.entryList({QStringLiteral("*.dll")}, QDir::Files, QDir::Unsorted);
    auto* visible = DlgItem<QComboBox>(1020);
    auto* keys = DlgItem<QComboBox>(1025);
    for (const QString& file : files) {
        const QString entry = DriverEntryText(folder.filePath(file), file);
        visible->addItem(entry);
        keys->addItem(entry);
        // A stored entry follows its library's current description and version.
        if (!storedFile.isEmpty() && file == storedFile && entry != stored)
            ini.WriteString(kSetup, QStringLiteral("Driver"), entry);
    }
}

// The line-setting controls are enabled only for a port entry, and the driver setup button (1113)
// only for a driver entry. With nothing shown, both groups are off.
void CComSet::enableControls() {
    auto* visible = DlgItem<QComboBox>(1020);
    const PortEntryKind kind = ClassifyPortEntry(visible && visible->currentIndex() >= 0 ? visible->currentText()
                                                                                         : QString());
    const bool port = kind == PortEntryKind::Port;
    for (int id : {1021, 1022, 1024, 1023, 1183, 1184, 1026})
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(port);
    if (QWidget* w = GetDlgItem(1113)) w->setEnabled(kind == PortEntryKind::Driver);
}

bool CComSet::OnCommand(int id, int code) {
    if (id == 1113) {
        onDriverSetup();
        return true;
    }
    return CMyFontDialog::OnCommand(id, code);
}

// The setup runs on the setup dialog's own driver handle. If loading fails it stops, but the
// window has already gone off line by then. The RigDriverCall lives only for the DrvSetup call,
// and the driver's help requests reach OpenHelp through the host window.
void CComSet::onDriverSetup() {
    if (!setupDialog || !mainDialog) return;
    // The driver's own setup never runs beside a link that uses a driver: the window goes off
    // line first, so nothing calls into the driver while its setup changes it.
    if (mainDialog->driverMode()) mainDialog->GoOffline();
    if (!setupDialog->LoadDriver(ChosenKey())) return;
    RigDriverHostWindow::Handlers handlers;
    handlers.help = [](int context) { CMyFontDialog::OpenHelp(context); };
    RigDriverHostWindow host(this, handlers);
    {
        const RigDriverCall call;
        setupDialog->driver().api().DrvSetup(host.handle(), WM_DRIVER_HELP);
    }
    mainDialog->setDriverSetupDone(true);
}

void CComSet::OnOK() {
    if (!setupDialog) {
        EndDialog(IDOK);
        return;
    }
    SetupValues& v = setupDialog->values;
    // A list without a choice hands back what the dialog was opened with.
    if (auto* baud = DlgItem<QComboBox>(1021); baud && baud->currentIndex() >= 0) v.baudText = baud->currentText();
    // A blank or non-numeric field stores 0.
    v.dataBits = GetDlgItemText(1022).trimmed().toInt();
    if (auto* parity = DlgItem<QComboBox>(1023); parity && parity->currentIndex() >= 0)
        v.parityText = parity->currentText();
    v.stopBits = GetDlgItemText(1024).trimmed().toInt();
    if (auto* rts = DlgItem<QComboBox>(1183); rts && rts->currentIndex() >= 0) v.rtsMode = rts->currentIndex();
    if (auto* dtr = DlgItem<QComboBox>(1184); dtr && dtr->currentIndex() >= 0) v.dtrMode = dtr->currentIndex();
    if (auto* mode = DlgItem<QComboBox>(1026); mode && mode->currentIndex() >= 0) v.portMode = mode->currentIndex();

    auto* visible = DlgItem<QComboBox>(1020);
    const QString key = ChosenKey();
    switch (ClassifyPortEntry(visible && visible->currentIndex() >= 0 ? visible->currentText() : QString())) {
    case PortEntryKind::Port:
        v.portName = key;
        v.driverChosen = false;
        v.driverText.clear();
        break;
    case PortEntryKind::Driver:
        v.driverText = key;
        v.driverChosen = true;
        // A driver link keeps COM0 as its port name. Loading the driver here lets ShowStatus,
        // which the setup dialog runs after this dialog closes, report the driver's PTT and audio
        // support.
        v.portName = QStringLiteral("COM0");
        setupDialog->LoadDriver(key);
        break;
    case PortEntryKind::Nothing:
        // Nothing chosen: the link stays as it was.
        break;
    }
    EndDialog(IDOK);
}
