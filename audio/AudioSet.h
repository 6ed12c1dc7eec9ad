#pragma once
// CAudioSet: the audio settings dialog. Switches audio support on or off and chooses the input
// and output devices, the recording format, the folder and name of recordings and whether the
// recorder window stays in front. It has an engine of its own for the format chooser and the
// device checks; the recorder picks the written settings up when it next loads its settings.
#include "audio/WaveEngine.h"
#include "controls/MyFontDialog.h"

#include <cstdint>

class CIni;
namespace vyx {
class MainDialogHost;
}

class CAudioSet : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 251;
    static constexpr int kEnabledId = 1195;
    static constexpr int kInputId = 1288;
    static constexpr int kOutputId = 1289;
    static constexpr int kFormatId = 1113;
    static constexpr int kFolderId = 1194;
    static constexpr int kBrowseId = 1184;
    static constexpr int kFileId = 1104;
    static constexpr int kFrontId = 1187;

    explicit CAudioSet(CIni& ini, QWidget* parent = nullptr);
    ~CAudioSet() override;

    // Set by the opener before the dialog runs.
    vyx::MainDialogHost* mainDialog = nullptr;
    std::uint8_t openedFromRecorder = 0;
    std::uint8_t driverInUse = 0;

    int enabled = 0;
    int front = 0;
    QString folder;
    QString fileName;
    QString inputName;
    QString outputName;
    CWaveEngine engine;

    void OnEnableAudio();
    void OnAudioFormat();
    void OnBrowseFolder();
    void OnFileNameChange();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    bool driverDeliversAudio() const;
    void EnableControls(bool on);
    void ShowFormat();
    void ShowFormatName();

    CIni& ini_;
};
