/*
 * Runs the audio settings dialog. OnInitDialog fills the device lists with the default entry
 * first, loads the saved settings and, while audio is on, initialises the dialog's own engine and
 * applies the saved format block. Toggling audio support and choosing a format both go through
 * that engine. Whenever the rig driver delivers the audio, the format button shows a fixed text
 * instead of a format name. OnOK collects the fields; with audio on it keeps the dialog open until
 * the folder is usable and both devices accept the engine's format, then writes the format,
 * folder, name, place and devices, while the enabled flag is written in every case.
 */
#include "audio/AudioSet.h"

#include "audio/AudioRecorder.h"

#include "controls/PathDialog.h"
#include "integration/MainDialogHost.h"
#include "shared/Ini.h"
#include "shared/SettingKeys.h"
#include "shared/Language.h"
#include "shared/Registry.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>

#include <utility>

namespace {
const QString kSection = QStringLiteral("AudioRecorder");
const QString kDefaultDevice = QString::fromLatin1(CWaveDevice::kDefaultName);
constexpr unsigned MB_ICONERROR = 0x10;

// Selects `name` in the list; a name the list does not hold selects "  Default".
QString selectDevice(QComboBox* list, const QString& name)
{
    // Only an exact match counts. A saved device that is no longer listed falls back to index 0,
    // the default entry that fill puts first, and the text returned is what the dialog keeps as
    // inputName or outputName.
    if (!list)
        return kDefaultDevice;
    int index = list->findText(name, Qt::MatchExactly);
    if (index < 0)
        index = 0;
    list->setCurrentIndex(index);
    return list->itemText(index);
}
}  // namespace

CAudioSet::CAudioSet(CIni& ini, QWidget* parent) : CMyFontDialog(kTemplateId, parent), ini_(ini) {}

CAudioSet::~CAudioSet()
{
    // Only ShowFormat initialises the engine, so a dialog opened with audio off has nothing to
    // release.
    if (engine.IsInitialised())
        engine.Release();
}

bool CAudioSet::driverDeliversAudio() const
{
    return driverInUse && mainDialog && mainDialog->driverHasAudio();
}

bool CAudioSet::OnInitDialog()
{
    engine.mainWindow = mainDialog;
    onCommand(kEnabledId, [this] { OnEnableAudio(); });
    onCommand(kFormatId, [this] { OnAudioFormat(); });
    onCommand(kBrowseId, [this] { OnBrowseFolder(); });
    if (auto* edit = DlgItem<QLineEdit>(kFileId))
        connect(edit, &QLineEdit::editingFinished, this, [this] { OnFileNameChange(); });

    auto fill = [](QComboBox* list, const QStringList& names) {
        if (!list)
            return;
        list->clear();
        // The default entry goes in first so that selectDevice's fallback index 0 always lands on
        // it; empty device names are left out.
        list->addItem(kDefaultDevice);
        for (const QString& name : names)
            if (!name.isEmpty())
                list->addItem(name);
    };
    fill(DlgItem<QComboBox>(kInputId), CWaveDevice::InputNames(false));
    fill(DlgItem<QComboBox>(kOutputId), CWaveDevice::OutputNames(false));

    // Any non-zero stored mode counts as on; the fields are kept as 0 or 1 because OnOK writes
    // them back as integers.
    enabled = vyx::setting::read(ini_, vyx::setting::kAudioRecorderMode) != 0 ? 1 : 0;
    folder = vyx::profileString(kSection, QStringLiteral("AudioFolder"));
    fileName = ini_.GetString(kSection, QStringLiteral("AudioFile"), QStringLiteral("AUTO"));
    front = ini_.GetInt(kSection, QStringLiteral("Front"), 0) != 0 ? 1 : 0;
    inputName = selectDevice(DlgItem<QComboBox>(kInputId),
                             vyx::profileString(kSection, QStringLiteral("AudioInput"), kDefaultDevice));
    outputName = selectDevice(DlgItem<QComboBox>(kOutputId),
                              vyx::profileString(kSection, QStringLiteral("AudioOutput"), kDefaultDevice));
    SetDlgItemText(kFolderId, folder);
    SetDlgItemText(kFileId, fileName);
    if (auto* b = DlgItem<QAbstractButton>(kFrontId))
        b->setChecked(front != 0);

    // EnableControls also sets the enabled box to match, so the box and the controls start in
    // step.
    EnableControls(enabled != 0);
    if (enabled)
        ShowFormat();
    if (openedFromRecorder) {
        // Switching audio support and the recorder's place belong to the other openers.
        if (QWidget* w = GetDlgItem(kEnabledId))
            w->setEnabled(false);
        if (QWidget* w = GetDlgItem(kFrontId))
            w->setEnabled(false);
    }
    return true;
}

void CAudioSet::EnableControls(bool on)
{
    for (int id : {kInputId, kOutputId, kFormatId, kFolderId, kBrowseId, kFileId, kFrontId})
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(on);
    if (auto* b = DlgItem<QAbstractButton>(kEnabledId))
        b->setChecked(on);
    // This is checked after the loop so that, while the driver delivers the audio, the format
    // button stays disabled even with audio on.
    if (driverDeliversAudio())
        if (QWidget* w = GetDlgItem(kFormatId))
            w->setEnabled(false);
}

void CAudioSet::ShowFormatName()
{
    SetDlgItemText(kFormatId, QStringLiteral("Audio : %1 %2").arg(engine.GetFormatTagName(), engine.GetFormatName()));
}

