#include "audio/WaveEngine.h"

#include "integration/MainDialogHost.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QMediaDevices>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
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
    // The sink is never told that the part has ended. A sink whose source is at its end, once its
    // stream runs dry, asks the sound server to say when the stream has drained, and the answer
    // calls the sink back on the sound server's thread whenever it comes: also after the
    // playback's end, a stop or the program's end destroyed the sink, which then used freed
    // memory. (The sink asks atEnd() on the sound server's thread, too, while the window's thread
    // reads.) The part's end is finished(); the sink's idle state and the end timer tell the
    // playback's end.
    bool atEnd() const override { return false; }
    // Every byte of the part has been read (the window's thread).
    bool finished() const { return done_ >= length_ || QIODevice::atEnd(); }
    // The file ended before the part to play: the playback is over once the sink ran dry.
    bool cut() const { return cut_; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        if (done_ >= length_)
            return 0;
        const qint64 n = file_.read(data, std::min(max, length_ - done_));
        if (n <= 0) {
            // The file got shorter while it played (or cannot be read): what is left is not played.
            length_ = done_;
            cut_ = true;
            return 0;
        }
        done_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile file_;
    qint64 offset_;
    qint64 length_;
    qint64 done_ = 0;
    bool cut_ = false;
};

QAudioFormat qtFormat(const vyx::WaveFormatEx& f)
{
    if (!CWaveEngine::IsUsablePcm(f))
        return QAudioFormat();
    return CWaveDevice::MakeFormat(f.nChannels, int(f.nSamplesPerSec), f.wBitsPerSample);
}

vyx::WaveFormatEx pcm(int channels, int rate, int bits)
{
    const auto align = std::uint16_t(channels * bits / 8);
    return vyx::WaveFormatEx{vyx::kWaveFormatPcm, std::uint16_t(channels), std::uint32_t(rate),
                             std::uint32_t(rate) * align, align, std::uint16_t(bits), 0};
}

}  // namespace

CWaveEngine::CWaveEngine()
{
    endTimer_.setSingleShot(true);
    endTimer_.setTimerType(Qt::PreciseTimer);
    connect(&endTimer_, &QTimer::timeout, this, &CWaveEngine::onEndTimer);
}

CWaveEngine::~CWaveEngine()
{
    onPlaybackEnded = nullptr;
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
    const vyx::WaveFormatEx def = pcm(1, 11025, 8);
    std::memcpy(format_.get(), &def, sizeof def);
    initialised_ = true;
    return 0;
}

bool CWaveEngine::IsUsablePcm(const vyx::WaveFormatEx& f)
{
    if (f.wFormatTag != vyx::kWaveFormatPcm || f.nChannels < 1 || f.nChannels > 8)
        return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16 && f.wBitsPerSample != 32)
        return false;
    if (f.nSamplesPerSec < 1000 || f.nSamplesPerSec > 384000)
        return false;
    return f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

bool CWaveEngine::SetFormat(const std::uint8_t* block, int length)
{
    if (!format_ || !block || length < int(sizeof(vyx::WaveFormatEx)) - 2)
        return false;
    vyx::WaveFormatEx f{};
    std::memcpy(&f, block, std::min<std::size_t>(std::size_t(length), sizeof f));
    if (length < int(sizeof f))
        f.cbSize = 0;
    if (!IsUsablePcm(f))
        return false;
    const int copy = std::min(length, kMaxFormatSize);
    std::memset(format_.get(), 0, kMaxFormatSize);
    std::memcpy(format_.get(), block, std::size_t(copy));
    // The extra bytes the block announces, as far as they were given and fit.
    const int extra = std::clamp(copy - int(sizeof f), 0, int(f.cbSize));
    f.cbSize = std::uint16_t(extra);
    std::memcpy(format_.get(), &f, std::min<std::size_t>(std::size_t(copy), sizeof f));
    return true;
}

bool CWaveEngine::SetFormat(const vyx::WaveFormatEx& format)
{
    vyx::WaveFormatEx f = format;
    f.cbSize = 0;
    return SetFormat(reinterpret_cast<const std::uint8_t*>(&f), int(sizeof f));
}

vyx::WaveFormatEx CWaveEngine::format() const
{
    vyx::WaveFormatEx f{};
    if (format_)
        std::memcpy(&f, format_.get(), sizeof f);
    return f;
}

QString CWaveEngine::GetFormatTagName() const
{
    return format_ ? FormatTagName(format()) : QString();
}

