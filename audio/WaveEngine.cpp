#include "audio/WaveEngine.h"

#include "integration/MainDialogHost.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QDateTime>
#include <QFile>
#include <QMediaDevices>

#include <cstring>

namespace {

// The part of a WAV file's data chunk that a playback reads.
class DataRange : public QIODevice {
public:
    DataRange(const QString& path, qint64 offset, qint64 length) : file_(path), offset_(offset), length_(length) {}
    bool open(OpenMode mode) override
    {
        if (!file_.open(QIODevice::ReadOnly) || !file_.seek(offset_))
            return false;
        return QIODevice::open(mode);
    }
    void close() override
    {
        file_.close();
        QIODevice::close();
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return (length_ - done_) + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = file_.read(data, std::min(max, length_ - done_));
        if (n > 0)
            done_ += n;
        return n < 0 ? -1 : n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile file_;
    qint64 offset_;
    qint64 length_;
    qint64 done_ = 0;
};

QAudioFormat qtFormat(const vyx::WaveFormatEx& f)
{
    QAudioFormat format;
    if (f.wFormatTag != vyx::kWaveFormatPcm)
        return format;
    format.setChannelCount(f.nChannels);
    format.setSampleRate(int(f.nSamplesPerSec));
    switch (f.wBitsPerSample) {
    case 8: format.setSampleFormat(QAudioFormat::UInt8); break;
    case 16: format.setSampleFormat(QAudioFormat::Int16); break;
    case 32: format.setSampleFormat(QAudioFormat::Int32); break;
    default: return QAudioFormat();
    }
    return format;
}

}  // namespace

CWaveEngine::CWaveEngine() = default;

CWaveEngine::~CWaveEngine()
{
    Release();
}

int CWaveEngine::Init()
{
    if (initialised_)
        return 0;
    if (QMediaDevices::audioInputs().isEmpty())
        return 1;
    inputDevice_.SelectSaved(true);
    format_.reset(new std::uint8_t[kMaxFormatSize]());
    const vyx::WaveFormatEx def{vyx::kWaveFormatPcm, 1, 11025, 11025, 1, 8, 0};
    std::memcpy(format_.get(), &def, sizeof def);
    initialised_ = true;
    return 0;
}

void CWaveEngine::SetFormat(const vyx::WaveFormatEx* format)
{
    if (!format_ || !format)
        return;
    const int extra = std::min<int>(format->cbSize, kMaxFormatSize - int(sizeof(vyx::WaveFormatEx)));
    std::memset(format_.get(), 0, kMaxFormatSize);
    std::memcpy(format_.get(), format, sizeof(vyx::WaveFormatEx) + std::size_t(extra));
    reinterpret_cast<vyx::WaveFormatEx*>(format_.get())->cbSize = std::uint16_t(extra);
}

void CWaveEngine::Release()
{
    if (state_ == Recording)
        StopRecording();
    else if (state_ == Playing || deviceOpen_)
        StopPlaying();
    format_.reset();
    initialised_ = false;
}

bool CWaveEngine::driverAudio() const
{
    return mainWindow && mainWindow->driverMode() && mainWindow->driverHasAudio();
}

int CWaveEngine::Record(const QString& path)
{
    if (!initialised_ || deviceOpen_ || state_ != Idle)
        return 1;
    vyx::WaveFormatEx f;
    std::memcpy(&f, format_.get(), sizeof f);
    if (!driverAudio()) {
        inputDevice_.SelectSaved(true);
        const QAudioDevice device = inputDevice_.InputDevice();
        const QAudioFormat format = qtFormat(f);
        if (device.isNull() || !format.isValid() || !device.isFormatSupported(format))
            return 1;
        source_ = std::make_unique<QAudioSource>(device, format);
    }
    const int created = writer_.Create(path, format_.get(), kMaxFormatSize);
    if (created != 0) {
        source_.reset();
        return 10 + created;
    }
    startOffset_ = 0;
    recordStartMs_ = QDateTime::currentMSecsSinceEpoch();
    if (source_) {
        sourceIo_ = source_->start();
        if (!sourceIo_ || source_->error() != QAudio::NoError) {
            source_.reset();
            sourceIo_ = nullptr;
            writer_.Close();
            return 5;
        }
        connect(sourceIo_, &QIODevice::readyRead, this, &CWaveEngine::readInput);
        deviceOpen_ = true;
    }
    state_ = Recording;
    return 0;
}

void CWaveEngine::readInput()
{
    if (!sourceIo_ || state_ != Recording)
        return;
    const QByteArray bytes = sourceIo_->readAll();
    if (!bytes.isEmpty() && !writer_.Append(bytes.constData(), bytes.size()))
        StopRecording();
}

void CWaveEngine::StopRecording()
{
    if (state_ != Recording)
        return;  // a playback is not stopped this way
    if (source_) {
        readInput();
        if (sourceIo_)
            disconnect(sourceIo_, nullptr, this, nullptr);
        source_->stop();
        source_.reset();
        sourceIo_ = nullptr;
    }
    writer_.Close();
    deviceOpen_ = false;
    state_ = Idle;
}

int CWaveEngine::PauseRecording(bool pause)
{
    if (!source_)
        return 2;  // no input device open (driver audio): the caller drops the blocks
    if (pause)
        source_->suspend();
    else
        source_->resume();
    return source_->error() == QAudio::NoError ? 0 : 1;
}

int CWaveEngine::WriteData(const std::uint8_t* bytes, int count)
{
    if (state_ != Recording || count <= 0)
        return 0;
    if (!writer_.Append(reinterpret_cast<const char*>(bytes), count)) {
        StopRecording();
        return 1;
    }
    return 0;
}

int CWaveEngine::OpenPlayFile(const QString& path, quint32 startOffset, quint32 length, quint32* bytesToPlay)
{
    vyx::WavInfo info;
    const int code = vyx::ReadWavInfo(path, kMaxFormatSize, startOffset, &info);
    if (code != 0)
        return code;
    quint32 bytes = info.dataSize - startOffset;
    if (length && length < bytes)
        bytes = length;
    if (bytesToPlay)
        *bytesToPlay = bytes;
    return 0;
}

int CWaveEngine::Play(const QString& path, quint32 startOffset, quint32 length)
{
    if (deviceOpen_ || state_ != Idle)
        return 1;
    vyx::WavInfo info;
    const int code = vyx::ReadWavInfo(path, kMaxFormatSize, startOffset, &info);
    if (code != 0)
        return 10 + code;
    quint32 bytes = info.dataSize - startOffset;
    if (length && length < bytes)
        bytes = length;
    vyx::WaveFormatEx f{};
    std::memcpy(&f, info.format.constData(), std::min<qsizetype>(info.format.size(), sizeof f));
    outputDevice_.SelectSaved(false);
    const QAudioDevice device = outputDevice_.OutputDevice();
    const QAudioFormat format = qtFormat(f);
    if (device.isNull() || !format.isValid() || !device.isFormatSupported(format))
        return 2;
    playIo_ = std::make_unique<DataRange>(path, info.dataOffset + startOffset, bytes);
    if (!playIo_->open(QIODevice::ReadOnly)) {
        playIo_.reset();
        return 11;
    }
    sink_ = std::make_unique<QAudioSink>(device, format);
    connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State s) {
        if (s == QAudio::IdleState && state_ == Playing)
            QMetaObject::invokeMethod(this, &CWaveEngine::finishPlayback, Qt::QueuedConnection);
    });
    sink_->start(playIo_.get());
    if (sink_->error() != QAudio::NoError && sink_->error() != QAudio::UnderrunError) {
        sink_.reset();
        playIo_.reset();
        return 2;
    }
    deviceOpen_ = true;
    startOffset_ = startOffset;
    state_ = Playing;
    return 0;
}