void CAudioSet::ShowFormat()
{
    // An engine that fails to start switches audio off in the dialog. EnableControls(false) also
    // unticks the enabled box, so OnOK stores 0 unless the user ticks it again, which retries
    // Init.
    if (engine.Init() != 0) {
        theLanguage().MessageBox(1259, MB_ICONERROR);
        enabled = 0;
        EnableControls(false);
        return;
    }
    // A saved block that is no usable PCM format is ignored: the engine keeps its format.
    const QByteArray block = vyx::readRecordingFormat();
    if (!block.isEmpty())
        engine.SetFormat(reinterpret_cast<const std::uint8_t*>(block.constData()), int(block.size()));
    // The format is still loaded into the engine so OnOK can check and store it, but the button
    // shows text 1163 instead of the format name.
    if (driverDeliversAudio())
        SetDlgItemText(kFormatId, theLanguage().GetText(1163));
    else
        ShowFormatName();
}

void CAudioSet::OnEnableAudio()
{
    auto* b = DlgItem<QAbstractButton>(kEnabledId);
    enabled = b && b->isChecked() ? 1 : 0;
    EnableControls(enabled != 0);
    if (enabled)
        ShowFormat();
}

void CAudioSet::OnAudioFormat()
{
    // The chooser lists what the input device chosen here records.
    if (auto* list = DlgItem<QComboBox>(kInputId))
        engine.SelectInputDevice(list->currentText());
    // Only a result of 0 refreshes the shown name; any other result leaves the button text as it
    // was.
    if (engine.ChooseFormat(this, theLanguage().GetText(1266)) == 0)
        ShowFormatName();
}

void CAudioSet::OnBrowseFolder()
{
    CPathDialog browser(windowTitle(), theLanguage().GetText(1142), QString());
    // Only a confirmed choice (1) replaces the folder field; cancelling keeps whatever was typed.
    if (browser.DoModal() == 1)
        SetDlgItemText(kFolderId, browser.GetPathName());
}

void CAudioSet::OnFileNameChange()
{
    // Runs when the field loses focus or Enter is pressed. For example, an empty field becomes
    // AUTO and "cq" becomes "cq.WAV", and the result is written back so the field shows the stored
    // form.
    fileName = CAudioRecorder::NormaliseFileName(GetDlgItemText(kFileId));
    SetDlgItemText(kFileId, fileName);
}

void CAudioSet::OnOK()
{
    // The fields are read again here, so text typed without leaving the field is still picked up.
    // Trimming makes a folder of only spaces count as empty.
    folder = GetDlgItemText(kFolderId).trimmed();
    fileName = GetDlgItemText(kFileId).trimmed();
    if (auto* list = DlgItem<QComboBox>(kInputId))
        inputName = list->currentText();
    if (auto* list = DlgItem<QComboBox>(kOutputId))
        outputName = list->currentText();
    auto* frontBox = DlgItem<QAbstractButton>(kFrontId);
    front = frontBox && frontBox->isChecked() ? 1 : 0;
    auto* on = DlgItem<QAbstractButton>(kEnabledId);
    enabled = on && on->isChecked() ? 1 : 0;
    if (enabled) {
        // No folder is the data folder, the recorder's own default; a folder of one character
        // names none.
        if (!folder.isEmpty() && folder.size() < 2) {
            theLanguage().MessageBox(1267, MB_ICONERROR);
            if (QWidget* w = GetDlgItem(kFolderId))
                w->setFocus();
            return;
        }
        // Also when the rig driver delivers the audio: playbacks still go to the output
        // device, and the format is kept for when the sound card records again.
        if (engine.IsInitialised()) {
            const vyx::WaveFormatEx f = engine.format();
            // The input device is checked before the output. The first device that rejects the
            // format is named in message 1295 in place of %s, and the dialog stays open with focus
            // on the format button.
            for (const auto& [input, name] : {std::pair{true, inputName}, std::pair{false, outputName}}) {
                if (!CWaveEngine::DeviceAccepts(input, name, f)) {
                    theLanguage().MessageBoxText(theLanguage().GetText(1295).replace(QLatin1String("%s"), name),
                                                 MB_ICONERROR);
                    if (QWidget* w = GetDlgItem(kFormatId))
                        w->setFocus();
                    return;
                }
            }
            // The whole format buffer of GetMaxFormatSize bytes is stored; this is the block
            // ShowFormat later hands back to SetFormat.
            vyx::writeRecordingFormat(QByteArray(reinterpret_cast<const char*>(engine.GetFormat()), engine.GetMaxFormatSize()));
        }
        vyx::writeProfileString(kSection, QStringLiteral("AudioFolder"), folder);
        // An empty field is stored as AUTO, since OnFileNameChange may never have run on it.
        ini_.WriteString(kSection, QStringLiteral("AudioFile"), fileName.isEmpty() ? QStringLiteral("AUTO") : fileName);
        ini_.WriteInt(kSection, QStringLiteral("Front"), front);
        vyx::writeProfileString(kSection, QStringLiteral("AudioInput"), inputName);
        vyx::writeProfileString(kSection, QStringLiteral("AudioOutput"), outputName);
    }
    // This is written whether audio is on or off; with audio off, the other settings keep their
    // last stored values.
    ini_.WriteInt(kSection, QStringLiteral("Abilitato"), enabled);
    EndDialog(1);
}