QString CWaveEngine::GetFormatName() const
{
    return format_ ? FormatName(format()) : QString();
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

bool CWaveEngine::DeviceAccepts(bool input, const QString& name, const vyx::WaveFormatEx& format)
{
    CWaveDevice device;
    device.SelectByName(input, name);
    const QAudioFormat f = qtFormat(format);
    return input ? device.CanRecord(f) : device.CanPlay(f);
}

QList<vyx::WaveFormatEx> CWaveEngine::RecordableFormats()
{
    QList<vyx::WaveFormatEx> list;
    for (int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000})
        for (int bits : {8, 16})
            for (int channels : {1, 2}) {
                const vyx::WaveFormatEx f = pcm(channels, rate, bits);
                if (inputDevice_.CanRecord(qtFormat(f)))
                    list.append(f);
            }
    return list;
}

int CWaveEngine::ChooseFormat(QWidget* owner, const QString& title)
{
    if (!initialised_)
        return 1;
    const QList<vyx::WaveFormatEx> formats = RecordableFormats();
    if (formats.isEmpty())
        return 1;
    const vyx::WaveFormatEx current = format();
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("formatChooser"));
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QComboBox(&dialog);
    list->setObjectName(QStringLiteral("formats"));
    for (const vyx::WaveFormatEx& f : formats) {
        list->addItem(FormatTagName(f) + QLatin1Char(' ') + FormatName(f));
        if (std::memcmp(&f, &current, sizeof f) == 0)
            list->setCurrentIndex(list->count() - 1);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted || list->currentIndex() < 0 || !format_)
        return -1;
    const vyx::WaveFormatEx chosen = formats[list->currentIndex()];
    if (std::memcmp(&chosen, &current, sizeof chosen) == 0)
        return -1;
    SetFormat(chosen);
    return 0;
}

int CWaveEngine::Record(const QString& path)
{
    if (!initialised_ || deviceOpen_ || state_ != Idle)
        return 1;
    const vyx::WaveFormatEx f = format();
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
    recordBytesPerSec_ = f.nAvgBytesPerSec;
    recordPaused_ = false;
    writeFailed_ = false;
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
    // A sound server may go on delivering for a while after the pause (a stream paused before it
    // ran is not held at all): the pause holds what is written, not only the device.
    if (recordPaused_ || writeFailed_)
        return;
    if (!bytes.isEmpty() && !writer_.Append(bytes.constData(), bytes.size()))
        recordingWriteFailed();
}

void CWaveEngine::recordingWriteFailed()
{
    writeFailed_ = true;
    const QString path = writer_.fileName();
    const QString why = writer_.errorString();
    StopRecording();
    if (onRecordingFailed)
        onRecordingFailed(path, why);
}