void CWaveEngine::finishPlayback()
{
    if (state_ == Playing && sink_ && sink_->state() == QAudio::IdleState)
        StopPlaying();
}

void CWaveEngine::StopPlaying()
{
    if (state_ == Recording)
        return;  // a recording is not stopped this way
    const bool wasPlaying = state_ == Playing;
    if (sink_) {
        disconnect(sink_.get(), nullptr, this, nullptr);
        sink_->stop();
        sink_.reset();
    }
    playIo_.reset();
    deviceOpen_ = false;
    state_ = Idle;
    if (wasPlaying && onPlaybackEnded)
        onPlaybackEnded();
}

int CWaveEngine::PausePlayback(bool pause)
{
    if (!sink_)
        return 2;
    if (pause)
        sink_->suspend();
    else
        sink_->resume();
    return sink_->error() == QAudio::NoError || sink_->error() == QAudio::UnderrunError ? 0 : 1;
}

qint64 CWaveEngine::GetPosition() const
{
    if (state_ == Playing && sink_) {
        const QAudioFormat f = sink_->format();
        return f.bytesForDuration(sink_->processedUSecs()) + startOffset_;
    }
    if (state_ == Recording)
        return writer_.dataBytes();
    return 0;
}

QString CWaveEngine::TimeText(qint64 ms)
{
    if (ms <= 1000)
        return QStringLiteral("0:00:00");
    const qint64 seconds = ms / 1000;
    return QString::asprintf("%d:%02d:%02d", int(seconds / 3600), int((seconds % 3600) / 60), int(seconds % 60));
}

QString CWaveEngine::GetTimeText() const
{
    if (state_ == Playing && sink_)
        return TimeText(sink_->elapsedUSecs() / 1000);
    if (state_ == Recording)
        return TimeText(QDateTime::currentMSecsSinceEpoch() - recordStartMs_);
    return QString();
}

QString CWaveEngine::FormatTagName(const vyx::WaveFormatEx& f)
{
    return f.wFormatTag == vyx::kWaveFormatPcm ? QStringLiteral("PCM") : QStringLiteral("0x%1").arg(f.wFormatTag, 4, 16, QLatin1Char('0'));
}

QString CWaveEngine::FormatName(const vyx::WaveFormatEx& f)
{
    const QString rate = QString::number(f.nSamplesPerSec / 1000.0, 'f', 3);
    return QStringLiteral("%1 kHz, %2 Bit, %3")
        .arg(rate)
        .arg(f.wBitsPerSample)
        .arg(f.nChannels == 1 ? QStringLiteral("Mono") : f.nChannels == 2 ? QStringLiteral("Stereo") : QString::number(f.nChannels));
}
