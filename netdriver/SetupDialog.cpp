/*
 * Builds the setup dialog and moves values between the stored driver settings, the dialog's public
 * fields and its controls. DoModal runs OnInitDialog before exec: it fills the adapter and audio
 * lists, reads the settings into the fields, snapshots them in valuesAtOpening, selects the stored
 * adapter and then copies the fields into the controls. OK copies the controls back and refuses a
 * password that canStore rejects. Otherwise it writes every value and counts how many differ from
 * the snapshot, so the caller can tell login-only changes from others.
 */
#include "netdriver/SetupDialog.h"

#include "netdriver/DialogUnits.h"
#include "netdriver/DriverSettings.h"
#include "netdriver/VYXClient2App.h"
#include "platform/WinTypes.h"
#include "shared/WaveDevice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace vyx::net {

// Matches by prefix and the earliest entry wins, so a stored text that is only the start of a name
// still finds that entry.
int findDeviceEntry(const QStringList& names, const QString& value) {
    for (int i = 0; i < names.size(); ++i)
        if (names[i].startsWith(value, Qt::CaseInsensitive))
            return i;
    return -1;
}

namespace {
QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
}  // namespace

// The combos for input and output are editable with NoInsert, so typed text stays in the edit
// field (read back by currentText) without becoming a list entry.
CSetup::CSetup(CVYXClient2App& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("2001"));
    setWindowTitle(QStringLiteral("VYXClient2 - Setup"));
    auto* form = new QFormLayout;
    serverEdit_ = new QLineEdit(this);
    serverEdit_->setObjectName(QStringLiteral("2000"));
    portEdit_ = new QLineEdit(this);
    portEdit_->setObjectName(QStringLiteral("2001"));
    adapterCombo_ = new QComboBox(this);
    adapterCombo_->setObjectName(QStringLiteral("2013"));
    adapterCombo_->setEditable(true);
    audioCheck_ = new QCheckBox(QStringLiteral("Enable Audio Support"), this);
    audioCheck_->setObjectName(QStringLiteral("2005"));
    audioCheck_->setLayoutDirection(Qt::RightToLeft);  // text on the left
    inputCombo_ = new QComboBox(this);
    inputCombo_->setObjectName(QStringLiteral("1288"));
    inputCombo_->setEditable(true);
    inputCombo_->setInsertPolicy(QComboBox::NoInsert);
    outputCombo_ = new QComboBox(this);
    outputCombo_->setObjectName(QStringLiteral("1289"));
    outputCombo_->setEditable(true);
    outputCombo_->setInsertPolicy(QComboBox::NoInsert);
    passwordEdit_ = new QLineEdit(this);
    passwordEdit_->setObjectName(QStringLiteral("2002"));
    passwordEdit_->setEchoMode(QLineEdit::Password);

    auto* portRow = new QHBoxLayout;
    portRow->addWidget(portEdit_);
    portRow->addWidget(new QLabel(QStringLiteral("TCP"), this));
    form->addRow(QStringLiteral("Server"), serverEdit_);
    form->addRow(QStringLiteral("Data Port"), portRow);
    form->addRow(QStringLiteral("Network Interface"), adapterCombo_);
    form->addRow(separator(this));
    form->addRow(audioCheck_);
    form->addRow(QStringLiteral("Audio Input"), inputCombo_);
    form->addRow(QStringLiteral("Audio Output"), outputCombo_);
    form->addRow(separator(this));
    form->addRow(QStringLiteral("Password"), passwordEdit_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QString::number(IDOK));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(IDCANCEL));
    connect(ok, &QPushButton::clicked, this, &CSetup::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on a user's choice, not on setCurrentIndex, so OnInitDialog and
    // FillAdapterList set netAdapter themselves.
    connect(adapterCombo_, qOverload<int>(&QComboBox::activated), this, &CSetup::OnSelchangeAdapter);

    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(buttons);
    resize(dialogUnitsSize(this, 271, 195));
}

// F1 is consumed here; every other key reaches QDialog, so Escape rejects and Enter clicks the
// default OK button.
void CSetup::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        app_.ShowHelp(2);
        return;
    }
    QDialog::keyPressEvent(e);
}

// Every opening rereads the stored settings; only OnOK's accept makes this return
// QDialog::Accepted, and only after all values were written.
int CSetup::DoModal() {
    OnInitDialog();
    return exec();
}

// Clearing first lets repeated calls refill without duplicates. Entries are added in vector order,
// so combo index i is adapters[i].
bool CSetup::FillAdapterList() {
    adapterCombo_->clear();
    adapters = BuildAdapterList();
    adapterCount = int(adapters.size());
    // With no adapter the lone placeholder entry has no adapters element behind it; the range
    // checks in OnSelchangeAdapter and OnOK then skip it and netAdapter keeps its value.
    if (adapters.empty()) {
        adapterCombo_->addItem(app_.language().Translate(driverString(IDS_NO_ADAPTERS)));
        adapterCombo_->setCurrentIndex(-1);
        adapterCombo_->setEnabled(false);
        return false;
    }
    adapterCombo_->setEnabled(true);
    for (const AdapterRecord& a : adapters)
        adapterCombo_->addItem(a.Description());
    // The list puts the loopback adapter last, so the first entry is one that reaches the
    // network whenever the system has one.
    adapterCombo_->setCurrentIndex(0);
    netAdapter = adapters.front().Name();
    return true;
}

