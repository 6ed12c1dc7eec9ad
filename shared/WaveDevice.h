#pragma once
// CWaveDevice names one audio device, input or output, by its index in the system's device list
// (Qt Multimedia); WAVE_MAPPER selects the system's default device. The saved names live in the
// registry profile: [AudioRecorder] in the program, [Audio] in the network driver, keys
// AudioInput and AudioOutput, default "  Default" (two blanks), which stands for the default
// device in the profile and in the pickers alike.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QString>
#include <QStringList>

#include <cstdint>

constexpr std::uint32_t WAVE_MAPPER = 0xFFFFFFFFu;

class CWaveDevice {
public:
    static constexpr const char* kDefaultName = "  Default";

    explicit CWaveDevice(std::uint32_t id = WAVE_MAPPER);
    CWaveDevice(const CWaveDevice& other) = default;
    CWaveDevice& operator=(const CWaveDevice& other) = default;
    virtual ~CWaveDevice();

    std::uint32_t id;

    // Whether the selected output (input) device accepts the format; nothing is opened.
    bool CanPlay(const QAudioFormat& format) const;
    bool CanRecord(const QAudioFormat& format) const;
    static QAudioFormat MakeFormat(int channels, int samplesPerSec, int bitsPerSample);

    // Reads the saved name from this binary's profile and selects it. Returns the device index,
    // or -1 for the default device.
    int SelectSaved(bool input);
    // "  Default" or a name that matches no device selects WAVE_MAPPER and returns -1; otherwise
    // the first device whose name equals `name` exactly.
    int SelectByName(bool input, const QString& name);

    // The device the selection stands for (the system's default for WAVE_MAPPER or an index
    // that no longer exists).
    QAudioDevice InputDevice() const;
    QAudioDevice OutputDevice() const;

    static QString GetInputName(std::uint32_t index);   // empty when there is no such device
    static QString GetOutputName(std::uint32_t index);
    static int InputCount();
    static int OutputCount();
    // "  Default" followed by every device's name, for the pickers.
    static QStringList InputNames(bool withDefault = true);
    static QStringList OutputNames(bool withDefault = true);
    // The profile section the saved names are in ("AudioRecorder" or "Audio").
    static QString ProfileSection();
};