void CWaveEngine::StopRecording()
{
    if (state_ != Recording)
        return;  // a playback is not stopped this way
    if (source_) {
        readInput();
        if (sourceIo_)
            disconnect(sourceIo_, nullptr, this, nullptr);
        if (source_) {
            source_->stop();
            source_.reset();
        }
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
        readInput();  // what came in before the pause is kept
    recordPaused_ = pause;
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
        recordingWriteFailed();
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
    bytes -= bytes % f.nBlockAlign;
    if (bytes == 0)
        return 17;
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
    // A short buffer: the sound server's default one delays the start (and so the end) of a
    // playback by a second or more, and a keyed transmitter waits for it.
    sink_->setBufferSize(format.bytesForDuration(kSinkBufferUs));
    const int generation = ++generation_;
    connect(sink_.get(), &QAudioSink::stateChanged, this, [this, generation](QAudio::State) {
        // Handled after the sink's own call has returned: ending deletes the sink.
        QMetaObject::invokeMethod(this, [this, generation] { onSinkState(generation); }, Qt::QueuedConnection);
    });
    sink_->start(playIo_.get());
    if (sink_->error() != QAudio::NoError && sink_->error() != QAudio::UnderrunError) {
        sink_.reset();
        playIo_.reset();
        return 2;
    }
    playFormat_ = f;
    deviceOpen_ = true;
    startOffset_ = startOffset;
    bytesToPlay_ = bytes;
    playPath_ = path;
    playClock_.start();
    pausedMs_ = 0;
    pauseClock_.invalidate();
    draining_ = false;
    state_ = Playing;
    armEndTimer();
    return 0;
}

qint64 CWaveEngine::playDurationMs() const
{
    if (state_ != Playing || playFormat_.nAvgBytesPerSec == 0)
        return 0;
    return qint64(bytesToPlay_) * 1000 / playFormat_.nAvgBytesPerSec;
}

qint64 CWaveEngine::playedMs() const
{
    const qint64 paused = pausedMs_ + (pauseClock_.isValid() ? pauseClock_.elapsed() : 0);
    return playClock_.elapsed() - paused;
}

void CWaveEngine::armEndTimer()
{
    // The sink tells of its idle state only once the sound server has drained a buffer of its
    // own, which may take seconds: the end is looked for from the moment the file's length
    // has passed, see onEndTimer.
    const qint64 left = playDurationMs() - playedMs();
    endTimer_.start(int(std::clamp<qint64>(left, 0, 24 * 3600 * 1000)));
}

qint64 CWaveEngine::processedMs() const
{
    return state_ == Playing && sink_ ? sink_->processedUSecs() / 1000 : 0;
}

void CWaveEngine::onEndTimer()
{
    if (state_ != Playing || !sink_ || pauseClock_.isValid())
        return;
    if (draining_) {
        finishPlayback(generation_);
        return;
    }
    // Every byte has been handed to the sound server (it takes them as fast as it plays them;
    // its start may lag): what it still holds plays within the tail.
    if (playIo_ && static_cast<DataRange*>(playIo_.get())->finished() && processedMs() >= playDurationMs()) {
        draining_ = true;
        endTimer_.start(kEndTailMs);
        return;
    }
    endTimer_.start(20);
}

void CWaveEngine::onSinkState(int generation)
{
    if (generation != generation_ || state_ != Playing || !sink_)
        return;
    const QAudio::State s = sink_->state();
    if (s == QAudio::StoppedState && sink_->error() != QAudio::NoError)
        finishPlayback(generation);  // the device failed: the playback ends here
    else if (s == QAudio::IdleState && playIo_ && static_cast<DataRange*>(playIo_.get())->finished() &&
             (processedMs() >= playDurationMs() || static_cast<DataRange*>(playIo_.get())->cut()))
        finishPlayback(generation);  // drained before the timer, or the file was cut short
}

void CWaveEngine::finishPlayback(int generation)
{
    if (generation == generation_ && state_ == Playing)
        StopPlaying();
}

void CWaveEngine::closePlayback()
{
    ++generation_;
    endTimer_.stop();
    if (sink_) {
        disconnect(sink_.get(), nullptr, this, nullptr);
        sink_->stop();
        sink_.reset();
    }
    playIo_.reset();
    deviceOpen_ = false;
    state_ = Idle;
}

void CWaveEngine::StopPlaying()
{
    if (state_ == Recording)
        return;  // a recording is not stopped this way
    const bool wasPlaying = state_ == Playing;
    closePlayback();
    if (wasPlaying && onPlaybackEnded)
        onPlaybackEnded();
}

int CWaveEngine::PausePlayback(bool pause)
{
    if (!sink_)
        return 2;
    if (pause) {
        sink_->suspend();
        endTimer_.stop();
        if (!pauseClock_.isValid())
            pauseClock_.start();
    } else {
        sink_->resume();
        if (pauseClock_.isValid()) {
            pausedMs_ += pauseClock_.elapsed();
            pauseClock_.invalidate();
        }
        if (state_ == Playing)
            armEndTimer();
    }
    return sink_->error() == QAudio::NoError || sink_->error() == QAudio::UnderrunError ? 0 : 1;
}

int CWaveEngine::SeekPlayback(quint32 position)
{
    if (qint64(position) > qint64(startOffset_) + bytesToPlay_)
        return 20;
    if (!deviceOpen_)
        return 21;
    if (playPath_.isEmpty())
        return 22;
    if (state_ == Recording)
        return 23;
    const quint32 align = std::max<quint32>(1, playFormat_.nBlockAlign);
    position -= position % align;
    // The stopped playback does not end: the restart goes on from the new position.
    closePlayback();
    const int result = Play(playPath_, position, 0);
    if (result != 0 && onPlaybackEnded)
        onPlaybackEnded();
    return result;
}

qint64 CWaveEngine::GetPosition() const
{
    if (state_ == Playing && sink_) {
        const QAudioFormat f = sink_->format();
        return std::min<qint64>(f.bytesForDuration(sink_->processedUSecs()), bytesToPlay_) + startOffset_;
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

qint64 CWaveEngine::recordedMs() const
{
    return recordBytesPerSec_ ? writer_.dataBytes() * 1000 / recordBytesPerSec_ : 0;
}

QString CWaveEngine::GetTimeText() const
{
    // The position of the device: what it has played or recorded. A paused device does not
    // move on.
    if (state_ == Playing && sink_)
        return TimeText(playedMs());
    if (state_ == Recording)
        return TimeText(recordedMs());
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