// Empty names and any copy of the default entry are removed before sorting, so the default appears
// exactly once, at index 0.
void CSetup::FillAudioDevices() {
    auto fill = [](QComboBox* combo, const QStringList& names) {
        combo->clear();
        QStringList all = names;
        all.removeAll(QString());
        all.removeAll(kDefaultDevice);
        all.sort(Qt::CaseInsensitive);
        all.prepend(kDefaultDevice);  // sorts first anyway: it begins with blanks
        combo->addItems(all);
    };
    fill(inputCombo_, CWaveDevice::InputNames(false));
    fill(outputCombo_, CWaveDevice::OutputNames(false));
}

void CSetup::OnInitDialog() {
    // The adapter list must exist before the stored adapter is looked up below, and the audio
    // combos must be filled before pick reads their items.
    FillAdapterList();
    DriverSettings s(&app_.ini());
    server = s.server();
    port = s.port();
    sockType = s.sockType();
    commandMode = s.commandMode();
    audioOn = s.audioOn();
    audioOnPtt = s.audioOnPtt();
    FillAudioDevices();
    // The stored text, not the full entry it matched, stays in the edit field and is returned, so
    // a partial name is kept as it was. A name matching no entry falls back to the default entry,
    // and the default becomes the field's value.
    auto pick = [](QComboBox* combo, const QString& stored) {
        QStringList names;
        for (int i = 0; i < combo->count(); ++i)
            names << combo->itemText(i);
        int index = findDeviceEntry(names, stored);
        QString value = stored;
        if (index < 0) {
            value = kDefaultDevice;
            index = names.indexOf(kDefaultDevice);
        }
        combo->setCurrentIndex(index);
        combo->setEditText(value);
        return value;
    };
    audioInput = pick(inputCombo_, DriverSettings::profileString(QStringLiteral("Audio/AudioInput"), kDefaultDevice));
    audioOutput = pick(outputCombo_, DriverSettings::profileString(QStringLiteral("Audio/AudioOutput"), kDefaultDevice));
    password = QString::fromLatin1(s.plainPasswordForDialog());
    // Taken after pick, so a device that fell back to the default is not counted as a change at OK
    // unless the user picks another.
    valuesAtOpening = {server, port, audioInput, audioOutput, password, sockType, commandMode, audioOn, audioOnPtt};

    // Matched by name ignoring case; with no match the selection stays at index 0 with the name
    // FillAdapterList set.
    const QString stored = DriverSettings::profileString(QStringLiteral("Setup/NetAdapter"), QStringLiteral("0"));
    for (int i = 0; i < int(adapters.size()); ++i) {
        if (adapters[std::size_t(i)].Name().compare(stored, Qt::CaseInsensitive) == 0) {
            netAdapter = adapters[std::size_t(i)].Name();
            adapterCombo_->setCurrentIndex(i);
            break;
        }
    }
    app_.language().TranslateDialog(this);
    toControls();
}

// sockType, commandMode and audioOnPtt have no control; they pass unchanged from the settings to
// storage.
void CSetup::toControls() {
    serverEdit_->setText(server);
    portEdit_->setText(port);
    audioCheck_->setChecked(audioOn != 0);
    inputCombo_->setEditText(audioInput);
    outputCombo_->setEditText(audioOutput);
    passwordEdit_->setText(password);
}

void CSetup::fromControls() {
    server = serverEdit_->text();
    port = portEdit_->text();
    // Kept to 0 or 1 so its difference from the snapshot below adds at most 1.
    audioOn = audioCheck_->isChecked() ? 1 : 0;
    audioInput = inputCombo_->currentText();
    audioOutput = outputCombo_->currentText();
    password = passwordEdit_->text();
}

void CSetup::OnSelchangeAdapter(int index) {
    if (index >= 0 && index < int(adapters.size()))
        netAdapter = adapters[std::size_t(index)].Name();
}

void CSetup::OnOK() {
    fromControls();
    DriverSettings s(&app_.ini());
    // A rejected password shows the message and returns with the dialog still open and nothing
    // written.
    if (!s.canStore(password.toLatin1())) {
        app_.showMessage(app_.language().Translate(driverString(IDS_PASSWORD_NOT_USABLE)), MB_ICONSTOP);
        return;
    }
    s.setServer(server);
    s.setPort(port);
    s.setIntValue(QStringLiteral("SockType"), sockType);
    s.setIntValue(QStringLiteral("CommandMode"), commandMode);
    s.setIntValue(QStringLiteral("AudioOn"), audioOn);
    s.setIntValue(QStringLiteral("AudioOnPTT"), audioOnPtt);
    DriverSettings::setProfileString(QStringLiteral("Audio/AudioInput"), audioInput);
    DriverSettings::setProfileString(QStringLiteral("Audio/AudioOutput"), audioOutput);
    s.storePlainPassword(password.toLatin1());
    // The adapter whose entry is selected; with no adapter on the system the stored choice stays.
    const int sel = adapterCombo_->currentIndex();
    if (sel >= 0 && sel < int(adapters.size())) {
        netAdapter = adapters[std::size_t(sel)].Name();
        DriverSettings::setProfileString(QStringLiteral("Setup/NetAdapter"), netAdapter);
    }
    const Values& o = valuesAtOpening;
    // Example: port changed, audio switched off and a new password give changedExceptLogin 2 and
    // changedCount 3. CStart asks for a restart whenever changedExceptLogin is not 0.
    const int login = int(server != o.server) + int(password != o.password);
    changedExceptLogin = int(port != o.port) + int(audioInput != o.audioInput) + int(audioOutput != o.audioOutput) +
                         std::abs(sockType - o.sockType) + std::abs(commandMode - o.commandMode) +
                         std::abs(audioOn - o.audioOn) + std::abs(audioOnPtt - o.audioOnPtt);
    changedCount = changedExceptLogin + login;
    accept();
}

}  // namespace vyx::net
