/*
 * Maps a CWaveDevice's numeric selection onto Qt Multimedia's device lists, which are queried
 * afresh on every call, so an index names whatever device holds that position at the time. Names
 * are matched and listed through each QAudioDevice's description(). SelectByName and SelectSaved
 * set id; InputDevice, OutputDevice, CanPlay and CanRecord then read it, falling back to the
 * system default when id is WAVE_MAPPER or past the end of the current list. MakeFormat builds the
 * QAudioFormat that CanPlay and CanRecord test against the chosen device.
 */
#include "shared/WaveDevice.h"

#include "shared/Registry.h"

#include <QMediaDevices>

CWaveDevice::CWaveDevice(std::uint32_t deviceId) : id(deviceId) {}
CWaveDevice::~CWaveDevice() = default;

// The build macro picks the section, so the driver and the program keep their saved names apart
// under the same pair of keys.
QString CWaveDevice::ProfileSection() {
#ifdef VYX_DRIVER_BUILD
    return QStringLiteral("Audio");
#else
    return QStringLiteral("AudioRecorder");
#endif
}

int CWaveDevice::InputCount() { return static_cast<int>(QMediaDevices::audioInputs().size()); }
int CWaveDevice::OutputCount() { return static_cast<int>(QMediaDevices::audioOutputs().size()); }

QString CWaveDevice::GetInputName(std::uint32_t index) {
    const QList<QAudioDevice> devices = QMediaDevices::audioInputs();
    // An index at or past the end gives an empty string rather than an out-of-range access: with
    // two inputs, index 2 returns QString().
    return index < static_cast<std::uint32_t>(devices.size()) ? devices[static_cast<qsizetype>(index)].description() : QString();
}

QString CWaveDevice::GetOutputName(std::uint32_t index) {
    const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
    return index < static_cast<std::uint32_t>(devices.size()) ? devices[static_cast<qsizetype>(index)].description() : QString();
}

static QStringList names(const QList<QAudioDevice>& devices, bool withDefault) {
    QStringList list;
    // The default entry goes first, so in a list built with it position 0 is the default and
    // device i sits at position i + 1.
    if (withDefault) list.append(QString::fromLatin1(CWaveDevice::kDefaultName));
    for (const QAudioDevice& d : devices) list.append(d.description());
    return list;
}

QStringList CWaveDevice::InputNames(bool withDefault) { return names(QMediaDevices::audioInputs(), withDefault); }
QStringList CWaveDevice::OutputNames(bool withDefault) { return names(QMediaDevices::audioOutputs(), withDefault); }

int CWaveDevice::SelectByName(bool input, const QString& name) {
    // Reset before matching, so the default name, an unknown name or a device that has gone all
    // leave the selection on the system default.
    id = WAVE_MAPPER;
    if (name == QLatin1String(kDefaultName)) return -1;
    const QList<QAudioDevice> devices = input ? QMediaDevices::audioInputs() : QMediaDevices::audioOutputs();
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const QString n = devices[i].description();
        // A device without a description is never matched, not even by an empty name; among
        // duplicate names the lowest index wins.
        if (!n.isEmpty() && n == name) {
            id = static_cast<std::uint32_t>(i);
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CWaveDevice::SelectSaved(bool input) {
    // A missing key yields kDefaultName, which SelectByName turns into WAVE_MAPPER and -1.
    const QString name = vyx::profileString(ProfileSection(), input ? QStringLiteral("AudioInput") : QStringLiteral("AudioOutput"),
                                            QString::fromLatin1(kDefaultName));
    return SelectByName(input, name);
}

QAudioDevice CWaveDevice::InputDevice() const {
    const QList<QAudioDevice> devices = QMediaDevices::audioInputs();
    // WAVE_MAPPER is the largest uint32 value, so the bounds test alone would reject it as well; a
    // stored index whose device has gone also falls back to the default.
    if (id != WAVE_MAPPER && id < static_cast<std::uint32_t>(devices.size())) return devices[static_cast<qsizetype>(id)];
    return QMediaDevices::defaultAudioInput();
}

QAudioDevice CWaveDevice::OutputDevice() const {
    const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
    if (id != WAVE_MAPPER && id < static_cast<std::uint32_t>(devices.size())) return devices[static_cast<qsizetype>(id)];
    return QMediaDevices::defaultAudioOutput();
}

QAudioFormat CWaveDevice::MakeFormat(int channels, int samplesPerSec, int bitsPerSample) {
    QAudioFormat f;
    f.setChannelCount(channels);
    f.setSampleRate(samplesPerSec);
    switch (bitsPerSample) {
    case 8: f.setSampleFormat(QAudioFormat::UInt8); break;
    case 16: f.setSampleFormat(QAudioFormat::Int16); break;
    case 32: f.setSampleFormat(QAudioFormat::Int32); break;
    // Any other width, such as 24, gives an Unknown sample format, which is not a valid format, so
    // CanPlay and CanRecord answer false for it.
    default: f.setSampleFormat(QAudioFormat::Unknown); break;
    }
    return f;
}

bool CWaveDevice::CanPlay(const QAudioFormat& format) const {
    const QAudioDevice d = OutputDevice();
    // A null device, as when the system has no output at all, makes the answer false whatever the
    // format.
    return format.isValid() && !d.isNull() && d.isFormatSupported(format);
}

bool CWaveDevice::CanRecord(const QAudioFormat& format) const {
    const QAudioDevice d = InputDevice();
    return format.isValid() && !d.isNull() && d.isFormatSupported(format);
}
